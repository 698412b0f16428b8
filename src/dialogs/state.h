// The program-wide values of field input, pick lists and screen forms. One
// instance; ResetDialogsState() gives the state of a fresh program.
#pragma once

#include "console/window.h"

#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

namespace vc::dialogs {

struct Form;

// Where the scrolling editor was when its last edit ended.
struct ResumeState {
    int firstVisible = 1;
    int cursor = 1;
    bool insert = false;
};

// Calls into the libraries above dialogs, set by them at start-up.
struct DialogsHooks {
    // F2 in a form: the calculator at the column and row, over the form
    // (or none) and the caller's record.
    std::function<void(int col, int row, Form* form, std::span<std::uint8_t> record)> runCalculator;
    // An Alt key inside a form, for the menu bar of the desk accessories.
    std::function<void(std::uint16_t keyWord)> formMenuKey;
    // The application title and program version shown under the help pages.
    std::function<std::string()> helpFooter;
    // A book-currency amount (type 11 fields) in the second currency, with
    // that currency's decimals; without it the amount shows as it is.
    std::function<double(double amount, int& decimals)> secondCurrency;
};

struct DialogsState {
    // Input switches and results.
    bool escEndsInput = false;
    bool listKeyEndsInput = false;
    bool echoInput = true;
    bool popupFields = false;
    bool inputAborted = false;
    std::uint8_t lastInputKey = 0;
    // How far the last base edit typed: the last position written by a
    // typed character since the text was last cleared or restored (0 when
    // nothing was typed). What lies after it was kept from the start text.
    int lastTypedTo = 0;
    // The base edit is a date's: a digit typed past the end of a full field
    // drops the separators to make room (15/03/20 and then 15 is 15032015).
    bool dateEdit = false;
    bool scrollMarks = true;
    int popupDepth = 0;
    console::WindowRecord popupWindow;
    ResumeState resume;

    // Pick lists.
    std::uint8_t listAction = 0;  // 0 choice, 4 delete asked, 9 add asked
    bool allowEditRequests = false;

    // Screen forms.
    std::string formsName;  // open forms file, upper case, at most 15
    std::int32_t formsHandle = 0;
    std::array<std::uint8_t, 512> formsDirectory{};
    std::uint32_t formsFileSize = 0;
    std::vector<std::int32_t> formMarks;  // at most 16
    std::array<std::uint8_t, 256> valueBuffer{};
    int menuCounter = 128;

    DialogsHooks hooks;
};

DialogsState& Dialogs();
void ResetDialogsState();

}  // namespace vc::dialogs
