// The tables file as stored: 84-byte records led by the table number in
// four ASCII digits, the same four bytes as the key of index 1, and the
// version tag at the start of record 0's user area.
#include <cstring>

#include "audit/audit_support.h"
#include "records/file_create.h"
#include "records/records_support.h"
#include "records/tables.h"
#include "records/uf_index.h"

namespace vc::records::testing {
namespace {

using audit::Bytes;
using audit::Le32;
using audit::ReadWholeFile;

class TablesLayoutTest : public RecordsTest {};

TEST_F(TablesLayoutTest, RecordsKeysAndVersionTagAsStored) {
    const std::string base = Path("TABLES");
    CreateDataFile(base, 84, 20);
    CreateIndexFile(base, 1, 4, 1, 20);
    TablesFile t;
    UfReset(t.dataHandle, t.data);
    UfReset(t.indexHandle, t.index);
    TabOpen(t, base, records::OpenMode::kShared);
    ASSERT_EQ(UfStatus(), 0);
    struct Case {
        int number;
        const char* digits;
    };
    const Case cases[] = {{101, "0101"}, {7, "0007"}, {2599, "2599"}, {103, "0103"}, {102, "0102"}};
    EXPECT_EQ(std::string(TabCodeKey(12345).data(), 4), "1234");  // the first four characters
    for (const Case& c : cases) {
        const auto key = TabCodeKey(c.number);
        EXPECT_EQ(std::string(key.data(), 4), c.digits);
        EXPECT_EQ(TabKeyCode(c.digits), c.number);
        TableRecord rec{};
        std::memcpy(rec.data(), c.digits, 4);
        std::memset(rec.data() + 4, 'v', 80);
        std::int32_t n = 0;
        UfAddKeyed(t.dataHandle, t.data, t.indexHandle, t.index, n, rec.data(), rec.size(), true, key.data());
        ASSERT_EQ(UfStatus(), 0);
    }
    TableRecord got{};
    EXPECT_TRUE(TabLookup(t, got, 102));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(got.data()), 4), "0102");
    EXPECT_FALSE(TabLookup(t, got, 105));
    SetTabVersionTag(t, "(V.9.45)");
    EXPECT_EQ(TabVersionTag(t), "(V.9.45)");
    TabClose(t);

    const Bytes d = ReadWholeFile(base + ".DAT");
    ASSERT_EQ(d.size(), 21u * 84);
    EXPECT_EQ(std::string(d.begin() + 32, d.begin() + 42), std::string("\x08(V.9.45)\0", 10));
    for (int i = 0; i < 5; ++i) {
        const std::size_t at = static_cast<std::size_t>(i + 1) * 84;
        EXPECT_EQ(std::string(d.begin() + static_cast<long>(at), d.begin() + static_cast<long>(at) + 4),
                  cases[i].digits);
    }
    // The leaf of the index (K 4, N 20: M 61, H 2) in byte order of the digits.
    const Bytes x = ReadWholeFile(base + ".IN1");
    EXPECT_EQ(x[10], 4);
    EXPECT_EQ(x[11], 61);
    ASSERT_EQ(x[1024], 5);
    const char* order[] = {"0007", "0101", "0102", "0103", "2599"};
    const std::int32_t recs[] = {2, 1, 5, 4, 3};
    for (int i = 0; i < 5; ++i) {
        const std::size_t e = 1024 + 14 + static_cast<std::size_t>(i) * 8;
        EXPECT_EQ(std::string(x.begin() + static_cast<long>(e), x.begin() + static_cast<long>(e) + 4), order[i]);
        EXPECT_EQ(Le32(x, e + 4), recs[i]);
    }
}

// Tag comparison reads the counted text: a tag written by another program
// with a different byte after it still reads the same.
TEST_F(TablesLayoutTest, VersionTagReadsItsLengthByte) {
    const std::string base = Path("TAGS");
    CreateDataFile(base, 84, 2);
    CreateIndexFile(base, 1, 4, 1, 2);
    {
        std::FILE* f = std::fopen((base + ".DAT").c_str(), "r+b");
        std::fseek(f, 32, SEEK_SET);
        std::fwrite("\x08(V.9.70)\x7F", 1, 10, f);
        std::fclose(f);
    }
    TablesFile t;
    UfReset(t.dataHandle, t.data);
    UfReset(t.indexHandle, t.index);
    TabOpen(t, base, records::OpenMode::kExclusive);
    EXPECT_EQ(TabVersionTag(t), "(V.9.70)");
    TabClose(t);
}

}  // namespace
}  // namespace vc::records::testing
