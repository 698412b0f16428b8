/*
 * Follows a file set, one .DAT file with its .IN1 and .IN2 indexes, through sizing, creation,
 * deletion and a change of record size. The operator's part is played by hooks in Records().ui,
 * which Answer fills with prepared replies; one test puts the real window functions back and reads
 * the screen instead. Results are judged by the files left on disk, UfStatus and the logged
 * messages. The conversion tests begin with the file built in SetUp and compare later contents
 * byte for byte with the copy kept in original.
 */
#include <filesystem>
#include <fstream>
#include <iterator>

#include "core/cp737.h"
#include "core/run_error.h"
#include "records/file_check.h"
#include "records/file_create.h"
#include "records/index_sizing.h"
#include "records_support.h"

namespace vc::records::testing {
namespace {

namespace fs = std::filesystem;

std::string FileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}
void WriteText(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

class FileCreateTest : public RecordsTest {
protected:
    // Commas go in from the right, then blanks fill up to 15 places: 1234567 becomes 1,234,567
    // after six blanks. The grouped text must not be longer than 15, as the padding length is
    // unsigned.
    static std::string RightAligned(double bytes) {
        std::string t = std::to_string(static_cast<long long>(bytes));
        for (int at = static_cast<int>(t.size()) - 3; at > 0; at -= 3) t.insert(static_cast<std::size_t>(at), ",");
        return std::string(15 - t.size(), ' ') + t;
    }
    std::vector<std::string> rows;
    // A test passes a second key length that cannot be sized to make the creation fail at .IN2.
    FileDefinition Definition(std::uint8_t secondKey = 24) {
        FileDefinition def;
        def.path = Path("ITEMS");
        def.title = "Αρχείο Ειδών"_cp;
        def.recordSize = 120;
        def.indexCount = 2;
        def.keyLength = {16, secondKey};
        def.keyKinds = {2, 3};
        return def;
    }
    std::vector<std::string> questions;
    void Answer(std::vector<std::int32_t> counts, bool yes) {
        // The counts are copied into the hook and i lives on between calls, so each question gets
        // the next count. Once they run out the reply is 0, which CreateFileSet takes as Esc.
        Records().ui.askRecordCount = [this, counts, i = std::size_t{0}](std::int32_t max) mutable {
            maxAsked = max;
            return i < counts.size() ? counts[i++] : 0;
        };
        Records().ui.confirm = [this, yes](std::string_view q) {
            questions.emplace_back(q);
            return yes;
        };
    }
    std::int32_t maxAsked = 0;
};

TEST_F(FileCreateTest, SpaceOfADefinition) {
    FileDefinition def;
    def.recordSize = 84;
    def.indexCount = 1;
    def.keyLength = {4};
    def.keyKinds = {1};
    // 99 records and the header record take 100 * 84 = 8400 bytes; the index takes its 5 pages and
    // a header block, 6 * 512 = 3072. No records need no space, not even for headers.
    EXPECT_EQ(SizeIndex(4, 99, 1).pages, 5);
    EXPECT_EQ(FileSetSpace(def, 99), 100.0 * 84 + 6 * 512);
    EXPECT_EQ(FileSetSpace(def, 0), 0.0);
}

TEST_F(FileCreateTest, CreatesTheSetAndRefusesAnExistingOne) {
    const FileDefinition def = Definition();
    std::int32_t count = 50;
    ASSERT_TRUE(CreateFileSet(def, count));
    EXPECT_EQ(count, 50);
    EXPECT_EQ(fs::file_size(def.path + ".DAT"), 51u * 120);
    EXPECT_TRUE(CheckRecordFile(def.path, 2).empty());
    EXPECT_TRUE(questions.empty());  // a given count is not confirmed
    const std::string before = FileText(def.path + ".DAT");
    // The records are overwritten with x behind an intact header, so a second creation that
    // replaced the file would show in the last check.
    WriteText(def.path + ".DAT", before.substr(0, 24) + std::string(before.size() - 24, 'x'));
    count = 50;
    EXPECT_FALSE(CreateFileSet(def, count));
    ASSERT_EQ(log.messages.size(), 1u);
    EXPECT_EQ(log.messages[0].second, "Το Αρχείο Ειδών υπάρχει ήδη"_cp.str());
    EXPECT_EQ(FileText(def.path + ".DAT").substr(24, 1), "x");
}

TEST_F(FileCreateTest, AskedCountIsConfirmed) {
    const FileDefinition def = Definition();
    // A negative count asks the operator with its size as the limit, here 500; 0 asks with
    // kMaxAskedRecords.
    std::int32_t count = -500;
    Answer({20}, false);
    EXPECT_FALSE(CreateFileSet(def, count));
    EXPECT_EQ(maxAsked, 500);
    EXPECT_EQ(questions, (std::vector<std::string>{"Δημιουργία Αρχείου (Αρχείο Ειδών) - Επιβεβαίωση"_cp.str()}));
    EXPECT_FALSE(fs::exists(def.path + ".DAT"));
    count = 0;
    Answer({0}, true);  // Esc
    EXPECT_FALSE(CreateFileSet(def, count));
    EXPECT_FALSE(fs::exists(def.path + ".DAT"));
    count = 0;
    Answer({30}, true);
    EXPECT_TRUE(CreateFileSet(def, count));
    EXPECT_EQ(maxAsked, kMaxAskedRecords);
    EXPECT_EQ(count, 30);
    EXPECT_TRUE(fs::exists(def.path + ".IN2"));
}

// The record-count window as the operator sees it: free space, the count
// typed, the space needed, the confirmation.
TEST_F(FileCreateTest, RecordCountWindowOnTheScreen) {
    const RecordUi real = RecordUiDefaults();
    Records().ui.createWindowOpen = real.createWindowOpen;
    Records().ui.askRecordCount = real.askRecordCount;
    // The window is read just before the real close takes it off the screen. The 36 columns from
    // 23 hold a label of 21 characters and a value of 15.
    Records().ui.createWindowClose = [&] {
        platform::Cell cells[80];
        for (int row : {12, 14, 16}) {
            screen->ReadCells(0, row, cells, 80);
            std::string s;
            for (const auto& c : cells) s += static_cast<char>(c.ch);
            rows.push_back(s.substr(23, 36));
        }
        real.createWindowClose();
    };
    Records().ui.showSpaceNeeded = real.showSpaceNeeded;
    Records().ui.confirm = real.confirm;
    // The close hook reads through screen, so it must be set before CreateFileSet runs. The first
    // keys give the count and the rest answer the confirmation.
    screen = &platform::InstallHeadlessConsole("25{Enter}N{Enter}");
    const FileDefinition def = Definition();
    std::int32_t count = 0;
    ASSERT_TRUE(CreateFileSet(def, count));
    EXPECT_EQ(count, 25);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].substr(0, 21), "Διαθέσιμος χώρος   : "_cp.str());
    EXPECT_EQ(rows[0].find('-'), std::string::npos);  // the free space of the directory, not "unknown"
    EXPECT_EQ(rows[1].substr(0, 21), "Αριθμός Εγγραφών   : "_cp.str());
    EXPECT_NE(rows[1].find("25"), std::string::npos);
    const std::string space = RightAligned(FileSetSpace(def, 25));
    EXPECT_EQ(rows[2], "Απαιτούμενος χώρος : "_cp.str() + space);
    EXPECT_TRUE(fs::exists(def.path + ".IN2"));
}

TEST_F(FileCreateTest, FailedIndexRemovesTheWholeSet) {
    const FileDefinition def = Definition(200);  // no index of 200-byte keys can be sized
    std::int32_t count = 10;
    EXPECT_FALSE(CreateFileSet(def, count));
    // Not the disk's room: the message says what stopped it.
    ASSERT_EQ(log.warnings.size(), 1u);
    EXPECT_EQ(log.warnings[0], "Δεν δημιουργήθηκε το αρχείο:|το ευρετήριο "_cp.str() +
                                   fs::path(def.path).filename().string() +
                                   ".IN2 δεν γίνεται με κλειδιά των 200 bytes"_cp.str());
    // The .DAT file and the first index could be made by themselves, but they must not be left
    // behind without .IN2.
    for (const char* ext : {".DAT", ".IN1", ".IN2"}) EXPECT_FALSE(fs::exists(def.path + ext)) << ext;
}

TEST_F(FileCreateTest, DataFileLimits) {
    // The limit lies below 2^31: capacity times record size is still 7648 bytes short of it here
    // and is refused.
    CreateDataFile(Path("BIG"), 1000, 2147476);  // 2 147 476 000 bytes: too large
    EXPECT_EQ(UfStatus(), kUfFileFull);
    CreateDataFile(Path("NONE"), 100, 0);
    EXPECT_EQ(UfStatus(), kUfFileFull);
    // The header takes 24 bytes of record 0, so a smaller record is refused, and by an exception
    // instead of a status.
    EXPECT_THROW(CreateDataFile(Path("SHORT"), 23, 10), RunTimeError);
    EXPECT_FALSE(fs::exists(Path("BIG.DAT")));
}

// The suite's lock offsets are 32-bit: a file whose last lock lies past
// 2^31 is still made and used, with the notice.
TEST(LockArea, LockAreaPastTheSuitesReach) {
    struct Case {
        std::int32_t capacity;
        std::uint16_t w;
        bool recordLocks;
        bool past;
    } cases[] = {
        {2000, 84, true, false},       {479000, 2240, true, false},  // last record lock 2 146 944 000
        {480000, 2240, true, true},                                  // last record lock 2 151 424 000
        {600000, 2240, true, true},                                  // lock base 1 345 024 000 is still in reach
        {137000, 15620, false, false},                               // an index: only L and L + 1
        {137500, 15620, false, true},  {0, 100, true, false},
    };
    // The base is capacity times record size plus 1024000, and record n locks n records further
    // on. For 480000 x 2240 that is 1075200000 + 1024000 + 1075200000 = 2151424000, above 2^31 =
    // 2147483648; without record locks only the base and the byte after it count.
    for (const auto& c : cases)
        EXPECT_EQ(LockAreaPassesSuite(c.capacity, c.w, c.recordLocks), c.past) << c.capacity << " x " << c.w;
    // Where the suite's 32-bit sums are right the offsets are the same.
    EXPECT_EQ(LockBase(2000, 84), 1192000);
    EXPECT_EQ(LockBase(600000, 2240), 1345024000);
    EXPECT_EQ(LockBase(32768, 65535), 2148474880);
}

TEST_F(FileCreateTest, DeleteNeedsTheFileUnused) {
    const FileDefinition def = Definition();
    std::int32_t count = 10;
    ASSERT_TRUE(CreateFileSet(def, count));
    UseWorkstation(3);
    UfHandle h = 0;
    UfDescriptor d;
    UfOpen(h, d, records::OpenMode::kShared, def.path, 0);
    EXPECT_FALSE(DeleteFileSet(def, true));
    EXPECT_EQ(log.messages.back().first, 3);
    UfClose(h, d);
    Answer({}, false);
    EXPECT_FALSE(DeleteFileSet(def, false));
    EXPECT_TRUE(fs::exists(def.path + ".DAT"));
    // True skips the question: the hook still answers no, and the set is deleted all the same.
    EXPECT_TRUE(DeleteFileSet(def, true));
    for (const char* ext : {".DAT", ".IN1", ".IN2"}) EXPECT_FALSE(fs::exists(def.path + ext)) << ext;
    EXPECT_FALSE(DeleteFileSet(def, true));
    EXPECT_EQ(log.messages.back().first, 1);
}

class ConvertTest : public RecordsTest {
protected:
    // A file of capacity 8 and 100-byte records with records 1 to 5 in use.
    void SetUp() override {
        RecordsTest::SetUp();
        base = Path("CONV");
        CreateDataFile(base, 100, 8);
        UfHandle h = 0;
        UfDescriptor d;
        UfOpen(h, d, records::OpenMode::kExclusive, base, 0);
        for (int i = 1; i <= 5; ++i) {
            std::uint8_t rec[100];
            // Each record gets its own range of values, 11 to 17 for record 1 and 51 to 57 for
            // record 5. None is 0, so data cannot be mistaken for the zeros that growing adds.
            for (int j = 0; j < 100; ++j) rec[j] = static_cast<std::uint8_t>(i * 10 + j % 7 + 1);
            std::int32_t n = 0;
            UfAddRec(h, d, n, rec, sizeof rec);
        }
        std::uint8_t area[68];
        std::memset(area, 'u', sizeof area);
        UfUserArea(h, d, sizeof area, area, true);
        UfClose(h, d);
        // Read after the close, because an exclusive file writes its header only then.
        original = FileText(base + ".DAT");
    }
    std::string base, original;
};

TEST_F(ConvertTest, GrowsAndShrinksKeepingEveryRecord) {
    ConvertRecordSize(base, "Αρχείο"_cp, 120);
    ASSERT_EQ(UfStatus(), 0);
    const std::string grown = FileText(base + ".DAT");
    ASSERT_EQ(grown.size(), 120u * 9);
    EXPECT_EQ(GetU16(grown.data(), 10), 120);
    // The loop goes to the capacity of 8, not the count of 5, since unused records are moved too.
    // Record 5 goes from byte 500 to 600, with zeros in bytes 700 to 719.
    for (int r = 1; r <= 8; ++r) {
        EXPECT_EQ(grown.substr(r * 120, 100), original.substr(r * 100, 100)) << r;
        EXPECT_EQ(grown.substr(r * 120 + 100, 20), std::string(20, '\0')) << r;
    }
    EXPECT_EQ(grown.substr(24, 76), original.substr(24, 76));  // the header record's user area
    EXPECT_TRUE(CheckDataFile(base).empty());
    ConvertRecordSize(base, "Αρχείο"_cp, 100);
    ASSERT_EQ(UfStatus(), 0);
    EXPECT_EQ(FileText(base + ".DAT"), original);
    EXPECT_FALSE(fs::exists(ConversionBackupName(base)));
    EXPECT_TRUE(log.warnings.empty());
}

TEST_F(ConvertTest, OutcomesThatChangeNothing) {
    const struct {
        const char* what;
        std::uint16_t size;
        std::int16_t status;
        bool warned;
    } cases[] = {{"same size", 100, 0, false}, {"below 24", 23, 245, true}};
    for (const auto& c : cases) {
        log = {};
        ConvertRecordSize(base, "Αρχείο"_cp, c.size);
        EXPECT_EQ(UfStatus(), c.status) << c.what;
        EXPECT_EQ(!log.warnings.empty(), c.warned) << c.what;
        EXPECT_EQ(FileText(base + ".DAT"), original) << c.what;
    }
    ConvertRecordSize(Path("MISSING"), "Αρχείο Χ"_cp, 120);
    EXPECT_EQ(UfStatus(), 2);
    EXPECT_EQ(log.messages.back(), std::make_pair(3, "Αρχείο Χ"_cp.str()));
}

TEST_F(ConvertTest, FailureHalfWayPutsTheFileBack) {
    // The header claims more records than the file holds: the shrinking
    // pass has rewritten the first records when a read fails.
    std::string damaged = original;
    // The file has 900 bytes, the header and records 1 to 8, so the read of record 9 at byte 900
    // fails.
    PutI32(damaged.data(), 0, 12);
    PutI32(damaged.data(), 4, 12);
    WriteText(base + ".DAT", damaged);
    ConvertRecordSize(base, "Αρχείο Δοκιμής"_cp, 60);
    EXPECT_EQ(UfStatus(), 23);
    // What comes back is the file as it was before the call, wrong header included.
    EXPECT_EQ(FileText(base + ".DAT"), damaged);
    ASSERT_EQ(log.warnings.size(), 1u);
    EXPECT_NE(log.warnings[0].find("Αρχείο Δοκιμής"_cp.str()), std::string::npos);
    EXPECT_NE(log.warnings[0].find(" 23."), std::string::npos);
    EXPECT_FALSE(fs::exists(ConversionBackupName(base)));
}

TEST_F(ConvertTest, BackupThatIsNoCopyOfTheFileStopsTheConversion) {
    // The text is no copy of the data file, so the conversion must leave both files alone and not
    // overwrite the backup.
    WriteText(ConversionBackupName(base), "the copy of an earlier run");
    ConvertRecordSize(base, "Αρχείο"_cp, 120);
    EXPECT_EQ(UfStatus(), 80);
    EXPECT_EQ(FileText(base + ".DAT"), original);
    EXPECT_EQ(FileText(ConversionBackupName(base)), "the copy of an earlier run");
    EXPECT_EQ(log.warnings.size(), 1u);
}

TEST_F(ConvertTest, BackupOfAConversionCutShortIsHandledFirst) {
    ConvertRecordSize(base, "Αρχείο"_cp, 120);
    ASSERT_EQ(UfStatus(), 0);
    const std::string grown = FileText(base + ".DAT");
    std::string torn = original;  // records 3 to 5 already rewritten
    // The header and records 1 and 2 keep the old layout, so the file still claims 100-byte
    // records although part of it is new.
    torn.replace(300, 300, grown.substr(360, 300));
    const struct {
        const char* what;
        std::string file;
    } cases[] = {
        {"cut short half-way: the backup goes back", torn},
        {"cut short after the header: only the backup is left", grown},
        {"a copy never completed is ignored", original},
    };
    for (const auto& c : cases) {
        log = {};
        WriteText(base + ".DAT", c.file);
        // The last row has only a cut-off copy, 333 bytes under the copy name, and no backup. The
        // file itself is whole, so the conversion runs as usual.
        if (c.file == original)
            WriteText(ConversionCopyName(base), original.substr(0, 333));
        else
            WriteText(ConversionBackupName(base), original);
        ConvertRecordSize(base, "Αρχείο"_cp, 120);
        EXPECT_EQ(UfStatus(), 0) << c.what;
        EXPECT_EQ(FileText(base + ".DAT"), grown) << c.what;
        EXPECT_FALSE(fs::exists(ConversionBackupName(base))) << c.what;
        EXPECT_FALSE(fs::exists(ConversionCopyName(base))) << c.what;
        EXPECT_TRUE(log.warnings.empty()) << c.what;
    }
}

}  // namespace
}  // namespace vc::records::testing
