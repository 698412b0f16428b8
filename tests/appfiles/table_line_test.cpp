/*
 * Checks the routine that validates a table's text line against its group's definition record. It
 * rewrites the line in place, aligning each field to its column, and returns false when it had to
 * put a '?' somewhere. Definition and Line build the two inputs, so a case compares a raw line
 * with its rewritten form.
 */
#include "appfiles/table_line.h"

#include <gtest/gtest.h>

#include "core/cp737.h"

namespace vc::appfiles {
namespace {

// A definition: text 0..11, real 12..17 (2 decimals), yes/no 18..20, integer 21..26.
std::array<std::uint8_t, 84> Definition(std::uint8_t flags = 0) {
    std::array<std::uint8_t, 84> d{};
    d[42] = flags;
    // Each descriptor is type, offset, width and decimals, stored from byte 44 on.
    const std::uint8_t fields[][4] = {{3, 0, 12, 0}, {1, 12, 6, 2}, {2, 18, 3, 0}, {0, 21, 6, 0}};
    for (int i = 0; i < 4; ++i)
        for (int b = 0; b < 4; ++b) d[44 + 4 * i + b] = fields[i][b];
    return d;
}

std::string Line(std::string_view text, std::string_view real, std::string_view yn, std::string_view integer) {
    std::string l(60, ' ');
    l.replace(0, text.size(), text);
    l.replace(12, real.size(), real);
    l.replace(18, yn.size(), yn);
    l.replace(21, integer.size(), integer);
    return l;
}

TEST(TableLineTest, FieldsAreNormalisedOrMarked) {
    struct Case {
        std::string in, out;
        bool ok;
    };
    const std::string N = "Ν"_cp, O = "Ο"_cp, nu = "ν"_cp;
    // 12345 with two decimals needs eight places; the last six, 345.00, are kept and the final one
    // becomes '?'. 40000 fits its six columns but is still refused. An empty yes/no field becomes
    // Ο and empty numbers become zero, without an error.
    const Case cases[] = {
        {Line("  ΦΠΑ 23%"_cp, "5", nu, "7"), Line("ΦΠΑ 23%"_cp, "  5.00", "  " + N, "     7"), true},
        {Line("A", "", "", ""), Line("A", "  0.00", "  " + O, "     0"), true},
        {Line("A", "12345", "", "1"), Line("A", "345.0?", "  " + O, "     1"), false},
        {Line("A", "1x", "n", "1"), Line("A", "    1?", "  " + N, "     1"), false},
        {Line("A", "1,5", "Y", "1"), Line("A", "  1.50", "  ?", "     1"), false},
        {Line("A", "1", "o", "40000"), Line("A", "  1.00", "  " + O, " 4000?"), false},
        {Line("A", "1", "o", "-3") + "", Line("A", "  1.00", "  " + O, "    -3"), true},
    };
    const auto def = Definition();
    for (const Case& c : cases) {
        std::string line = c.in;
        EXPECT_EQ(CheckTableLine(def.data(), line), c.ok) << c.in;
        EXPECT_EQ(line, c.out) << c.in;
    }
}

TEST(TableLineTest, TextOutsideTheFieldsIsMarked) {
    const auto def = Definition();
    std::string line = Line("A", "1", "", "1");
    // The last field ends at column 26, so this character belongs to none.
    line[40] = 'x';
    EXPECT_FALSE(CheckTableLine(def.data(), line));
    EXPECT_EQ(line[40], '?');
    EXPECT_EQ(line.substr(0, 27), Line("A", "  1.00", "  " + std::string("Ο"_cp), "     1").substr(0, 27));
}

TEST(TableLineTest, LeadingBlanksKeptWhenTheGroupAsks) {
    // The flag changes only the text field; the numbers are still aligned.
    const auto def = Definition(0x02);
    std::string line = Line("  AB", "1", "", "1");
    EXPECT_TRUE(CheckTableLine(def.data(), line));
    EXPECT_EQ(line.substr(0, 12), "  AB        ");
    EXPECT_TRUE(KeepLeadingBlanks(def.data()));
    EXPECT_FALSE(NoOnlineInsert(def.data()));
    EXPECT_TRUE(NoOnlineInsert(Definition(0x04).data()));
}

}  // namespace
}  // namespace vc::appfiles
