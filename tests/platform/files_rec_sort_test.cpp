// Sorting and searching records held in memory.
#include "platform/rec_sort.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/bytes.h"

namespace vc::platform {
namespace {

// A 20-byte record: int16 at 0, int32 at 2, double at 6, counted text[4] at
// 14, two raw bytes at 18.
struct Rec {
    // The fields are packed without padding, so the int32 at 2 and the double at 6 are not aligned
    // for their types. They are written and read through the byte helpers, not through cast
    // pointers.
    std::uint8_t b[20] = {};
};

Rec Make(int i16, int i32, double f, const std::string& text, std::uint8_t raw0 = 0, std::uint8_t raw1 = 0) {
    Rec r;
    PutI16(r.b, 0, static_cast<std::int16_t>(i16));
    PutI32(r.b, 2, i32);
    PutF64(r.b, 6, f);
    // A count byte and at most 3 characters fill the four bytes from 14 to 17.
    PutPStr(r.b, 14, 3, text);
    r.b[18] = raw0;
    r.b[19] = raw1;
    return r;
}

TEST(RecSort, CompareByEachFieldType) {
    struct Case {
        // The three numbers are the field's offset, its type and 1 for descending order.
        SortField field;
        Rec a, b;
        int expected;
    } cases[] = {
        {{0, 0, 0}, Make(-1, 0, 0, ""), Make(1, 0, 0, ""), -1},      // signed 16-bit
        {{2, 1, 0}, Make(0, -70000, 0, ""), Make(0, 5, 0, ""), -1},  // signed 32-bit
        {{6, 2, 0}, Make(0, 0, 2.5, ""), Make(0, 0, -1.0, ""), 1},   // floating point
        {{6, 127, 0}, Make(0, 0, 1.0, ""), Make(0, 0, 1.0, ""), 0},
        {{14, 128, 0}, Make(0, 0, 0, "AB"), Make(0, 0, 0, "ABC"), -1},         // prefix first
        {{14, 128, 0}, Make(0, 0, 0, "\x80"), Make(0, 0, 0, "z"), 1},          // unsigned bytes
        {{18, 130, 0}, Make(0, 0, 0, "", 1, 9), Make(0, 0, 0, "", 2, 0), -1},  // raw bytes
        {{18, 129, 0}, Make(0, 0, 0, "", 1, 9), Make(0, 0, 0, "", 1, 0), 0},   // only the first byte
        {{0, 0, 1}, Make(-1, 0, 0, ""), Make(1, 0, 0, ""), 1},                 // descending
    };
    for (const auto& c : cases) {
        const SortField f[] = {c.field};
        EXPECT_EQ(RecCompare(f, c.a.b, c.b.b), c.expected) << "type " << c.field.type;
        // Swapping the records must give the exact opposite, which catches a comparison that is
        // right in one direction only.
        EXPECT_EQ(RecCompare(f, c.b.b, c.a.b), -c.expected) << "type " << c.field.type;
    }
    // The first field that differs decides.
    const SortField two[] = {{0, 0, 0}, {14, 128, 1}};
    // The int16 fields are equal, so the text decides; it is descending, which puts A after B.
    EXPECT_EQ(RecCompare(two, Make(1, 0, 0, "A").b, Make(1, 0, 0, "B").b), 1);
    // 0 against 1 in the first field settles it, and the texts are not considered.
    EXPECT_EQ(RecCompare(two, Make(0, 0, 0, "A").b, Make(1, 0, 0, "B").b), -1);
}

class RecArray : public ::testing::Test {
protected:
    // Records keyed by an int16 at 0; the int32 at 2 tells equal keys apart.
    void Fill(std::initializer_list<std::pair<int, int>> items) {
        recs.clear();
        for (auto [k, tag] : items) recs.push_back(Make(k, tag, 0, ""));
    }
    std::vector<int> Keys() const {
        std::vector<int> out;
        for (const auto& r : recs) out.push_back(GetI16(r.b, 0));
        return out;
    }
    // The tag is not part of the key, so records that differ only in the tag count as equal.
    const SortField key[1] = {{0, 0, 0}};
    std::vector<Rec> recs;
};

TEST_F(RecArray, SortGivesAscendingOrder) {
    Fill({{5, 0}, {-3, 0}, {9, 0}, {5, 1}, {0, 0}, {-3, 1}, {7, 0}});
    RecSort(recs.data(), static_cast<std::int32_t>(recs.size()), sizeof(Rec), key);
    // Only the keys are compared; the order of equal records is not checked here.
    EXPECT_EQ(Keys(), (std::vector<int>{-3, -3, 0, 5, 5, 7, 9}));
    // Arrays of one record and of none have nothing to reorder; the calls just have to return.
    RecSort(recs.data(), 1, sizeof(Rec), key);
    RecSort(recs.data(), 0, sizeof(Rec), key);
}

TEST_F(RecArray, SearchPositions) {
    Fill({{1, 0}, {3, 0}, {3, 1}, {3, 2}, {8, 0}});
    struct Case {
        int key;
        bool firstMatch;
        bool found;
        // Positions count from 1. For a key that is absent it is the place where the record would
        // go: 5 belongs before the 8 at position 5, and 9 behind the last record, at 6.
        int pos;
    } cases[] = {
        {3, true, true, 2},  {3, false, true, 4},  // first and last equal record
        {0, true, false, 1}, {0, false, false, 1}, {5, false, false, 5},
        {9, true, false, 6}, {8, false, true, 5},  {1, true, true, 1},
    };
    for (const auto& c : cases) {
        const Rec sought = Make(c.key, 0, 0, "");
        // -1 is no valid position, so a search that failed to set it would show.
        std::int32_t pos = -1;
        EXPECT_EQ(RecSearch(recs.data(), 5, sizeof(Rec), key, sought.b, c.firstMatch, pos), c.found) << c.key;
        EXPECT_EQ(pos, c.pos) << c.key << " first " << c.firstMatch;
    }
    std::int32_t pos = -1;
    // With a count of 0 the array is not searched; recs[0] serves only as the record sought.
    EXPECT_FALSE(RecSearch(recs.data(), 0, sizeof(Rec), key, recs[0].b, true, pos));
    EXPECT_EQ(pos, 1);
}

TEST_F(RecArray, InsertSortedAfterOrBeforeEqualRecords) {
    Fill({{1, 0}, {3, 0}, {3, 1}, {8, 0}});
    // RecInsertSorted gets a bare pointer and cannot grow the vector, so room for the three
    // insertions is made first. count says how many records are in use.
    recs.resize(7);
    std::int32_t count = 4;
    // With false the new record goes behind the equal ones at 2 and 3, so it lands at 4; with true
    // the next goes before them, at 2.
    EXPECT_EQ(RecInsertSorted(recs.data(), count, sizeof(Rec), key, Make(3, 9, 0, "").b, false), 4);
    EXPECT_EQ(RecInsertSorted(recs.data(), count, sizeof(Rec), key, Make(3, 7, 0, "").b, true), 2);
    EXPECT_EQ(RecInsertSorted(recs.data(), count, sizeof(Rec), key, Make(9, 0, 0, "").b, true), 7);
    EXPECT_EQ(count, 7);
    EXPECT_EQ(Keys(), (std::vector<int>{1, 3, 3, 3, 3, 8, 9}));
    std::vector<int> tags;
    // Indexes 1 to 4 are the four records with key 3. Tag 7 went in before the old 0 and 1, and
    // tag 9 after them.
    for (int i = 1; i <= 4; ++i) tags.push_back(GetI32(recs[static_cast<std::size_t>(i)].b, 2));
    EXPECT_EQ(tags, (std::vector<int>{7, 0, 1, 9}));
    // One free slot and a count of 0: the first insertion lands at position 1.
    std::vector<Rec> empty(1);
    std::int32_t none = 0;
    EXPECT_EQ(RecInsertSorted(empty.data(), none, sizeof(Rec), key, Make(4, 0, 0, "").b, false), 1);
    EXPECT_EQ(none, 1);
}

}  // namespace
}  // namespace vc::platform
