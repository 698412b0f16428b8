// STAND-IN, to be replaced by the table pick lists of the application files
// library (PickGroupEntry, AskTableSet) once they are merged. Only the
// behaviour the conversion dialog needs: a single-choice list of a group's
// entries whose number is typed into the keyboard queue, and the set field
// with its list (one entry can be chosen, and F6 adds nothing).
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "dialogs/char_sets.h"
#include "records/tables.h"

namespace vc::conversion::standin {

using TableFilter = std::function<bool(int table)>;

void PickGroupEntry(int group, std::string_view title, const records::TableRecord& definition,
                    const TableFilter& filter);

bool AskTableSet(std::string_view prompt, dialogs::CharSet& set, int col, std::string& text,
                 const records::TableRecord& definition, int group, int highest, int lowest, int width, int row);

}  // namespace vc::conversion::standin
