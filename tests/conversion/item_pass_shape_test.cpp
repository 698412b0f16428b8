// The pass through item index 1 against the pass over every slot, on the
// same files and the same selections: the same records changed, in the same
// order, the same bytes on the file and the same final message; and the
// index pass visits fewer records where the range is narrow.
#include <gtest/gtest.h>

#include "appfiles/item_file.h"
#include "appfiles/state.h"
#include "conversion/conv_fixture.h"
#include "conversion/conversion_state.h"
#include "conversion/update_pass.h"
#include "records/file_create.h"
#include "records/uf_index.h"

namespace vc::conversion::test {
namespace {

// One item to be stored. The array order is the order of adding, which differs on purpose from the
// order of the codes.
struct Stock {
    int warehouse;
    const char* code;
    const char* altCode;  // "" for none
    std::uint8_t category, vat;
};

// Codes out of record order, the same codes in several warehouses, second
// codes that index 1 holds beside the codes, codes with bytes above 0x7F.
const Stock kStock[] = {
    {0, "B200", "", 1, 7}, {0, "A100", "A150", 1, 7}, {1, "A100", "", 1, 7}, {2, "A100", "", 2, 7},
    {0, "A199", "", 2, 7}, {0, "C300", "A120", 1, 7}, {0, "A120", "", 1, 3}, {1, "B200", "", 1, 7},
    {0, "Α100", "", 1, 7}, {0, "A1000", "", 1, 7},    {3, "A130", "", 3, 7}, {0, "Z999", "", 1, 7},
    {0, "A101", "", 1, 0}, {0, "AB", "", 2, 7},       {0, "A160", "", 1, 7}, {1, "A161", "", 2, 7},
};

// Adds item index 1 to the base fixture and fills both files from kStock, so that a pass can reach
// the same records by slot or by key.
class ItemPassShapes : public ConvFixture {
protected:
    void SetUp() override {
        ConvFixture::SetUp();
        auto& items = appfiles::Files().items;
        // The index must exist and be open before the loop, which inserts the keys of an item
        // right after its record.
        records::CreateIndexFile(dir_ + "/ITEMS", 1, 16, 2, 50);
        records::UfOpen(items.IndexH(1), items.Index(1), records::OpenMode::kExclusive, dir_ + "/ITEMS", 1);
        ASSERT_EQ(records::UfStatus(), 0);
        for (const Stock& s : kStock) {
            appfiles::ItemRecord rec;
            rec.bytes.fill(0x5A);
            rec.SetWarehouse(s.warehouse);
            rec.SetCode(s.code);
            rec.SetAltCode(s.altCode);
            // Marks the second code as absent. It comes after SetAltCode, which could otherwise
            // write over the byte.
            if (*s.altCode == 0) rec.bytes[appfiles::item::kAltCode] = 0;
            rec.SetCategory(s.category);
            rec.SetVatCategory(s.vat);
            std::int32_t n = 0;
            records::UfAddRec(items.DataH(), items.Data(), n, rec.data(), rec.bytes.size());
            // An item can have two keys here. The one with A100 and A150 lies twice within A100 to
            // A199, and C300 is met there through A120 although its own code is outside.
            for (const auto& key : appfiles::ItemKeysOf(rec.data(), 1))
                records::UfInsertKey(items.IndexH(1), items.Index(1), key.data(), n, true);
            ASSERT_EQ(records::UfStatus(), 0);
        }
        // A freed slot whose key the index still holds, as a damaged index
        // may: neither pass converts it.
        FreeSlot(15);
    }
    // The index is closed before the base class deletes the directory. The test below also calls
    // this by hand between runs.
    void TearDown() override {
        auto& items = appfiles::Files().items;
        records::UfClose(items.IndexH(1), items.Index(1));
        ConvFixture::TearDown();
    }

    // What one pass did: the records handed to the callback, those ConvertItem accepted, and the
    // bytes of the item file afterwards.
    struct Outcome {
        std::vector<std::int32_t> visited, written;
        std::string file;
    };
    // Runs the bare pass with a callback that notes each record number and hands the answer of
    // ConvertItem back to the pass.
    Outcome Run(ItemPassShape shape) {
        Outcome out;
        ItemPass(
            [&](std::uint8_t* rec, std::int32_t n) {
                out.visited.push_back(n);
                const bool write = ConvertItem(rec);
                if (write) out.written.push_back(n);
                return write;
            },
            shape);
        out.file = ItemFileBytes();
        return out;
    }
    // Runs the complete update instead. The script dumps the screen while the final message waits,
    // then Enter releases it; row 24 is the bottom line.
    std::string Message(ItemPassShape shape) {
        Keys("{Dump}{Enter}");
        UpdateItems(shape);
        const auto d = Dumps();
        return d.empty() ? std::string() : Row(d.front(), 24);
    }
};

TEST_F(ItemPassShapes, IndexPassChangesWhatThePassOverEverySlotChanges) {
    // The narrow flag marks cases where the index pass must visit fewer records. The mask A1
    // narrows an open range by its fixed beginning, while *1 starts with a wildcard and does not.
    const struct {
        const char* from;  // "" is the lowest code
        const char* to;    // "" is the highest code
        const char* mask;
        std::initializer_list<int> set;
        std::uint8_t oldCat, newCat;
        bool narrow;
    } cases[] = {
        {"", "", "************", {1, 2, 3}, 7, 9, false},  {"A100", "A199", "************", {1, 2}, 7, 9, true},
        {"", "", "A1**********", {1, 2, 3}, 7, 9, true},   {"A1", "", "*1**********", {1}, 7, 9, false},
        {"", "B", "************", {2}, 7, 9, true},        {"A161", "A161", "************", {1, 2}, 7, 9, true},
        {"Q", "R", "************", {1, 2, 3}, 7, 9, true}, {"A100", "A110", "************", {1}, 0, 0, true},
        {"Α", "", "************", {1}, 7, 9, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.from) + ".." + c.to + " " + c.mask);
        std::vector<Outcome> runs;
        std::vector<std::string> messages;
        for (const ItemPassShape shape :
             {ItemPassShape::EverySlot, ItemPassShape::CodeIndex, ItemPassShape::Cheapest}) {
            // Turn 0 records the bare pass and turn 1 the message, so both vectors get one entry
            // for each shape and share their indexes.
            for (int turn = 0; turn < 2; ++turn) {
                // A pass changes the item file, so each run starts from new files. SetUp also
                // resets the conversion state, hence the selection and mapping are set after it.
                TearDown();
                SetUp();
                auto& s = Conversion();
                s.itemCodeFrom = *c.from ? Key(c.from) : ItemCodeKey{};
                if (*c.to)
                    s.itemCodeTo = Key(c.to);
                else
                    s.itemCodeTo.fill(0xFF);
                s.itemCodeMask = Key(c.mask);
                s.itemCategorySet.Clear();
                for (int n : c.set) s.itemCategorySet.Add(static_cast<std::uint8_t>(n));
                s.oldCategory[1] = c.oldCat;
                s.newCategory[1] = c.newCat;
                if (turn == 0)
                    runs.push_back(Run(shape));
                else
                    messages.push_back(Message(shape));
            }
        }
        // EverySlot runs first, which makes entry 0 the reference for the other two shapes.
        const Outcome& every = runs[0];
        for (std::size_t i = 1; i < runs.size(); ++i) {
            EXPECT_EQ(runs[i].written, every.written) << "shape " << i;
            // Comparing inside EXPECT_TRUE keeps a failure from printing two whole binary files.
            EXPECT_TRUE(runs[i].file == every.file) << "shape " << i;
            EXPECT_EQ(messages[i], messages[0]) << "shape " << i;
        }
        // Sixteen items less the freed slot: 15 visits, whatever the selection.
        EXPECT_EQ(every.visited.size(), std::size(kStock) - 1);
        if (c.narrow) {
            EXPECT_LT(runs[1].visited.size(), every.visited.size());
        }
        // Visits go by rising record number, not by code: B200 was added before A100 and so comes
        // first when both are in range.
        EXPECT_TRUE(std::is_sorted(runs[1].visited.begin(), runs[1].visited.end()));
    }
}

}  // namespace
}  // namespace vc::conversion::test
