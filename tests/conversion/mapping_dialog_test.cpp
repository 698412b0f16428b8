#include <gtest/gtest.h>

#include "appfiles/state.h"
#include "conversion/conv_fixture.h"
#include "conversion/conversion_state.h"
#include "conversion/mapping_dialog.h"
#include "dialogs/state.h"

namespace vc::conversion::test {
namespace {

class MappingDialog : public ConvFixture {};

TEST_F(MappingDialog, PairIsCompleteWhenBothSidesAreEmptyOrBothSet) {
    struct Case {
        std::uint8_t oldCat, newCat;
        bool complete;
    } cases[] = {{0, 0, true}, {7, 9, true}, {5, 0, false}, {0, 3, false}};
    for (const auto& c : cases) {
        Conversion().oldCategory[1] = c.oldCat;
        Conversion().newCategory[1] = c.newCat;
        EXPECT_EQ(PairIsComplete(1), c.complete) << int(c.oldCat) << "->" << int(c.newCat);
    }
}

TEST_F(MappingDialog, WholeDialogKeepsMappingRangeAndSet) {
    Keys("7{Enter}{Dump}9{Enter}{Enter}B{Enter}*1{Enter}{Dump}{End}2,3{Enter}");
    ASSERT_TRUE(AskCategoryMapping());
    const auto& c = Conversion();
    EXPECT_EQ(c.oldCategory[1], 7);
    EXPECT_EQ(c.newCategory[1], 9);
    EXPECT_EQ(c.itemCodeFrom, ItemCodeKey{});  // blank: the lowest key
    EXPECT_EQ(c.itemCodeTo, Key("B"));
    EXPECT_EQ(c.itemCodeMask, Key("*1**********"));
    EXPECT_FALSE(c.itemCategorySet.Has(1));
    EXPECT_TRUE(c.itemCategorySet.Has(2));
    EXPECT_TRUE(c.itemCategorySet.Has(3));
    const auto dumps = Dumps();
    ASSERT_EQ(dumps.size(), 2u);
    EXPECT_EQ(Row(dumps[0], 9), "       Συντελεστές Φ.Π.Α.");
    EXPECT_EQ(Row(dumps[0], 10), "       Παλαιός :  7  23.00");
    EXPECT_EQ(Row(dumps[1], 11), "       Νέος    :  9  36.00");
    EXPECT_EQ(Row(dumps[1], 13), "       Από Κωδικό Είδους :");
    EXPECT_EQ(Row(dumps[1], 15), "       Μάσκα             : *1**********");
    EXPECT_NE(Row(dumps[1], 17).find("Κατηγορίες : 1-99"), std::string::npos);
}

TEST_F(MappingDialog, IncompletePairIsAskedAgainFromTheOldSideAndZeroIsNotStored) {
    // Old 5, new left at 0: the old side comes again showing 5; 0 there
    // keeps 5; the new side then gets 3.
    Keys("5{Enter}{Enter}{Dump}0{Enter}3{Enter}{Esc}");
    EXPECT_FALSE(AskCategoryMapping());  // Esc at the code range
    EXPECT_EQ(Conversion().oldCategory[1], 5);
    EXPECT_EQ(Conversion().newCategory[1], 3);
    const auto dumps = Dumps();
    ASSERT_EQ(dumps.size(), 1u);
    EXPECT_EQ(Row(dumps[0], 10), "       Παλαιός :  5  9.00");
}

TEST_F(MappingDialog, ListKeyAndMissingCategoryOpenTheListOfVatCategories) {
    struct Case {
        const char* keys;
        std::uint8_t old;
        const char* rowAfter;  // row 10 when the old side was answered
    } cases[] = {
        // F7 on the empty field: the third line of the list is category 3,
        // which the field then receives with its rate.
        {"{F7}{Dump}{Down}{Down}{Enter}{Dump}{Esc}", 3, "       Παλαιός :  3  24.00"},
        // 8 has no table 108: the list instead of a rate; Esc in it asks
        // the field again.
        {"8{Enter}{Dump}{Esc}{Dump}{Esc}", 0, "       Παλαιός :  0"},
    };
    for (const auto& c : cases) {
        Keys(c.keys);
        ResetConversion();
        EXPECT_FALSE(AskCategoryMapping()) << c.keys;
        EXPECT_EQ(Conversion().oldCategory[1], c.old) << c.keys;
        const auto dumps = Dumps();
        ASSERT_EQ(dumps.size(), 2u) << c.keys;
        EXPECT_NE(dumps[0].find("Κατηγορίες ΦΠΑ"), std::string::npos) << c.keys;
        EXPECT_NE(dumps[0].find("  7 : VAT 7"), std::string::npos) << c.keys;
        EXPECT_EQ(dumps[0].find("  8 : "), std::string::npos) << c.keys;
        EXPECT_EQ(dumps[1].find("Κατηγορίες ΦΠΑ"), std::string::npos) << c.keys;
        EXPECT_EQ(Row(dumps[1], 10), c.rowAfter) << c.keys;
    }
}

TEST_F(MappingDialog, EscAtEveryPromptEndsWithFalse) {
    const char* scripts[] = {
        "{Esc}",
        "7{Enter}{Esc}",
        "7{Enter}9{Enter}{Esc}",
        "7{Enter}9{Enter}{Enter}{Esc}",
        "7{Enter}9{Enter}{Enter}{Enter}{Esc}",
        "7{Enter}9{Enter}{Enter}{Enter}{Enter}{Esc}",
        // An empty set opens the list; Esc there gives no category.
        "7{Enter}9{Enter}{Enter}{Enter}{Enter}{End}{Enter}{Esc}",
    };
    for (const char* s : scripts) {
        Keys(s);
        EXPECT_FALSE(AskCategoryMapping()) << s;
        EXPECT_FALSE(dialogs::Dialogs().escEndsInput) << s;
        EXPECT_FALSE(dialogs::Dialogs().listKeyEndsInput) << s;
    }
}

TEST_F(MappingDialog, AnEarlierMappingNeverCarriesOver) {
    Conversion().oldCategory[1] = 4;
    Conversion().newCategory[1] = 6;
    Keys("{Enter}{Enter}{Esc}");
    EXPECT_FALSE(AskCategoryMapping());
    EXPECT_EQ(Conversion().oldCategory[1], 0);
    EXPECT_EQ(Conversion().newCategory[1], 0);
}

}  // namespace
}  // namespace vc::conversion::test
