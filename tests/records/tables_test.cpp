/*
 * Checks the tables file at two levels. Key conversion and field decoding run on records built in
 * memory, while lookup, opening and group copying run on real data and index files in the scratch
 * directory. The file tests fill a TablesFile through Make and read it back through Contents,
 * which walks the index, so expected lists are in key order whatever order the tables were added
 * in. UfStatus() is shared by the calls and has to be read before the next one.
 */
#include "records/tables.h"
#include "core/cp737.h"
#include "records/file_check.h"
#include "records/file_create.h"
#include "records/uf_index.h"
#include "records_support.h"

namespace vc::records::testing {
namespace {

// Blank-fills first, so a short text leaves spaces and not zero bytes after it; data beyond 80
// bytes is cut.
TableRecord Table(int number, std::string_view data = "") {
    TableRecord r{};
    r.fill(' ');
    const auto key = TabCodeKey(number);
    std::memcpy(r.data(), key.data(), 4);
    std::memcpy(r.data() + kTableDataAt, data.data(), std::min<std::size_t>(data.size(), 80));
    return r;
}

TEST(TablesKeys, CodeAndKey) {
    EXPECT_EQ(std::string(TabCodeKey(101).data(), 4), "0101");
    EXPECT_EQ(std::string(TabCodeKey(7).data(), 4), "0007");
    EXPECT_EQ(TabKeyCode("2501"), 2501);
    EXPECT_EQ(TabKeyCode("25x1"), 0);
}

// Descriptors read type, offset, length, decimals. A point groups thousands when a comma follows
// (1.234,5 is 1234.5) but is the decimal sign alone (12.345 rounds to 12.35). Halves round away
// from zero: -4,5 with no decimals is -5.
TEST(TablesValues, ByType) {
    const struct {
        std::string data;
        TabFieldDescriptor f;
        double real;
        bool yes;
    } cases[] = {
        {" 23,00", {1, 0, 6, 2}, 23.0, false},  {"      ", {1, 0, 6, 2}, 0, false},
        {"12.345", {1, 0, 6, 2}, 12.35, false}, {"1.234,5", {1, 0, 7, 2}, 1234.5, false},
        {"-4,5", {1, 0, 4, 0}, -5, false},      {"abc", {1, 0, 3, 2}, 0, false},
        {"  12 ", {0, 0, 5, 0}, 12, false},     {"xx\x8C", {2, 0, 3, 0}, 0, true},
        {"xxn", {2, 0, 3, 0}, 0, true},         {"xxY", {2, 0, 3, 0}, 0, false},
    };
    for (const auto& c : cases) {
        const TabFieldValue v = TabValue(Table(101, c.data), c.f);
        EXPECT_DOUBLE_EQ(v.real, c.real) << c.data;
        EXPECT_EQ(v.yes, c.yes) << c.data;
    }
    EXPECT_EQ(TabValue(Table(101, " 12 "), {0, 0, 4, 0}).integer, 12);
    // The offset counts from 0 at the start of the data, not of the record: 2 for 3 characters of
    // ABCDEF is CDE.
    EXPECT_EQ(TabValue(Table(101, "ABCDEF"), {3, 2, 3, 0}).text, "CDE");
    // A field running past the record is cut, not read beyond it.
    EXPECT_EQ(TabValue(Table(101), {3, 78, 9, 0}).text, std::string(9, ' '));
}

class TablesTest : public RecordsTest {
protected:
    void Make(TablesFile& t, const std::string& base, std::initializer_list<TableRecord> tables) {
        CreateDataFile(base, kTableRecordSize, 200);
        CreateIndexFile(base, 1, kTableKeyLength, 1, 200);
        TabOpen(t, base, records::OpenMode::kShared);
        // A failed ASSERT leaves Make but not the test that called it.
        ASSERT_EQ(UfStatus(), kUfOk);
        for (const auto& r : tables) {
            std::int32_t n = 0;
            // The record doubles as its own key argument because the key is its first four bytes.
            UfAddKeyed(t.dataHandle, t.data, t.indexHandle, t.index, n, r.data(), r.size(), true, r.data());
            ASSERT_EQ(UfStatus(), kUfOk);
        }
    }
    // The numbers and data of every table in key order.
    std::vector<std::string> Contents(TablesFile& t) {
        std::vector<std::string> out;
        std::array<char, 4> key{};
        bool found = false;
        std::int32_t n = 0;
        TableRecord r{};
        UfFindRead(t.dataHandle, t.data, t.indexHandle, t.index, key.data(), r.data(), r.size(), n, false, found);
        // An error ends the walk just as the last key does, so a short list can also mean a failed
        // read.
        while (UfStatus() == kUfOk) {
            out.push_back(std::string(key.data(), 4) + ":" + std::string(reinterpret_cast<char*>(r.data()) + 4, 1));
            UfNextRead(t.dataHandle, t.data, t.indexHandle, t.index, key.data(), found, n, r.data(), r.size(), false);
            if (!found) break;
        }
        return out;
    }
};

TEST_F(TablesTest, LookupIsExact) {
    TablesFile t;
    Make(t, Path("TAB"), {Table(101, "a"), Table(102, "b"), Table(103, "c")});
    TableRecord r{};
    EXPECT_TRUE(TabLookup(t, r, 102));
    EXPECT_EQ(r[4], 'b');
    // 105 lies above the stored keys and 100 below them; neither may settle for a neighbour.
    EXPECT_FALSE(TabLookup(t, r, 105));
    EXPECT_FALSE(TabLookup(t, r, 100));
    EXPECT_EQ(TabVersionTag(t), "");
    SetTabVersionTag(t, "(V.9.45)");
    EXPECT_EQ(TabVersionTag(t), "(V.9.45)");
    TabClose(t);
    EXPECT_EQ(t.dataHandle, 0);
}

TEST_F(TablesTest, MissingFileIsReportedAndLeftClosed) {
    TablesFile t;
    CreateDataFile(Path("HALF"), kTableRecordSize, 10);  // the index is missing
    // The data file opens before the index is found missing, so TabOpen has to close it again.
    TabOpen(t, Path("HALF"), records::OpenMode::kShared);
    EXPECT_EQ(UfStatus(), kUfMissing);
    EXPECT_EQ(t.dataHandle, 0);
    EXPECT_FALSE(t.data.open);
    ASSERT_EQ(log.messages.size(), 1u);
    EXPECT_EQ(log.messages[0], std::make_pair(1, "Πινάκων"_cp.str()));
}

TEST_F(TablesTest, CopyGroupBringsInTheMastersVersion) {
    TablesFile master, company;
    Make(master, Path("MASTER"),
         {Table(30, "M"), Table(3000, "M"), Table(3001, "M"), Table(3002, "M"), Table(3005, "M"), Table(31, "M"),
          Table(3101, "M")});
    Make(company, Path("COMPANY"),
         {Table(30, "c"), Table(3001, "c"), Table(3002, "c"), Table(3099, "c"), Table(3101, "c"), Table(29, "c")});
    // With true, 0030 and 3000 come from the master, 3001 and 3002 keep the company's data, 3005
    // is not added and 3099 stays.
    TabCopyGroup(company, master, true, 30);
    EXPECT_EQ(Contents(company),
              (std::vector<std::string>{"0029:c", "0030:M", "3000:M", "3001:c", "3002:c", "3099:c", "3101:c"}));
    // With false the group becomes the master's: 3005 arrives and 3099, unknown to the master,
    // goes. 0029 and 3101 lie outside it.
    TabCopyGroup(company, master, false, 30);
    EXPECT_EQ(Contents(company),
              (std::vector<std::string>{"0029:c", "0030:M", "3000:M", "3001:M", "3002:M", "3005:M", "3101:c"}));
    TabClose(company);
    TabClose(master);
    EXPECT_TRUE(CheckRecordFile(Path("COMPANY"), 1).empty());
}

}  // namespace
}  // namespace vc::records::testing
