/*
 * Tests the change of VAT categories from its parts to a full run: finding the pair for a
 * category, selecting one item, then updating a file, with the final message and an interrupted
 * pass. A full run needs its items, selection and mapping in place, and then a key script, because
 * the final message waits for a key. The script dumps the screen at that moment, and the test
 * reads the dump once UpdateItems has returned.
 */
#include <gtest/gtest.h>

#include "conversion/conv_fixture.h"
#include "conversion/conversion_state.h"
#include "conversion/update_pass.h"
#include "records/range.h"
#include "records/records_state.h"

namespace vc::conversion::test {
namespace {

class UpdatePass : public ConvFixture {
protected:
    // Sets pair 1 and leaves any other pair as the reset in SetUp left it.
    void Map(std::uint8_t oldCat, std::uint8_t newCat) {
        Conversion().oldCategory[1] = oldCat;
        Conversion().newCategory[1] = newCat;
    }
    // The status line of the screen dumped while the final message waits.
    std::string FinalMessage() {
        const auto d = Dumps();
        return d.empty() ? std::string() : Row(d.front(), 24);
    }
};

// Greek for "The job was completed successfully".
constexpr const char* kDone = "Η εργασία ολοκληρώθηκε επιτυχώς";
// Greek for "There are no records with these details".
constexpr const char* kNone = "Δεν υπάρχουν εγγραφές με αυτά τα στοιχεία";

// The search goes by the old side, so 9 finds nothing in 7 to 9, and 0 means no pair. Category 0
// matches pair 1 only after that pair has been set to 0 and 0.
TEST_F(UpdatePass, FindMappingPairGivesThePairOfTheOldCategory) {
    Map(7, 9);
    EXPECT_EQ(FindMappingPair(7), 1);
    EXPECT_EQ(FindMappingPair(9), 0);
    EXPECT_EQ(FindMappingPair(0), 0);
    Map(0, 0);
    EXPECT_EQ(FindMappingPair(0), 1);
}

TEST_F(UpdatePass, ItemIsSelectedByRangeMaskAndCategory) {
    struct Case {
        const char* from;  // "" is the lowest key
        const char* to;    // "" is the highest key
        const char* mask;
        std::initializer_list<int> set;
        const char* code;
        std::uint8_t category;
        bool selected;
    } cases[] = {
        {"", "", "************", {1, 2, 3}, "A100", 1, true},
        {"", "", "************", {2, 3}, "A100", 1, false},   // category outside the set
        {"A200", "", "************", {1}, "A100", 1, false},  // below the range
        {"A100", "A199", "************", {1}, "A100", 1, true},
        {"A100", "A199", "************", {1}, "A1990", 1, false},  // above it
        {"", "", "*1**********", {1}, "A100", 1, true},
        {"", "", "*1**********", {1}, "A200", 1, false},   // a letter of the mask
        {"B", "", "*1**********", {1}, "A100", 1, false},  // mask matches, range does not
        {"", "", "************", {1}, "", 1, true},        // a blank code
    };
    // Codes compare as padded 12-byte keys. A1990 is above A199 because its fifth character is 0
    // where the limit has a blank.
    for (const auto& c : cases) {
        auto& s = Conversion();
        s.itemCodeFrom = *c.from ? Key(c.from) : ItemCodeKey{};
        if (*c.to)
            s.itemCodeTo = Key(c.to);
        else
            s.itemCodeTo.fill(0xFF);
        s.itemCodeMask = Key(c.mask);
        s.itemCategorySet.Clear();
        for (int n : c.set) s.itemCategorySet.Add(static_cast<std::uint8_t>(n));
        appfiles::ItemRecord rec;
        // The VAT category stays at the filler value, so being selected does not depend on the
        // mapping.
        rec.bytes.fill(0x5A);
        rec.SetCode(c.code);
        rec.SetCategory(c.category);
        EXPECT_EQ(ItemIsSelected(rec), c.selected) << c.from << ".." << c.to << " " << c.mask << " " << c.code;
    }
}

// A100 and A101 change from 7 to 9. A102 has VAT category 3, B100 lies above A999, A103 has item
// category 3, which is not selected, and A104 is freed.
TEST_F(UpdatePass, OnlySelectedItemsOfTheOldCategoryChangeAndNoOtherByte) {
    const auto n =
        AddItems({{"A100", 1, 7}, {"A101", 2, 7}, {"A102", 1, 3}, {"B100", 1, 7}, {"A103", 3, 7}, {"A104", 1, 7}});
    FreeSlot(n[5]);  // a free slot is passed over
    // Comes before the upper limit is set, since it resets the range.
    SelectAll({1, 2});
    Conversion().itemCodeTo = Key("A999");
    Map(7, 9);
    const std::string before = ItemFileBytes();
    // The counter is not reset here, so the test compares the difference.
    const auto writesBefore = records::Records().usage.writes;
    Keys("{Dump}{Enter}");
    UpdateItems();
    const std::string after = ItemFileBytes();
    // The message must be the first text on the line, while the blanks before it may vary in
    // number.
    EXPECT_EQ(FinalMessage().find(kDone), FinalMessage().find_first_not_of(' ')) << FinalMessage();
    std::vector<std::uint8_t> expected = {9, 9, 3, 7, 7};
    for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(VatOf(n[i]), expected[i]) << "record " << n[i];
    // Two records written, one byte each.
    EXPECT_EQ(records::Records().usage.writes - writesBefore, 2);
    ASSERT_EQ(before.size(), after.size());
    // Comparing the whole file also catches a change outside the item fields or in the freed slot.
    int differing = 0;
    for (std::size_t i = 0; i < before.size(); ++i)
        if (before[i] != after[i]) {
            ++differing;
            EXPECT_EQ(before[i], 7);
            EXPECT_EQ(after[i], 9);
        }
    EXPECT_EQ(differing, 2);
}

// The message depends on whether a selected item matched the mapping, not on whether a byte
// changed: 0 to 0 with an item of category 0 reports success on an unchanged file.
TEST_F(UpdatePass, FinalMessageTellsWhetherAnySelectedItemWasInTheMapping) {
    struct Case {
        const char* name;
        std::vector<Item> items;
        std::uint8_t oldCat, newCat;
        const char* message;
    } cases[] = {
        {"no item of the old category", {{"A1", 1, 3}, {"A2", 1, 5}}, 7, 9, kNone},
        {"old category only outside the set", {{"A1", 9, 7}}, 7, 9, kNone},
        {"empty pair meets category 0", {{"A1", 1, 0}, {"A2", 1, 5}}, 0, 0, kDone},
        {"empty pair without category 0", {{"A1", 1, 5}}, 0, 0, kNone},
        {"no records at all", {}, 7, 9, kNone},
    };
    for (const auto& c : cases) {
        // GoogleTest sets up once per test, so the cases renew the files themselves; otherwise
        // items of earlier cases would remain.
        TearDown();
        SetUp();
        AddItems(c.items);
        SelectAll();
        Map(c.oldCat, c.newCat);
        const std::string before = ItemFileBytes();
        Keys("{Dump}{Enter}");
        UpdateItems();
        EXPECT_NE(FinalMessage().find(c.message), std::string::npos) << c.name << ": " << FinalMessage();
        EXPECT_EQ(ItemFileBytes(), before) << c.name;
    }
}

// The third question is answered with a stop. Records 1 and 2 are converted by then, and the
// third, although read, keeps its 7.
TEST_F(UpdatePass, StopLeavesTheRecordJustReadAndTheRestAndTellsHowFarItGot) {
    const auto n = AddItems({{"A1", 1, 7}, {"A2", 1, 7}, {"A3", 1, 7}, {"A4", 1, 7}});
    SelectAll();
    Map(7, 2);
    int asked = 0;
    // Refers to a local variable, so it must not be called after this test; the next SetUp
    // installs another callback.
    records::DefaultStopCallback() = [&] { return ++asked == 3; };
    Keys("{Dump}{Enter}");
    UpdateItems();
    EXPECT_EQ(VatOf(n[0]), 2);
    EXPECT_EQ(VatOf(n[1]), 2);
    EXPECT_EQ(VatOf(n[2]), 7);
    EXPECT_EQ(VatOf(n[3]), 7);
    const auto d = Dumps();
    ASSERT_FALSE(d.empty());
    EXPECT_NE(d[0].find("Η μετατροπή σταμάτησε"), std::string::npos) << d[0];
    EXPECT_NE(d[0].find("Άλλαξαν 2 είδη, ως την εγγραφή 2 από 4."), std::string::npos) << d[0];
    // The message says that a second run completes the job. That works with 7 to 2, as the
    // converted items no longer match the old category.
    EXPECT_NE(d[0].find("αν ξανατρέξει, ολοκληρώνει την εργασία"), std::string::npos) << d[0];
    EXPECT_EQ(d[0].find(kDone), std::string::npos) << d[0];
}

}  // namespace
}  // namespace vc::conversion::test
