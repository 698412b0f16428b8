// The program-wide values of the VAT category conversion: the mapping the
// operator entered, the item-code range with its mask, the item-category set
// and the outcome of the last update pass. One instance; tests start from
// ResetConversion().
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "dialogs/char_sets.h"

namespace vc::conversion {

// Number of pairs of the mapping. The dialog, the completeness test and the
// lookup all loop over pairs 1 to MappingPairs.
inline constexpr int MappingPairs = 1;
// Pairs a mapping can hold: each old category 0 to 9 at most once (the
// installation tool's conversion takes several in one pass).
inline constexpr int kMaxPairs = 10;
inline constexpr int kCodeLength = 12;

using ItemCodeKey = std::array<std::uint8_t, kCodeLength>;

struct ConversionState {
    // Index 0 is unused: pairs are numbered 1 to pairCount (MappingPairs in
    // the dialog). 0 is an empty side.
    std::array<std::uint8_t, kMaxPairs + 1> oldCategory{};
    std::array<std::uint8_t, kMaxPairs + 1> newCategory{};
    int pairCount = MappingPairs;
    // Key form (collated) as the range prompt leaves them.
    ItemCodeKey itemCodeFrom{};
    ItemCodeKey itemCodeTo{};
    ItemCodeKey itemCodeMask{};
    dialogs::CharSet itemCategorySet;  // members 1 to 99
    // Set by the pass once a selected item's VAT category was in the mapping.
    bool itemsChanged = false;
    // Set by the program's pass when its journal could not be made or
    // written, so that the conversion did not happen or stopped there.
    bool journalFailed = false;
    // The item file's base name (suite path, no extension), beside which
    // the conversion's journals lie; empty: the one the catalogue names for
    // the company's year.
    std::string itemFileBase;
    // Who runs the conversion, for its journal and its event-log entry:
    // 'P' the program (its logged-in operator), 'A' the installation tool.
    char runBy = 'P';
};

ConversionState& Conversion();
// The state of a fresh program: no mapping, the whole code range with a
// mask of "*", no category.
void ResetConversion();

}  // namespace vc::conversion
