/*
 * Checks a single index through small cases worked out by hand: its size on disk, the order of
 * equal keys, entries left dead by a delete, and what happens when no page or root entry is left.
 * The tests drive the index through the fixture's TestIndex, look at the loaded page and header in
 * its descriptor, and compare with the bytes of the file. Finds and deletes move a cursor that
 * Next goes on from, so the order of the calls matters.
 */
#include <fstream>
#include <iterator>

#include "index_support.h"
#include "records/file_check.h"
#include "records/index_sizing.h"

namespace vc::records::testing {
namespace {

// Gives the bytes as they are on disk at that moment, also while the index is open.
std::string FileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

class IndexTest : public RecordsTest {
protected:
    TestIndex ix;
    std::vector<std::string> Faults() { return CheckIndexFile(ix.base, 1); }
};

// One fixture index serves all three cases, so each is closed before the next is created.
TEST_F(IndexTest, SizingAndLockBase) {
    const struct {
        int k;
        std::int32_t n;
        int m, h;
        std::int32_t p, lockBase;
    } cases[] = {{16, 1000, 23, 3, 96, 1590784}, {4, 2000, 61, 3, 70, 2117400}, {10, 10, 34, 2, 2, 0}};
    for (const auto& c : cases) {
        const IndexSize s = SizeIndex(c.k, c.n, 1);
        EXPECT_EQ(s.maxEntries, c.m) << c.k;
        EXPECT_EQ(s.height, c.h) << c.k;
        EXPECT_EQ(s.pages, c.p) << c.k;
        ix.Create(Path("I" + std::to_string(c.k)), c.k, c.n);
        const std::string bytes = FileText(ix.base + ".IN1");
        // The header takes a page of its own: 96 pages for key length 16 make 97 * 512 = 49664
        // bytes.
        EXPECT_EQ(bytes.size(), static_cast<std::size_t>(c.p + 1) * 512) << c.k;
        // A new index already uses one page for each level, so this count equals the height.
        EXPECT_EQ(GetI32(bytes.data(), 0), c.h);  // pages in use
        ix.Open(1);
        // A zero in the table means that no lock base is checked for that case.
        if (c.lockBase) {
            EXPECT_EQ(ix.d.LockBaseOffset(), c.lockBase) << c.k;
        }
        EXPECT_TRUE(Faults().empty());
        ix.Close();
    }
    EXPECT_EQ(FileText(Path("I4.IN1")).size(), 71u * 512);
    EXPECT_EQ(FileText(Path("I16.IN1")).size(), 49664u);
}

TEST_F(IndexTest, EmptyIndexHasNoKeys) {
    ix.Create(Path("E"), 8, 100);
    ix.Open(1);
    std::int32_t rec = 0;
    // No Find comes first: the walk starts from where the opening left the cursor.
    EXPECT_EQ(ix.Next(rec), "");
    EXPECT_EQ(UfStatus(), kUfEnd);
    bool found = true;
    EXPECT_EQ(ix.Find("", found, rec), "");
    EXPECT_EQ(UfStatus(), kUfEnd);
    EXPECT_FALSE(found);
    EXPECT_EQ(ix.Delete("A", 1), kUfNoKey);
    // Record 0 cannot be stored, because a zero pointer is what marks an entry as dead.
    EXPECT_EQ(ix.Insert("A", 0), kUfNoKey);
}

TEST_F(IndexTest, UniqueAndEqualKeys) {
    ix.Create(Path("U"), 4, 100);
    ix.Open(1);
    ASSERT_EQ(ix.Insert("b", 1), kUfOk);
    ASSERT_EQ(ix.Insert("B", 2), kUfOk);  // differs in case: another key, below "b"
    const std::string before = FileText(ix.base + ".IN1");
    EXPECT_EQ(ix.Insert("b", 3, true), kUfDuplicate);
    // A refused duplicate must leave the file unchanged to the byte.
    EXPECT_EQ(FileText(ix.base + ".IN1"), before);
    ASSERT_EQ(ix.Insert("b", 4), kUfOk);
    ASSERT_EQ(ix.Insert("b", 5), kUfOk);
    bool found = false;
    std::int32_t rec = 0;
    EXPECT_EQ(ix.Find("B", found, rec), ix.Key("B"));
    EXPECT_EQ(rec, 2);
    std::vector<std::int32_t> order;
    while (!ix.Next(rec).empty()) order.push_back(rec);
    EXPECT_EQ(order, (std::vector<std::int32_t>{1, 4, 5}));  // after the equal ones, in order
    EXPECT_EQ(ix.Delete("b", 4), kUfOk);
    // Key and record must both match: "b" is still there with records 1 and 5, yet this delete
    // finds nothing.
    EXPECT_EQ(ix.Delete("b", 4), kUfNoKey);
    ix.Find("b", found, rec);
    // Find lands on the first of several equal keys, and Next then passes the gap left by record
    // 4.
    EXPECT_EQ(rec, 1);
    EXPECT_EQ(ix.Next(rec), ix.Key("b"));
    EXPECT_EQ(rec, 5);
}

TEST_F(IndexTest, DeadLastEntryIsSkippedAndReused) {
    ix.Create(Path("D"), 4, 100);
    ix.Open(1);
    // The letter's character code serves as the record number.
    for (const char* k : {"a", "c", "e"}) ASSERT_EQ(ix.Insert(k, k[0]), kUfOk);
    ASSERT_EQ(ix.Delete("e", 'e'), kUfOk);
    EXPECT_EQ(ix.d.page.Count(), 3);  // stays as a dead entry
    EXPECT_EQ(ix.d.page.Ptr(3, 4), 0);
    bool found = true;
    std::int32_t rec = 0;
    EXPECT_EQ(ix.Find("d", found, rec), "");  // only the dead entry lies beyond
    EXPECT_FALSE(found);
    ix.Find("c", found, rec);
    EXPECT_EQ(ix.Next(rec), "");
    // "f" sorts above the dead "e" as well, so it can take over slot 3 without changing the order.
    ASSERT_EQ(ix.Insert("f", 'f'), kUfOk);
    // Puts the cursor on "a", from which the two Next calls below must give "c" and "f".
    ix.Find("a", found, rec);
    EXPECT_EQ(ix.d.page.Count(), 3);  // "f" took the dead slot
    EXPECT_EQ(ix.Next(rec), ix.Key("c"));
    EXPECT_EQ(ix.Next(rec), ix.Key("f"));
    EXPECT_TRUE(Faults().empty());
    // After a delete the cursor stands before the removed entry.
    ASSERT_EQ(ix.Delete("c", 'c'), kUfOk);
    EXPECT_EQ(ix.Next(rec), ix.Key("f"));
}

TEST_F(IndexTest, FullIndexStoresTheLastKeyThenRefuses) {
    // Capacity 2 (root and one leaf, M = 34): the leaf cannot split.
    for (const int mode : {0, 1}) {
        ix.Create(Path("F" + std::to_string(mode)), 10, 10);
        ix.Open(mode);
        const int m = 34;
        // The keys "1001" to "1034" fill the leaf exactly, which does not yet mark the index full.
        for (int i = 1; i <= m; ++i) ASSERT_EQ(ix.Insert(std::to_string(1000 + i), i), kUfOk);
        EXPECT_FALSE(ix.d.Full());
        EXPECT_EQ(ix.Insert("9999", 99), kUfOk);  // stored, and the index marked full
        EXPECT_TRUE(ix.d.Full());
        EXPECT_EQ(ix.Insert("0000", 100), kUfIndexFull);
        EXPECT_GT(log.indicatorResets, 0);
        bool found = false;
        std::int32_t rec = 0;
        ix.Find("9999", found, rec);
        EXPECT_TRUE(found);
        EXPECT_EQ(rec, 99);
        // Closing comes before the check because an index held alone writes its header only then.
        ix.Close();
        EXPECT_TRUE(Faults().empty()) << ::testing::PrintToString(Faults());
    }
}

TEST_F(IndexTest, RootThatWouldSplitMarksTheIndexFull) {
    // Two levels (M = 6) with room for many more pages than the root can
    // point at: the root is what fills up.
    ix.Create(Path("R"), 60, 9);
    {
        // Raises the page capacity, kept at byte 4 of the header, to 40. This is done before Open,
        // which works from the header it reads.
        std::fstream f(ix.base + ".IN1", std::ios::in | std::ios::out | std::ios::binary);
        std::uint8_t p[4];
        PutI32(p, 0, 40);
        f.seekp(4);
        f.write(reinterpret_cast<const char*>(p), 4);
    }
    // The length has to agree with the new capacity: 40 pages and the header make 41.
    std::filesystem::resize_file(ix.base + ".IN1", 41 * 512);
    ix.Open(1);
    ASSERT_EQ(IndexHeaderView{ix.d.header}.Height(), 2);
    int stored = 0;
    while (!ix.d.Full()) {
        ASSERT_EQ(ix.Insert(std::to_string(100 + stored), stored + 1), kUfOk);
        ++stored;
    }
    // Pages are still left, which shows that the root and not the page capacity ended the inserts.
    EXPECT_LT(IndexHeaderView{ix.d.header}.PagesInUse(), 40);
    EXPECT_EQ(ix.Insert("x", 1), kUfIndexFull);
    std::int32_t rec = 0;
    bool found = false;
    // Sixty blanks sort below the digits, so this lands on the lowest key with found false; the
    // status, not found, decides whether it counts.
    ix.Find("", found, rec);
    int walked = UfStatus() == kUfOk ? 1 : 0;
    while (!ix.Next(rec).empty()) ++walked;
    // The insert that marked the index full is counted in stored, so its key must turn up in the
    // walk too.
    EXPECT_EQ(walked, stored);
    EXPECT_TRUE(Faults().empty()) << ::testing::PrintToString(Faults());
}

TEST_F(IndexTest, KeyLengthsWithoutAConvergingSizeCreateNothing) {
    for (const int k : {100, 200, 255}) {
        // Zero pages is how SizeIndex reports that no size fits; CreateIndexFile turns that into a
        // status and leaves no file behind.
        EXPECT_EQ(SizeIndex(k, 1000, 1).pages, 0) << k;
        CreateIndexFile(Path("K"), 1, k, 1, 1000);
        EXPECT_EQ(UfStatus(), kUfIndexFull) << k;
        EXPECT_FALSE(std::filesystem::exists(Path("K.IN1")));
    }
}

}  // namespace
}  // namespace vc::records::testing
