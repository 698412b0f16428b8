#include "appfiles/memory.h"

#include <gtest/gtest.h>

#include "dialogs/dates.h"
#include "core/bytes.h"
#include "core/cp737.h"

namespace vc::appfiles {
namespace {

TEST(MemoryLayoutTest, NewRecordAndItsVersion) {
    std::array<std::uint8_t, kMemorySize> r;
    r.fill(0x55);
    InitMemoryRecord(r.data());
    EXPECT_EQ(r[0], '0');
    EXPECT_EQ(r[1], '0');
    EXPECT_EQ(r[7158], 8);
    EXPECT_EQ(MemoryVersion(r.data()), "(V.9.75)");
    for (std::size_t i = 2; i < 7158; ++i) ASSERT_EQ(r[i], 0) << i;
    NormaliseMemoryImage(r.data());
    EXPECT_EQ(GetF64(r.data(), 7071), 1.0);
    PutF64(r.data(), 7071, 2.5);
    NormaliseMemoryImage(r.data());
    EXPECT_EQ(GetF64(r.data(), 7071), 2.5);
}

TEST(MemoryLayoutTest, LogLines) {
    const std::uint16_t date = dialogs::PackDate(5, 3, 115);
    const std::string label = "UMANFILE-OPENMASTER";
    EXPECT_EQ(MemoryLogLines(std::string("Σφάλμα ReadMem  : "_cp) + label, 0, false, 3, date),
              std::string("Σφάλμα ReadMem  : "_cp) + "UMANFILE-OPENMASTER, Task=Single User, Date=05/03/15\r\n");
    EXPECT_EQ(MemoryLogLines("X", 3, true, 7, date), "X, Task=07, Date=05/03/15\r\n->Memory.IsotRev=3\r\n");
}

TEST(MemoryLayoutTest, VersionTagsCompareByteThenLength) {
    struct Case { std::string a, b; int result; };
    const Case cases[] = {
        {"(V.9.45)", "(V.9.75)", -1}, {"(V.9.76)", "(V.9.75)", 1}, {"(V.9.75)", "(V.9.75)", 0},
        {"(V.9.7", "(V.9.75)", -1},   {"", "(V.9.00)", -1},        {"(V.9.75)x", "(V.9.75)", 1},
    };
    for (const Case& c : cases) EXPECT_EQ(CompareVersionTags(c.a, c.b), c.result) << c.a << " " << c.b;
}

}  // namespace
}  // namespace vc::appfiles
