/*
 * Drives the three-field range prompt with scripted keys on a headless console and checks the
 * bounds, the mask and the screen text it leaves. Ask installs the console and fills the out
 * arrays with '?', so a byte the prompt did not write still shows as '?'. Row reads from the
 * console the last Ask installed, so it has to come after it.
 */
#include "records/range_prompt.h"
#include "core/cp737.h"
#include "records_support.h"

namespace vc::records::testing {
namespace {

constexpr auto kCodeLabel = "Κωδ"_cp;

class RangePromptTest : public RecordsTest {
protected:
    bool Ask(std::string_view keys, int k, std::string_view label = kCodeLabel.view()) {
        screen = &platform::InstallHeadlessConsole(keys);
        std::fill(std::begin(from), std::end(from), '?');
        std::fill(std::begin(to), std::end(to), '?');
        std::fill(std::begin(mask), std::end(mask), '?');
        dialogs::CharSet all;
        for (int c = 32; c < 256; ++c) all.Add(static_cast<std::uint8_t>(c));
        // Only a to z change, 'a' (97) becoming 'A' (65); digits, '*' and bytes from 128 up pass
        // through as they are.
        const auto upper = [k](const std::uint8_t* in, std::uint8_t* out) {
            for (int i = 0; i < k; ++i) out[i] = (in[i] >= 'a' && in[i] <= 'z') ? in[i] - 32 : in[i];
        };
        return UfPromptRange(from, to, mask, upper, k, 13, 7, all, label);
    }
    std::string Row(int row) const {
        platform::Cell cells[80];
        screen->ReadCells(0, row, cells, 80);
        std::string s;
        for (const auto& c : cells) s += static_cast<char>(c.ch);
        return s;
    }
    // Room for 16 bytes each, with no terminator: k must not exceed 16, and the tests compare by
    // explicit length.
    char from[16], to[16], mask[16];
};

TEST_F(RangePromptTest, EnterOnEveryFieldGivesTheOpenRange) {
    ASSERT_TRUE(Ask("{Enter}{Enter}{Enter}", 4));
    EXPECT_EQ(std::string(from, 4), std::string(4, '\0'));
    EXPECT_EQ(std::string(to, 4), std::string(4, '\xFF'));
    EXPECT_EQ(std::string(mask, 4), "****");
    // The byte just past the key length must stay untouched.
    EXPECT_EQ(from[4], '?');
    EXPECT_FALSE(dialogs::Dialogs().escEndsInput);
}

TEST_F(RangePromptTest, TypedBoundsGoThroughTheConversion) {
    ASSERT_TRUE(Ask("ab{Enter}{End}az{Enter}{End}a*{Enter}", 4));
    EXPECT_EQ(std::string(from, 4), "AB  ");
    EXPECT_EQ(std::string(to, 4), "AZ  ");
    EXPECT_EQ(std::string(mask, 4), "A*  ");
}

TEST_F(RangePromptTest, EscLeavesTheOutArgumentsAlone) {
    EXPECT_FALSE(Ask("x{Enter}{Esc}", 4));
    // The first field was already accepted with "x", yet nothing is handed over unless the whole
    // prompt completes.
    EXPECT_EQ(std::string(from, 4), "????");
    EXPECT_FALSE(dialogs::Dialogs().escEndsInput);
}

TEST_F(RangePromptTest, ColonsStandOneUnderTheOther) {
    ASSERT_TRUE(Ask("{Enter}{Enter}{Enter}", 12, "Κωδικό Είδους"_cp));
    // Four cells of "Από ", 13 of label and three of " : " make 20, so the colon is at offset 18
    // in all three rows.
    EXPECT_EQ(Row(13).substr(7, 20), "Από Κωδικό Είδους : "_cp.str());
    EXPECT_EQ(Row(14).substr(7, 20), "Εως Κωδικό Είδους : "_cp.str());
    EXPECT_EQ(Row(15).substr(7, 20), "Μάσκα"_cp.str() + std::string(1 + 11 + 1, ' ') + ": ");
}

}  // namespace
}  // namespace vc::records::testing
