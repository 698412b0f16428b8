// Rebuilding the two indexes of the item file from its records.
#pragma once

#include <string_view>

#include "appfiles/app_file.h"

namespace vc::appfiles {

// Each index of items (open exclusive, with both indexes, base its path
// without extension) is made afresh as base + "$" with the same key length
// and size, filled with the keys of every record in use, and put in place
// of the old one by a rename while items is still open, so that nobody can
// work with an index that is half made. True when both are in place; false
// with UfStatus telling why, the old indexes left as they were.
bool RebuildItemIndexes(AppFile& items, std::string_view base);

}  // namespace vc::appfiles
