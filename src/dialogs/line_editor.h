// The line editors under every field: the base editor of one line drawn in
// place and the scrolling editor of a long text in a narrow window. Both
// report how they ended in Dialogs().inputAborted and lastInputKey and obey
// the switches escEndsInput, listKeyEndsInput, echoInput and popupFields.
#pragma once

#include "dialogs/char_sets.h"

#include <string>
#include <string_view>

namespace vc::dialogs {

// Internal key codes the editors act on.
namespace keycode {
inline constexpr std::uint8_t kLiteralNext = 1;  // Ctrl-A
inline constexpr std::uint8_t kPgDn = 2;
inline constexpr std::uint8_t kF10 = 3;
inline constexpr std::uint8_t kDel = 4;
inline constexpr std::uint8_t kF5 = 5;
inline constexpr std::uint8_t kF2 = 7;
inline constexpr std::uint8_t kLeft = 8;
inline constexpr std::uint8_t kIns = 9;
inline constexpr std::uint8_t kUp = 11;
inline constexpr std::uint8_t kRight = 12;
inline constexpr std::uint8_t kEnter = 13;
inline constexpr std::uint8_t kPgUp = 14;
inline constexpr std::uint8_t kF9 = 16;
inline constexpr std::uint8_t kF7 = 19;
inline constexpr std::uint8_t kDown = 22;
inline constexpr std::uint8_t kF1 = 23;
inline constexpr std::uint8_t kF6 = 24;
inline constexpr std::uint8_t kEnd = 26;
inline constexpr std::uint8_t kEsc = 27;
inline constexpr std::uint8_t kHome = 30;
inline constexpr std::uint8_t kEditDone = 31;  // a form field was completed
inline constexpr std::uint8_t kBackspace = 127;
inline constexpr std::uint8_t kCtrlEnd = 117;
inline constexpr std::uint8_t kCtrlHome = 119;
}  // namespace keycode

// The prompt (at most 80 characters) is written at (col, row) and the field
// follows it. With keep the text is the start text, else the field starts
// empty. At the end the text holds what was typed (empty when aborted).
void EditLine(std::string_view prompt, std::string& text, int col, int row, int maximum, const CharSet& allowed,
              bool keep);

// visible columns of a text of up to maximum characters. A code of exitKeys
// ends the edit at once (inputAborted keeps its value). With resume and keep
// the edit goes on where the last one ended.
void EditScrollingLine(std::string_view prompt, std::string& text, int col, int row, int visible, int maximum,
                       const CharSet& allowed, const CharSet& exitKeys, bool keep, bool resume);

// Opens (or closes) the small framed window of a field when popupFields is
// set; nested fields share the outermost one.
void PopupFieldWindow(int col, int row, int width, bool open);

}  // namespace vc::dialogs
