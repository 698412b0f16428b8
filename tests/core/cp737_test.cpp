#include "core/counted_text.h"
#include "core/cp737.h"

#include <gtest/gtest.h>

namespace vc {
namespace {

TEST(Cp737, LiteralGivesCodePageBytes) {
    constexpr auto t = "Αα Ωω άώ ς"_cp;
    const std::string expect = "\x80\x98\x20\x97\xE0\x20\xE1\xE9\x20\xAA";
    EXPECT_EQ(t.str(), expect);
    EXPECT_EQ(("┌─┐│▒░"_cp).str(), "\xDA\xC4\xBF\xB3\xB1\xB0");
}

TEST(Cp737, EveryByteRoundTripsThroughUnicode) {
    for (int b = 0; b < 256; ++b) {
        std::string one(1, static_cast<char>(b));
        auto back = Utf8ToCp737(Cp737ToUtf8(one));
        ASSERT_TRUE(back.has_value()) << b;
        // 0 is shown as a blank, so it comes back as a blank.
        EXPECT_EQ(*back, b == 0 ? std::string(" ") : one) << b;
    }
}

TEST(Cp737, UnmappableCharacterIsReportedWithItsOffset) {
    std::size_t at = 0;
    EXPECT_FALSE(Utf8ToCp737("ab\xE2\x82\xAC", &at));  // euro sign
    EXPECT_EQ(at, 2u);
    EXPECT_FALSE(Utf8ToCp737("a\xC3", &at));  // cut sequence
    EXPECT_EQ(at, 1u);
}

TEST(CountedText, HoldsAtMostNCharacters) {
    PString<5> p("abcdefg");
    EXPECT_EQ(p.str(), "abcde");
    p.len = 200;  // a damaged length byte
    EXPECT_EQ(p.size(), 5u);
}

}  // namespace
}  // namespace vc
