// An index built in one go from sorted entries, over an index that exists.
#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <random>

#include "index_support.h"
#include "records/file_check.h"
#include "records/index_build.h"

namespace vc::records::testing {
namespace {

// A key text: a letter and a number.
std::string Text(char letter, unsigned long n) {
    char b[24];
    std::snprintf(b, sizeof b, "%c%lu", letter, n);
    return b;
}

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

class IndexBuild : public RecordsTest {
protected:
    // Entries of keys "K" + a number, in ascending order; with repeats, each
    // key comes twice (two records).
    std::vector<IndexEntry> Entries(int n, bool repeats, int k) {
        std::vector<IndexEntry> out;
        std::mt19937 rng(static_cast<unsigned>(n));
        for (int i = 0; i < n; ++i) {
            std::string key = Text('K', rng() % 100000);
            key.resize(static_cast<std::size_t>(k), ' ');
            out.push_back({key, i + 1});
            if (repeats) out.push_back({key, n + i + 1});
        }
        std::sort(out.begin(), out.end(), [](const IndexEntry& a, const IndexEntry& b) {
            return a.key != b.key ? a.key < b.key : a.record < b.record;
        });
        return out;
    }
    std::vector<IndexEntry> Walk(TestIndex& ix) {
        std::vector<IndexEntry> got;
        bool found = false;
        std::int32_t rec = 0;
        std::string key = ix.Find(std::string(static_cast<std::size_t>(ix.k), '\0'), found, rec);
        while (!key.empty()) {
            got.push_back({key, rec});
            key = ix.Next(rec);
        }
        return got;
    }
};

TEST_F(IndexBuild, TheTreeServesFindWalkAndInsertAndPassesTheChecker) {
    struct Case {
        int keyLength;
        std::int32_t sizedFor;  // records the index was made for
        int entries;
        bool repeats;
        int more;  // keys inserted afterwards
    };
    // The last fits its index only with full pages.
    for (const Case& c :
         {Case{8, 1000, 0, false, 300}, Case{8, 1000, 1, false, 300}, Case{16, 1000, 23, false, 300},
          Case{16, 1000, 1000, false, 300}, Case{24, 3000, 1400, true, 300}, Case{8, 100, 180, false, 0}}) {
        SCOPED_TRACE("key " + std::to_string(c.keyLength) + ", " + std::to_string(c.entries) + " entries");
        TestIndex ix;
        ix.Create(Path("B" + std::to_string(c.keyLength) + "_" + std::to_string(c.entries)), c.keyLength, c.sizedFor);
        ix.Open(0);
        // Keys there before the rebuild are gone after it.
        ASSERT_EQ(ix.Insert("OLD", 9999), kUfOk);
        const std::vector<IndexEntry> entries = Entries(c.entries, c.repeats, c.keyLength);
        std::vector<IndexPage> blocks;
        ASSERT_TRUE(BuildIndexBlocks(ix.d.header, entries, blocks));
        ASSERT_EQ(WriteIndexBlocks(ix.h, ix.d, blocks), 0);
        ix.Close();
        std::int32_t rec = 0;
        EXPECT_TRUE(CheckIndexFile(ix.base, 1).empty()) << ::testing::PrintToString(CheckIndexFile(ix.base, 1));
        ix.Open(0);
        // The opening loads the first leaf: a walk from there starts at the lowest key.
        EXPECT_EQ(ix.Next(rec), entries.empty() ? std::string() : entries.front().key);
        std::vector<IndexEntry> walked = Walk(ix);
        EXPECT_EQ(walked.size(), entries.size());
        for (std::size_t i = 0; i < walked.size() && i < entries.size(); ++i) {
            EXPECT_EQ(walked[i].key, entries[i].key);
            EXPECT_EQ(walked[i].record, entries[i].record);
        }
        for (std::size_t i = 0; i < entries.size(); i += 37) {
            bool found = false;
            EXPECT_EQ(ix.Find(entries[i].key, found, rec), entries[i].key);
            EXPECT_TRUE(found);
        }
        // Later insertions split the built pages as they split any other.
        for (int i = 0; i < c.more; ++i)
            ASSERT_EQ(ix.Insert(Text('N', static_cast<unsigned long>(i * 7919 % 1000)), 20000 + i), kUfOk);
        EXPECT_EQ(Walk(ix).size(), entries.size() + static_cast<std::size_t>(c.more));
        ix.Close();
        EXPECT_TRUE(CheckIndexFile(ix.base, 1).empty()) << ::testing::PrintToString(CheckIndexFile(ix.base, 1));
    }
}

// Loaded as the entries come, one page a level held at a time, the index
// is the tree BuildIndexBlocks gives, byte for byte, held alone (through its
// page cache) or shared; told another number of entries than come, the
// load fails.
TEST_F(IndexBuild, ALoadAsTheEntriesComeIsTheTreeOfTheBlocks) {
    struct Case {
        int keyLength;
        std::int32_t sizedFor;
        int entries;
        bool repeats;
        int mode;
    };
    for (const Case& c : {Case{8, 1000, 0, false, 0}, Case{16, 1000, 23, false, 0}, Case{16, 3000, 2900, false, 0},
                          Case{24, 3000, 1400, true, 1}, Case{8, 100, 180, false, 1}}) {
        SCOPED_TRACE("key " + std::to_string(c.keyLength) + ", " + std::to_string(c.entries) + " entries");
        UseWorkstation(c.mode == 1 ? 1 : -1);
        const std::string tag = std::to_string(c.keyLength) + "_" + std::to_string(c.entries);
        TestIndex made, loaded;
        made.Create(Path("M" + tag), c.keyLength, c.sizedFor);
        loaded.Create(Path("L" + tag), c.keyLength, c.sizedFor);
        const std::vector<IndexEntry> entries = Entries(c.entries, c.repeats, c.keyLength);
        for (TestIndex* ix : {&made, &loaded}) {
            ix->Open(c.mode);
            ASSERT_EQ(ix->Insert("OLD", 9999), kUfOk);
        }
        std::vector<IndexPage> blocks;
        ASSERT_TRUE(BuildIndexBlocks(made.d.header, entries, blocks));
        ASSERT_EQ(WriteIndexBlocks(made.h, made.d, blocks), 0);
        IndexLoader loader;
        ASSERT_TRUE(loader.Start(loaded.h, loaded.d, entries.size()));
        for (const IndexEntry& e : entries) loader.Add(reinterpret_cast<const std::uint8_t*>(e.key.data()), e.record);
        ASSERT_EQ(loader.Finish(), 0);
        EXPECT_EQ(std::memcmp(loaded.d.header, made.d.header, kHeaderSize), 0);
        EXPECT_EQ(std::memcmp(loaded.d.page.b, made.d.page.b, kPageSize), 0) << "the first leaf the walk starts at";
        EXPECT_EQ(Walk(loaded).size(), entries.size());
        made.Close();
        loaded.Close();
        EXPECT_EQ(ReadAll(made.base + ".IN1"), ReadAll(loaded.base + ".IN1"));
        EXPECT_TRUE(CheckIndexFile(loaded.base, 1).empty()) << ::testing::PrintToString(CheckIndexFile(loaded.base, 1));
    }
    UseWorkstation(-1);
    TestIndex ix;
    ix.Create(Path("SHORT"), 8, 1000);
    ix.Open(0);
    const std::vector<IndexEntry> entries = Entries(50, false, 8);
    IndexLoader loader;
    ASSERT_TRUE(loader.Start(ix.h, ix.d, entries.size() + 1));
    for (const IndexEntry& e : entries) loader.Add(reinterpret_cast<const std::uint8_t*>(e.key.data()), e.record);
    EXPECT_NE(loader.Finish(), 0);
    IndexLoader tooMany;
    EXPECT_FALSE(tooMany.Start(ix.h, ix.d, 1000000));
    EXPECT_EQ(UfStatus(), kUfIndexFull);
    ix.Close();
}

TEST_F(IndexBuild, EntriesBeyondWhatTheIndexHoldsAreRefusedAndNothingIsWritten) {
    TestIndex ix;
    ix.Create(Path("SMALL"), 10, 10);  // one root and one leaf of 34 entries
    ix.Open(0);
    std::vector<IndexPage> blocks;
    EXPECT_TRUE(BuildIndexBlocks(ix.d.header, Entries(34, false, 10), blocks));
    EXPECT_FALSE(BuildIndexBlocks(ix.d.header, Entries(35, false, 10), blocks));
    EXPECT_EQ(UfStatus(), kUfIndexFull);
    EXPECT_TRUE(blocks.empty());
    std::uint8_t damaged[kHeaderSize];
    std::memcpy(damaged, ix.d.header, kHeaderSize);
    damaged[11] = 50;  // entries per page that do not fit the key length
    EXPECT_FALSE(BuildIndexBlocks(damaged, Entries(3, false, 10), blocks));
    ix.Close();
}

// Written in place, the new tree is what a workstation that had the index
// open all along finds at its next operation.
TEST_F(IndexBuild, AWorkstationWithTheIndexOpenFindsTheNewTree) {
    UseWorkstation(2);
    TestIndex writer, other;
    writer.Create(Path("SHARED"), 8, 500);
    other.base = writer.base;
    other.k = 8;
    writer.Open(1);
    other.Open(1);
    for (int i = 0; i < 100; ++i) ASSERT_EQ(other.Insert(Text('A', static_cast<unsigned long>(i)), i + 1), kUfOk);
    const std::vector<IndexEntry> entries = Entries(400, false, 8);
    std::vector<IndexPage> blocks;
    UfRefreshHeader(writer.h, writer.d);
    ASSERT_TRUE(BuildIndexBlocks(writer.d.header, entries, blocks));
    ASSERT_EQ(WriteIndexBlocks(writer.h, writer.d, blocks), 0);
    EXPECT_EQ(Walk(other).size(), entries.size());
    ASSERT_EQ(other.Insert("ZZ", 7777), kUfOk);
    EXPECT_EQ(Walk(writer).size(), entries.size() + 1);
    writer.Close();
    other.Close();
    EXPECT_TRUE(CheckIndexFile(writer.base, 1).empty());
}

}  // namespace
}  // namespace vc::records::testing
