// Numbers of a table group picked from lists: a single entry with its
// on-line insertion, a set of entries, and the check of a table line.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "dialogs/char_sets.h"

namespace vc::appfiles {

// The number (1 to 99) of the entry the operator added to group g, or 0.
int AddGroupEntry(int group);

// The entries of group g that the filter accepts, in a list; the chosen
// number is typed into the keyboard queue followed by Enter. F6 adds an
// entry on line (AddGroupEntry) and types its number.
void PickGroupEntry(int group, std::string_view title, const std::uint8_t* definition,
                    const std::function<bool(int table)>& filter);

// A set of numbers of group g typed in a set field; F7, or an empty
// answer, opens the multiple-choice list of the group's entries. False on
// Esc or when the list offers nothing; true with the set and its text.
bool AskTableSet(std::string_view prompt, dialogs::CharSet& set, int column, std::string& text,
                 const std::uint8_t* definition, int group, int highest, int lowest, int width, int row);

}  // namespace vc::appfiles
