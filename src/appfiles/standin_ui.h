// STAND-IN: the status line, message boxes, sounds, questions and the key
// queue of the console and dialogs libraries, until they are merged. Every
// call is recorded so that tests can see what the operator was shown.
#pragma once

#include <deque>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace vc::appfiles::standin {

struct UiEvent {
    std::string kind;  // "status", "box", "alarm", "fatal", "confirm", "push"
    int mode = 0;
    std::string text;
    int code = 0;
};

std::vector<UiEvent>& UiLog();
std::deque<bool>& ConfirmAnswers();  // answers given to Confirm, false when empty
std::deque<int>& PushedKeys();

void AlarmSound();
int StatusLine(int mode, std::string_view text, int code);
int MessageBox(std::string_view text);
bool Confirm(std::string_view question);
void PushKeyCode(int code);

// The standard message of the code with "#" replaced.
std::string MessageText(int code, std::string_view argument);

// Ends the program.
struct FatalStop : std::runtime_error {
    using std::runtime_error::runtime_error;
};
[[noreturn]] void FatalError(std::string_view text, int code);

void ResetUi();

}  // namespace vc::appfiles::standin
