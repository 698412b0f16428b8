// The take-back of imports that did not end: by their journal, from their
// copies, and the files of an import made new and never through a link.
#include "appfiles/import_recovery.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>

#include "app_fixture.h"
#include "appfiles/app_file.h"
#include "appfiles/creation_files.h"
#include "appfiles/item_file.h"
#include "appfiles/state.h"
#include "core/bytes.h"
#include "core/environment.h"
#include "platform/files.h"
#include "records/file_check.h"
#include "records/file_create.h"
#include "records/records_state.h"
#include "records/uf_index.h"

namespace vc::appfiles {
namespace {

namespace fs = std::filesystem;
using records::UfStatus;

constexpr std::size_t kR = kItemRecordSize;

class ImportRecoveryTest : public test::AppFixture {
public:
    void SetUp() override {
        AppFixture::SetUp();
        // Single-user, as an import that takes copies runs.
        ::unsetenv("TASK");
        StartupEnvironment();
        base_ = Path("@ITEMS");
        FileDefinition def;
        def.path = base_;
        def.recordSize = kItemRecordSize;
        def.indexCount = 2;
        def.keyLength[0] = 16;
        def.keyKinds[0] = 2;
        def.keyLength[1] = 24;
        def.keyKinds[1] = 3;
        std::int32_t count = 40;
        ASSERT_TRUE(records::CreateFileSet(ToRecordsDefinition(def), count));
        Open();
        for (const char* code : {"OLD-1", "OLD-2", "OLD-3", "OLD-4"}) ASSERT_NE(AddItem(items_, Item(code)), 0);
    }
    void TearDown() override {
        CloseAppFile(items_);
        AppFixture::TearDown();
    }
    void Open() { ASSERT_TRUE(OpenAppFile(items_, records::OpenMode::kExclusive, base_, 2, ItemKeyLength).ok()); }
    static ItemRecord Item(const std::string& code) {
        ItemRecord r;
        r.SetWarehouse(0);
        r.SetCode(code);
        r.SetIndexText1("text " + code);
        r.SetVatCategory(1);
        return r;
    }
    // The number the next record gets and the 8 bytes now at that slot.
    std::int32_t Next(std::uint8_t* before) {
        records::UfDescriptor& d = items_.Data();
        const std::int32_t n = d.FreeHead() != 0 ? d.FreeHead() : d.Count() + 1;
        std::memcpy(before, Data().data() + static_cast<std::size_t>(n) * kR, 8);
        return n;
    }
    // Adds rec as an import does, noting each step up to last.
    std::int32_t ImportOne(ImportJournal& j, const ItemRecord& rec, JournalEvent last) {
        std::uint8_t before[8];
        const std::int32_t next = Next(before);
        EXPECT_EQ(j.Note(JournalEvent::kAdding, next, &rec, before), 0);
        std::int32_t n = 0;
        records::UfAddRec(items_.DataH(), items_.Data(), n, rec.data(), kR);
        records::UfWriteHeader(items_.DataH(), items_.Data());
        EXPECT_EQ(n, next);
        if (last == JournalEvent::kAdding) return n;
        j.Note(JournalEvent::kAdded, n);
        if (last == JournalEvent::kAdded) {
            // Killed between the keys: the code is in, the text is not.
            records::UfInsertKey(items_.IndexH(1), items_.Index(1), BuildItemKey(rec, 1, 1).data(), n, true);
            return n;
        }
        EXPECT_TRUE(AddItemKeys(items_, n, rec));
        j.Note(JournalEvent::kKeyed, n);
        if (last == JournalEvent::kRemoved) {
            RemoveItem(items_, n, rec);
            j.Note(JournalEvent::kRemoved, n);
        }
        return n;
    }
    std::string Data() const { return ReadHostFile("@ITEMS.DAT"); }
    void WriteRecord(std::int32_t n, const ItemRecord& rec) { WriteRecordPart(n, rec, kR); }
    // The first bytes of rec written at record n, as a write cut short
    // leaves it.
    void WriteRecordPart(std::int32_t n, const ItemRecord& rec, std::size_t bytesWritten) {
        std::string bytes = Data();
        bytes.replace(static_cast<std::size_t>(n) * kR, bytesWritten, reinterpret_cast<const char*>(rec.data()),
                      bytesWritten);
        WriteHostFile("@ITEMS.DAT", bytes);
    }
    // The codes of the records in use, by record number.
    std::map<std::int32_t, std::string> Live() {
        std::map<std::int32_t, std::string> live;
        AppFile f;
        EXPECT_TRUE(OpenAppFile(f, records::OpenMode::kExclusive, base_, 0).ok());
        ItemRecord rec;
        for (std::int32_t n = 1; n <= f.Data().Count(); ++n) {
            ReadItem(f, n, rec);
            if (UfStatus() == 0) live[n] = std::string(rec.Code().substr(0, rec.Code().find(' ')));
        }
        CloseAppFile(f);
        return live;
    }
    std::vector<std::string> Faults() { return records::CheckRecordFile(base_, 2); }

    std::string base_;
    AppFile items_;
};

const std::map<std::int32_t, std::string> kOld = {{1, "OLD-1"}, {2, "OLD-2"}, {3, "OLD-3"}, {4, "OLD-4"}};

// Whatever state a killed import left each record in, and whatever others
// did to it afterwards, the take-back frees what is still the import's,
// leaves what others changed (and tells it) and leaves the file whole.
TEST_F(ImportRecoveryTest, ByTheJournalEachRecordAsItWasLeft) {
    struct Case {
        std::string what;
        std::function<void(ImportRecoveryTest&, ImportJournal&)> leave;
        std::int32_t freed;
        std::vector<std::string> stayed;
        std::map<std::int32_t, std::string> live;
        bool rebuilt;
    };
    const Case cases[] = {
        {"added with its keys",
         [](ImportRecoveryTest& t, ImportJournal& j) {
             t.ImportOne(j, Item("NEW-1"), JournalEvent::kKeyed);
             t.ImportOne(j, Item("NEW-2"), JournalEvent::kKeyed);
         },
         2,
         {},
         kOld,
         false},
        {"stopped between its keys",
         [](ImportRecoveryTest& t, ImportJournal& j) {
             t.ImportOne(j, Item("NEW-1"), JournalEvent::kKeyed);
             t.ImportOne(j, Item("NEW-2"), JournalEvent::kAdded);
         },
         2,
         {},
         kOld,
         true},
        {"changed afterwards by another program",
         [](ImportRecoveryTest& t, ImportJournal& j) {
             t.ImportOne(j, Item("NEW-1"), JournalEvent::kKeyed);
             const std::int32_t n = t.ImportOne(j, Item("NEW-2"), JournalEvent::kKeyed);
             ItemRecord converted = Item("NEW-2");
             converted.SetVatCategory(2);
             t.WriteRecord(n, converted);
         },
         1,
         {"00NEW-2"},
         {{1, "OLD-1"}, {2, "OLD-2"}, {3, "OLD-3"}, {4, "OLD-4"}, {6, "NEW-2"}},
         false},
        {"added without its keys, then changed by another program",
         [](ImportRecoveryTest& t, ImportJournal& j) {
             t.ImportOne(j, Item("NEW-1"), JournalEvent::kKeyed);
             std::uint8_t before[8];
             const ItemRecord rec = Item("NEW-2");
             const std::int32_t n = t.Next(before);
             j.Note(JournalEvent::kAdding, n, &rec, before);
             std::int32_t added = 0;
             records::UfAddRec(t.items_.DataH(), t.items_.Data(), added, rec.data(), kR);
             records::UfWriteHeader(t.items_.DataH(), t.items_.Data());
             j.Note(JournalEvent::kAdded, added);
             ItemRecord converted = rec;
             converted.SetVatCategory(2);
             t.WriteRecord(n, converted);
         },
         1,
         {"00NEW-2"},
         {{1, "OLD-1"}, {2, "OLD-2"}, {3, "OLD-3"}, {4, "OLD-4"}, {6, "NEW-2"}},
         true},
        {"removed afterwards and its slot given to another item",
         [](ImportRecoveryTest& t, ImportJournal& j) {
             const std::int32_t n = t.ImportOne(j, Item("NEW-1"), JournalEvent::kKeyed);
             RemoveItem(t.items_, n, Item("NEW-1"));
             EXPECT_EQ(AddItem(t.items_, Item("OTHER")), n);
         },
         0,
         {},
         {{1, "OLD-1"}, {2, "OLD-2"}, {3, "OLD-3"}, {4, "OLD-4"}, {5, "OTHER"}},
         false},
        {"noted, never written",
         [](ImportRecoveryTest& t, ImportJournal& j) {
             t.ImportOne(j, Item("NEW-1"), JournalEvent::kKeyed);
             std::uint8_t before[8];
             j.Note(JournalEvent::kAdding, t.Next(before), nullptr, before);
         },
         1,
         {},
         kOld,
         false},
        {"written, the header not yet",
         [](ImportRecoveryTest& t, ImportJournal& j) {
             std::uint8_t before[8];
             const ItemRecord rec = Item("NEW-1");
             const std::int32_t n = t.Next(before);
             j.Note(JournalEvent::kAdding, n, &rec, before);
             appfiles::CloseAppFile(t.items_);
             t.WriteRecord(n, rec);
         },
         1,
         {},
         kOld,
         false},
        {"written in part, the header not yet (the stop came inside the write)",
         [](ImportRecoveryTest& t, ImportJournal& j) {
             std::uint8_t before[8];
             const ItemRecord rec = Item("NEW-1");
             const std::int32_t n = t.Next(before);
             j.Note(JournalEvent::kAdding, n, &rec, before);
             appfiles::CloseAppFile(t.items_);
             t.WriteRecordPart(n, rec, 1000);
         },
         1,
         {},
         kOld,
         false},
        {"written at the head of the free chain, the header not yet",
         [](ImportRecoveryTest& t, ImportJournal& j) {
             RemoveItem(t.items_, 2, Item("OLD-2"));
             std::uint8_t before[8];
             const ItemRecord rec = Item("NEW-1");
             const std::int32_t n = t.Next(before);
             EXPECT_EQ(n, 2);
             j.Note(JournalEvent::kAdding, n, &rec, before);
             appfiles::CloseAppFile(t.items_);
             t.WriteRecord(n, rec);
         },
         1,
         {},
         {{1, "OLD-1"}, {3, "OLD-3"}, {4, "OLD-4"}},
         false},
        {"taken back by the import itself",
         [](ImportRecoveryTest& t, ImportJournal& j) { t.ImportOne(j, Item("NEW-1"), JournalEvent::kRemoved); },
         0,
         {},
         kOld,
         false},
    };
    const std::string pristine = hostDir_ + "pristine";
    CloseAppFile(items_);
    fs::copy(hostDir_ + "001", pristine, fs::copy_options::recursive);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(hostDir_ + "001");
        fs::copy(pristine, hostDir_ + "001", fs::copy_options::recursive);
        Open();
        ImportJournal j;
        ASSERT_EQ(j.Create(base_, 3, ImportKind::kRecords), 0);
        j.SetStage(ImportStage::kWriting);
        c.leave(*this, j);
        j.LetGo();
        CloseAppFile(items_);
        const ImportRecovery r = RecoverInterruptedImports(base_);
        EXPECT_TRUE(r.failure.empty()) << test::Utf8(r.failure);
        EXPECT_EQ(r.takenBack, 1);
        EXPECT_EQ(r.freed, c.freed);
        std::vector<std::string> stayed;
        for (const StayedRecord& s : r.stayed) stayed.push_back(s.item);
        EXPECT_EQ(stayed, c.stayed);
        EXPECT_EQ(r.rebuilt, c.rebuilt);
        EXPECT_EQ(Live(), c.live);
        EXPECT_TRUE(Faults().empty()) << ::testing::PrintToString(Faults());
        EXPECT_FALSE(ImportJournalsPresent(base_));
        // Taking back again finds nothing to do.
        EXPECT_EQ(RecoverInterruptedImports(base_).takenBack, 0);
    }
}

// Copies are put back only when nothing but the import wrote after them:
// another program's change, or another workstation that has the file open,
// makes the take-back go by the journal and keep that change.
TEST_F(ImportRecoveryTest, CopiesOnlyOverNothingButTheImport) {
    struct Case {
        std::string what;
        std::function<void(ImportRecoveryTest&)> meanwhile;
        int fromCopies;
        std::string why;  // part of copiesUnused
    };
    platform::FileHandle other = 0;
    const Case cases[] = {
        {"nothing else", [](ImportRecoveryTest&) {}, 1, ""},
        {"another program rewrote an old record",
         [](ImportRecoveryTest& t) {
             ItemRecord changed = Item("OLD-2");
             changed.SetVatCategory(2);
             t.WriteRecord(2, changed);
         },
         0, "η εγγραφή 2 του αρχείου ειδών άλλαξε"},
        {"another workstation has the file open",
         [&other](ImportRecoveryTest& t) {
             ASSERT_EQ(platform::OsOpen(other, records::UfFileName(t.base_, 0),
                                        platform::kShareDenyNone | platform::kAccessRead, false),
                       0);
         },
         0, "το αρχείο ειδών το είχε ανοιχτό άλλος σταθμός"},
    };
    const std::string pristine = hostDir_ + "pristine";
    CloseAppFile(items_);
    fs::copy(hostDir_ + "001", pristine, fs::copy_options::recursive);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(hostDir_ + "001");
        fs::copy(pristine, hostDir_ + "001", fs::copy_options::recursive);
        const std::string before = Data();
        ImportJournal j;
        ASSERT_EQ(j.Create(base_, 0, ImportKind::kCopies), 0);
        Open();
        ASSERT_EQ(TakeImportCopies(base_), 0);
        j.SetStage(ImportStage::kWriting);
        for (const char* code : {"NEW-1", "NEW-2", "NEW-3"}) ImportOne(j, Item(code), JournalEvent::kKeyed);
        j.LetGo();
        CloseAppFile(items_);
        c.meanwhile(*this);
        const std::string changed = Data().substr(2 * kR, kR);
        const ImportRecovery r = RecoverInterruptedImports(base_);
        platform::OsClose(other);
        EXPECT_TRUE(r.failure.empty()) << test::Utf8(r.failure);
        EXPECT_EQ(r.fromCopies, c.fromCopies);
        EXPECT_NE(test::Utf8(r.copiesUnused).find(c.why), std::string::npos) << test::Utf8(r.copiesUnused);
        if (c.fromCopies == 1) {
            EXPECT_TRUE(Data() == before) << "the copies put back differ from the file before the import";
        } else {
            EXPECT_EQ(r.freed, 3);
            EXPECT_EQ(Data().substr(2 * kR, kR), changed) << "a change made after the import was lost";
        }
        EXPECT_EQ(Live(), kOld);
        EXPECT_TRUE(Faults().empty()) << ::testing::PrintToString(Faults());
        for (const char* part : {"@ITEMS.DAT.IMP", "@ITEMS.IN1.IMP", "@ITEMS.IN2.IMP"}) EXPECT_FALSE(HostExists(part));
        EXPECT_FALSE(ImportJournalsPresent(base_));
    }
}

// A record the stop cut short while it was written, beyond the count the
// header gives, holds nobody's work: the copies are put back over it.
TEST_F(ImportRecoveryTest, ARecordCutShortBeyondTheCountKeepsNoCopiesBack) {
    CloseAppFile(items_);
    const std::string before = Data();
    ImportJournal j;
    ASSERT_EQ(j.Create(base_, 0, ImportKind::kCopies), 0);
    Open();
    ASSERT_EQ(TakeImportCopies(base_), 0);
    j.SetStage(ImportStage::kWriting);
    ImportOne(j, Item("NEW-1"), JournalEvent::kAdded);
    std::uint8_t marker[8];
    const ItemRecord rec = Item("NEW-2");
    const std::int32_t n = Next(marker);
    j.Note(JournalEvent::kAdding, n, &rec, marker);
    j.LetGo();
    CloseAppFile(items_);
    WriteRecordPart(n, rec, 1500);
    const ImportRecovery r = RecoverInterruptedImports(base_);
    EXPECT_EQ(r.fromCopies, 1) << test::Utf8(r.copiesUnused);
    EXPECT_TRUE(Data() == before);
    EXPECT_TRUE(Faults().empty()) << ::testing::PrintToString(Faults());
}

// A journal an earlier build left (version 1, FNV-1a check values) is taken
// back by its own checks.
TEST_F(ImportRecoveryTest, AJournalOfTheFirstVersionIsTakenBackByItsChecks) {
    CloseAppFile(items_);
    {
        ImportJournal made;
        ASSERT_EQ(made.Create(base_, 2, ImportKind::kRecords), 0);
        made.SetStage(ImportStage::kWriting);
        made.LetGo();
    }
    const std::string path = ImportJournalPath(base_, 2);
    std::string journal = ReadHostFile("@ITEMS.DAT.IMJ2");
    journal[8] = 1;
    WriteHostFile("@ITEMS.DAT.IMJ2", journal);
    ImportJournal j;
    ASSERT_EQ(j.TakeOver(path), ImportJournal::Claim::kClaimed);
    EXPECT_EQ(j.Version(), 1);
    Open();
    for (const char* code : {"NEW-1", "NEW-2"}) ImportOne(j, Item(code), JournalEvent::kKeyed);
    j.LetGo();
    CloseAppFile(items_);
    const ImportRecovery r = RecoverInterruptedImports(base_);
    EXPECT_EQ(r.freed, 2);
    EXPECT_TRUE(r.stayed.empty());
    EXPECT_EQ(Live(), kOld);
}

// The check value of version 2 changes with every change of one byte, and
// version 1 is FNV-1a as it was.
TEST(ImportCheck, EveryOneByteChangeChangesTheCheck) {
    ItemRecord rec;
    rec.SetWarehouse(0);
    rec.SetCode("CODE-1");
    rec.SetIndexText1("text");
    std::uint64_t fnv = 14695981039346656037ull;
    for (std::size_t i = 0; i < kR; ++i) fnv = (fnv ^ rec.bytes[i]) * 1099511628211ull;
    EXPECT_EQ(ItemCheck(rec.data(), 1), fnv);
    const std::uint64_t was = ItemCheck(rec.data(), 2);
    EXPECT_EQ(ItemCheck(rec.data(), 2), was);
    for (std::size_t i = 0; i < kR; ++i)
        for (const std::uint8_t to : {std::uint8_t{0}, std::uint8_t{1}, std::uint8_t{0x80}, std::uint8_t{0xFF}}) {
            ItemRecord changed = rec;
            if (changed.bytes[i] == to) continue;
            changed.bytes[i] = to;
            ASSERT_NE(ItemCheck(changed.data(), 2), was) << "byte " << i;
        }
}

// A copy reads back as its file; the zeros of a file made for its
// capacity take no room in it, and the copy tells where they begin.
TEST_F(ImportRecoveryTest, CopiesLeaveTheZerosOfTheFileToTheFileSystem) {
    CloseAppFile(items_);
    const std::string big = Path("@BIG");
    FileDefinition def;
    def.path = big;
    def.recordSize = kItemRecordSize;
    def.indexCount = 2;
    def.keyLength[0] = 16;
    def.keyKinds[0] = 2;
    def.keyLength[1] = 24;
    def.keyKinds[1] = 3;
    std::int32_t count = 4000;
    ASSERT_TRUE(records::CreateFileSet(ToRecordsDefinition(def), count));
    AppFile f;
    ASSERT_TRUE(OpenAppFile(f, records::OpenMode::kExclusive, big, 2, ItemKeyLength).ok());
    for (const char* code : {"A", "B", "C"}) ASSERT_NE(AddItem(f, Item(code)), 0);
    CloseAppFile(f);
    std::int64_t zerosFrom = -1;
    ASSERT_EQ(TakeImportCopies(big, &zerosFrom), 0);
    for (const char* part : {"@BIG.DAT", "@BIG.IN1", "@BIG.IN2"}) {
        SCOPED_TRACE(part);
        const std::string copy = std::string(part) + ".IMP";
        EXPECT_TRUE(ReadHostFile(copy) == ReadHostFile(part));
        struct stat st {};
        ASSERT_EQ(::stat(HostPath(copy).c_str(), &st), 0);
        EXPECT_LT(st.st_blocks * 512, st.st_size / 4) << "the zeros were written";
    }
    const std::string data = ReadHostFile("@BIG.DAT");
    ASSERT_GE(zerosFrom, 4096);
    EXPECT_EQ(zerosFrom % 4096, 0);
    EXPECT_EQ(data.find_first_not_of('\0', static_cast<std::size_t>(zerosFrom)), std::string::npos);
    EXPECT_LT(data.find_first_not_of('\0', static_cast<std::size_t>(zerosFrom - 4096)),
              static_cast<std::size_t>(zerosFrom));
    RemoveImportCopies(big);
}

// Another workstation that opens the item file while the copies are put
// back gets "in use" before the exchange and after it, until the take-back
// lets the files go: nobody can open the file that is being replaced and
// keep writing to it.
TEST_F(ImportRecoveryTest, CopiesArePutBackWithTheFilesHeldAllAlong) {
    CloseAppFile(items_);
    ImportJournal j;
    ASSERT_EQ(j.Create(base_, 0, ImportKind::kCopies), 0);
    Open();
    ASSERT_EQ(TakeImportCopies(base_), 0);
    j.SetStage(ImportStage::kWriting);
    ImportOne(j, Item("NEW-1"), JournalEvent::kKeyed);
    j.LetGo();
    CloseAppFile(items_);
    const std::string data = records::UfFileName(base_, 0);
    // What a workstation gets when it opens the data file now.
    const auto openElsewhere = [&] {
        const pid_t pid = ::fork();
        if (pid == 0) {
            platform::FileHandle h = 0;
            ::_exit(platform::OsOpen(h, data, platform::kShareDenyNone | platform::kAccessReadWrite, false));
        }
        int status = 0;
        ::waitpid(pid, &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    };
    std::map<std::string, int> seen;
    App().importRecoveryHook = [&](std::string_view step) {
        if (step != "listed") seen[std::string(step)] = openElsewhere();
    };
    const ImportRecovery r = RecoverInterruptedImports(base_);
    App().importRecoveryHook = nullptr;
    EXPECT_EQ(r.fromCopies, 1);
    EXPECT_EQ(seen, (std::map<std::string, int>{{"exchange", 32}, {"exchanged", 32}}));
    EXPECT_EQ(openElsewhere(), 0);
    EXPECT_EQ(Live(), kOld);
}

// A take-back that was itself stopped, inside its rebuild of the indexes,
// leaves its journal marked as being taken back and the import's records
// gone, but an index without keys of other records: the next take-back
// rebuilds the indexes, though the journal's records need nothing more.
TEST_F(ImportRecoveryTest, ATakeBackStoppedInsideItsRebuildIsFinishedByTheNext) {
    ImportJournal j;
    ASSERT_EQ(j.Create(base_, 3, ImportKind::kRecords), 0);
    j.SetStage(ImportStage::kWriting);
    const ItemRecord added = Item("NEW-1");
    const std::int32_t n = ImportOne(j, added, JournalEvent::kKeyed);
    // The stopped take-back: the import's record gone with its keys, the
    // journal marked, and the index half rebuilt (a key of OLD-2 missing).
    RemoveItem(items_, n, added);
    records::UfDeleteKey(items_.IndexH(1), items_.Index(1), BuildItemKey(Item("OLD-2"), 1, 1).data(), 2);
    ASSERT_EQ(UfStatus(), 0);
    j.SetStage(ImportStage::kTakingBack);
    j.LetGo();
    ItemRecord found;
    ASSERT_EQ(FindItem(items_, "OLD-2", 0, found), 0);
    CloseAppFile(items_);

    const ImportRecovery r = RecoverInterruptedImports(base_);
    EXPECT_TRUE(r.failure.empty()) << test::Utf8(r.failure);
    EXPECT_EQ(r.takenBack, 1);
    EXPECT_TRUE(r.rebuilt);
    EXPECT_TRUE(Faults().empty()) << Faults().front();
    EXPECT_EQ(Live(), kOld);
    EXPECT_FALSE(ImportJournalsPresent(base_));
    Open();
    EXPECT_EQ(FindItem(items_, "OLD-2", 0, found), 2);
}

// The names of an import's files: made new, never followed when they are
// links, and a journal that is another file, or gone, is not taken for one.
TEST_F(ImportRecoveryTest, JournalsAndCopiesAreNeverOpenedThroughALink) {
    CloseAppFile(items_);
    const std::string target = hostDir_ + "target";
    const std::string targetBytes = "not the item file";
    std::ofstream(target) << targetBytes;
    const auto plant = [&](std::string_view spec) { fs::create_symlink(target, HostPath(spec)); };

    // A link where this workstation's journal goes: never written through.
    plant("@ITEMS.DAT.IMJ4");
    ImportJournal j;
    EXPECT_EQ(j.Create(base_, 4, ImportKind::kRecords), platform::kErrFileExists);
    ImportRecovery r = RecoverInterruptedImports(base_);
    EXPECT_NE(test::Utf8(r.failure).find("ITEMS.DAT.IMJ4"), std::string::npos) << test::Utf8(r.failure);
    EXPECT_NE(test::Utf8(r.failure).find("symbolic link"), std::string::npos) << test::Utf8(r.failure);
    fs::remove(HostPath("@ITEMS.DAT.IMJ4"));
    // A file that does not read as a journal is not taken for one.
    WriteHostFile("@ITEMS.DAT.IMJ5", std::string(100, 'x'));
    r = RecoverInterruptedImports(base_);
    EXPECT_FALSE(r.failure.empty());
    EXPECT_TRUE(HostExists("@ITEMS.DAT.IMJ5"));
    fs::remove(HostPath("@ITEMS.DAT.IMJ5"));

    // A link under a copy's name: no copy is made through it, and it is
    // left for the operator to look at; stale copies that are files go.
    for (const char* name : {"@ITEMS.DAT.IMT", "@ITEMS.IN1.IMP"}) {
        SCOPED_TRACE(name);
        WriteHostFile("@ITEMS.IN2.IMP", "a stale copy");
        plant(name);
        EXPECT_EQ(TakeImportCopies(base_), platform::kErrLinkRefused);
        RemoveImportCopies(base_);
        EXPECT_EQ(EntryKindOf(Path(name)), EntryKind::kLink);
        EXPECT_FALSE(HostExists("@ITEMS.IN2.IMP"));
        fs::remove(HostPath(name));
    }
    EXPECT_EQ(TakeImportCopies(base_), 0);
    EXPECT_EQ(ReadHostFile("@ITEMS.DAT.IMP"), Data());
    RemoveImportCopies(base_);
    std::ifstream in(target);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), targetBytes);

    // A journal held by its import is left to it; one that is gone when it
    // is taken over was finished by its owner.
    ImportJournal running;
    ASSERT_EQ(running.Create(base_, 6, ImportKind::kRecords), 0);
    ImportJournal finished;
    ASSERT_EQ(finished.Create(base_, 7, ImportKind::kRecords), 0);
    App().importRecoveryHook = [&](std::string_view step) {
        if (step == "listed") finished.Remove();
    };
    r = RecoverInterruptedImports(base_);
    App().importRecoveryHook = nullptr;
    EXPECT_TRUE(r.failure.empty()) << test::Utf8(r.failure);
    EXPECT_EQ(r.running, 1);
    EXPECT_EQ(r.takenBack, 0);
    EXPECT_TRUE(HostExists("@ITEMS.DAT.IMJ6"));
    running.Remove();
    EXPECT_FALSE(ImportJournalsPresent(base_));
}

}  // namespace
}  // namespace vc::appfiles
