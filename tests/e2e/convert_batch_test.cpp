// vatconv-admin convert, undo and journal end to end: an installation of
// three companies, one of them held by a running vatconv; the batch result
// against the program's for the same selection; the event log's entries;
// undo and the journal listing from the command line.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "conv_support.h"
#include "core/cp737.h"
#include "shell/event_log.h"

namespace vc::admin::test {
namespace {

namespace fs = std::filesystem;

// Five items hold VAT category 7, one 3 and one 9, so 7=9 over a whole company changes 5 of 7
// records. The third column varies so that a category set can tell the items apart.
const std::string kItems =
    "A100,one,1,7\n"
    "A101,two,2,7\n"
    "B100,three,1,7\n"
    "A102,four,1,3\n"
    "A103,five,4,7\n"
    "C100,six,1,9\n"
    "D100,seven,3,7\n";

std::string Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Splits at \n only: a line that ended in \r\n keeps its \r, which a comparison has to include.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) out.push_back(line);
    return out;
}

std::string CompanyDir(const std::string& dir, int company) {
    char sub[8];
    std::snprintf(sub, sizeof sub, "%03d", company);
    return dir + "/DATA/" + sub;
}

// Sorted by name, because a directory is walked in no particular order.
std::vector<std::string> JournalsOf(const std::string& dir, int company) {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(CompanyDir(dir, company)))
        if (e.path().filename().string().find(".VCJ") != std::string::npos) out.push_back(e.path().filename());
    std::sort(out.begin(), out.end());
    return out;
}

class Batch : public ConvRun {
protected:
    // A failed ASSERT in a helper returns from the helper alone, so the tests check
    // HasFatalFailure right after this call; without that they would go on with half an
    // installation. Each company gets the same items, which lets results be compared between
    // companies.
    void Companies(int n) {
        MakeItems(kItems);
        for (int c = 2; c <= n; ++c) {
            ASSERT_EQ(
                RunAdmin({"company", Dir(), std::to_string(c), "--capacity", "200", "--vat", "7=17", "--vat", "9=24"})
                    .rc,
                0);
            ImportItems(c, kItems);
        }
    }
    // Switches the event log on in SYSTEM.UIO (byte 9, bit 3).
    void EventLogOn() {
        // Opened for reading and writing together so that the rest of the file stays as it is;
        // opening for output alone would empty it. The seekp is needed between the read and the
        // write, and it returns to byte 9, which get has just passed. The OR leaves the other bits
        // of that byte alone.
        std::fstream f(Dir() + "/SYSTEM.UIO", std::ios::in | std::ios::out | std::ios::binary);
        f.seekg(9);
        const char b = static_cast<char>(f.get());
        f.seekp(9);
        f.put(static_cast<char>(b | 0x08));
    }
    std::vector<shell::LogEntry> LogEntries(std::int16_t code) {
        const std::string log = Slurp(Dir() + "/SYS/VORNEKAS.ERR");
        std::vector<shell::LogEntry> out;
        // Reading starts at the second record, as the first kLogRecordSize bytes hold no entry,
        // and a tail shorter than a record is left out.
        for (std::size_t at = shell::kLogRecordSize; at + shell::kLogRecordSize <= log.size();
             at += shell::kLogRecordSize) {
            shell::LogRecord r{};
            std::copy(log.begin() + static_cast<std::ptrdiff_t>(at),
                      log.begin() + static_cast<std::ptrdiff_t>(at + shell::kLogRecordSize), r.begin());
            const shell::LogEntry e = shell::ParseLogEntry(r);
            if (e.code == code) out.push_back(e);
        }
        return out;
    }
};

TEST_F(Batch, AllCompaniesDryRunThenConvertWithOneHeldByARunningProgram) {
    Companies(3);
    ASSERT_FALSE(HasFatalFailure());
    const std::string before[] = {ItemFile(1), ItemFile(2), ItemFile(3)};
    // vatconv at company 2's mapping dialog, its files held until its Esc
    // comes eight seconds after the company was chosen.
    const int held = Start(Login(2) + "{Dump}{Pause 8000}{Esc}{Esc}", 5, "held");
    // The dumped dialog is the sign that company 2 is now held; a fixed sleep could let the dry
    // run start too early. The wait gives up after 20 seconds. Both the dry run and the conversion
    // below have to finish within the eight seconds of the pause, or company 2 would no longer be
    // in use.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (ScreensSoFar("held").find("Συντελεστές Φ.Π.Α.") == std::string::npos &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_NE(ScreensSoFar("held").find("Συντελεστές Φ.Π.Α."), std::string::npos);

    const RunResult dry = RunAdmin({"convert", Dir(), "all", "--map", "7=9", "--dry-run"});
    // One company in use makes the exit code 2 even though the other two were counted; the real
    // conversion below ends the same way.
    EXPECT_EQ(dry.rc, 2) << dry.out << dry.err;
    EXPECT_EQ(Lines(dry.out), (std::vector<std::string>{
                                  "Εταιρία 1: θα αλλάξουν 5 είδη από 7 εγγραφές",
                                  "Εταιρία 2: σε χρήση, παραλείφθηκε",
                                  "Εταιρία 3: θα αλλάξουν 5 είδη από 7 εγγραφές",
                                  "Εταιρίες: 3, μετρήθηκαν 2, σε χρήση 1, δεν δουλεύτηκαν 0, διακόπηκαν 0",
                              }));
    EXPECT_NE(dry.err.find("εταιρία 2: τα αρχεία της τα έχει ανοιχτά άλλος σταθμός εργασίας"), std::string::npos)
        << dry.err;
    // A dry run may leave neither a changed byte nor a journal, in the companies it counted as
    // well as in the one it passed over.
    for (int c = 1; c <= 3; ++c) {
        EXPECT_EQ(ItemFile(c), before[c - 1]) << "the dry run wrote into company " << c;
        EXPECT_TRUE(JournalsOf(Dir(), c).empty()) << c;
    }

    const RunResult run = RunAdmin({"convert", Dir(), "all", "--map", "7=9"});
    EXPECT_EQ(run.rc, 2) << run.out << run.err;
    const auto lines = Lines(run.out);
    ASSERT_EQ(lines.size(), 4u) << run.out;
    EXPECT_EQ(lines[0], "Εταιρία 1: άλλαξαν 5 είδη από 7 εγγραφές (ημερολόγιο FFEID1.DAT.VCJ000001)");
    EXPECT_EQ(lines[1], "Εταιρία 2: σε χρήση, παραλείφθηκε");
    EXPECT_EQ(lines[2], "Εταιρία 3: άλλαξαν 5 είδη από 7 εγγραφές (ημερολόγιο FFEID1.DAT.VCJ000001)");
    EXPECT_EQ(lines[3], "Εταιρίες: 3, μετατράπηκαν 2, σε χρήση 1, δεν δουλεύτηκαν 0, διακόπηκαν 0");
    EXPECT_NE(run.err.find("εταιρία 1: Η εργασία ολοκληρώθηκε επιτυχώς: άλλαξαν 5 είδη"), std::string::npos) << run.err;
    const std::vector<std::string> converted{"9", "9", "9", "3", "9", "9", "9"};
    EXPECT_EQ(Vats(1), converted);
    EXPECT_EQ(Vats(3), converted);
    EXPECT_EQ(ItemFile(2), before[1]);
    EXPECT_TRUE(JournalsOf(Dir(), 2).empty());

    // Collecting the program first makes sure that it has ended and let go of company 2 before the
    // next conversion asks for it.
    const ProgramRun program = Wait(held, "held");
    EXPECT_EQ(program.rc, 0) << program.err;
    // Once the program has let it go, the company converts; the others have
    // nothing left to change.
    const RunResult rest = RunAdmin({"convert", Dir(), "all", "--map", "7=9"});
    EXPECT_EQ(rest.rc, 0) << rest.out << rest.err;
    EXPECT_NE(rest.out.find("Εταιρία 1: άλλαξαν 0 είδη από 7 εγγραφές\n"), std::string::npos) << rest.out;
    EXPECT_NE(rest.out.find("Εταιρία 2: άλλαξαν 5 είδη"), std::string::npos) << rest.out;
    EXPECT_EQ(Vats(2), converted);
    // The second conversion changed 0 items in company 1 and so added no journal; the one found is
    // from the first.
    EXPECT_EQ(JournalsOf(Dir(), 1).size(), 1u) << "a journal of nothing";
    EXPECT_EQ(RunAdmin({"check", Dir()}).rc, 0);
}

TEST_F(Batch, BatchResultIsByteForByteTheProgramsForTheSameSelection) {
    Companies(2);
    ASSERT_FALSE(HasFatalFailure());
    const std::string before = ItemFile(2);
    // Both companies must start from equal bytes, otherwise comparing the two files after the
    // conversions would prove nothing.
    ASSERT_EQ(ItemFile(1), before);
    // Only A103 passes every condition: A100 lies below A101, A101 has item category 2, which the
    // set 1,4 leaves out, A102 holds VAT 3 instead of 7, and the mask A drops B100, C100 and D100.
    // The batch call below spells out the same selection as options.
    const ProgramRun run = Run(Login(1) + Mapping(7, 9, "A101", "", "A", "1,4") + "N{Enter}{Dump}{Enter}{Esc}");
    ASSERT_EQ(run.rc, 0) << run.err;
    ASSERT_FALSE(run.screens.empty());
    EXPECT_NE(run.screens[0].find("Η εργασία ολοκληρώθηκε επιτυχώς: άλλαξε 1 είδος"), std::string::npos)
        << run.screens[0];
    const RunResult batch =
        RunAdmin({"convert", Dir(), "2", "--map", "7=9", "--from", "A101", "--mask", "A", "--categories", "1,4"});
    ASSERT_EQ(batch.rc, 0) << batch.err;
    EXPECT_EQ(ItemFile(1), ItemFile(2));
    EXPECT_NE(ItemFile(2), before);
    EXPECT_EQ(Vats(2), (std::vector<std::string>{"7", "7", "7", "3", "9", "9", "7"}));
    // The two journals name the same changes.
    const RunResult a = RunAdmin({"journal", Dir(), "1", "1", "--csv"});
    const RunResult b = RunAdmin({"journal", Dir(), "2", "1", "--csv"});
    EXPECT_EQ(a.rc, 0);
    EXPECT_EQ(a.out, b.out);
    // A103 is the fifth row of kItems, hence record 5.
    EXPECT_EQ(a.out, "record,warehouse,code,before,after\r\n5,00,A103,7,9\r\n");
}

TEST_F(Batch, EventLogEntriesReadBackWithOperatorMappingAndCount) {
    Companies(1);
    ASSERT_FALSE(HasFatalFailure());
    // The operator gets a name for the log entry to show, while the key stays the one that Login
    // types; another key would lock the script out.
    ASSERT_EQ(RunAdminInput({"operator", Dir(), "0", "--key", "-", "--name", "ΜΑΡΙΑ"}, "ΚΛΕΙΔΙ\n").rc, 0);
    EventLogOn();
    // From B upwards, B100 and D100 hold 7, so the program changes 2. That leaves A100, A101 and
    // A103 at 7 and A102 at 3, so the batch changes 3 + 1 = 4, and the undo takes those 4 back.
    const ProgramRun run = Run(Login(1) + Mapping(7, 9, "B") + "N{Enter}{Enter}{Esc}", 5);
    ASSERT_EQ(run.rc, 0) << run.err;
    ASSERT_EQ(RunAdmin({"convert", Dir(), "1", "--map", "7=9", "--map", "3=7"}).rc, 0);
    ASSERT_EQ(RunAdmin({"undo", Dir(), "1"}).rc, 0);
    const auto entries = LogEntries(9750);
    // The entries come in the order of the three runs. The # in each text counts on through
    // program, batch and undo, and subCode repeats the number of items.
    ASSERT_EQ(entries.size(), 3u);
    const shell::LogEntry& p = entries[0];
    EXPECT_EQ(Cp737ToUtf8(p.text), "Μετατροπή ΦΠΑ 7=9: 2 είδη #1");
    EXPECT_EQ(p.subCode, 2);
    EXPECT_EQ(p.ctx.operatorNumber, 0);
    EXPECT_EQ(Cp737ToUtf8(p.ctx.operatorName), "ΜΑΡΙΑ");
    EXPECT_EQ(p.ctx.workstation, 5);
    EXPECT_EQ(p.ctx.company, 1);
    EXPECT_EQ(p.ctx.appCode, "KVT");
    EXPECT_EQ(p.ctx.version, "(V.9.75)");
    const shell::LogEntry& b = entries[1];
    EXPECT_EQ(Cp737ToUtf8(b.text), "Μετατροπή ΦΠΑ 7=9,3=7: 4 είδη #2");
    EXPECT_EQ(b.subCode, 4);
    EXPECT_EQ(b.ctx.company, 1);
    EXPECT_FALSE(b.ctx.operatorName.empty());  // the user of the computer
    const shell::LogEntry& u = entries[2];
    EXPECT_EQ(Cp737ToUtf8(u.text), "Αναίρεση μετατροπής #2: 4 είδη #3");
    EXPECT_EQ(u.subCode, 4);
}

TEST_F(Batch, UndoGivesTheFileBackAndLeavesWhatChangedSince) {
    Companies(1);
    ASSERT_FALSE(HasFatalFailure());
    const std::string original = ItemFile();
    // Each item is mapped once, from the category it had before the run: a 7 becomes 9 and is not
    // carried on to 3 by the second pair, while C100 goes from 9 to 3. That makes 6 changed items,
    // with A102 left at 3.
    RunResult r = RunAdmin({"convert", Dir(), "1", "--map", "7=9", "--map", "9=3"});
    ASSERT_EQ(r.rc, 0) << r.err;
    const std::string converted = ItemFile();
    EXPECT_EQ(Vats(), (std::vector<std::string>{"9", "9", "9", "3", "9", "3", "9"}));
    // The listing: one conversion; as CSV one line after the header.
    r = RunAdmin({"journal", Dir(), "1", "--csv"});
    ASSERT_EQ(r.rc, 0) << r.err;
    const auto rows = Lines(r.out);
    ASSERT_EQ(rows.size(), 2u) << r.out;
    EXPECT_EQ(rows[0].substr(0, 22), "journal,kind,undoes,st");
    EXPECT_NE(rows[1].find(",conversion,,"), std::string::npos) << rows[1];
    // The 6 is the count of changed items. The line ends in \r because Lines cuts at \n only.
    EXPECT_NE(rows[1].find(",vatconv-admin,\"7=9,9=3\",,,,1-99,7,6,7,completed,\r"), std::string::npos) << rows[1];
    // With no journal named, undo takes the latest one. The first call therefore reverses the
    // conversion, and the second reverses that undo, which brings the converted bytes back.
    r = RunAdmin({"undo", Dir(), "1"});
    EXPECT_EQ(r.rc, 0) << r.out << r.err;
    EXPECT_EQ(ItemFile(), original);
    // The undo undone: the conversion again.
    r = RunAdmin({"undo", Dir(), "1"});
    EXPECT_EQ(r.rc, 0) << r.out << r.err;
    EXPECT_EQ(ItemFile(), converted);
    r = RunAdmin({"journal", Dir(), "1"});
    EXPECT_NE(r.out.find("αναίρεση 1"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("αναίρεση 2"), std::string::npos) << r.out;

    // A later change of some of the same items: the program gives the B
    // items 1; undoing the first conversion puts back only the others.
    ASSERT_EQ(Run(Login(1) + Mapping(9, 1, "B", "B9") + "N{Enter}{Enter}{Esc}").rc, 0);
    // The journal has to be named, since later runs have added newer ones. Of the 6 items the
    // conversion changed, B100 now holds 1 instead of the 9 it was given, so it is reported and
    // left alone; the other 5 go back, C100 to 9 and the rest to 7. Exit code 16 tells this
    // partial undo from a full one.
    r = RunAdmin({"undo", Dir(), "1", "FFEID1.DAT.VCJ000001"});
    EXPECT_EQ(r.rc, 16) << r.out << r.err;
    EXPECT_NE(r.out.find("πήραν πίσω την παλαιά κατηγορία 5 είδη"), std::string::npos) << r.out;
    EXPECT_NE(r.err.find("εγγραφή 3, αποθήκη 00, κωδικός B100: έχει τώρα κατηγορία ΦΠΑ 1 (η μετατροπή έδωσε 9)"),
              std::string::npos)
        << r.err;
    EXPECT_EQ(Vats(), (std::vector<std::string>{"7", "7", "1", "3", "7", "9", "7"}));
    EXPECT_EQ(RunAdmin({"check", Dir(), "1"}).rc, 0);
}

TEST_F(Batch, BadRequestsAreRefusedBeforeAnythingIsWritten) {
    Companies(1);
    ASSERT_FALSE(HasFatalFailure());
    const std::string before = ItemFile();
    const std::vector<std::vector<std::string>> bad = {
        {"convert", Dir(), "1"},                                  // no --map
        {"convert", Dir(), "1", "--map", "7=9", "--map", "7=3"},  // an old category twice
        {"convert", Dir(), "1", "--map", "7=0"},                  // one side empty
        {"convert", Dir(), "1", "--map", "7=10"},
        {"convert", Dir(), "1", "--map", "7=9", "--categories", "0-5"},
        {"convert", Dir(), "1", "--map", "7=9", "--from", "ABCDEFGHIJKLM"},
        {"convert", Dir(), "9", "--map", "7=9"},  // no such company
        {"undo", Dir(), "1"},                     // no journal yet
        {"undo", Dir(), "1", "../../SYS/KVT.SYS"},
    };
    // Each of these ends with 1 and a message. The item file and the journals are checked once,
    // after the loop, so a write by any of the requests would show there.
    for (const auto& args : bad) {
        const RunResult r = RunAdmin(args);
        EXPECT_EQ(r.rc, 1) << args[0] << " " << args.back() << "\n" << r.err;
        EXPECT_FALSE(r.err.empty());
    }
    // A category without its table in the company: that company is not
    // worked on (4).
    const RunResult r = RunAdmin({"convert", Dir(), "1", "--map", "7=8"});
    // The request itself is well formed, and only the company lacks what it needs, which gives 4
    // instead of the 1 above.
    EXPECT_EQ(r.rc, 4) << r.out << r.err;
    EXPECT_NE(r.err.find("η κατηγορία ΦΠΑ 8 δεν έχει πίνακα 108"), std::string::npos) << r.err;
    EXPECT_EQ(ItemFile(), before);
    EXPECT_TRUE(JournalsOf(Dir(), 1).empty());
}

}  // namespace
}  // namespace vc::admin::test
