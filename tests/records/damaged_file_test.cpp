// Files whose headers, chains or pages cannot be right give the messages
// and statuses of the record files, never a crash.
#include <filesystem>
#include <fstream>
#include <functional>

#include "core/cp737.h"
#include "index_support.h"
#include "records/file_check.h"
#include "records/index_page.h"

namespace vc::records::testing {
namespace {

// Overwrites the first width bytes of PutI32's encoding at byte at, so a field of 1 or 2 bytes can
// be changed without touching its neighbours; width must not exceed 4. Opening for both input and
// output keeps the rest of the file, where output alone would truncate it.
void Poke(const std::string& path, std::int64_t at, std::int32_t value, int width = 4) {
    std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
    std::uint8_t b[4];
    PutI32(b, 0, value);
    f.seekp(at);
    f.write(reinterpret_cast<const char*>(b), width);
}

class DamagedFileTest : public RecordsTest {
protected:
    // A data file of 10 records of 84 bytes with records 1 to 5 in use and
    // record 2 freed.
    void MakeData() {
        // The file is 11 blocks of 84 bytes, 924 in all, since record n starts at n * 84 and the
        // header takes block 0. Record 2 is below the highest one, so its delete puts it on the
        // free chain instead of lowering the count from 5.
        CreateDataFile(Path("F"), 84, 10);
        UfReset(h, d);
        UfOpen(h, d, records::OpenMode::kShared, Path("F"), 0);
        std::uint8_t r[84] = {'R'};
        std::int32_t n = 0;
        for (int i = 0; i < 5; ++i) UfAddRec(h, d, n, r, sizeof r);
        UfDeleteRec(h, d, 2);
        UfClose(h, d);
    }
    void Reopen() {
        UfReset(h, d);
        UfOpen(h, d, records::OpenMode::kShared, Path("F"), 0);
    }
    std::string Data() const { return Path("F.DAT"); }
    bool Warned(const std::string& part) const {
        for (const auto& w : log.warnings)
            if (w.find(part) != std::string::npos) return true;
        return false;
    }
    UfHandle h = 0;
    UfDescriptor d;
    std::uint8_t buf[84] = {};
};

TEST_F(DamagedFileTest, DataFileDamage) {
    struct Case {
        const char* what;
        std::function<void(const std::string&)> damage;
        std::function<void(UfHandle&, UfDescriptor&, std::uint8_t*)> act;
        int problem;     // problem box expected, 0 none
        // 0 cannot mean none here, because a second open of an open file stops at point 0.
        int fatalPoint;  // fatal error expected, -1 none
        std::int16_t status;
    };
    // Problems 2, 5 and 6 come from a wrong call on a healthy file, so CheckDataFile must find
    // nothing there. The other problems and the fatal stops come from bytes in the file, which it
    // must report.
    const auto checkerSees = [](const Case& c) {
        return c.problem == 1 || c.problem == 3 || c.problem == 4 || c.fatalPoint >= 0;
    };
    // An add looks at the free chain first, which is how it meets a bad head or link. With the
    // link of record 2, at byte 2 * 84 + 4 = 172, set to 5000, the head is still good and the
    // fault shows only when record 2 is taken.
    const auto add = [](UfHandle& h, UfDescriptor& d, std::uint8_t* b) {
        std::int32_t n = 0;
        UfAddRec(h, d, n, b, 84);
    };
    // The row cut to 24 + 84 * 3 = 276 bytes ends inside record 3, so the read of record 5, at
    // byte 420, finds nothing.
    const Case cases[] = {
        {"format bits", [](auto& p) { Poke(p, 8, 2, 2); }, [](auto&, auto&, auto*) {}, 1, -1, kUfOk},
        {"free head beyond the file", [](auto& p) { Poke(p, 12, 999); }, add, 3, -1, kUfOk},
        {"negative free head", [](auto& p) { Poke(p, 12, -7); }, add, 3, -1, kUfOk},
        {"free head at a live record", [](auto& p) { Poke(p, 12, 4); }, add, 3, -1, kUfOk},
        {"free link beyond the file", [](auto& p) { Poke(p, 2 * 84 + 4, 5000); }, add, 4, -1, kUfOk},
        {"delete of record 0", [](auto&) {}, [](auto& h, auto& d, auto*) { UfDeleteRec(h, d, 0); }, 5, -1, kUfOk},
        {"delete of a freed record", [](auto&) {}, [](auto& h, auto& d, auto*) { UfDeleteRec(h, d, 2); }, 6, -1, kUfOk},
        {"write of record 0", [](auto&) {}, [](auto& h, auto& d, auto* b) { UfWriteRec(h, d, 0, b, 84, false); }, 2, -1,
         kUfRange},
        {"shorter than its records", [](auto& p) { std::filesystem::resize_file(p, 24 + 84 * 3); },
         [](auto& h, auto& d, auto* b) { UfReadRec(h, d, 5, b, 84, false); }, 0, 10, 0},
        {"capacity beyond 2 GiB",
         [](auto& p) {
             Poke(p, 4, 0x7FFFFFF0);
             Poke(p, 0, 0x7FFFFF00);
         },
         [](auto& h, auto& d, auto* b) { UfReadRec(h, d, 0x7FFFFF00, b, 84, false); }, 1, -1, kUfUnavailable},
        {"shorter than its header", [](auto& p) { std::filesystem::resize_file(p, 10); }, [](auto&, auto&, auto*) {}, 0,
         1, 0},
        {"record size larger than the buffer", [](auto& p) { Poke(p, 10, 4000, 2); },
         [](auto& h, auto& d, auto* b) { UfReadRec(h, d, 1, b, 84, false); }, 0, 10, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MakeData();
        c.damage(Data());
        // The check runs before the open, because an add can repair or change the damaged chain.
        EXPECT_EQ(!CheckDataFile(Path("F")).empty(), checkerSees(c));
        log = {};
        int fatal = -1;
        std::string fatalText;
        try {
            Reopen();
            // A header whose lock offsets overlap is refused at the open.
            ASSERT_EQ(UfStatus(), c.status == kUfUnavailable ? kUfUnavailable : kUfOk);
            if (d.open) c.act(h, d, buf);
        } catch (const FatalSeen& f) {
            fatal = f.point;
            fatalText = f.text;
        }
        EXPECT_EQ(fatal, c.fatalPoint);
        if (c.fatalPoint > 0) {
            EXPECT_NE(fatalText.find("100"), std::string::npos) << fatalText;
        }
        if (c.problem) {
            EXPECT_TRUE(Warned(ProblemMark(c.problem))) << ::testing::PrintToString(log.warnings);
            EXPECT_TRUE(Warned("F.DAT"));
        } else {
            EXPECT_TRUE(log.warnings.empty());
        }
        if (fatal < 0) {
            EXPECT_EQ(UfStatus(), c.status);
        }
        UfClose(h, d);
        platform::ResetPlatform();
        std::filesystem::remove(Data());
    }
}

// The bad head costs the chain but not the add: record 2 stays unused, and the new record goes to
// count 5 + 1 = 6.
TEST_F(DamagedFileTest, BadFreeHeadIsDroppedAndTheAddGoesOn) {
    MakeData();
    Poke(Data(), 12, 999);
    Reopen();
    std::int32_t n = 0;
    UfAddRec(h, d, n, buf, sizeof buf);
    EXPECT_EQ(n, 6);  // from the count, as the chain is gone
    EXPECT_EQ(d.FreeHead(), 0);
    EXPECT_EQ(d.FreeCount(), 0);
    UfClose(h, d);
    EXPECT_TRUE(CheckDataFile(Path("F")).empty());
}

// The index is made beside F.DAT under the same base name, which lets CheckRecordFile compare the
// two. KEY2 leads to the freed record 2 and KEY3 to the live record 3, so one fault is expected.
TEST_F(DamagedFileTest, IndexEntryOfAFreedRecordAsksForARebuild) {
    MakeData();
    TestIndex ix;
    ix.Create(Path("F"), 4, 10);
    ix.Open(1);
    ASSERT_EQ(ix.Insert("KEY2", 2), kUfOk);  // record 2 is free
    ASSERT_EQ(ix.Insert("KEY3", 3), kUfOk);
    ix.Close();
    const auto faults = CheckRecordFile(Path("F"), 1);
    ASSERT_EQ(faults.size(), 1u);
    EXPECT_NE(faults[0].find("ελεύθερη εγγραφή 2"_cp.view()), std::string::npos) << faults[0];
    Reopen();
    ix.Open(1);
    std::string key = ix.Key("KEY2");
    bool found = false;
    std::int32_t n = 0;
    UfFindRead(h, d, ix.h, ix.d, key.data(), buf, sizeof buf, n, false, found);
    EXPECT_EQ(UfStatus(), kUfFree);
    ASSERT_EQ(log.warnings.size(), 1u);
    EXPECT_EQ(log.warnings[0], "Κάντε ΑΜΕΣΩΣ ανακατασκευή Index στο Αρχείο F.DAT"_cp.str());
    // The position in the index survives the failed read, so the walk goes on to KEY3 and adds no
    // second warning.
    UfNextRead(h, d, ix.h, ix.d, key.data(), found, n, buf, sizeof buf, false);
    EXPECT_EQ(UfStatus(), kUfOk);
    EXPECT_EQ(n, 3);
    EXPECT_EQ(log.warnings.size(), 1u);
}

class DamagedIndexTest : public RecordsTest {
protected:
    void Make() {
        ix.Create(Path("X"), 8, 1000);
        ix.Open(1);
        // Multiplying by 7 and wrapping at 1000 gives 200 different keys out of order: 10000,
        // 10007 and so on to 10994, then 10001 from i = 143.
        for (int i = 0; i < 200; ++i) ASSERT_EQ(ix.Insert(std::to_string(10000 + i * 7 % 1000), i + 1), kUfOk);
        ix.Close();
        ASSERT_TRUE(CheckIndexFile(ix.base, 1).empty());
    }
    std::string File() const { return ix.base + ".IN1"; }
    TestIndex ix;
};

TEST_F(DamagedIndexTest, PagesAndHeadersThatCannotBeRight) {
    const int k = 8;
    // A page is 512 bytes and page n starts at n * 512, after the header block, so entry 1 of page
    // 1 has its pointer at byte 512 + 14 + 8 = 534.
    const int entry1Ptr = 14 + k;  // pointer of entry 1 of a page
    const struct {
        const char* what;
        std::function<void(const std::string&)> damage;
        bool fatal;
    } cases[] = {
        {"root pointer beyond the index", [&](auto& p) { Poke(p, 512 + entry1Ptr, 9999); }, false},
        {"root pointer to the header block", [&](auto& p) { Poke(p, 512 + entry1Ptr, 0); }, false},
        {"root pointer to itself", [&](auto& p) { Poke(p, 512 + entry1Ptr, 1); }, false},
        {"entry count beyond the page", [&](auto& p) { Poke(p, 512, 250, 1); }, false},
        {"height above the pages", [&](auto& p) { Poke(p, 12, 200, 1); }, false},
        {"wrong maximum entries", [&](auto& p) { Poke(p, 11, 90, 1); }, false},
        {"next-page cycle",
         [&](auto& p) {
             // the first leaf (page height) points back at itself
             std::ifstream in(p, std::ios::binary);
             std::uint8_t hd[24];
             in.read(reinterpret_cast<char*>(hd), 24);
             // The height is taken from the header because it is not fixed here: for a height of 2
             // this writes 2 at byte 2 * 512 + 6 = 1030.
             Poke(p, GetU8(hd, 12) * 512 + 6, GetU8(hd, 12));
         },
         false},
        {"index shorter than its pages", [&](auto& p) { std::filesystem::resize_file(p, 2 * 512); }, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Make();
        c.damage(File());
        EXPECT_FALSE(CheckIndexFile(ix.base, 1).empty());
        log = {};
        bool fatal = false;
        try {
            ix.Open(1);
            bool found = false;
            std::int32_t rec = 0;
            ix.Find("0", found, rec);
            // Next gives an empty key at the end. The limit of 300 exceeds the 200 entries, so a
            // sound walk can finish and a page cycle cannot hang the test.
            for (int i = 0; i < 300 && !ix.Next(rec).empty(); ++i) {
            }
            for (int i = 0; i < 300 && !ix.Prev(rec).empty(); ++i) {
            }
            // Neither 10501 nor 10500 is in the index: the nearest keys from Make are 10497 and
            // 10504. On a damaged tree the insert may succeed or report a full index, but it must
            // not stop the program.
            const std::int16_t s = ix.Insert("10501", 999);
            EXPECT_TRUE(s == kUfOk || s == kUfIndexFull);
            ix.Delete("10500", 1);
        } catch (const FatalSeen& f) {
            fatal = true;
            EXPECT_EQ(f.point, 5);  // the first leaf, read at open
        }
        EXPECT_EQ(fatal, c.fatal);
        if (!c.fatal) {
            bool rebuild = false;
            for (const auto& w : log.warnings) rebuild = rebuild || w.find("Index") != std::string::npos;
            EXPECT_TRUE(rebuild) << ::testing::PrintToString(log.warnings);
        }
        ix.Close();
        platform::ResetPlatform();
        std::filesystem::remove(File());
    }
}

// An index whose header gives keys longer than the caller's buffers: the
// open refuses it instead of key operations running past the buffers.
TEST_F(DamagedIndexTest, KeysOfAnotherLengthThanTheCallersAreRefusedAtOpen) {
    Make();
    UfHandle h = 0;
    UfDescriptor d;
    UfReset(h, d);
    // The last argument is the key length the caller's buffers are made for. This first open, with
    // the right 8, shows that the later refusal comes from the header change.
    UfOpen(h, d, records::OpenMode::kExclusive, ix.base, 1, 8);
    ASSERT_EQ(UfStatus(), kUfOk);
    UfClose(h, d);
    Poke(File(), 10, 78, 1);
    // The maximum entry count is changed with the key length so that the header agrees with
    // itself; only the caller's 8 against 78 is left to cause the refusal.
    Poke(File(), 11, MaxEntriesFor(78), 1);
    UfOpen(h, d, records::OpenMode::kExclusive, ix.base, 1, 8);
    EXPECT_EQ(UfStatus(), kUfUnavailable);
    EXPECT_FALSE(d.open);
    EXPECT_EQ(h, 0);
    EXPECT_EQ(log.warnings.size(), 1u);
}

// A header that claims two thousand million pages: the check looks only at
// the pages the file holds (the pages the header did not count are then
// unreachable ones), and ends.
TEST_F(DamagedIndexTest, PagesInUseBeyondTheFileEndTheCheckAtTheFile) {
    Make();
    const auto pages = static_cast<std::int32_t>(std::filesystem::file_size(File()) / 512 - 1);
    Poke(File(), 0, 0x7B000000);  // pages in use
    Poke(File(), 4, 0x7B000010);  // capacity
    const auto faults = CheckIndexFile(ix.base, 1);
    ASSERT_GE(faults.size(), 2u);
    // The bound ties the number of faults to the pages present: at most one for a page and two
    // more, not one for each of the 2063597568 claimed.
    EXPECT_LE(faults.size(), static_cast<std::size_t>(pages) + 2);
    EXPECT_NE(faults[1].find("σελίδες σε χρήση 2063597568, πέρα από τις "_cp.str() + std::to_string(pages) +
                             " σελίδες"_cp.str()),
              std::string::npos);
}

}  // namespace
}  // namespace vc::records::testing
