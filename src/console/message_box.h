// The centred message box and the fatal-error box that ends the program.
#pragma once

#include "core/run_error.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vc::console {

// The lines of a box text: cut at each "|", and a line longer than 76
// characters at its last blank within them.
std::vector<std::string> BoxLines(std::string_view text);
// Shows the box, waits for a key and gives its code.
std::uint8_t MessageBox(std::string_view text);
// A notice that comes unasked (of an earlier run, of a file the program
// could not take) and asks nothing: the box, waiting for a key as
// MessageBox does, except while the keys come from a script, which is
// written for the screens its author expects: then the box is shown and
// left at once, and the text kept in Con().passedNotices for the end of
// the run.
void Notice(std::string_view text);

// Thrown by FatalError after its box: the core's program end with exit
// code 1, which RunMain takes silently once every frame has unwound. Like
// every program end it is no std::exception, so that no error handler on
// the way stops it.
class FatalErrorExit : public vc::ProgramExit {
public:
    explicit FatalErrorExit(std::string text) : vc::ProgramExit(1), text_(std::move(text)) {}
    int ExitCode() const { return code(); }
    const char* what() const noexcept { return text_.c_str(); }

private:
    std::string text_;
};
[[noreturn]] void FatalError(std::string_view text, int code);

}  // namespace vc::console
