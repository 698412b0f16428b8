// A fresh program for the conversion tests: the headless console with a key
// script (its {Dump} screens collected), a tables file with VAT categories
// 1 to 9 except 8 and item categories 1 to 3, and an item file built by the
// test, both open where the dialog and the pass look for them.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "appfiles/item_record.h"

namespace vc::conversion::test {

struct Item {
    std::string code;
    std::uint8_t category;
    std::uint8_t vat;
};

class ConvFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Replaces the console with one that types the script.
    void Keys(std::string_view script);
    // The screens dumped so far, UTF-8, 25 lines and "----" each.
    std::vector<std::string> Dumps() const;
    // A screen row of a dump, UTF-8, trimmed at the right.
    static std::string Row(const std::string& dump, int row);

    // Adds the items to the item file; gives their record numbers.
    std::vector<std::int32_t> AddItems(const std::vector<Item>& items);
    void FreeSlot(std::int32_t n);
    std::uint8_t VatOf(std::int32_t n);
    std::string ItemFileBytes() const;

    // The selection of the whole code range with a mask of "*" and the
    // item categories given.
    void SelectAll(std::initializer_list<int> categories = {1, 2, 3});

    std::string dir_;
    std::string dumpsPath_;
    int consoles_ = 0;
};

// Key form of a typed code (12 characters, blank-padded, collated).
std::array<std::uint8_t, 12> Key(std::string_view text);

}  // namespace vc::conversion::test
