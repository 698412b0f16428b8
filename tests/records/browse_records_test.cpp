// The record browser over a keyed file on the headless console.
#include <cstdio>
#include <cstring>

#include "core/cp737.h"
#include "records/browse_records.h"
#include "records/file_create.h"
#include "records/uf_index.h"
#include "records_support.h"

namespace vc::records::testing {
namespace {

// Byte 0 holds a marker, bytes 1 to 4 the key and bytes 5 to 11 the text; the rest stays zero. The
// key has no terminator, so Key() takes it by length.
struct ItemRec {
    std::uint8_t b[40] = {};
    std::string Key() const { return std::string(reinterpret_cast<const char*>(b + 1), 4); }
};

// The zero padding makes the byte order of the keys the same as the order of the numbers: 5 gives
// K005, which sorts before K010.
std::string KeyOf(int i) {
    char k[8];
    std::snprintf(k, sizeof k, "K%03d", i);
    return k;
}

// Records 1 to 30 with keys K001 to K030 and the text "Item001" onwards;
// record 10 is freed with its key left in the index, so that it cannot be
// read.
class BrowseRecordsTest : public RecordsTest {
protected:
    void SetUp() override {
        RecordsTest::SetUp();
        const std::string base = Path("ITEMS");
        CreateDataFile(base, sizeof(ItemRec), 50);
        CreateIndexFile(base, 1, 4, 1, 50);
        UfOpen(dh, dd, records::OpenMode::kShared, base, 0);
        UfOpen(ih, id, records::OpenMode::kShared, base, 1);
        ASSERT_EQ(UfStatus(), kUfOk);
        for (int i = 1; i <= 30; ++i) {
            ItemRec r;
            r.b[0] = 'R';
            std::memcpy(r.b + 1, KeyOf(i).data(), 4);
            const std::string text = "Item" + KeyOf(i).substr(1);
            std::memcpy(r.b + 5, text.data(), text.size());
            std::int32_t n = 0;
            UfAddKeyed(dh, dd, ih, id, n, &r, sizeof r, true, r.b + 1);
            // The expected values in the tests are record numbers, so record i must really be the
            // one with key number i.
            ASSERT_EQ(n, i);
        }
        UfDeleteRec(dh, dd, 10);
        opt.keyFrom = "K005";
        opt.keyTo = "K025";
        opt.lineOf = [this](std::string& line) {
            line.assign(reinterpret_cast<const char*>(area.b + 5), 7);
            return true;
        };
        opt.left = 10;
        opt.right = 30;
        opt.top = 3;
        opt.bottom = 12;  // six rows of lines
        opt.title = "Είδη"_cp;
    }
    void TearDown() override {
        UfClose(ih, id);
        UfClose(dh, dd);
        RecordsTest::TearDown();
    }

    UfHandle dh = 0, ih = 0;
    UfDescriptor dd, id;
    // The browser reads records into this buffer and opt.lineOf takes the line text from it, so
    // the tests must pass this very object to BrowseRecordFile.
    ItemRec area;
    dialogs::BrowseOptions opt;
};

// The numbers fit pages of six lines. The first page holds 5 to 9 and 11, so PgDn ends on 11, and
// the next holds 12 to 17. From 25, PgUp goes to 20, then to 14, and Up to 13. The item016 script
// has no {Enter}, yet key 13 is expected, and its lower case matches "Item016".
TEST_F(BrowseRecordsTest, PagesFindsAndChoosesWithinTheRange) {
    const struct {
        const char* what;
        const char* keys;
        // The key that ended the browsing: 13 is Enter, 27 is Esc.
        std::uint8_t key;
        int record;
    } cases[] = {
        {"first line", "{Enter}", 13, 5},
        {"a page: the unreadable record is passed", "{PgDn}{Enter}", 13, 11},
        {"a second page", "{PgDn}{PgDn}{Enter}", 13, 17},
        {"the end of the range", "{C-End}{Down}{Enter}", 13, 25},
        {"back up from the end", "{C-End}{PgUp}{PgUp}{Up}{Enter}", 13, 13},
        {"type to find on the page", "{PgDn}{PgDn}item016", 13, 16},
        {"Esc", "{Down}{Esc}", 27, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        platform::InstallHeadlessConsole(c.keys);
        // Cleared so that a key found in the area afterwards must come from this case and not from
        // the one before.
        area = ItemRec{};
        const dialogs::BrowseResult r = BrowseRecordFile(dh, dd, ih, id, area, opt);
        EXPECT_EQ(r.key, c.key);
        EXPECT_EQ(r.record, c.record);
        if (c.record != 0) {
            EXPECT_EQ(r.line, "Item" + KeyOf(c.record).substr(1));
            EXPECT_EQ(area.Key(), KeyOf(c.record));  // the chosen record is in the area
        }
    }
}

// K02 is a prefix of K020 and sorts just before it, so the range starts at record 20. In the other
// two cases there is no line to choose, and despite the Enter keys in the script the result is 27
// with record 0.
TEST_F(BrowseRecordsTest, ShortKeysAndRangesOutsideTheIndex) {
    const struct {
        const char* what;
        const char* from;
        const char* to;
        std::uint8_t key;
        int record;
    } cases[] = {
        {"a range key shorter than the index key", "K02", "K029", 13, 20},
        {"a range after the last key", "K100", "K200", 27, 0},
        {"a range holding only the unreadable record", "K010", "K010", 27, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        platform::InstallHeadlessConsole("{Enter}{Enter}");
        // Replaces the range from SetUp; the window and lineOf stay as they were.
        opt.keyFrom = c.from;
        opt.keyTo = c.to;
        const dialogs::BrowseResult r = BrowseRecordFile(dh, dd, ih, id, area, opt);
        EXPECT_EQ(r.key, c.key);
        EXPECT_EQ(r.record, c.record);
    }
}

}  // namespace
}  // namespace vc::records::testing
