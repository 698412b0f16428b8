// Byte layout of data files and index files as other programs of the suite
// read them, with every expected value worked out by hand from the layout.
#include <cstring>
#include <filesystem>
#include <string>

#include "audit/audit_support.h"
#include "records/file_create.h"
#include "records/records_support.h"
#include "records/uf_index.h"

namespace vc::records::testing {
namespace {

using audit::AllZero;
using audit::Bytes;
using audit::Le;
using audit::Le16;
using audit::Le32;
using audit::ReadWholeFile;

class RecordFileLayoutTest : public RecordsTest {};

TEST_F(RecordFileLayoutTest, NewDataFileHasItsFullSizeAndHeader) {
    struct Case {
        int r, c;
        std::size_t bytes;
    };
    // (C + 1) × R
    const Case cases[] = {{84, 2000, 168084}, {100, 10, 1100}, {24, 1, 48}, {1024, 37, 38912}, {7168, 1, 14336}};
    for (const Case& k : cases) {
        SCOPED_TRACE(std::to_string(k.r) + " x " + std::to_string(k.c));
        const std::string base = Path("D" + std::to_string(k.r));
        CreateDataFile(base, static_cast<std::uint16_t>(k.r), k.c);
        ASSERT_EQ(UfStatus(), 0);
        const Bytes b = ReadWholeFile(base + ".DAT");
        ASSERT_EQ(b.size(), k.bytes);
        EXPECT_EQ(Le32(b, 0), 0);    // count
        EXPECT_EQ(Le32(b, 4), k.c);  // capacity
        EXPECT_EQ(Le16(b, 8), 1u);   // flags: format 1
        EXPECT_EQ(Le16(b, 10), static_cast<std::uint32_t>(k.r));
        EXPECT_EQ(Le32(b, 12), 0);  // free head
        EXPECT_EQ(Le32(b, 16), 0);  // free count
        EXPECT_TRUE(AllZero(b, 20, b.size()));
    }
}

// Record 3 and 5 freed of nine, then the highest: chain 5 -> 3 -> end (-1),
// record 9 off the chain with link 0, the other bytes of a freed record kept.
TEST_F(RecordFileLayoutTest, FreeChainAsStoredBytes) {
    constexpr int R = 40;
    const std::string base = Path("CHAIN");
    CreateDataFile(base, R, 10);
    UfHandle h = 0;
    UfDescriptor d;
    UfReset(h, d);
    UfOpen(h, d, records::OpenMode::kShared, base, 0);
    ASSERT_EQ(UfStatus(), 0);
    for (int i = 1; i <= 9; ++i) {
        std::uint8_t rec[R];
        std::memset(rec, 'A' + i, R);
        std::int32_t n = 0;
        UfAddRec(h, d, n, rec, R);
        ASSERT_EQ(n, i);
    }
    UfDeleteRec(h, d, 3);
    UfDeleteRec(h, d, 5);
    UfDeleteRec(h, d, 9);

    Bytes b = ReadWholeFile(base + ".DAT");  // shared: the header is on disk at once
    EXPECT_EQ(Le32(b, 0), 8);                // count dropped with record 9
    EXPECT_EQ(Le32(b, 12), 5);               // free head
    EXPECT_EQ(Le32(b, 16), 2);               // free count
    struct Freed {
        int n;
        std::int32_t link;
    };
    for (const Freed f : {Freed{3, -1}, Freed{5, 3}, Freed{9, 0}}) {
        SCOPED_TRACE(f.n);
        const std::size_t at = static_cast<std::size_t>(f.n) * R;
        EXPECT_EQ(Le16(b, at), 0u);
        EXPECT_EQ(b[at + 2], 'A' + f.n);
        EXPECT_EQ(b[at + 3], 'A' + f.n);
        EXPECT_EQ(Le32(b, at + 4), f.link);
        EXPECT_EQ(b[at + 8], 'A' + f.n);
        EXPECT_EQ(b[at + R - 1], 'A' + f.n);
    }

    std::uint8_t rec[R];
    std::memset(rec, 'z', R);
    std::int32_t n = 0;
    UfAddRec(h, d, n, rec, R);
    EXPECT_EQ(n, 5);
    UfAddRec(h, d, n, rec, R);
    EXPECT_EQ(n, 3);
    b = ReadWholeFile(base + ".DAT");
    EXPECT_EQ(Le32(b, 12), 0);  // the end link -1 becomes head 0
    EXPECT_EQ(Le32(b, 16), 0);
    EXPECT_EQ(Le32(b, 0), 8);
    UfClose(h, d);
}

TEST_F(RecordFileLayoutTest, FullFlagIsBitThreeOfTheFlags) {
    constexpr int R = 30;
    const std::string base = Path("FULL");
    CreateDataFile(base, R, 2);
    for (int mode : {0, 1}) {
        SCOPED_TRACE(mode);
        UfHandle h = 0;
        UfDescriptor d;
        UfReset(h, d);
        UfOpen(h, d, static_cast<OpenMode>(mode), base, 0);
        std::uint8_t rec[R];
        std::memset(rec, 'Q', R);
        std::int32_t n = 0;
        while (UfStatus() == 0 && n < 5) UfAddRec(h, d, n, rec, R);
        ASSERT_EQ(UfStatus(), 252);
        // A failed add writes the header at once, exclusive or not.
        Bytes b = ReadWholeFile(base + ".DAT");
        EXPECT_EQ(Le16(b, 8), 0x0009u);
        EXPECT_EQ(Le32(b, 0), 2);
        UfDeleteRec(h, d, 1);
        UfDeleteRec(h, d, 2);
        UfClose(h, d);
        b = ReadWholeFile(base + ".DAT");
        EXPECT_EQ(Le16(b, 8), 0x0001u);
        EXPECT_EQ(Le32(b, 0), 1);   // 2 was the highest: count drops
        EXPECT_EQ(Le32(b, 12), 1);  // 1 is on the chain
        // Put the file back to empty for the next mode.
        CreateDataFile(base + "X", R, 2);
        std::remove((base + ".DAT").c_str());
        std::rename((base + "X.DAT").c_str(), (base + ".DAT").c_str());
    }
}

TEST_F(RecordFileLayoutTest, UserAreaStartsAtByte32AndEndsWithRecordZero) {
    constexpr int R = 50;
    const std::string base = Path("USER");
    CreateDataFile(base, R, 3);
    UfHandle h = 0;
    UfDescriptor d;
    UfReset(h, d);
    UfOpen(h, d, records::OpenMode::kShared, base, 0);
    std::uint8_t area[40];
    for (int i = 0; i < 40; ++i) area[i] = static_cast<std::uint8_t>(0x61 + i);
    UfUserArea(h, d, sizeof area, area, true);  // cut to R - 32 = 18 bytes
    UfClose(h, d);
    const Bytes b = ReadWholeFile(base + ".DAT");
    for (int i = 0; i < 18; ++i) EXPECT_EQ(b[32 + i], 0x61 + i) << i;
    EXPECT_TRUE(AllZero(b, R, b.size()));  // record 1 untouched
    EXPECT_EQ(Le32(b, 4), 3);
}

// Index sizing by hand: M = 498 div (K + 4) - 1, levels for half-full pages.
struct IndexCase {
    int k, n, kinds;
    int m, h, p;
};
const IndexCase kIndexCases[] = {
    {16, 1000, 1, 23, 3, 96},   {4, 2000, 1, 61, 3, 70}, {10, 10, 1, 34, 2, 2},       {4, 99, 1, 61, 2, 5},
    {30, 5000, 2, 13, 5, 1820}, {8, 1, 1, 40, 2, 2},     {22, 20000, 1, 18, 5, 2503}, {50, 300, 3, 8, 5, 302},
};

TEST_F(RecordFileLayoutTest, NewIndexHeaderAndEmptyPath) {
    for (const IndexCase& c : kIndexCases) {
        SCOPED_TRACE("K " + std::to_string(c.k) + " N " + std::to_string(c.n));
        const std::string base = Path("I" + std::to_string(c.k) + "_" + std::to_string(c.n));
        CreateIndexFile(base, 3, c.k, c.kinds, c.n);
        ASSERT_EQ(UfStatus(), 0);
        const Bytes b = ReadWholeFile(base + ".IN3");
        ASSERT_EQ(b.size(), static_cast<std::size_t>(c.p + 1) * 512);
        EXPECT_EQ(Le32(b, 0), c.h);  // pages in use
        EXPECT_EQ(Le32(b, 4), c.p);
        EXPECT_EQ(Le16(b, 8), 1u);
        EXPECT_EQ(b[10], c.k);
        EXPECT_EQ(b[11], c.m);
        EXPECT_EQ(b[12], c.h);
        EXPECT_EQ(b[13], c.kinds);
        EXPECT_TRUE(AllZero(b, 14, 512));
        for (int i = 1; i <= c.h; ++i) {
            SCOPED_TRACE("page " + std::to_string(i));
            const std::size_t at = static_cast<std::size_t>(i) * 512;
            EXPECT_EQ(b[at], i < c.h ? 1 : 0);
            EXPECT_EQ(b[at + 1], i);
            EXPECT_EQ(Le32(b, at + 2), i);
            EXPECT_EQ(Le32(b, at + 6), 0);
            EXPECT_EQ(Le32(b, at + 10), 0);
            const std::size_t ptr = at + 14 + static_cast<std::size_t>(c.k);
            EXPECT_TRUE(AllZero(b, at + 14, ptr));
            EXPECT_EQ(Le32(b, ptr), i < c.h ? i + 1 : 0);
            EXPECT_TRUE(AllZero(b, ptr + 4, at + 512));
        }
        EXPECT_TRUE(AllZero(b, static_cast<std::size_t>(c.h + 1) * 512, b.size()));
    }
}

TEST_F(RecordFileLayoutTest, FileSetSpaceAddsDataAndIndexBlocks) {
    FileDefinition def;
    def.path = Path("SPACE");
    def.recordSize = 84;
    def.indexCount = 2;
    def.keyLength = {4, 16};
    def.keyKinds = {1, 1};
    // 100 × 84 + (5 + 1) × 512 (K 4) + (9 + 1 + 1) × 512 (K 16)
    EXPECT_DOUBLE_EQ(FileSetSpace(def, 99), 100.0 * 84 + 6 * 512 + 11 * 512);
    // 1001 × 84 + (96 + 1) × 512 (K 16) + (33 + 2 + 1 + 1) × 512 (K 4)
    def.keyLength = {16, 4};
    EXPECT_DOUBLE_EQ(FileSetSpace(def, 1000), 1001.0 * 84 + 97 * 512 + 37 * 512);
    EXPECT_DOUBLE_EQ(FileSetSpace(def, 0), 0.0);
}

std::string Key58(const std::string& head) { return head + std::string(58 - head.size(), 'x'); }

struct RawPage {
    const Bytes& b;
    std::size_t at;
    int Count() const { return b[at]; }
    int Level() const { return b[at + 1]; }
    std::int32_t Own() const { return Le32(b, at + 2); }
    std::int32_t Next() const { return Le32(b, at + 6); }
    std::int32_t Prev() const { return Le32(b, at + 10); }
    std::string Key(int i, int k) const {
        const std::size_t e = at + 14 + static_cast<std::size_t>(i - 1) * static_cast<std::size_t>(k + 4);
        return std::string(b.begin() + static_cast<long>(e), b.begin() + static_cast<long>(e) + k);
    }
    std::int32_t Ptr(int i, int k) const {
        return Le32(b, at + 14 + static_cast<std::size_t>(i - 1) * static_cast<std::size_t>(k + 4) + k);
    }
};

// K = 58, N = 10: M = 7, half 4, H = 2, P = 4. Splits of the leaf chain
// and the full flag as stored bytes.
TEST_F(RecordFileLayoutTest, LeafSplitsLinksSeparatorsAndFullFlag) {
    constexpr int K = 58;
    const std::string base = Path("SPLIT");
    CreateIndexFile(base, 1, K, 1, 10);
    UfHandle h = 0;
    UfDescriptor d;
    UfReset(h, d);
    UfOpen(h, d, records::OpenMode::kShared, base, 1);
    ASSERT_EQ(UfStatus(), 0);
    auto insert = [&](const std::string& head, int rec) {
        const std::string key = Key58(head);
        UfInsertKey(h, d, key.data(), rec, true);
        return UfStatus();
    };
    for (int i = 1; i <= 8; ++i) ASSERT_EQ(insert("K" + std::to_string(i), i), 0);
    {
        const Bytes b = ReadWholeFile(base + ".IN1");
        EXPECT_EQ(Le32(b, 0), 3);
        const RawPage root{b, 512}, left{b, 1024}, right{b, 1536};
        EXPECT_EQ(root.Count(), 2);
        EXPECT_EQ(root.Key(1, K), Key58("K4"));
        EXPECT_EQ(root.Ptr(1, K), 2);
        EXPECT_EQ(root.Key(2, K), Key58("K8"));
        EXPECT_EQ(root.Ptr(2, K), 3);
        EXPECT_EQ(left.Count(), 4);
        EXPECT_EQ(left.Next(), 3);
        EXPECT_EQ(left.Prev(), 0);
        EXPECT_EQ(left.Key(4, K), Key58("K4"));
        EXPECT_EQ(left.Ptr(4, K), 4);
        EXPECT_TRUE(AllZero(b, 1024 + 14 + 4 * (K + 4), 1024 + 14 + 8 * (K + 4)));  // moved entries zeroed
        EXPECT_EQ(right.Count(), 4);
        EXPECT_EQ(right.Level(), 2);
        EXPECT_EQ(right.Own(), 3);
        EXPECT_EQ(right.Next(), 0);
        EXPECT_EQ(right.Prev(), 2);
        EXPECT_EQ(right.Key(1, K), Key58("K5"));
        EXPECT_EQ(right.Ptr(1, K), 5);
        EXPECT_EQ(right.Key(4, K), Key58("K8"));
    }
    // Four keys between K1 and K2 split the left page again: the new page 4
    // goes between 2 and 3 and page 3 learns its new left neighbour.
    for (int i = 0; i < 4; ++i) ASSERT_EQ(insert("K1" + std::string(1, static_cast<char>('a' + i)), 20 + i), 0);
    {
        const Bytes b = ReadWholeFile(base + ".IN1");
        EXPECT_EQ(Le32(b, 0), 4);
        const RawPage root{b, 512}, left{b, 1024}, right{b, 1536}, mid{b, 2048};
        EXPECT_EQ(root.Count(), 3);
        EXPECT_EQ(root.Key(1, K), Key58("K1d"));  // "K1x..." sorts after "K1d..."
        EXPECT_EQ(root.Ptr(1, K), 2);
        EXPECT_EQ(root.Key(2, K), Key58("K4"));
        EXPECT_EQ(root.Ptr(2, K), 4);
        EXPECT_EQ(root.Ptr(3, K), 3);
        EXPECT_EQ(left.Next(), 4);
        EXPECT_EQ(mid.Own(), 4);
        EXPECT_EQ(mid.Level(), 2);
        EXPECT_EQ(mid.Prev(), 2);
        EXPECT_EQ(mid.Next(), 3);
        EXPECT_EQ(mid.Key(1, K), Key58("K1"));
        EXPECT_EQ(right.Prev(), 4);
        EXPECT_EQ(Le16(b, 8), 1u);
    }
    // All P pages in use: the split that cannot happen stores the key and
    // marks the index full; the next insertion is refused.
    for (int i = 0; i < 4; ++i) ASSERT_EQ(insert("K9" + std::string(1, static_cast<char>('a' + i)), 30 + i), 0);
    {
        const Bytes b = ReadWholeFile(base + ".IN1");
        EXPECT_EQ(Le16(b, 8), 0x0009u);
        EXPECT_EQ((RawPage{b, 1536}.Count()), 8);
        EXPECT_EQ(Le32(b, 0), 4);
    }
    EXPECT_EQ(insert("A", 40), 251);
    UfClose(h, d);
}

// Keys compare as unsigned bytes over all K bytes: no case folding, and a
// code page 737 letter (0x80 and above) after every ASCII byte.
TEST_F(RecordFileLayoutTest, LeafEntriesInUnsignedByteOrder) {
    constexpr int K = 10;
    const std::string base = Path("ORDER");
    CreateIndexFile(base, 1, K, 1, 10);
    UfHandle h = 0;
    UfDescriptor d;
    UfReset(h, d);
    UfOpen(h, d, records::OpenMode::kShared, base, 1);
    const std::string keys[] = {std::string("\x80"
                                            "EY03     ",
                                            K),
                                "KEY05     ", "key02     ", "KEY01     ", std::string("KEY01\0\0\0\0\x01", K)};
    int rec = 1;
    for (const std::string& k : keys) UfInsertKey(h, d, k.data(), rec++, false);
    UfClose(h, d);
    const Bytes b = ReadWholeFile(base + ".IN1");
    const RawPage leaf{b, 1024};
    ASSERT_EQ(leaf.Count(), 5);
    const std::string order[] = {std::string("KEY01\0\0\0\0\x01", K), "KEY01     ", "KEY05     ", "key02     ",
                                 std::string("\x80"
                                             "EY03     ",
                                             K)};
    const int recs[] = {5, 4, 2, 3, 1};
    for (int i = 1; i <= 5; ++i) {
        EXPECT_EQ(leaf.Key(i, K), order[i - 1]) << i;
        EXPECT_EQ(leaf.Ptr(i, K), recs[i - 1]) << i;
    }
    const RawPage root{b, 512};
    EXPECT_EQ(root.Key(1, K), order[4]);  // the separator follows the highest key
    EXPECT_EQ(root.Ptr(1, K), 2);
}

}  // namespace
}  // namespace vc::records::testing

namespace vc::records::testing {
namespace {

void PokeU16(const std::string& file, long at, std::uint16_t v) {
    std::FILE* f = std::fopen(file.c_str(), "r+b");
    ASSERT_NE(f, nullptr);
    std::fseek(f, at, SEEK_SET);
    const unsigned char b[2] = {static_cast<unsigned char>(v), static_cast<unsigned char>(v >> 8)};
    std::fwrite(b, 1, 2, f);
    std::fclose(f);
}

// Flag bits 4 to 15 belong to other programs: the full flag comes and goes
// around them.
TEST_F(RecordFileLayoutTest, ReservedFlagBitsAreWrittenBackAsRead) {
    const std::string data = Path("FLAGS");
    CreateDataFile(data, 32, 1);
    CreateIndexFile(data, 1, 58, 1, 1);  // M 7, H 2, P 2: the leaf cannot split
    PokeU16(data + ".DAT", 8, 0xA501);
    PokeU16(data + ".IN1", 8, 0x5A01);
    UfHandle h = 0, ih = 0;
    UfDescriptor d, id;
    UfReset(h, d);
    UfReset(ih, id);
    UfOpen(h, d, records::OpenMode::kShared, data, 0);
    UfOpen(ih, id, records::OpenMode::kShared, data, 1);
    std::uint8_t rec[32];
    std::memset(rec, 'F', sizeof rec);
    std::int32_t n = 0;
    UfAddRec(h, d, n, rec, sizeof rec);
    UfAddRec(h, d, n, rec, sizeof rec);
    ASSERT_EQ(UfStatus(), 252);
    EXPECT_EQ(Le16(ReadWholeFile(data + ".DAT"), 8), 0xA509u);
    UfDeleteRec(h, d, 1);
    EXPECT_EQ(Le16(ReadWholeFile(data + ".DAT"), 8), 0xA501u);
    for (int i = 0; i < 8; ++i) {
        const std::string key = Key58('F' + std::to_string(i));
        UfInsertKey(ih, id, key.data(), i + 1, false);
    }
    EXPECT_EQ(Le16(ReadWholeFile(data + ".IN1"), 8), 0x5A09u);
    UfClose(ih, id);
    UfClose(h, d);
}

// A removed last entry stays as a dead entry (pointer 0) and is reused by
// the next larger key; a removed middle entry closes the gap.
TEST_F(RecordFileLayoutTest, DeadEntriesAsStoredBytes) {
    constexpr int K = 10;
    const std::string base = Path("DEAD");
    CreateIndexFile(base, 1, K, 1, 10);
    UfHandle h = 0;
    UfDescriptor d;
    UfReset(h, d);
    UfOpen(h, d, records::OpenMode::kShared, base, 1);
    const std::string a = "AAAAAAAAAA", b = "BBBBBBBBBB", c = "CCCCCCCCCC", z = "ZZZZZZZZZZ";
    UfInsertKey(h, d, a.data(), 1, false);
    UfInsertKey(h, d, b.data(), 2, false);
    UfInsertKey(h, d, c.data(), 3, false);
    UfDeleteKey(h, d, c.data(), 3);
    ASSERT_EQ(UfStatus(), 0);
    Bytes raw = ReadWholeFile(base + ".IN1");
    RawPage leaf{raw, 1024};
    EXPECT_EQ(leaf.Count(), 3);
    EXPECT_EQ(leaf.Key(3, K), c);
    EXPECT_EQ(leaf.Ptr(3, K), 0);
    UfInsertKey(h, d, z.data(), 9, false);
    raw = ReadWholeFile(base + ".IN1");
    EXPECT_EQ(leaf.Count(), 3);
    EXPECT_EQ(leaf.Key(3, K), z);
    EXPECT_EQ(leaf.Ptr(3, K), 9);
    UfDeleteKey(h, d, a.data(), 1);
    raw = ReadWholeFile(base + ".IN1");
    EXPECT_EQ(leaf.Count(), 2);
    EXPECT_EQ(leaf.Key(1, K), b);
    EXPECT_EQ(leaf.Ptr(1, K), 2);
    EXPECT_EQ(leaf.Key(2, K), z);
    UfClose(h, d);
}

// K = 58, N = 30: M = 7, H = 3, P = 13. Ascending keys split a leaf at
// every fourth key after the eighth; the eighth leaf makes the inner page
// split too, and the root takes the new inner page.
TEST_F(RecordFileLayoutTest, InnerPageSplitAsStoredBytes) {
    constexpr int K = 58;
    const std::string base = Path("INNER");
    CreateIndexFile(base, 1, K, 1, 30);
    UfHandle h = 0;
    UfDescriptor d;
    UfReset(h, d);
    UfOpen(h, d, records::OpenMode::kShared, base, 1);
    auto key = [](int i) {
        char k[16];
        std::snprintf(k, sizeof k, "K%03d", i);
        return Key58(k);
    };
    for (int i = 1; i <= 32; ++i) {
        const std::string k = key(i);
        UfInsertKey(h, d, k.data(), i, true);
        ASSERT_EQ(UfStatus(), 0) << i;
    }
    UfClose(h, d);
    const Bytes b = ReadWholeFile(base + ".IN1");
    ASSERT_EQ(b.size(), 14u * 512);
    EXPECT_EQ(Le32(b, 0), 11);
    EXPECT_EQ(Le16(b, 8), 1u);
    const RawPage root{b, 512}, left{b, 1024}, right{b, 11 * 512};
    EXPECT_EQ(root.Count(), 2);
    EXPECT_EQ(root.Key(1, K), key(16));
    EXPECT_EQ(root.Ptr(1, K), 2);
    EXPECT_EQ(root.Key(2, K), key(32));
    EXPECT_EQ(root.Ptr(2, K), 11);
    EXPECT_EQ(left.Level(), 2);
    EXPECT_EQ(left.Count(), 4);
    EXPECT_EQ(left.Next(), 11);
    EXPECT_EQ(left.Prev(), 0);
    EXPECT_EQ(right.Level(), 2);
    EXPECT_EQ(right.Own(), 11);
    EXPECT_EQ(right.Count(), 4);
    EXPECT_EQ(right.Prev(), 2);
    EXPECT_EQ(right.Next(), 0);
    for (int i = 1; i <= 4; ++i) {
        EXPECT_EQ(left.Key(i, K), key(4 * i)) << i;
        EXPECT_EQ(left.Ptr(i, K), 2 + i) << i;
        EXPECT_EQ(right.Key(i, K), key(16 + 4 * i)) << i;
        EXPECT_EQ(right.Ptr(i, K), 6 + i) << i;
    }
    for (int leaf = 3; leaf <= 10; ++leaf) {
        SCOPED_TRACE(leaf);
        const RawPage p{b, static_cast<std::size_t>(leaf) * 512};
        EXPECT_EQ(p.Level(), 3);
        EXPECT_EQ(p.Count(), 4);
        EXPECT_EQ(p.Prev(), leaf == 3 ? 0 : leaf - 1);
        EXPECT_EQ(p.Next(), leaf == 10 ? 0 : leaf + 1);
        EXPECT_EQ(p.Key(1, K), key(4 * (leaf - 3) + 1));
        EXPECT_EQ(p.Ptr(4, K), 4 * (leaf - 2));
    }
    EXPECT_TRUE(AllZero(b, 12 * 512, b.size()));
}

// An exclusive index keeps its header in memory until it is closed: the
// split's new page is on disk at once, the pages-in-use count at the close.
TEST_F(RecordFileLayoutTest, ExclusiveIndexWritesItsHeaderAtClose) {
    constexpr int K = 58;
    const std::string base = Path("EXCL");
    CreateIndexFile(base, 1, K, 1, 10);
    UfHandle h = 0;
    UfDescriptor d;
    UfReset(h, d);
    UfOpen(h, d, records::OpenMode::kExclusive, base, 1);
    for (int i = 1; i <= 8; ++i) {
        const std::string key = Key58('E' + std::to_string(i));
        UfInsertKey(h, d, key.data(), i, true);
    }
    Bytes b = ReadWholeFile(base + ".IN1");
    EXPECT_EQ(Le32(b, 0), 2);
    EXPECT_EQ(RawPage({b, 1536}).Own(), 3);
    UfClose(h, d);
    b = ReadWholeFile(base + ".IN1");
    EXPECT_EQ(Le32(b, 0), 3);
    EXPECT_EQ(b.size(), 5u * 512);
}

// Conversion to a new record size: every record keeps its first bytes, the
// header's record size changes, records above the count are zero.
TEST_F(RecordFileLayoutTest, ConvertedFileLayout) {
    const std::string base = Path("CONV");
    CreateDataFile(base, 40, 4);
    UfHandle h = 0;
    UfDescriptor d;
    UfReset(h, d);
    UfOpen(h, d, records::OpenMode::kExclusive, base, 0);
    std::uint8_t area[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    UfUserArea(h, d, sizeof area, area, true);
    for (int i = 1; i <= 2; ++i) {
        std::uint8_t rec[40];
        std::memset(rec, '0' + i, sizeof rec);
        std::int32_t n = 0;
        UfAddRec(h, d, n, rec, sizeof rec);
    }
    UfClose(h, d);
    struct Step {
        int size;
    };
    for (const Step s : {Step{56}, Step{40}, Step{36}}) {
        SCOPED_TRACE(s.size);
        ConvertRecordSize(base, "T", static_cast<std::uint16_t>(s.size));
        ASSERT_EQ(UfStatus(), 0);
        const Bytes b = ReadWholeFile(base + ".DAT");
        const std::size_t S = static_cast<std::size_t>(s.size);
        ASSERT_EQ(b.size(), 5 * S);
        EXPECT_EQ(Le32(b, 0), 2);
        EXPECT_EQ(Le32(b, 4), 4);
        EXPECT_EQ(Le16(b, 10), S);
        const std::size_t kept = std::min<std::size_t>(S, 40);
        for (std::size_t i = 32; i < S; ++i) EXPECT_EQ(b[i], i < 40 ? i - 31 : 0) << i;  // user area
        for (int r = 1; r <= 2; ++r) {
            const std::size_t at = static_cast<std::size_t>(r) * S;
            for (std::size_t i = 0; i < S; ++i) ASSERT_EQ(b[at + i], i < kept ? '0' + r : 0) << r << "/" << i;
        }
        EXPECT_TRUE(AllZero(b, 3 * S, 5 * S));
    }
}

}  // namespace
}  // namespace vc::records::testing

namespace vc::records::testing {
namespace {

// Sizes a data file may not have: nothing is created.
TEST_F(RecordFileLayoutTest, RefusedSizesCreateNothing) {
    struct Case {
        int r, n;
    };
    // 2 147 476 × 1000 = 2 147 476 000 is above 2 147 475 455.
    for (const Case c : {Case{1000, 2147476}, Case{100, 0}, Case{100, -5}}) {
        const std::string base = Path("REF" + std::to_string(c.n));
        CreateDataFile(base, static_cast<std::uint16_t>(c.r), c.n);
        EXPECT_EQ(UfStatus(), 252) << c.n;
        EXPECT_FALSE(std::filesystem::exists(base + ".DAT")) << c.n;
    }
    CreateIndexFile(Path("REFI"), 0, 10, 1, 10);  // index number 0
    EXPECT_EQ(UfStatus(), 251);
    CreateIndexFile(Path("REFN"), 1, 10, 1, 0);
    EXPECT_EQ(UfStatus(), 251);
    EXPECT_FALSE(std::filesystem::exists(Path("REFN") + ".IN1"));
}

}  // namespace
}  // namespace vc::records::testing
