/*
 * Converts the VAT categories of one company or of all, takes a conversion back from its journal,
 * and lists the journals, all without a screen. ConvertCompanies turns the request once into the
 * shared ConversionState; ConvertOne then opens each company through CompanyHold, runs the pass
 * and returns an exit code that is merged into the command's. UndoConversion takes the same hold
 * but gets its changes from a journal, while ListJournals reads without holding the company. The
 * selected company, the open files and the conversion state are global, so companies go one after
 * another, each released before the next. Signals only set a flag that ends the pass.
 */
#include "admin/convert.h"

#include <signal.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdio>
#include <map>
#include <memory>
#include <set>

#include "admin/company.h"
#include "admin/import_undo.h"
#include "admin/items.h"
#include "admin/session.h"
#include "admin/text_args.h"
#include "appfiles/app_file.h"
#include "appfiles/catalogue.h"
#include "appfiles/import_recovery.h"
#include "appfiles/memory.h"
#include "appfiles/opening.h"
#include "appfiles/params_load.h"
#include "appfiles/state.h"
#include "appfiles/table_params.h"
#include "appfiles/upgrade_backup.h"
#include "console/file_spec.h"
#include "console/state.h"
#include "conversion/change_journal.h"
#include "conversion/conversion_run.h"
#include "conversion/conversion_state.h"
#include "core/cp737.h"
#include "core/heap.h"
#include "dialogs/char_sets.h"
#include "dialogs/dates.h"
#include "platform/console_device.h"
#include "platform/files.h"
#include "platform/headless_console.h"
#include "platform/host_locale.h"
#include "platform/key_script.h"
#include "records/range.h"
#include "records/records_state.h"
#include "records/tables.h"
#include "records/uf_file.h"
#include "records/userfields_files.h"
#include "shell/shell_state.h"

namespace vc::admin {

namespace {

using platform::Words;
namespace cv = conversion;

// --- what is said -----------------------------------------------------------------

void Out(const std::string& utf8) { std::fputs(platform::LocaleText(utf8 + "\n").c_str(), stdout); }
// Text is kept as UTF-8 inside this code and turned into the locale's encoding only here and in
// Out. Reasons and warnings go to standard error, results to standard output.
void Err(const std::string& utf8) { std::fputs(platform::LocaleText(utf8 + "\n").c_str(), stderr); }

std::string CompanyWord(int company) { return Words("εταιρία ", "company ") + std::to_string(company); }

// A message of the program (code page 737, "|" between its lines) on
// standard error, one line each, after the company's name.
void ProgramMessage(int company, std::string_view cp737) {
    // The text "  A|B" for company 3 comes out as "vatconv-admin: company 3: A" and, on the next
    // line, "B" indented by four blanks.
    std::string line;
    bool first = true;
    const auto put = [&] {
        // Leading blanks that place the text on a screen are dropped. A line of blanks alone
        // becomes empty and is not printed.
        std::size_t from = line.find_first_not_of(' ');
        if (from == std::string::npos) from = line.size();
        const std::string text = Utf8(line.substr(from));
        if (!text.empty()) Err((first ? "vatconv-admin: " + CompanyWord(company) + ": " : std::string("    ")) + text);
        first = false;
        line.clear();
    };
    // Code page 737 has one byte per character, so a "|" byte is never part of a letter. The
    // conversion to UTF-8 comes after the split.
    for (char c : cp737) {
        if (c == '|')
            put();
        else
            line += c;
    }
    // The last line has no "|" behind it and would otherwise be lost.
    put();
}

std::string Count(std::int64_t n) { return Utf8(cv::CountNumber(n)); }

std::string ItemsWord(std::int64_t n) {
    // Only exactly 1 takes the singular; 0 goes with the plural.
    return n == 1 ? Words("1 είδος", "1 item") : Count(n) + Words(" είδη", " items");
}

// The screen's lines as one line of text, for a question or a message the
// tool cannot answer.
std::string ScreenInOneLine() {
    // Line ends and runs of blanks shrink to one blank: "A  B", a line end and "  C" give "A B C".
    std::string s = ScreenLines(), out;
    for (char c : s) {
        if (c == '\n') {
            if (!out.empty() && out.back() != ' ') out += ' ';
            continue;
        }
        if (c == ' ' && !out.empty() && out.back() == ' ') continue;
        out += c;
    }
    while (!out.empty() && out.back() == ' ') out.pop_back();
    while (!out.empty() && out.front() == ' ') out.erase(out.begin());
    return out;
}

// --- an interruption --------------------------------------------------------------

std::atomic<bool> g_interrupted{false};

// A signal handler may do very little, so it only sets the atomic flag; the pass asks for the flag
// through the stop callback and ends in its own time.
extern "C" void OnInterrupt(int) { g_interrupted.store(true); }

// While it lives, Ctrl-C, a hang-up or SIGTERM stop the pass under way as
// Esc stops the program's: the records converted so far stay, the journal
// is closed, the rest of the companies are not begun. The signals stay
// caught afterwards: once the work is done and told, the command ends with
// its own exit code, not killed by a late Ctrl-C on its way out.
class InterruptStops {
public:
    InterruptStops() : saved_(records::DefaultStopCallback()) {
        // The flag is cleared before the handlers go in, so a signal that arrives right after
        // their installation is not wiped out.
        g_interrupted.store(false);
        struct sigaction sa {};
        // The structure is zeroed, so SA_RESTART is not set and a blocking system call may return
        // early when a signal comes.
        sa.sa_handler = OnInterrupt;
        sigemptyset(&sa.sa_mask);
        for (int signal : kSignals) ::sigaction(signal, &sa, nullptr);
        // This replaces the process-wide default callback. The destructor puts the former one
        // back, and objects of this class must therefore end in the reverse order of their making.
        records::DefaultStopCallback() = [] { return g_interrupted.load(); };
    }
    ~InterruptStops() { records::DefaultStopCallback() = saved_; }
    InterruptStops(const InterruptStops&) = delete;
    InterruptStops& operator=(const InterruptStops&) = delete;
    static bool Interrupted() { return g_interrupted.load(); }

private:
    static constexpr std::array<int, 3> kSignals = {SIGINT, SIGTERM, SIGHUP};
    records::StopCallback saved_;
};

// --- the company held as the program holds it --------------------------------------

enum class Hold { kHeld, kInUse, kUnusable };

// The default is kUnusable, so an outcome nobody filled in does not count as held. The reason is
// empty when the company is held.
struct HoldOutcome {
    Hold hold = Hold::kUnusable;
    std::string why;  // UTF-8
};

// Another workstation has the file open: an exclusive open fails with 32.
bool OpenElsewhere(const std::string& suitePath) {
    // The probe closes the file at once and reserves nothing: the answer holds for that moment
    // only, and the exclusive opening in Steps is what really decides. A missing file gives false
    // here, which is why Steps tests for existence separately.
    platform::FileHandle h = 0;
    const std::uint16_t e = platform::OsOpen(h, suitePath, platform::kShareExclusive | platform::kAccessRead, false);
    if (e == 0) {
        platform::OsClose(h);
        return false;
    }
    return e == platform::kErrSharingViolation;
}

std::string InUseText() {
    return Words(
        "τα αρχεία της τα έχει ανοιχτά άλλος σταθμός εργασίας (π.χ. το vatconv σε αυτήν την εταιρία)· "
        "παραλείφθηκε, τρέξτε ξανά αργότερα",
        "another workstation has its files open (vatconv at this company, for instance); skipped, run again "
        "later");
}

// The company's files opened in the exclusive mode by the steps of the
// program's company turn, so that the conversion finds them where the
// program's does and nobody else works on the company meanwhile.
class CompanyHold {
public:
    CompanyHold() = default;
    // Whatever way the owner is left, by return or exception, the files are closed and the heap is
    // given back.
    ~CompanyHold() { Release(); }
    CompanyHold(const CompanyHold&) = delete;
    CompanyHold& operator=(const CompanyHold&) = delete;

    HoldOutcome Take(int company, bool dryRun) {
        // A fresh screen, so that what the steps show is this company's.
        platform::SetConsole(
            std::make_unique<platform::HeadlessConsole>(platform::ParseKeyScript(""), platform::DumpSink{}));
        // Failures become outcomes instead of leaving as exceptions, so that one bad company does
        // not end a run over all of them. The key script is empty: a step that waits for a key
        // ends in ScriptExhausted, and the text on the screen becomes the reason.
        try {
            return Steps(company, dryRun);
        } catch (const AdminError& e) {
            // Anything taken so far is given back by the destructor.
            return {Hold::kUnusable, e.what()};
        } catch (const platform::ScriptExhausted&) {
            return Refused(Words("το άνοιγμα σταμάτησε σε ερώτηση ή μήνυμα: ",
                                 "the opening stopped at a question or a "
                                 "message: ") +
                           ScreenInOneLine());
        }
    }

    // The flags make a second call harmless, as when Refused has released and the destructor
    // follows. The files are closed first, because releasing the heap gives up everything
    // allocated since the mark.
    void Release() {
        if (opened_) appfiles::CloseApplicationFiles();
        opened_ = false;
        if (marked_) ReleaseHeap(mark_);
        marked_ = false;
    }

private:
    // Another workstation may have opened the item file between the first probe and the failed
    // step. Asking again turns such a failure into "in use", which merely means trying later;
    // otherwise the caller's reason stands.
    HoldOutcome Refused(const std::string& why) {
        const bool elsewhere = OpenElsewhere(records::UfFileName(ItemFilePath(), records::kDataPart));
        Release();
        if (elsewhere) return {Hold::kInUse, InUseText()};
        return {Hold::kUnusable, why};
    }

    HoldOutcome Steps(int company, bool dryRun) {
        // This also selects the company, so it must come before the paths below are formed.
        RequireCompany(company);
        const std::string items = ItemFilePath();
        const std::string memory = appfiles::AppFilePath("@FFMEM", 1, true);
        // Both files are probed before anything is recovered or changed, so a company in use
        // elsewhere is left alone.
        if (OpenElsewhere(records::UfFileName(items, records::kDataPart)) ||
            OpenElsewhere(records::UfFileName(memory, records::kDataPart)))
            return {Hold::kInUse, InUseText()};
        if (!platform::OsExists(records::UfFileName(memory, records::kDataPart)) ||
            !platform::OsExists(records::UfFileName(items, records::kDataPart)))
            return {Hold::kUnusable, Words("τα αρχεία της εφαρμογής δεν υπάρχουν (ανοίξτε την εταιρία μία φορά με το "
                                           "vatconv)",
                                           "the application files are not there (open the company once with vatconv)")};
        // What an interrupted import left is taken back first, as the
        // program's opening does; a dry run changes nothing and says so.
        if (dryRun) {
            // Journals of an import may belong to one still running or to one that broke off. The
            // first is worth a later try, the second needs a run that is allowed to write.
            if (appfiles::ImportJournalsPresent(items))
                return appfiles::ImportUnderWay(items)
                           ? HoldOutcome{Hold::kInUse, Words("μια εισαγωγή ειδών είναι σε εξέλιξη· παραλείφθηκε",
                                                             "an import of items is under way; skipped")}
                           : HoldOutcome{Hold::kUnusable,
                                         Words("μια εισαγωγή ειδών που διακόπηκε πρέπει πρώτα να αναιρεθεί (τρέξτε "
                                               "χωρίς --dry-run, ή check)",
                                               "an interrupted import of items must be taken back first (run without "
                                               "--dry-run, or check)")};
        } else {
            // Recovery comes before the company's files are opened, so that the conversion works
            // on items already put right.
            const appfiles::ImportRecovery r = RecoverInterruptedImport();
            if (!r.failure.empty())
                return {Hold::kUnusable, Words("μια εισαγωγή ειδών που διακόπηκε δεν αναιρέθηκε",
                                               "an interrupted import of items could not be taken back")};
            // An import still running is not taken back; its company is skipped as in use.
            if (r.running > 0)
                return {Hold::kInUse, Words("μια εισαγωγή ειδών είναι σε εξέλιξη· παραλείφθηκε",
                                            "an import of items is under way; skipped")};
        }
        // The version must match exactly. An unreadable version comes back as "" and is refused
        // here as well. Nothing has been allocated or opened for the company yet, so plain returns
        // are enough up to this point; later failures go through Refused.
        if (const std::string version = StoredVersion(memory); version != appfiles::kSystemVersion)
            return {Hold::kUnusable, Words("τα αρχεία της είναι της έκδοσης ", "its files are of version ") +
                                         Utf8(version) +
                                         Words(": ανοίξτε την εταιρία μία φορά με το vatconv, που τα φέρνει στην ",
                                               ": open the company once with vatconv, which brings them to ") +
                                         std::string(appfiles::kSystemVersion)};
        // The mark has to precede the allocations of the set-up steps, or Release could not give
        // them back. The flag follows at once, so that every later exit finds it.
        MarkHeap(mark_);
        marked_ = true;
        appfiles::SetUpFileVariables();
        // The optional blocks are reserved only when the field definitions were read.
        if (!records::LoadDefinedFields() || !appfiles::ReserveOptionalBlocks())
            return Refused(Words("τα αρχεία ορισμών πεδίων δεν διαβάζονται: ",
                                 "the field definition files cannot be "
                                 "read: ") +
                           ScreenInOneLine());
        appfiles::LoadSettings();
        if (dryRun) {
            // Putting an interrupted upgrade back would write to the files, so a dry run refuses
            // here while a real run does the recovery.
            if (appfiles::UpgradeBackupExists())
                return Refused(
                    Words("μια μετατροπή έκδοσης που διακόπηκε πρέπει πρώτα να επανέλθει (ανοίξτε την "
                          "εταιρία με το vatconv)",
                          "an interrupted version upgrade must be put back first (open the company with "
                          "vatconv)"));
        } else {
            appfiles::RecoverInterruptedUpgrade();
        }
        // Set before the first opening, not after the last, so that Release also closes a set of
        // files of which only some could be opened.
        opened_ = true;
        // The tables are opened shared and the application files exclusively. The tables come
        // first because LoadTableParameters, called next, needs them open.
        if (!appfiles::OpenCompanyTables(records::OpenMode::kShared))
            return Refused(Words("το αρχείο πινάκων δεν ανοίγει: ", "the tables file does not open: ") +
                           ScreenInOneLine());
        appfiles::LoadTableParameters();
        if (!appfiles::OpenApplicationFiles(records::OpenMode::kExclusive)) return Refused(ScreenInOneLine());
        return {Hold::kHeld, {}};
    }

    // The version tag of the shared memory record, read without changing
    // anything; "" when it cannot be read.
    static std::string StoredVersion(const std::string& memory) {
        // Every path closes the file again, also the one on which the opening failed, so nothing
        // is left open before Steps opens the files for the work.
        appfiles::AppFile m;
        if (const appfiles::AppFileOpening opened = appfiles::OpenAppFile(m, records::OpenMode::kExclusive, memory, 0);
            !opened.ok()) {
            const bool busy = opened.status().Is(records::kUfUnavailable);
            appfiles::CloseAppFile(m);
            if (busy) throw AdminError(InUseText());
            return {};
        }
        // At least one byte, so that data() points to real storage even when the record size is 0.
        std::vector<std::uint8_t> rec(m.Data().RecordSize() > 0 ? m.Data().RecordSize() : 1);
        const records::UfResult s = records::UfReadRec(m.DataH(), m.Data(), 1, rec.data(), rec.size(), false);
        // A record too short to contain the version field counts as unreadable, which keeps
        // MemoryVersion from reading past its end.
        const bool ok = s.ok() && rec.size() > appfiles::mem::kVersion + 8;
        appfiles::CloseAppFile(m);
        return ok ? appfiles::MemoryVersion(rec.data()) : std::string();
    }

    // The mark has a meaning only while marked_ is true.
    std::int32_t mark_ = 0;
    bool marked_ = false;
    bool opened_ = false;
};

// --- the request ------------------------------------------------------------------

// The conversion state of the request: the pairs, the code range and mask in
// key form (as the dialog leaves them), the category set.
cv::ConversionState& SetConversion(const ConvertRequest& r) {
    // The state is the process's single one and is reused for each company, so it is reset before
    // being filled. A bad request throws here, before any company is opened for converting.
    cv::ResetConversion();
    auto& c = cv::Conversion();
    // Marks the run as the admin tool's; the listing shows journals with 'A' as vatconv-admin.
    c.runBy = 'A';
    if (r.maps.empty())
        throw AdminError(Words("δώστε τουλάχιστον ένα --map ΠΑΛΑΙΟΣ=ΝΕΟΣ", "give at least one --map OLD=NEW"));
    if (r.maps.size() > static_cast<std::size_t>(cv::kMaxPairs))
        throw AdminError(Words("έως 10 --map", "at most 10 --map"));
    std::set<int> olds;
    int pairs = 0;
    for (const std::string& m : r.maps) {
        std::string value;
        // For "3=5" the number before the sign is returned as 3 and "5" is left in value for the
        // next line.
        const int oldCat = NumberedValue(m, 0, 9, "--map", value);
        const int newCat = WholeNumber(value, 0, 9, "--map");
        // 0=0 is accepted, 0=5 and 3=0 are not.
        if ((oldCat == 0) != (newCat == 0))
            throw AdminError(
                "--map " + m +
                Words(": οι δύο κατηγορίες είναι και οι δύο 0 ή καμία", ": both categories are 0 or neither is"));
        // An old category may occur once, or its new one would be ambiguous. Several old ones may
        // share a new one: 1=3 and 2=3 together are fine.
        if (!olds.insert(oldCat).second)
            throw AdminError("--map: " + Words("η παλαιά κατηγορία ", "the old category ") + std::to_string(oldCat) +
                             Words(" δόθηκε δύο φορές", " was given twice"));
        ++pairs;
        // Pairs are stored from index 1, so pairCount is also the index of the last one;
        // MissingCategory walks them the same way.
        c.oldCategory[static_cast<std::size_t>(pairs)] = static_cast<std::uint8_t>(oldCat);
        c.newCategory[static_cast<std::size_t>(pairs)] = static_cast<std::uint8_t>(newCat);
    }
    c.pairCount = pairs;
    const auto code = [](const std::string& utf8, const char* what) {
        std::string cp = CodePageText(utf8, cv::kCodeLength, what);
        return cp;
    };
    const auto blank = [](const std::string& s) { return s.find_first_not_of(' ') == std::string::npos; };
    const std::string from = code(r.from, "--from"), to = code(r.to, "--to");
    std::string mask = code(r.mask, "--mask");
    // An open lower bound is all 0x00 and an open upper bound all 0xFF, which sort before and
    // after any key. CodeText recognises exactly these fillings and shows them as empty.
    if (blank(from))
        c.itemCodeFrom.fill(0x00);
    else
        c.itemCodeFrom = appfiles::ItemCodeKey(from);
    if (blank(to))
        c.itemCodeTo.fill(0xFF);
    else
        c.itemCodeTo = appfiles::ItemCodeKey(to);
    // Letters typed over the mask's wildcards, as in the dialog.
    mask.resize(cv::kCodeLength, '*');
    // The mask "AB" has become "AB" followed by stars up to the full code length, and an omitted
    // mask is all stars, which limits nothing.
    c.itemCodeMask = appfiles::ItemCodeKey(mask);
    const std::string set = r.categories.empty() ? "1-99" : r.categories;
    c.itemCategorySet.Clear();
    const dialogs::SetParse parsed = dialogs::TextToSet(set, 1, 99, c.itemCategorySet);
    // A text can be well formed and still select nothing; an empty set is refused too, since the
    // pass would have no category to work on.
    if (!parsed.valid || c.itemCategorySet.Empty())
        throw AdminError("--categories: " +
                         Words("αναμένονται αριθμοί 1-99 και διαστήματα, π.χ. 1-5,8 (δόθηκε \"",
                               "numbers 1-99 and ranges are needed, e.g. 1-5,8 (given \"") +
                         set + "\")");
    return c;
}

// A category of the mapping without its table 100 + c in the company.
std::string MissingCategory(const cv::ConversionState& c) {
    // Asks the tables of the company now held, so it may run only after a successful Take. The
    // mapping is common to the run, but its tables can differ from company to company. The first
    // missing one is reported.
    for (int i = 1; i <= c.pairCount; ++i)
        for (const std::uint8_t cat :
             {c.oldCategory[static_cast<std::size_t>(i)], c.newCategory[static_cast<std::size_t>(i)]}) {
            // Category 5 needs table 105. Category 0 has no table and is passed over.
            records::TableRecord rec{};
            if (cat != 0 && !records::TabLookup(appfiles::Files().tables, rec, 100 + cat))
                return Words("η κατηγορία ΦΠΑ ", "the VAT category ") + std::to_string(cat) +
                       Words(" δεν έχει πίνακα ", " has no table ") + std::to_string(100 + cat) +
                       Words(" σε αυτήν την εταιρία", " in this company");
        }
    return {};
}

std::string JournalName(const std::string& path) { return Utf8(console::FileNamePart(path)); }

struct CompanyResult {
    int company = 0;
    int exit = 0;
};

// The hold is local, so the company's files are closed before the caller turns to the next one.
// Each way out prints a result line on standard output and returns the matching exit code, with
// the reasons on standard error.
CompanyResult ConvertOne(cv::ConversionState& mapping, int company, bool dryRun) {
    CompanyHold hold;
    const HoldOutcome h = hold.Take(company, dryRun);
    const std::string who = Words("Εταιρία ", "Company ") + std::to_string(company) + ": ";
    if (h.hold != Hold::kHeld) {
        Err("vatconv-admin: " + CompanyWord(company) + ": " + h.why);
        Out(who + (h.hold == Hold::kInUse ? Words("σε χρήση, παραλείφθηκε", "in use, skipped")
                                          : Words("δεν δουλεύτηκε", "not worked on")));
        return {company, h.hold == Hold::kInUse ? kExitInUse : kExitUnusable};
    }
    // Checked before any record is touched, so a company lacking a table is left unchanged.
    if (const std::string missing = MissingCategory(mapping); !missing.empty()) {
        Err("vatconv-admin: " + CompanyWord(company) + ": " + missing);
        Out(who + Words("δεν δουλεύτηκε", "not worked on"));
        return {company, kExitUnusable};
    }
    appfiles::AppFile& items = appfiles::Files().items;  // the held company's
    // The item codes are looked at only when the range itself has lower case; otherwise the answer
    // could not matter.
    const bool lower = cv::RangeHasLowerCase(mapping) && cv::ItemCodesHaveLowerCase(items);
    const cv::MappingWarnings w = cv::WarningsOf(mapping, lower);
    for (const auto* list : {&w.categories, &w.codes})
        for (const std::string& text : *list) ProgramMessage(company, text);
    // A dry run has shown the same warnings as a real one by now. It only counts, and writes no
    // journal.
    if (dryRun) {
        const cv::PassOutcome o = cv::CountChanges(mapping, items);
        if (!o.completed) {
            Out(who + Words("η καταμέτρηση διακόπηκε", "the count was interrupted"));
            return {company, kExitStopped};
        }
        Out(who + Words("θα αλλάξουν ", "would change ") + ItemsWord(o.changed) + Words(" από ", " of ") +
            Count(o.records) + Words(" εγγραφές", " records"));
        return {company, 0};
    }
    const cv::PassOutcome o = cv::ConvertWithJournal(mapping, items);
    std::string journal;
    // Number 0 means that no journal was made, and the result line then names none.
    if (o.journal != 0) journal = " (" + Words("ημερολόγιο ", "journal ") + JournalName(o.journalPath) + ")";
    // A journal error is tested before the plain interruption, because it has its own message and
    // its own exit code when nothing was changed.
    if (o.journalError != 0) {
        ProgramMessage(company, cv::JournalFailedText(mapping, o));
        if (o.changed == 0) {
            // Refused before the first record: the company is as it was.
            Out(who + Words("η μετατροπή δεν έγινε: το ημερολόγιό της δεν γράφεται",
                            "not converted: its journal cannot be written"));
            return {company, kExitUnusable};
        }
        Out(who + Words("η μετατροπή σταμάτησε στην εγγραφή ", "the conversion stopped at record ") +
            std::to_string(o.lastRecord) + Words(": άλλαξαν ", ": changed ") + ItemsWord(o.changed) + journal);
        return {company, kExitStopped};
    }
    // Records converted before the stop stay converted, and the line tells how far the pass came.
    if (!o.completed) {
        ProgramMessage(company, cv::StoppedText(mapping, o));
        Out(who + Words("διακόπηκε: άλλαξαν ", "interrupted: changed ") + ItemsWord(o.changed) +
            Words(", ως την εγγραφή ", ", up to record ") + std::to_string(o.lastRecord) + Words(" από ", " of ") +
            std::to_string(o.records) + journal);
        return {company, kExitStopped};
    }
    ProgramMessage(company, cv::FinalText(o));
    Out(who + Words("άλλαξαν ", "changed ") + ItemsWord(o.changed) + Words(" από ", " of ") + Count(o.records) +
        Words(" εγγραφές", " records") + journal);
    return {company, 0};
}

// --- the journal's texts ---------------------------------------------------------------

std::string Two(int n) {
    // Pads to two digits: 7 gives "07", 12 stays "12".
    std::string t = n < 10 ? "0" : "";
    t += std::to_string(n);
    return t;
}

std::string WhenText(std::uint16_t date, std::uint16_t minutes, std::uint8_t seconds) {
    // Date 0 stands for no date and gives an empty text. Otherwise the year counts from 1900, and
    // the time is in minutes since midnight: 845 minutes and 5 seconds give 14:05:05.
    if (date == 0) return {};
    return std::to_string(1900 + dialogs::DateYear(date)) + "-" + Two(dialogs::DateMonth(date)) + "-" +
           Two(dialogs::DateDay(date)) + " " + Two(minutes / 60) + ":" + Two(minutes % 60) + ":" + Two(seconds);
}

// A code bound or mask as typed ("" for an open bound).
std::string CodeText(const cv::ItemCodeKey& k, bool mask) {
    // Only a bound can be open in this way; a mask skips the test.
    if (!mask && (std::all_of(k.begin(), k.end(), [](std::uint8_t b) { return b == 0x00; }) ||
                  std::all_of(k.begin(), k.end(), [](std::uint8_t b) { return b == 0xFF; })))
        return {};
    std::string s(k.begin(), k.end());
    // Control bytes are shown as "?", so that a stored code cannot break a table line or a CSV
    // cell.
    for (char& c : s)
        if (static_cast<unsigned char>(c) < 0x20) c = '?';
    while (!s.empty() && s.back() == ' ') s.pop_back();
    // A mask of nothing but stars limits nothing and is shown as empty; "AB" followed by stars is
    // shown in full.
    if (mask && s.find_first_not_of('*') == std::string::npos) return {};
    return Utf8(s);
}

std::string PairsText(const std::vector<cv::CategoryPair>& pairs) {
    // Gives the form the --map option takes, joined by commas: 1=3,2=3.
    std::string t;
    for (const cv::CategoryPair& p : pairs) {
        if (!t.empty()) t += ',';
        t += std::to_string(p.oldCategory) + "=" + std::to_string(p.newCategory);
    }
    return t;
}

std::string OutcomeWord(const cv::JournalContents& j, bool running) {
    // A journal gets no end entry while its run is under way, and none when the program was
    // killed. The file alone cannot tell the two apart, so the caller passes in whether it is
    // still held.
    if (!j.end && running) return Words("σε εξέλιξη", "under way");
    if (!j.end) return Words("δεν τελείωσε (διακοπή του προγράμματος)", "did not end (the program was stopped)");
    switch (j.end->outcome) {
        case cv::JournalOutcome::kCompleted:
            return Words("ολοκληρώθηκε", "completed");
        case cv::JournalOutcome::kStopped:
            return Words("σταμάτησε", "stopped");
        default:
            return Words("απέτυχε το ημερολόγιο", "journal failed");
    }
}

std::string OutcomeCode(const cv::JournalContents& j, bool running) {
    // The same cases as OutcomeWord, but in fixed words for CSV that do not follow the user's
    // language. A new outcome needs a place in both.
    if (!j.end) return running ? "running" : "unfinished";
    switch (j.end->outcome) {
        case cv::JournalOutcome::kCompleted:
            return "completed";
        case cv::JournalOutcome::kStopped:
            return "stopped";
        default:
            return "failed";
    }
}

std::string CsvCell(const std::string& s) {
    // A cell is quoted for a comma, a quote, a line end, or a blank at either end. The empty test
    // comes before front() and back(), which need a character.
    if (s.find_first_of(",\"\r\n") == std::string::npos && (s.empty() || (s.front() != ' ' && s.back() != ' ')))
        return s;
    std::string q = "\"";
    // Quotes inside are doubled: a"b becomes "a""b".
    for (char c : s) q += c == '"' ? std::string("\"\"") : std::string(1, c);
    return q + "\"";
}

// RFC 4180: fields quoted where needed, records ended with CRLF.
std::string CsvRow(const std::vector<std::string>& cells) {
    std::string row;
    for (std::size_t i = 0; i < cells.size(); ++i) {
        if (i) row += ',';
        row += CsvCell(cells[i]);
    }
    return row + "\r\n";
}

// Columns padded to their widest cell (in characters of UTF-8).
void PrintTable(const std::vector<std::vector<std::string>>& rows) {
    // Greek letters take two bytes in UTF-8; counting bytes would push the columns after them out
    // of line.
    const auto width = [](const std::string& s) {
        std::size_t n = 0;
        for (unsigned char c : s) n += (c & 0xC0) != 0x80;
        return n;
    };
    std::vector<std::size_t> w;
    for (const auto& r : rows)
        for (std::size_t i = 0; i < r.size(); ++i) {
            // Rows may differ in length; the list of widths grows to the longest row seen.
            if (w.size() <= i) w.push_back(0);
            w[i] = std::max(w[i], width(r[i]));
        }
    for (const auto& r : rows) {
        std::string line;
        for (std::size_t i = 0; i < r.size(); ++i) {
            line += r[i];
            // Two blanks separate the columns: in a column 8 wide, a cell of 5 characters gets 3 +
            // 2 = 5 blanks. The last cell gets none.
            if (i + 1 < r.size()) line += std::string(w[i] - width(r[i]) + 2, ' ');
        }
        while (!line.empty() && line.back() == ' ') line.pop_back();
        Out(line);
    }
}

std::string ItemText(const cv::ItemIdent& id) {
    // The first two bytes of the identity are the warehouse and the rest is the item code, padded
    // with blanks that are cut off here.
    std::string s(id.begin() + 2, id.end());
    while (!s.empty() && s.back() == ' ') s.pop_back();
    for (char& c : s)
        if (static_cast<unsigned char>(c) < 0x20) c = '?';
    return Utf8(s);
}
std::string WarehouseText(const cv::ItemIdent& id) { return Utf8(std::string(id.begin(), id.begin() + 2)); }

std::int32_t ChosenJournal(const std::string& base, const std::string& name) {
    // Without a name the last number of the company's list is taken, so a bare undo works on that
    // journal.
    if (name.empty()) {
        const std::vector<std::int32_t> numbers = cv::ChangeJournalNumbers(base);
        if (numbers.empty())
            throw AdminError(Words("δεν υπάρχει ημερολόγιο μετατροπής σε αυτήν την εταιρία",
                                   "there is no conversion journal in this company"));
        return numbers.back();
    }
    // Accepts a number or a file name; 0 or less means that the text was neither. Whether the
    // journal can be read shows only in ReadJournal.
    const std::int32_t n = cv::ChangeJournalNumberOf(base, name);
    if (n <= 0)
        throw AdminError(Words("ημερολόγιο: δώστε τον αριθμό του ή το όνομα του αρχείου του στον κατάλογο της εταιρίας "
                               "(δόθηκε \"",
                               "journal: give its number or its file name in the company's directory (given \"") +
                         name + "\")");
    return n;
}

cv::JournalContents ReadJournal(const std::string& base, std::int32_t n) {
    cv::JournalContents j;
    std::string why;
    const std::string path = cv::ChangeJournalPath(base, n);
    // The reason comes back in code page 737 and is turned into UTF-8 for the message.
    if (!cv::ReadChangeJournal(path, j, why))
        throw AdminError(Words("το ημερολόγιο ", "the journal ") + JournalName(path) + ": " + Utf8(why));
    return j;
}

}  // namespace

// The version the event log's entries carry, as the program's do.
static void AsTheProgram() { shell::Shell().programVersion = std::string(appfiles::kSystemVersion); }

int ConvertCompanies(const std::string& dir, int company, const ConvertRequest& request) {
    EnterInstallation(dir, false);
    AsTheProgram();
    // The request is checked as a whole before the companies are looked up, so a mistake in it
    // stops the command with nothing touched.
    cv::ConversionState& mapping = SetConversion(request);
    std::vector<int> companies;
    // A negative number means all companies. A single company that does not exist ends the command
    // with an error, while in a run over all a bad company only adds its exit code and the others
    // go on.
    if (company >= 0) {
        RequireCompany(company);
        companies.push_back(company);
    } else {
        companies = InstallationCompanies();
        if (companies.empty())
            throw AdminError(Words("η εγκατάσταση δεν έχει εταιρίες", "the installation has no companies"));
    }
    // From here on a signal ends the pass in order. During the checks above it still has its
    // former effect, as there is nothing to finish yet.
    InterruptStops interrupts;
    int exit = 0;
    std::map<int, int> outcome;
    std::vector<int> notBegun;
    for (int c : companies) {
        // The pass that was running has ended by itself; the remaining companies are only noted
        // down, so that the message can name them.
        if (InterruptStops::Interrupted()) {
            notBegun.push_back(c);
            continue;
        }
        const CompanyResult r = ConvertOne(mapping, c, request.dryRun);
        outcome[c] = r.exit;
        // The codes are merged with OR, so a company that failed still shows in the result when
        // the later ones succeed.
        exit |= r.exit;
    }
    if (!notBegun.empty()) {
        std::string list;
        for (int c : notBegun) {
            if (!list.empty()) list += ", ";
            list += std::to_string(c);
        }
        Err("vatconv-admin: " +
            Words("η εργασία διακόπηκε· δεν άρχισαν οι εταιρίες ", "interrupted; not begun: companies ") + list);
        exit |= kExitStopped;
    }
    if (companies.size() > 1) {
        int done = 0, inUse = 0, unusable = 0, stopped = 0;
        // ConvertOne returns 0 or one of these three codes, so each company is counted once. Those
        // not begun are added to the interrupted ones below, which makes the four counts add up to
        // the total.
        for (const auto& [c, e] : outcome) {
            done += e == 0;
            inUse += e == kExitInUse;
            unusable += e == kExitUnusable;
            stopped += e == kExitStopped;
        }
        Out(Words("Εταιρίες: ", "Companies: ") + std::to_string(companies.size()) +
            Words(request.dryRun ? ", μετρήθηκαν " : ", μετατράπηκαν ",
                  request.dryRun ? ", counted " : ", converted ") +
            std::to_string(done) + Words(", σε χρήση ", ", in use ") + std::to_string(inUse) +
            Words(", δεν δουλεύτηκαν ", ", not worked on ") + std::to_string(unusable) +
            Words(", διακόπηκαν ", ", interrupted ") + std::to_string(stopped + static_cast<int>(notBegun.size())));
    }
    return exit;
}

int UndoConversion(const std::string& dir, int company, const std::string& journalName) {
    EnterInstallation(dir, false);
    AsTheProgram();
    RequireCompany(company);
    // No pairs, range or mask are set, since the journal says which records to change and to what.
    // The reset comes first, so that it cannot wipe the 'A' set after it.
    cv::ResetConversion();
    cv::ConversionState& mapping = cv::Conversion();
    mapping.runBy = 'A';
    const std::string base = ItemFilePath();
    // The journal is chosen and read before the company is taken, so a wrong name or a damaged
    // journal is reported without opening the application files.
    const std::int32_t number = ChosenJournal(base, journalName);
    const cv::JournalContents j = ReadJournal(base, number);
    InterruptStops interrupts;
    CompanyHold hold;
    // Taken as for a real conversion, including the recovery of an interrupted import or upgrade,
    // because the undo writes to the items.
    const HoldOutcome h = hold.Take(company, false);
    const std::string who = Words("Εταιρία ", "Company ") + std::to_string(company) + ": ";
    if (h.hold != Hold::kHeld) {
        Err("vatconv-admin: " + CompanyWord(company) + ": " + h.why);
        return h.hold == Hold::kInUse ? kExitInUse : kExitUnusable;
    }
    const cv::UndoOutcome u = cv::UndoChanges(mapping, appfiles::Files().items, j);
    const std::string what =
        Words("αναίρεση του ημερολογίου ", "undo of journal ") + JournalName(cv::ChangeJournalPath(base, number));
    std::string line = who + what + ": " + Words("πήραν πίσω την παλαιά κατηγορία ", "given back their old category ") +
                       ItemsWord(u.putBack);
    // Records that already have their old category are counted apart. They turn up when an undo is
    // repeated, which is how the same command can finish an interrupted one.
    if (u.already > 0) line += Words(", ήδη όπως πριν ", ", already as before ") + Count(u.already);
    if (!u.left.empty())
        line += Words(", άλλαξαν από τότε και έμειναν ", ", changed since and left ") +
                Count(static_cast<std::int64_t>(u.left.size()));
    // The undo writes a journal of its own, which the listing shows as an undo with the number it
    // undoes.
    if (u.journal != 0) line += " (" + Words("ημερολόγιο ", "journal ") + JournalName(u.journalPath) + ")";
    Out(line);
    for (const cv::LeftRecord& l : u.left) {
        // The values -1 and -2 are marks and not categories. In these cases, as with a category
        // changed since the conversion, the record was left as it is.
        std::string now = l.now == -1 ? Words("η εγγραφή είναι ελεύθερη", "the record is free")
                          : l.now == -2
                              ? Words("η εγγραφή έχει άλλο είδος", "the record holds another item")
                              : Words("έχει τώρα κατηγορία ΦΠΑ ", "has VAT category ") + std::to_string(l.now);
        Err("    " + Words("εγγραφή ", "record ") + std::to_string(l.change.record) +
            Words(", αποθήκη ", ", warehouse ") + WarehouseText(l.change.item) + Words(", κωδικός ", ", code ") +
            ItemText(l.change.item) + ": " + now + Words(" (η μετατροπή έδωσε ", " (the conversion gave ") +
            std::to_string(l.change.after) + ")");
    }
    // As in ConvertOne, a journal error is told before a plain interruption, and both give the
    // code for a stopped run.
    if (u.journalError != 0) {
        Err("vatconv-admin: " + CompanyWord(company) + ": " +
            Words("το ημερολόγιο της αναίρεσης δεν γράφεται: ", "the undo's journal cannot be written: ") +
            ErrorCause(u.journalError) +
            Words("· η αναίρεση σταμάτησε στην εγγραφή ", "; the undo stopped at record ") +
            std::to_string(u.lastRecord));
        return kExitStopped;
    }
    if (!u.completed) {
        Err("vatconv-admin: " + CompanyWord(company) + ": " +
            Words("η αναίρεση διακόπηκε στην εγγραφή ", "the undo was interrupted at record ") +
            std::to_string(u.lastRecord) + Words("· η ίδια εντολή την ολοκληρώνει", "; the same command finishes it"));
        return kExitStopped;
    }
    // A finished undo that had to leave records has a code of its own, so that a script can tell
    // it from a complete one.
    return u.left.empty() ? 0 : kExitRecordsLeft;
}

int ListJournals(const std::string& dir, int company, const std::string& journalName, bool csv) {
    // The company is not held, so the listing also works while a conversion is running in it.
    EnterInstallation(dir, false);
    RequireCompany(company);
    const std::string base = ItemFilePath();
    if (!journalName.empty()) {
        const std::int32_t number = ChosenJournal(base, journalName);
        const cv::JournalContents j = ReadJournal(base, number);
        if (csv) {
            // The column names are fixed and not translated, so that programs can rely on them.
            std::string out = CsvRow({"record", "warehouse", "code", "before", "after"});
            for (const cv::JournalChange& ch : j.changes)
                out += CsvRow({std::to_string(ch.record), WarehouseText(ch.item), ItemText(ch.item),
                               std::to_string(ch.before), std::to_string(ch.after)});
            // Written as raw UTF-8 without the conversion to the locale that Out makes, so the CSV
            // is the same on each host.
            std::fwrite(out.data(), 1, out.size(), stdout);
            return 0;
        }
        const cv::JournalHeader& h = j.header;
        // A journal is tested for being held only when it has no end entry; one that ended cannot
        // be under way.
        Out(JournalName(cv::ChangeJournalPath(base, number)) + ": " +
            (h.kind == cv::JournalKind::kUndo ? Words("αναίρεση του ", "undo of ") + std::to_string(h.undoes)
                                              : Words("μετατροπή ", "conversion ") + PairsText(h.pairs)) +
            ", " + WhenText(h.date, h.time, h.seconds) + ", " +
            OutcomeWord(j, !j.end && cv::ChangeJournalHeld(cv::ChangeJournalPath(base, number))) + ", " +
            ItemsWord(static_cast<std::int64_t>(j.changes.size())));
        std::vector<std::vector<std::string>> rows = {{Words("εγγραφή", "record"), Words("αποθήκη", "warehouse"),
                                                       Words("κωδικός", "code"), Words("πριν", "before"),
                                                       Words("μετά", "after")}};
        for (const cv::JournalChange& ch : j.changes)
            rows.push_back({std::to_string(ch.record), WarehouseText(ch.item), ItemText(ch.item),
                            std::to_string(ch.before), std::to_string(ch.after)});
        PrintTable(rows);
        return 0;
    }
    const std::vector<std::int32_t> numbers = cv::ChangeJournalNumbers(base);
    // Maps a journal to the undos made of it. It is complete only after all the journals have been
    // read, hence one loop to read and a later one to print.
    std::map<std::int32_t, std::vector<std::int32_t>> undoneBy;
    std::vector<std::pair<std::int32_t, cv::JournalContents>> all;
    std::vector<std::string> unreadable;
    for (std::int32_t n : numbers) {
        cv::JournalContents j;
        std::string why;
        // A journal that cannot be read does not stop the listing; it is named on standard error
        // after the rows.
        if (!cv::ReadChangeJournal(cv::ChangeJournalPath(base, n), j, why)) {
            unreadable.push_back(JournalName(cv::ChangeJournalPath(base, n)) + ": " + Utf8(why));
            continue;
        }
        // The header has to be used before the next line moves the contents away.
        if (j.header.kind == cv::JournalKind::kUndo) undoneBy[j.header.undoes].push_back(n);
        all.emplace_back(n, std::move(j));
    }
    // The undo numbers are joined by blanks, such as "4 7"; a journal that was not undone gives an
    // empty text.
    const auto undone = [&](std::int32_t n) {
        std::string t;
        for (std::int32_t u : undoneBy[n]) {
            if (!t.empty()) t += ' ';
            t += std::to_string(u);
        }
        return t;
    };
    const auto Running = [&](std::int32_t n, const cv::JournalContents& j) {
        return !j.end && cv::ChangeJournalHeld(cv::ChangeJournalPath(base, n));
    };
    const auto who = [](const cv::JournalHeader& h) {
        return std::to_string(h.operatorNumber) + " " + Utf8(h.operatorName);
    };
    if (csv) {
        // The cells below are matched to these 20 names by position alone, so a column must be
        // added or moved in both places.
        std::string out =
            CsvRow({"journal",       "kind",    "undoes",  "started",     "ended",   "workstation", "operator",
                    "operator_name", "user",    "run_by",  "mapping",     "from",    "to",          "mask",
                    "categories",    "records", "changed", "last_record", "outcome", "undone_by"});
        for (const auto& [n, j] : all) {
            const cv::JournalHeader& h = j.header;
            out += CsvRow({std::to_string(n),
                           h.kind == cv::JournalKind::kUndo ? "undo" : "conversion",
                           h.undoes ? std::to_string(h.undoes) : "",
                           WhenText(h.date, h.time, h.seconds),
                           j.end ? WhenText(j.end->date, j.end->time, j.end->seconds) : "",
                           std::to_string(h.workstation),
                           std::to_string(h.operatorNumber),
                           Utf8(h.operatorName),
                           Utf8(h.hostUser),
                           h.runBy == 'A' ? "vatconv-admin" : "vatconv",
                           PairsText(h.pairs),
                           CodeText(h.from, false),
                           CodeText(h.to, false),
                           CodeText(h.mask, true),
                           dialogs::SetToText(h.categories, false),
                           std::to_string(h.recordsAtStart),
                           std::to_string(j.changes.size()),
                           j.end ? std::to_string(j.end->lastRecord) : "",
                           OutcomeCode(j, Running(n, j)),
                           undone(n)});
        }
        // With no journals the CSV still has its header row, so a reader finds the columns.
        std::fwrite(out.data(), 1, out.size(), stdout);
    } else if (all.empty() && unreadable.empty()) {
        Out(Words("Κανένα ημερολόγιο μετατροπής στην εταιρία ", "No conversion journal in company ") +
            std::to_string(company));
    } else {
        std::vector<std::vector<std::string>> rows = {
            {"#", Words("είδος", "kind"), Words("πότε", "when"), Words("σταθμός", "ws"), Words("χειριστής", "operator"),
             Words("αντιστοίχιση", "mapping"), Words("κωδικοί", "codes"), Words("κατηγορίες", "categories"),
             Words("άλλαξαν", "changed"), Words("κατάσταση", "outcome"), Words("αναιρέθηκε με", "undone by")}};
        for (const auto& [n, j] : all) {
            const cv::JournalHeader& h = j.header;
            // Open bounds are empty, so a range without limits is just ".." and is cleared when
            // there is no mask either. With a mask the ".." stays in front of it.
            std::string codes = CodeText(h.from, false) + ".." + CodeText(h.to, false);
            if (const std::string m = CodeText(h.mask, true); !m.empty()) codes += " " + m;
            if (codes == "..") codes.clear();
            rows.push_back({std::to_string(n),
                            h.kind == cv::JournalKind::kUndo ? Words("αναίρεση ", "undo ") + std::to_string(h.undoes)
                                                             : Words("μετατροπή", "conversion"),
                            WhenText(h.date, h.time, h.seconds), std::to_string(h.workstation),
                            who(h) + (h.runBy == 'A' ? " (vatconv-admin)" : ""), PairsText(h.pairs), codes,
                            dialogs::SetToText(h.categories, false), Count(static_cast<std::int64_t>(j.changes.size())),
                            OutcomeWord(j, Running(n, j)), undone(n)});
        }
        PrintTable(rows);
    }
    // Comes last and on standard error, so it mixes with neither the table nor the CSV; the exit
    // code stays 0.
    for (const std::string& u : unreadable) Err("vatconv-admin: " + u);
    return 0;
}

}  // namespace vc::admin
