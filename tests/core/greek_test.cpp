/*
 * Checks capital letters and yes/no answers on single-byte code page 737 text. The tables hold
 * readable characters that the _cp suffix turns into code page bytes, and the table checks turn
 * them back into UTF-8 for their failure messages.
 */
#include "core/greek.h"
#include "core/cp737.h"

#include <gtest/gtest.h>

#include <set>

namespace vc {
namespace {

// at() throws on an empty string, where plain indexing would be undefined.
char Byte(std::string_view cp) { return cp.at(0); }

TEST(Greek, CapitalsOfLetters) {
    // Both forms of small sigma share one capital, and accented small letters lose their accent,
    // so the change cannot be undone. A capital that already has an accent keeps it: ά gives Α,
    // but Ά stays Ά.
    struct {
        std::string small, capital;
    } cases[] = {
        {"a"_cp, "A"_cp},
        {"z"_cp, "Z"_cp},
        {"α"_cp, "Α"_cp},
        {"ο"_cp, "Ο"_cp},
        {"σ"_cp, "Σ"_cp},
        {"ς"_cp, "Σ"_cp},
        {"τ"_cp, "Τ"_cp},
        {"ψ"_cp, "Ψ"_cp},
        {"ω"_cp, "Ω"_cp},
        {"ά"_cp, "Α"_cp},
        {"έ"_cp, "Ε"_cp},
        {"ή"_cp, "Η"_cp},
        {"ί"_cp, "Ι"_cp},
        {"ϊ"_cp, "Ι"_cp},
        {"ό"_cp, "Ο"_cp},
        {"ύ"_cp, "Υ"_cp},
        {"ϋ"_cp, "Υ"_cp},
        {"ώ"_cp, "Ω"_cp},
        // Capitals, accented capitals, digits and signs stay.
        {"A"_cp, "A"_cp},
        {"Ω"_cp, "Ω"_cp},
        {"Ά"_cp, "Ά"_cp},
        {"Ώ"_cp, "Ώ"_cp},
        {"Ϊ"_cp, "Ϊ"_cp},
        {"Ϋ"_cp, "Ϋ"_cp},
        {"7"_cp, "7"_cp},
        {"░"_cp, "░"_cp},
        {"±"_cp, "±"_cp},
    };
    for (const auto& c : cases) EXPECT_EQ(UpperCp737(Byte(c.small)), Byte(c.capital)) << Cp737ToUtf8(c.small);
    EXPECT_EQ(UpperCp737("Καλημέρα, κύριε x1"_cp), "ΚΑΛΗΜΕΡΑ, ΚΥΡΙΕ X1"_cp.str());

    // Only the small letters change.
    std::set<unsigned char> small(kGreekSmall.view().begin(), kGreekSmall.view().end());
    for (int c = 'a'; c <= 'z'; ++c) small.insert(static_cast<unsigned char>(c));
    // The counter is an int because an 8-bit one could never reach 256 and end the loop. The set
    // holds unsigned values, so the lookup does not depend on whether char is signed.
    for (int b = 0; b < 256; ++b) {
        const char c = static_cast<char>(b);
        if (!small.count(static_cast<unsigned char>(b)))
            EXPECT_EQ(UpperCp737(c), c) << b;
        else
            EXPECT_NE(UpperCp737(c), c) << b;
    }
}

TEST(Greek, YesAndNoLetters) {
    // Greek and Latin look-alikes count the same in either case. The accented ό is refused
    // although its capital is Ο, so putting the letter through UpperCp737 before the test would
    // change the result.
    struct {
        std::string letter;
        bool yesNo, yes;
    } cases[] = {
        {"Ν"_cp, true, true},   {"ν"_cp, true, true},   {"N"_cp, true, true},   {"n"_cp, true, true},
        {"Ο"_cp, true, false},  {"ο"_cp, true, false},  {"O"_cp, true, false},  {"o"_cp, true, false},
        {"Υ"_cp, false, false}, {"Y"_cp, false, false}, {"0"_cp, false, false}, {"ό"_cp, false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IsYesNoLetter(Byte(c.letter)), c.yesNo) << Cp737ToUtf8(c.letter);
        EXPECT_EQ(IsYesLetter(Byte(c.letter)), c.yes) << Cp737ToUtf8(c.letter);
    }
    EXPECT_FALSE(IsYesLetter('\0'));
    // The letters the answers are stored as: the Greek capitals.
    EXPECT_EQ(kYesLetter, '\x8C');
    EXPECT_EQ(kNoLetter, '\x8E');
}

}  // namespace
}  // namespace vc
