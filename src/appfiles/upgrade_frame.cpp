/*
 * Runs a version step in three parts: the questions, the step's work, and an end stage that
 * reports, closes and reopens files. The work ends by raising the step's label on success as well
 * as on failure, and Run catches it, so code after a Fail call is not reached. What the work
 * registers on the way (held files, closers, success actions) is used only in the end stage, whose
 * order matters.
 */
#include "appfiles/upgrade_frame.h"

#include "appfiles/memory.h"
#include "appfiles/opening.h"
#include "appfiles/state.h"
#include "appfiles/table_params.h"
#include "appfiles/upgrade_backup.h"
#include "console/file_spec.h"
#include "console/message_box.h"
#include "console/status_line.h"
#include "core/cp737.h"
#include "core/labels.h"
#include "dialogs/fields.h"
#include "records/range.h"
#include "records/records_state.h"

namespace vc::appfiles {

void ResetUpgradeState() { Upgrade() = UpgradeState{}; }

std::string MemoryPath() { return AppFilePath("@FFMEM", App().yearNumber, true); }

namespace {

// Only Enter goes on.
bool UpgradeWarning(std::string_view number) {
    const std::string text = "Τα αρχεία σας θα μετατραπούν σε Version "_cp.str() + std::string(number) + "|" +
                             "Παρακαλώ πάρτε και ΦΥΛΑΞΤΕ αντίγραφα όλων των|"_cp.str() +
                             "αρχείων σας πριν τη μετατροπή αυτή.|"_cp.str() + std::string(11, ' ') +
                             " (Esc για Εξοδο)"_cp.str();
    // 13 is the code of Enter; any other key counts as a refusal.
    return console::MessageBox(text) == 13;
}

// Stops at the first part that does not open and leaves the parts before it open.
bool OpenParts(AppFile& f, const std::string& path, int lastPart, records::OpenMode mode) {
    for (int p = 0; p <= lastPart && p <= kMaxAppIndexes; ++p) {
        if (!OpenIfNeeded(f.IndexH(p), f.Index(p), mode, path, p).ok()) return false;
    }
    return true;
}

}  // namespace

UpgradeStep::~UpgradeStep() {
    // EndStage clears the flag, so this closes the master file only when an exception left Run
    // before the end stage.
    if (masterOpen_) records::TabClose(master_);
}

bool UpgradeStep::Run(const std::function<void(UpgradeStep&)>& work) {
    try {
        // A refusal is raised inside the try block, so it passes through the same end stage as
        // other failures, only without a message.
        if (spec_.warning && !UpgradeWarning(spec_.number)) FailQuiet();
        if (spec_.confirmation && !dialogs::Confirm("Εναρξη μετατροπής αρχείων. Επιβεβαίωση"_cp)) FailQuiet();
        work(*this);
        Leave();
    } catch (...) {
        CatchLabel(spec_.label);
    }
    // The end stage can itself set failed_ when a file does not reopen, so the result is read
    // after it.
    EndStage();
    return !failed_;
}

void UpgradeStep::Leave() { RaiseLabel(spec_.label); }

void UpgradeStep::Fail(std::string_view text, int code) {
    // The text is only stored here; EndStage shows it after the status lines are cleared.
    failed_ = true;
    text_ = std::string(text);
    code_ = code;
    Leave();
}

void UpgradeStep::FailQuiet() {
    failed_ = true;
    quiet_ = true;
    Leave();
}

const FileCatalogue& UpgradeStep::Catalogue() {
    if (!haveCatalogue_) {
        BuildFileCatalogue(cat_, App().yearNumber);
        haveCatalogue_ = true;
    }
    return cat_;
}

void UpgradeStep::BeforeWrite() {
    if (!EnsureUpgradeBackup()) FailQuiet();
}

void UpgradeStep::HoldMemory(std::string_view failText) {
    if (!Shared()) return;
    AppFile& m = Files().memory;
    if (!OpenParts(m, MemoryPath(), 0, records::OpenMode::kExclusive))
        Fail(failText.empty() ? std::string_view("Τα αρχεία χρησιμοποιούνται"_cp) : failText);
    memoryHeld_ = true;
}

void UpgradeStep::Reopen(AppFile& f, const std::string& path, int lastPart, records::OpenMode mode,
                         std::string_view failText, int failCode) {
    if (!OpenParts(f, path, lastPart, mode)) Fail(failText, failCode);
}

void UpgradeStep::Track(AppFile& f, std::string path, int lastPart, std::string failText, int failCode) {
    if (Shared()) held_.push_back(Held{&f, std::move(path), lastPart, std::move(failText), failCode});
}

void UpgradeStep::Hold(AppFile& f, std::string path, int lastPart, std::string failText, int failCode) {
    if (!Shared()) return;
    // Reopen does not return on failure, so held_ lists only files that were really opened. It
    // must also come before Track, which takes over the path and the text.
    Reopen(f, path, lastPart, records::OpenMode::kExclusive, failText, failCode);
    Track(f, std::move(path), lastPart, std::move(failText), failCode);
}

bool UpgradeStep::RecordPass(AppFile& f, std::string_view title, const std::function<void(std::uint8_t*)>& change) {
    // Asked for again here so that a step may go straight to a pass; once the copies exist, the
    // call keeps them.
    BeforeWrite();
    records::UfDescriptor& d = f.Data();
    // A record size of 0 still gives one byte, so the buffer pointer stays valid.
    std::vector<std::uint8_t> buf(d.RecordSize() > 0 ? d.RecordSize() : 1);
    // The progress total leaves out free records: a count of 1000 with 40 free gives 960.
    ProgressStart(title, d.Count() - d.FreeCount());
    std::int32_t n = 0;
    // The scan sets n to the number of the current record, and the changed buffer goes back to
    // that same number.
    return records::UfScanRecords(
        f.DataH(), d, buf.data(), buf.size(), n,
        [&] {
            ProgressStep(1);
            change(buf.data());
            (void)records::UfWriteRec(f.DataH(), d, n, buf.data(), buf.size(), false);
        },
        records::DefaultStopCallback());
}

records::TablesFile& UpgradeStep::Master() {
    if (!masterOpen_) {
        const std::string path = console::ResolveFileSpec(console::FileSpecName(EntryPath(15)));
        if (!records::TabOpen(master_, path, records::OpenMode::kShared).ok()) FailTables();
        masterOpen_ = true;
    }
    return master_;
}

bool UpgradeStep::TablesBelow(std::string_view tag, std::string_view message) {
    records::TablesFile& t = Files().tables;
    if (!t.data.open || !t.index.open) FailTables();
    // The callers store the new tag after their table changes, so tables that already carry it are
    // not converted twice and an unfinished change still counts as due.
    if (CompareVersionTags(records::TabVersionTag(t), tag) >= 0) return false;
    console::StatusLine(console::kStatusMessage,
                        message.empty() ? std::string_view("Μετατροπή Πινάκων..."_cp) : message, 18);
    return true;
}

void UpgradeStep::FailTables() { Fail("Η μετατροπή πινάκων απέτυχε"_cp); }

void UpgradeStep::FailConversion(int entry) { Fail("Απέτυχε η μετατροπή του αρχείου "_cp.str() + FileTitle(entry)); }

void UpgradeStep::OpenDocumentsAndMovements() {
    // Registered before the first opening, so that a failure on the second or third file still
    // closes those already open.
    AtEnd([] {
        ClosePurchaseDocuments();
        CloseSalesDocuments();
        CloseMovements(1);
    });
    if (!OpenPurchaseDocuments(records::OpenMode::kExclusive))
        Fail("Το αρχείο Παραστατικών Αγορών δεν είναι διαθέσιμο"_cp);
    if (!OpenSalesDocuments(records::OpenMode::kExclusive))
        Fail("Το αρχείο Παραστατικών Πωλήσεων δεν είναι διαθέσιμο"_cp);
    if (!OpenMovements(1, records::OpenMode::kExclusive)) Fail("Το αρχείο Κινήσεων Λογαριασμών δεν είναι διαθέσιμο"_cp);
}

bool UpgradeStep::ReopenHeld() {
    for (Held& h : held_)
        if (!OpenParts(*h.file, h.path, h.lastPart, mode_)) {
            console::StatusLine(console::kStatusWait, h.failText, h.failCode);
            return false;
        }
    return true;
}

void UpgradeStep::EndStage() {
    StatusClear();
    if (failed_ && !quiet_) console::StatusLine(console::kStatusWait, text_, code_);
    // The closers run before ReopenHeld, so a file opened exclusively by the work is released
    // before anything is opened in the step's mode.
    for (const auto& close : closers_) close();
    if (masterOpen_) {
        records::TabClose(master_);
        masterOpen_ = false;
    }
    if (!failed_)
        for (const auto& action : onSuccess_) action();
    // After a quiet failure, or when the step runs exclusively, nothing is reopened.
    if (quiet_ || !Shared()) return;
    if (failed_ && !spec_.memoryAfterFailure) return;
    if (!failed_ && !ReopenHeld()) failed_ = true;
    // A held file that does not reopen turns success into failure here; the memory file is then
    // reopened only if the step asks for it with memoryAfterFailure.
    if (!failed_ || spec_.memoryAfterFailure) {
        if (!OpenParts(Files().memory, MemoryPath(), 0, mode_)) {
            console::StatusLine(console::kStatusWait, "Το Αρχείο Αθροιστών Εικ.Επιχείρησης δεν μπορεί να ανοιχθεί"_cp,
                                0);
            failed_ = true;
        }
    }
}

}  // namespace vc::appfiles
