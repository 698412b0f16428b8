// The prompt for a key range: from, to and mask, one under the other.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

#include "dialogs/char_sets.h"

namespace vc::records {

// Turns what the operator typed (k bytes) into key form (k bytes).
using RangeConversion = std::function<void(const std::uint8_t* entered, std::uint8_t* key)>;

// Asks "Από <label> : ", "Εως <label> : " and "Μάσκα ... : " on rows row to
// row + 2 at col. A blank from becomes k bytes 0x00, a blank to k bytes
// 0xFF; then each field goes through convert into from, to and mask. True
// when all three were ended with Enter; otherwise nothing is written.
bool UfPromptRange(void* from, void* to, void* mask, const RangeConversion& convert, int k, int row, int col,
                   const dialogs::CharSet& allowed, std::string_view label);

}  // namespace vc::records
