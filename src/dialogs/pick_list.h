// Pick lists: a list built in memory (on the tracked heap, freed when the
// caller releases the heap to a mark taken before it), chosen from in a
// titled box with the cursor keys, the mouse and type-to-find; single or
// multiple choice. KeyFold folds characters onto the key that types them,
// so that Latin and Greek letters of one key and both cases find alike.
#pragma once

#include "core/counted_text.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace vc::dialogs {

struct ListItem {
    PString<255> text;   // the line shown, prefixed by ListAdd
    std::int32_t value;  // the caller's value; in multiple choice the mark order (0 none)
    ListItem* next;
    ListItem* prev;
};

struct List {
    std::int16_t numberWidth;
    std::int32_t count;
    ListItem* first;
    ListItem* last;
};

// List actions (Dialogs().listAction) after PickFromList.
inline constexpr std::uint8_t kListChosen = 0;
inline constexpr std::uint8_t kListDelete = 4;
inline constexpr std::uint8_t kListAdd = 9;

// The scan code of the key that types the character (0 for none).
std::uint8_t KeyFold(std::uint8_t ch);
// Type-to-find: whether text, past its leading spaces, begins as the search
// typed so far (held folded by KeyFold); a text shorter than the search is
// compared over its own length.
bool FoldedStartMatches(std::string_view text, std::string_view foldedSearch);

// numberWidth > 0 numbers the items 1, 2, 3... with that many digits.
List* ListNew(int numberWidth);
// Appends " " + text, or " " + the running number + " : " + text.
void ListAdd(List* list, std::string_view text, std::int32_t value);
// Orders the items by the comparison of their texts (negative, 0, positive).
void ListSort(List* list, const std::function<int(std::string_view, std::string_view)>& compare);

// initial >= 0: single choice, the item of that value selected first; gives
// its value. initial < 0: multiple choice of at most -initial items; gives
// the number marked (marks in the values). -1 when nothing was chosen.
// chosen: the item's text without its number, trimmed.
std::int32_t PickFromList(List* list, std::string_view title, std::int32_t initial, int left, int top, int bottom,
                          std::string& chosen);

// Asks for a file name pattern at row 22 and lets the operator choose one
// of the files that match; the pattern's directory + the name, or "".
std::string PickFile(std::string_view prompt, std::string_view pattern);

}  // namespace vc::dialogs
