// The document files and their lines files, stamped together when they are
// closed, and the movement files.
#include <array>
#include <string>

#include "appfiles/catalogue.h"
#include "appfiles/messages.h"
#include "appfiles/opening.h"
#include "appfiles/state.h"
#include "console/message_box.h"
#include "core/bytes.h"
#include "core/cp737.h"
#include "dialogs/dates.h"
#include "records/records_state.h"
#include "shell/shell_state.h"

namespace vc::appfiles {

namespace {

// Bytes of the application header area read and written here; the date is the word at 0 and the
// minutes the word at 2.
constexpr std::size_t kStampArea = 298;

std::string SlotPath(int slot) {
    return AppFilePath(DefinitionSlot(shell::Shell().parameters.data(), slot), App().yearNumber, true);
}
std::string YearPath(std::string_view name) { return AppFilePath(name, App().yearNumber, true); }

// Warns when the two files were not stamped by the same closing.
void CompareStamps(AppFile& docs, AppFile& lines, std::string_view warning) {
    // Both words must agree, so files stamped a minute apart already differ. The caller goes on
    // after the message; opening is not refused.
    std::array<std::uint8_t, kStampArea> a{}, b{};
    AppHeader(docs, a.data(), a.size(), false);
    AppHeader(lines, b.data(), b.size(), false);
    if (GetU16(a.data(), 0) != GetU16(b.data(), 0) || GetU16(a.data(), 2) != GetU16(b.data(), 2))
        console::MessageBox(warning);
}

// Must run while both files are open. The area is read from the documents file, stamped, and
// written to both, so the lines file ends up with the same 298 bytes, not just the same stamp.
void StampPair(AppFile& docs, AppFile& lines) {
    if (!docs.IsOpen() || !lines.IsOpen()) return;
    std::array<std::uint8_t, kStampArea> area{};
    AppHeader(docs, area.data(), area.size(), false);
    const dialogs::DateTimeNow now = dialogs::Today();
    PutU16(area.data(), 0, now.date);
    PutU16(area.data(), 2, static_cast<std::uint16_t>(now.minutes));
    AppHeader(docs, area.data(), area.size(), true);
    AppHeader(lines, area.data(), area.size(), true);
}

bool OpenPair(AppFile& docs, int docIndexes, AppFile& lines, int lineIndexes, int slot, records::OpenMode mode,
              int entry) {
    // The lines file sits in the next slot: 7 pairs with 8, and 9 with 10. It is tried only when
    // the documents file opened, so the status reported is that of the one which failed, and then
    // both are closed.
    AppFileOpening opened = OpenAppFile(docs, mode, SlotPath(slot), docIndexes);
    if (opened.ok()) opened = OpenAppFile(lines, mode, SlotPath(slot + 1), lineIndexes);
    if (opened.ok()) return true;
    ReportAppError(entry, opened.status().status());
    CloseAppFile(docs);
    CloseAppFile(lines);
    return false;
}

bool OpenSingle(AppFile& f, records::OpenMode mode, const std::string& path, int indexes, int entry) {
    const AppFileOpening opened = OpenAppFile(f, mode, path, indexes);
    if (opened.ok()) return true;
    ReportAppError(entry, opened.status().status());
    CloseAppFile(f);
    return false;
}

}  // namespace

bool OpenSalesDocuments(records::OpenMode mode) {
    AppFileSet& f = Files();
    if (!OpenPair(f.salesDocs, 1, f.salesLines, 0, 7, mode, 7)) return false;
    CompareStamps(f.salesDocs, f.salesLines, "Προσοχή : Τα Αρχεία Παραστατικών Πωλήσεων δεν έκλεισαν ταυτόχρονα."_cp);
    return OpenSingle(f.payments, mode, YearPath("@FFTDP"), 0, 39);
}

bool OpenPurchaseDocuments(records::OpenMode mode) {
    AppFileSet& f = Files();
    if (!OpenPair(f.purchaseDocs, 1, f.purchaseLines, 1, 9, mode, 9)) return false;
    // Folders and forecasts are opened only with this option. Closing tests it too, so it must not
    // change while the files are open.
    if (Option(opt::kImportFolders)) {
        if (!OpenSingle(f.folders, mode, YearPath("@FFFOLD"), 1, 42)) return false;
        if (!OpenSingle(f.forecasts, mode, YearPath("@FFPREX"), 1, 43)) return false;
    }
    CompareStamps(f.purchaseDocs, f.purchaseLines,
                  "Προσοχή : Τα Αρχεία Παραστατικών Αγορών δεν έκλεισαν ταυτόχρονα."_cp);
    return true;
}

void CloseSalesDocuments() {
    AppFileSet& f = Files();
    // Stamped before the closes, since StampPair does nothing once either file is closed.
    StampPair(f.salesDocs, f.salesLines);
    CloseAppFile(f.salesDocs);
    CloseAppFile(f.salesLines);
    CloseAppFile(f.payments);
}

void ClosePurchaseDocuments() {
    AppFileSet& f = Files();
    StampPair(f.purchaseDocs, f.purchaseLines);
    CloseAppFile(f.purchaseDocs);
    CloseAppFile(f.purchaseLines);
    if (Option(opt::kImportFolders)) {
        CloseAppFile(f.folders);
        CloseAppFile(f.forecasts);
    }
}

bool OpenMovements(int which, records::OpenMode mode) {
    // A which of 1 takes slot 4 with 2 indexes and error entry 4; 2 takes slot 5 with 3 indexes
    // and entry 5.
    AppFile& m = which == 1 ? Files().accountMoves : Files().itemMoves;
    return OpenSingle(m, mode, SlotPath(which == 1 ? 4 : 5), which == 1 ? 2 : 3, 3 + which);
}

void CloseMovements(int which) { CloseAppFile(which == 1 ? Files().accountMoves : Files().itemMoves); }

}  // namespace vc::appfiles
