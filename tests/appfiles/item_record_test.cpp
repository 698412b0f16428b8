/*
 * Checks how an item record is turned into index keys, and how an item file keeps its records and
 * its two indexes in step. The first group of tests works on records in memory: it sets fields,
 * builds keys and compares them byte by byte, with the console's collation table as shared state.
 * The second group creates a file set, opens it, adds, rewrites or removes items, and compares
 * index entries or raw file bytes from before and after. Results of the file calls come back
 * through the shared records::UfStatus(), so it has to be read before another file call replaces
 * it.
 */
#include "appfiles/item_record.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>

#include "appfiles/item_index_rebuild.h"
#include "appfiles/state.h"
#include "console/state.h"
#include "core/cp737.h"
#include "records/file_check.h"
#include "records/file_create.h"

namespace vc::appfiles {
namespace {

class ItemRecordTest : public ::testing::Test {
protected:
    // Maps each of the 256 characters to itself, so keys carry the text unchanged unless a test
    // folds something. TearDown runs the same steps, which keeps one test's folds from reaching
    // the next.
    void SetUp() override {
        ResetAppFiles();
        for (int i = 0; i < 256; ++i) Fold(i, i);
    }
    void TearDown() override { SetUp(); }

    static void Fold(int from, int to) {
        console::Sys().SetByte(console::sysoff::kCollation + static_cast<std::size_t>(from),
                               static_cast<std::uint8_t>(to));
    }
    // The fixed seed gives the same filler bytes on every run, and noise in the unset fields makes
    // a stray write visible. The setters must follow the fill or it would overwrite them. The
    // alternative code starts with a space (0x20), the first value above the control characters,
    // so it still gets a key.
    static ItemRecord Sample() {
        ItemRecord r;
        std::mt19937 rng(7);
        for (auto& b : r.bytes) b = static_cast<std::uint8_t>(rng());
        r.SetWarehouse(0);
        r.SetCode("ab-100");
        r.SetIndexText1("Description");
        r.SetAltCode(" ALT");
        r.SetIndexText2("Second text");
        r.SetIndexText3("Third text");
        return r;
    }
};

std::string Key(const KeyBuffer& k, std::size_t len) {
    return std::string(reinterpret_cast<const char*>(k.data()), len);
}

TEST_F(ItemRecordTest, KeysOfBothIndexesForEveryKind) {
    const ItemRecord r = Sample();
    struct Case {
        int index, kind;
        std::string expect;
    };
    // A key is two digits of kind, two digits of warehouse, then the text padded with spaces.
    // Index 1 has 4 + 12 = 16 bytes and index 2 has 4 + 20 = 24.
    const Case cases[] = {
        {1, 1, "0100ab-100      "},         {1, 2, "0200 ALT        "},         {2, 1, "0100Description         "},
        {2, 2, "0200Second text         "}, {2, 3, "0300Third text          "},
    };
    for (const Case& c : cases) {
        const KeyBuffer k = BuildItemKey(r, c.index, c.kind);
        EXPECT_EQ(Key(k, ItemKeyLength(c.index)), c.expect) << c.index << "/" << c.kind;
        // The buffer is longer than either key, and its unused tail must be zero because whole
        // buffers are compared with == elsewhere.
        for (std::size_t i = ItemKeyLength(c.index); i < k.size(); ++i) EXPECT_EQ(k[i], 0);
    }
    EXPECT_EQ(ItemKeyKinds(1), 2);
    EXPECT_EQ(ItemKeyKinds(2), 3);
}

TEST_F(ItemRecordTest, OptionalKindsWithAControlCharacterFirstHaveNoKey) {
    // Both ends of the control range are tried: 0 and 0x1F, the last value before the space.
    for (std::uint8_t first : {std::uint8_t{0}, std::uint8_t{0x1F}}) {
        ItemRecord r = Sample();
        r.bytes[item::kAltCode] = first;
        r.bytes[item::kIndexText2] = first;
        r.bytes[item::kIndexText3] = first;
        EXPECT_EQ(BuildItemKey(r, 1, 2), KeyBuffer{});
        EXPECT_EQ(BuildItemKey(r, 2, 2), KeyBuffer{});
        EXPECT_EQ(BuildItemKey(r, 2, 3), KeyBuffer{});
        // The first kinds are always indexed, whatever their first byte.
        r.bytes[item::kCode] = first;
        r.bytes[item::kIndexText1] = first;
        // The character '0' from the "01" prefix tells a built key from an empty buffer, whose
        // first byte is the number 0.
        EXPECT_EQ(BuildItemKey(r, 1, 1)[0], '0');
        EXPECT_EQ(BuildItemKey(r, 2, 1)[1], '1');
    }
    // An index or kind out of range also gives the empty buffer: there is no index 3, and index 1
    // has only kinds 1 and 2.
    EXPECT_EQ(BuildItemKey(Sample(), 3, 1), KeyBuffer{});
    EXPECT_EQ(BuildItemKey(Sample(), 1, 3), KeyBuffer{});
}

TEST_F(ItemRecordTest, WarehouseRecordHasItsOwnKey) {
    ItemRecord main = Sample(), store = Sample();
    store.SetWarehouse(1);
    EXPECT_EQ(store.Warehouse(), "01");
    EXPECT_NE(BuildItemKey(main, 1, 1), BuildItemKey(store, 1, 1));
    EXPECT_EQ(Key(BuildItemKey(store, 1, 1), 16), "0101ab-100      ");
    // A key built from typed text must equal the one built from the stored record, or a lookup
    // would miss the item.
    EXPECT_EQ(BuildItemKey(store, 1, 1), ItemKeyFromText(1, 1, 1, "ab-100"));
}

TEST_F(ItemRecordTest, CollationFoldsTheTextPartOnly) {
    ItemRecord lower = Sample(), upper = Sample();
    upper.SetCode("AB-100");
    EXPECT_NE(BuildItemKey(lower, 1, 1), BuildItemKey(upper, 1, 1));
    // Lower-case ASCII letters lie 32 above their capitals, for example 'a' 97 to 'A' 65.
    for (int c = 'a'; c <= 'z'; ++c) Fold(c, c - 32);
    // Greek small alpha folds to capital alpha as well.
    Fold(0x98, 0x80);
    EXPECT_EQ(BuildItemKey(lower, 1, 1), BuildItemKey(upper, 1, 1));
    // In code page 737 the alpha is a single byte, so the text takes 8 of the 20 places and 12
    // spaces follow. The "0200" prefix stays as it is.
    const KeyBuffer typed = ItemKeyFromText(2, 2, 0, std::string("second ") + std::string("α"_cp));
    EXPECT_EQ(Key(typed, 24), std::string("0200SECOND ") + std::string("Α"_cp) + "            ");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(ItemCodeKey("ab").data()), 12), "AB          ");
    // A long typed text is cut to the key.
    EXPECT_EQ(Key(ItemKeyFromText(1, 1, 0, "abcdefghijklmnop"), 16), "0100ABCDEFGHIJKL");
}

TEST_F(ItemRecordTest, ChangingTheVatCategoryLeavesEveryOtherByte) {
    const ItemRecord before = Sample();
    ItemRecord after = before;
    // The cast wraps 255 to 0, so the new category differs from the old one whatever the filler
    // byte was.
    after.SetVatCategory(static_cast<std::uint8_t>(before.VatCategory() + 1));
    after.SetAltWholesalePrice(1.5);
    after.SetAltRetailPrice(2.5);
    for (std::size_t i = 0; i < kItemRecordSize; ++i) {
        const bool named = i == item::kVatCategory ||
                           (i >= item::kAltWholesalePrice && i < item::kAltWholesalePrice + 8) ||
                           (i >= item::kAltRetailPrice && i < item::kAltRetailPrice + 8);
        if (!named) {
            EXPECT_EQ(after.bytes[i], before.bytes[i]) << "byte " << i;
        }
    }
    // Both prices are exact in binary floating point, so they can be compared without a tolerance.
    EXPECT_EQ(after.AltWholesalePrice(), 1.5);
    EXPECT_EQ(after.AltRetailPrice(), 2.5);
    // None of the three changed fields feeds a key, which is why such a change can be written back
    // without touching the indexes.
    for (int index : {1, 2}) {
        for (int kind = 1; kind <= ItemKeyKinds(index); ++kind) {
            EXPECT_EQ(BuildItemKey(after, index, kind), BuildItemKey(before, index, kind));
        }
    }
}

TEST_F(ItemRecordTest, NewHeaderClearsTheSetAreaAndFillsBothSets) {
    std::array<std::uint8_t, kItemHeaderSize> area;
    // A recognisable filler shows which bytes InitItemHeader leaves alone.
    area.fill(0xAA);
    InitItemHeader(area.data());
    for (std::size_t i = 0; i < area.size(); ++i) {
        const bool inSet = i >= 936 && i < 1000;
        if (inSet) {
            // Two 32-byte sets lie at 936 and 968, and n is the number of the byte's lowest bit
            // within its set. Members 1 to 99 are on: byte 936 (n = 0) is 0xFE, byte 948 (n = 96)
            // is 0x0F for 96 to 99, and later bytes of the set are 0.
            const int n = static_cast<int>((i - 936) % 32) * 8;
            for (int b = 0; b < 8; ++b)
                EXPECT_EQ((area[i] >> b) & 1, (n + b >= 1 && n + b <= 99) ? 1 : 0) << i << ":" << b;
        } else if (i >= 1000 && i <= 1008) {
            EXPECT_EQ(area[i], 0) << i;
        } else {
            EXPECT_EQ(area[i], 0xAA) << i;
        }
    }
}

}  // namespace
}  // namespace vc::appfiles

#include <fstream>
#include <sstream>

#include "app_fixture.h"
#include "appfiles/catalogue.h"
#include "appfiles/creation_files.h"
#include "appfiles/item_file.h"
#include "records/records_state.h"
#include "records/uf_index.h"

namespace vc::appfiles {
namespace {

class ItemFileTest : public test::AppFixture {
protected:
    std::string Host(std::string_view name) {
        std::ifstream in(HostPath(name), std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
};

TEST_F(ItemFileTest, RewritingChangesOnlyTheVatCategory) {
    // The lengths and kinds here must agree with ItemKeyLength and ItemKeyKinds. The arrays count
    // from 0 while indexes count from 1, so keyLength[0] belongs to index 1.
    FileDefinition def;
    def.path = Path("@ITEMS");
    def.recordSize = kItemRecordSize;
    def.indexCount = 2;
    def.keyLength[0] = 16;
    def.keyKinds[0] = 2;
    def.keyLength[1] = 24;
    def.keyKinds[1] = 3;
    std::int32_t count = 5;
    ASSERT_TRUE(records::CreateFileSet(ToRecordsDefinition(def), count));
    AppFile items;
    ASSERT_TRUE(OpenAppFile(items, records::OpenMode::kExclusive, Path("@ITEMS"), 2).ok());
    ItemRecord a;
    // Neighbouring bytes differ, so data written at a shifted position would show up in the
    // comparison.
    for (std::size_t i = 0; i < kItemRecordSize; ++i) a.bytes[i] = static_cast<std::uint8_t>(i * 7 + 1);
    a.SetWarehouse(0);
    a.SetCode("A-1");
    a.SetAltCode("ALT-1");
    a.SetIndexText1("First");
    a.SetIndexText2("Second");
    a.SetIndexText3("Third");
    a.SetVatCategory(1);
    // The copy shares every code with the first item and is still accepted, because the warehouse
    // number is part of the key.
    ItemRecord b = a;
    b.SetWarehouse(1);
    const std::int32_t na = AddItem(items, a);
    const std::int32_t nb = AddItem(items, b);
    ASSERT_EQ(na, 1);
    ASSERT_EQ(nb, 2);
    // The same alternative code on the same warehouse is a taken key.
    ItemRecord c = a;
    c.SetCode("A-2");
    EXPECT_EQ(AddItem(items, c), 0);
    EXPECT_EQ(records::UfStatus(), records::kUfDuplicate);
    CloseAppFile(items);

    const std::string dataBefore = Host("@ITEMS.DAT"), in1 = Host("@ITEMS.IN1"), in2 = Host("@ITEMS.IN2");
    ASSERT_TRUE(OpenAppFile(items, records::OpenMode::kExclusive, Path("@ITEMS"), 2).ok());
    ItemRecord r;
    EXPECT_EQ(FindItem(items, "A-1", 1, r), nb);
    ReadItem(items, na, r);
    ASSERT_EQ(records::UfStatus(), 0);
    r.SetVatCategory(2);
    RewriteItem(items, na, r);
    ASSERT_EQ(records::UfStatus(), 0);
    CloseAppFile(items);
    const std::string dataAfter = Host("@ITEMS.DAT");
    ASSERT_EQ(dataAfter.size(), dataBefore.size());
    // Records count from 1 and record n starts at n times the record size, so one record's worth
    // of bytes precedes the first item.
    const std::size_t changed = kItemRecordSize * na + item::kVatCategory;
    for (std::size_t i = 0; i < dataAfter.size(); ++i) {
        if (i == changed) {
            EXPECT_EQ(dataAfter[i], 2);
        } else if (dataAfter[i] != dataBefore[i]) {
            ADD_FAILURE() << "byte " << i << " changed";
            break;
        }
    }
    EXPECT_EQ(Host("@ITEMS.IN1"), in1);
    EXPECT_EQ(Host("@ITEMS.IN2"), in2);
}

// Every live entry of an index as (record number, key).
std::vector<std::pair<std::int32_t, std::string>> IndexEntries(AppFile& items, int index) {
    std::vector<std::pair<std::int32_t, std::string>> out;
    KeyBuffer key{};
    bool found = false;
    std::int32_t n = 0;
    records::UfFindKey(items.IndexH(index), items.Index(index), key.data(), found, n);
    while (records::UfStatus() == 0 && n > 0) {
        out.emplace_back(n, std::string(reinterpret_cast<const char*>(key.data()), index == 1 ? 16 : 24));
        records::UfNextKey(items.IndexH(index), items.Index(index), key.data(), found, n);
    }
    return out;
}

TEST_F(ItemFileTest, DescriptionsRepeatCodesDoNotAndARefusedAddLeavesNothing) {
    FileDefinition def;
    def.path = Path("@ITEMS");
    def.recordSize = kItemRecordSize;
    def.indexCount = 2;
    def.keyLength[0] = 16;
    def.keyKinds[0] = 2;
    def.keyLength[1] = 24;
    def.keyKinds[1] = 3;
    std::int32_t count = 10;
    ASSERT_TRUE(records::CreateFileSet(ToRecordsDefinition(def), count));
    AppFile items;
    ASSERT_TRUE(OpenAppFile(items, records::OpenMode::kExclusive, Path("@ITEMS"), 2).ok());
    auto item = [](std::string_view code, std::string_view alt) {
        ItemRecord r;
        r.SetWarehouse(0);
        r.SetCode(code);
        r.SetAltCode(alt);
        r.SetIndexText1("Same description");
        r.SetIndexText2("Same second text");
        r.SetIndexText3("");
        return r;
    };
    const ItemRecord a = item("A-1", ""), b = item("A-2", "ALT-2");
    const std::int32_t na = AddItem(items, a), nb = AddItem(items, b);
    ASSERT_NE(na, 0);
    ASSERT_NE(nb, 0) << records::UfStatus();
    const auto in1 = IndexEntries(items, 1), in2 = IndexEntries(items, 2);
    EXPECT_EQ(in2.size(), 6u);  // the three texts of each of the two items
    // Slots in use, not file length: a refused add may extend the file and free the slot again,
    // and the difference still stays the same.
    const std::int32_t live = items.Data().Count() - items.Data().FreeCount();

    // A taken code of either kind refuses the item and leaves nothing behind.
    for (const ItemRecord& refused : {item("A-1", "NEW-ALT"), item("A-9", "ALT-2")}) {
        EXPECT_EQ(AddItem(items, refused), 0) << refused.Code();
        // Checked before IndexEntries, whose own calls set the status again.
        EXPECT_EQ(records::UfStatus(), records::kUfDuplicate) << refused.Code();
        EXPECT_EQ(IndexEntries(items, 1), in1) << refused.Code();
        EXPECT_EQ(IndexEntries(items, 2), in2) << refused.Code();
        EXPECT_EQ(items.Data().Count() - items.Data().FreeCount(), live) << refused.Code();
    }

    // Taking an item back removes its keys and its record.
    RemoveItem(items, nb, b);
    ASSERT_EQ(records::UfStatus(), 0);
    ItemRecord r;
    EXPECT_EQ(FindItem(items, "A-2", 0, r), 0);
    // Both items have identical keys in index 2, so only the record number can show whose entries
    // are left.
    for (const auto& [n, key] : IndexEntries(items, 2)) EXPECT_NE(n, nb);
    CloseAppFile(items);
}

// Both indexes made afresh from the records give the entries the adds and
// removals had left; an index of another key length than the item keys is
// refused at open.
TEST_F(ItemFileTest, IndexesRebuiltFromTheRecordsAndOthersKeysRefused) {
    FileDefinition def;
    def.path = Path("@ITEMS");
    def.recordSize = kItemRecordSize;
    def.indexCount = 2;
    def.keyLength[0] = 16;
    def.keyKinds[0] = 2;
    def.keyLength[1] = 24;
    def.keyKinds[1] = 3;
    std::int32_t count = 10;
    ASSERT_TRUE(records::CreateFileSet(ToRecordsDefinition(def), count));
    AppFile items;
    ASSERT_TRUE(OpenAppFile(items, records::OpenMode::kExclusive, Path("@ITEMS"), 2, ItemKeyLength).ok());
    std::vector<std::int32_t> added;
    for (const char* code : {"B-1", "B-2", "B-3"}) {
        ItemRecord r;
        r.SetWarehouse(0);
        r.SetCode(code);
        r.SetAltCode(std::string("ALT") + code);
        r.SetIndexText1(std::string("text of ") + code);
        added.push_back(AddItem(items, r));
        ASSERT_NE(added.back(), 0);
    }
    // Removing the middle item leaves a freed record between two live ones, which the rebuild has
    // to pass over for the lists to match.
    ItemRecord second;
    ReadItem(items, added[1], second);
    RemoveItem(items, added[1], second);
    const auto in1 = IndexEntries(items, 1), in2 = IndexEntries(items, 2);
    CloseAppFile(items);
    // Replaces both indexes with blank ones while the file is closed; the records stay, and they
    // are what the rebuild works from.
    for (int i = 1; i <= 2; ++i)
        records::CreateIndexFile(Path("@ITEMS"), i, def.keyLength[i - 1], def.keyKinds[i - 1], count);
    ASSERT_TRUE(OpenAppFile(items, records::OpenMode::kExclusive, Path("@ITEMS"), 2, ItemKeyLength).ok());
    // Shows that the entries compared below come from the rebuild and not from the old index.
    ASSERT_TRUE(IndexEntries(items, 1).empty());
    EXPECT_TRUE(RebuildItemIndexes(items));
    CloseAppFile(items);
    ASSERT_TRUE(OpenAppFile(items, records::OpenMode::kExclusive, Path("@ITEMS"), 2, ItemKeyLength).ok());
    EXPECT_EQ(IndexEntries(items, 1), in1);
    EXPECT_EQ(IndexEntries(items, 2), in2);
    CloseAppFile(items);
    EXPECT_TRUE(records::CheckRecordFile(Path("@ITEMS"), 2).empty());

    // A key length of 40 disagrees with the 24 that ItemKeyLength gives for index 2. The open must
    // name part 2 as the failed one and warn exactly once.
    records::CreateIndexFile(Path("@ITEMS"), 2, 40, 3, count);
    int problems = 0;
    records::Records().ui.warning = [&](std::string_view) { ++problems; };
    EXPECT_EQ(OpenAppFile(items, records::OpenMode::kExclusive, Path("@ITEMS"), 2, ItemKeyLength).failedPart(), 2);
    EXPECT_EQ(records::UfStatus(), records::kUfUnavailable);
    EXPECT_EQ(problems, 1);
    CloseAppFile(items);
}

}  // namespace
}  // namespace vc::appfiles
