#include "appfiles/opening.h"

#include <array>
#include <string>

#include "appfiles/catalogue.h"
#include "appfiles/creation.h"
#include "appfiles/currency_file.h"
#include "appfiles/import_recovery.h"
#include "appfiles/item_record.h"
#include "appfiles/memory.h"
#include "appfiles/messages.h"
#include "appfiles/open_check.h"
#include "appfiles/param_files.h"
#include "appfiles/state.h"
#include "appfiles/upgrade_backup.h"
#include "appfiles/upgrade_chain.h"
#include "appfiles/year_data.h"
#include "console/file_spec.h"
#include "console/message_box.h"
#include "console/screen.h"
#include "console/status_line.h"
#include "core/bytes.h"
#include "core/cp737.h"
#include "core/labels.h"
#include "platform/files.h"
#include "records/records_state.h"
#include "shell/company_data.h"
#include "shell/shell_state.h"

namespace vc::appfiles {

using records::UfResult;
using records::UfSetStatus;
using records::UfStatus;

namespace {

// The opening's labelled exit: a failure deep in the opening leaves it at once.
constexpr std::string_view kExitLabel = "opening.x";

// A slot of the loaded application definition with the year digit.
std::string SlotPath(int slot, bool withYear = true) {
    return AppFilePath(DefinitionSlot(shell::Shell().parameters.data(), slot), App().yearNumber, withYear);
}
std::string FixedPath(std::string_view name, bool withYear) { return AppFilePath(name, App().yearNumber, withYear); }

void Spin() { console::StatusLine(console::kStatusSpinner, {}, 0); }
void SpinOff() { console::StatusLine(console::kStatusSpinnerOff, {}, 0); }

void CloseLotGroup() {
    AppFileSet& f = Files();
    for (AppFile* a : {&f.lots, &f.lotMoves}) CloseAppFile(*a);
}
void CloseSerialGroup() {
    AppFileSet& f = Files();
    for (AppFile* a : {&f.serials, &f.serialMoves, &f.models, &f.modelJobs}) CloseAppFile(*a);
}

// The first group of the closing step.
void CloseMainGroup() {
    AppFileSet& f = Files();
    for (AppFile* a : {&f.memory, &f.accounts, &f.items, &f.relations, &f.barcodes, &f.altPrices}) {
        Spin();
        CloseAppFile(*a);
    }
    if (Option(opt::kCostElements)) CloseAppFile(f.costElements);
    for (AppFile* a : {&f.salespeople, &f.quantityDiscounts, &f.altSuppliers, &f.specifications, &f.replacementCodes}) {
        Spin();
        CloseAppFile(*a);
    }
    if (Option(opt::kLots)) CloseLotGroup();
    if (Option(opt::kSerials)) CloseSerialGroup();
    for (AppFile* a : {&f.cheques, &f.chequeDefinitions}) {
        Spin();
        CloseAppFile(*a);
    }
    CloseCurrencies();
    App().filesOpen = false;
}

[[noreturn]] void Fail(int code) {
    const std::int16_t status = UfStatus();
    CloseMainGroup();
    CloseLotGroup();
    CloseSerialGroup();
    SpinOff();
    if (code == 32767)
        RebuildIndexMessage(1);
    else if (code != 0)
        ReportAppError(code, status);
    RaiseLabel(kExitLabel);
}

// The status of a file that opened but cannot be right: the catalogue's
// code for a damaged file, given with the file-problem message.
constexpr std::int16_t kDamaged = 999;

// A file whose header or index pages cannot be right: the opening's
// failure with the damaged file's message, and what is wrong with it.
[[noreturn]] void FailDamaged(int entry, const std::string& fault) {
    UfSetStatus(UfResult(kDamaged));
    CloseMainGroup();
    CloseLotGroup();
    CloseSerialGroup();
    SpinOff();
    ReportAppError(entry, kDamaged);
    console::MessageBox("ΠΡΟΣΟΧΗ : Το Αρχείο "_cp.str() + FileSubject(entry) + " είναι κατεστραμμένο."_cp.str() +
                        "|───────   "_cp.str() + fault.substr(0, 60) +
                        "|          Ελέγξτε τα αρχεία με : vatconv-admin check"_cp.str());
    RaiseLabel(kExitLabel);
}

// Nothing is worked on in a file that fails the checks an open can afford.
// Until the version steps have run, a file may still have the record size
// of an older layout; the shared memory record never changes its size.
void CheckOpened(AppFile& f, int entry, int indexes) {
    const bool current = entry == 16 || MemoryVersion(App().memory.data()) == kSystemVersion;
    const std::string fault = CheckAppFileAtOpen(f, entry, indexes, {.catalogueRecordSize = current, .leaves = false});
    if (!fault.empty()) FailDamaged(entry, fault);
}

void Open(AppFile& f, records::OpenMode mode, const std::string& path, int indexes, int code,
          KeyLengthOf keyLength = nullptr) {
    if (!OpenAppFile(f, mode, path, indexes, keyLength).ok()) Fail(code);
    CheckOpened(f, code, indexes);
    Spin();
}

void OpenMemory(records::OpenMode mode) {
    const std::string path = FixedPath("@FFMEM", true);
    if (!platform::OsExists(records::UfFileName(path, records::kDataPart)) && App().yearNumber == 1)
        CreateApplicationFiles();
    AppFile& m = Files().memory;
    if (const AppFileOpening opened = OpenAppFile(m, mode, path, 0); !opened.ok()) {
        const bool missing = opened.status().Is(records::kUfMissing);
        console::AlarmSound();
        console::StatusLine(console::kStatusWait,
                            std::string("Τα αρχεία της εφαρμογής δεν "_cp) +
                                (missing ? std::string("υπάρχουν"_cp) : std::string("είναι διαθέσιμα"_cp)),
                            0);
        Fail(0);
    }
    CheckOpened(m, 16, 0);
}

bool OpenAccounts(records::OpenMode mode) {
    AppFile& a = Files().accounts;
    const AppFileOpening opened = OpenAppFile(a, mode, SlotPath(1), 2);
    if (opened.failedPart() == 2 && opened.status().Is(records::kUfMissing)) {
        UfSetStatus(UfResult::Ok());
        CheckOpened(a, 1, 1);
        Spin();
        return true;
    }
    if (!opened.ok()) Fail(1);
    CheckOpened(a, 1, 2);
    Spin();
    return false;
}

void OpenItems(records::OpenMode mode) {
    AppFile& items = Files().items;
    // What an interrupted import left is taken back before anything is
    // written; an import under way keeps the company closed.
    const std::string path = SlotPath(2);
    if (!SettleInterruptedImports(path)) Fail(0);
    Open(items, mode, path, 2, 2, ItemKeyLength);
    if (!NoImportBeganMeanwhile(path)) Fail(0);
    std::array<std::uint8_t, kItemHeaderSize> header{};
    AppHeader(items, header.data(), header.size(), false);
    if (header[itemhdr::kPeriodCount] == 0) Fail(90);
    if (GetI16(header.data(), itemhdr::kWarehouseCount) != Params().warehouseCount) Fail(94);
}

void OpenItemSideFiles(records::OpenMode mode) {
    AppFileSet& f = Files();
    Open(f.relations, mode, FixedPath("@FFEIDSX", true), 1, 37);
    Open(f.barcodes, mode, FixedPath("@FFBRCD", true), 1, 38);
    Open(f.altPrices, mode, FixedPath("@FFAMUP", true), 1, 40);
    if (Option(opt::kCostElements)) Open(f.costElements, mode, FixedPath("@FFAKOST", true), 1, 41);
    Open(f.salespeople, mode, SlotPath(3), 0, 3);
    Open(f.quantityDiscounts, mode, SlotPath(12), 1, 12);
    Open(f.altSuppliers, mode, SlotPath(11), 1, 11);
    Open(f.specifications, mode, FixedPath("@FFSYNT", false), 1, 18);
    if (Settings().replacementCodes) Open(f.replacementCodes, mode, FixedPath("@FFANT", false), 1, 27);
}

void StampSystemVersion() {
    AppFile& m = Files().memory;
    records::UfLockUpdate(m.DataH(), m.Data(), true);
    SetOperationLabel("UMANFILE-OPENMASTER-UPDATEVERSION");
    if (!ReadMem()) {
        records::UfLockUpdate(m.DataH(), m.Data(), false);
        Fail(16);
    }
    SetMemoryVersion(App().memory.data(), kSystemVersion);
    SetOperationLabel("UMANFILE-OPENMASTER-UPDATEVERSION");
    WriteMem();
    records::UfLockUpdate(m.DataH(), m.Data(), false);
}

void CheckVersion(records::OpenMode mode) {
    const std::string stored = MemoryVersion(App().memory.data());
    if (stored != kSystemVersion) {
        if (!RunUpgradeChain(stored, mode)) Fail(0);
        StampSystemVersion();
        // The whole chain has succeeded: its safety copies are not needed.
        DiscardUpgradeBackup();
        return;
    }
    LoadCurrencyParameters();
    const CurrencyState& c = Currency().state;
    if (c.nationalCode < 1 || c.nationalCode > 99 || c.euroCode < 1 || c.euroCode > 99)
        if (!DefineCurrencies(false)) Fail(0);
}

void SettleYearData() {
    std::array<std::uint8_t, kItemHeaderSize> header{};
    AppHeader(Files().accounts, header.data(), header.size(), false);
    EnterYearData(header[yeardata::kDefined] == 0, header.data());
    if (!StoreYearData(header.data())) Fail(0);
}

// Opens the files of a group; a failure reports the entry, closes the group.
void OpenGroupFile(AppFile& f, records::OpenMode mode, const std::string& path, int indexes, int entry,
                   void (*closeGroup)()) {
    const AppFileOpening opened = OpenAppFile(f, mode, path, indexes);
    if (opened.ok()) {
        CheckOpened(f, entry, indexes);
        Spin();
        return;
    }
    ReportAppError(entry, opened.status().status());
    closeGroup();
    Fail(0);
}

void OpenOptionalGroups(records::OpenMode mode) {
    AppFileSet& f = Files();
    if (Option(opt::kLots)) {
        OpenGroupFile(f.lots, mode, FixedPath("@FFPART", false), 1, 28, CloseLotGroup);
        OpenGroupFile(f.lotMoves, mode, FixedPath("@FFTPART", false), 2, 29, CloseLotGroup);
    }
    if (Option(opt::kSerials)) {
        OpenGroupFile(f.serials, mode, FixedPath("@FFSER", false), 1, 30, CloseSerialGroup);
        OpenGroupFile(f.serialMoves, mode, FixedPath("@FFTSER", false), 2, 31, CloseSerialGroup);
        OpenGroupFile(f.models, mode, FixedPath("@FFCARS", false), 1, 44, CloseSerialGroup);
        OpenGroupFile(f.modelJobs, mode, FixedPath("@FFCJOB", false), 1, 45, CloseSerialGroup);
    }
}

// Cheques and cheque movement definitions, named by the second definition.
// A company whose second definition names no cheque files has none to open.
void OpenCheques(records::OpenMode mode) {
    shell::OpenCompanyParameters("KVT001");
    const std::string cheques = DefinitionSlot(shell::Shell().parameters.data(), 11);
    const std::string defs = DefinitionSlot(shell::Shell().parameters.data(), 13);
    shell::OpenCompanyParameters("KVT000");
    struct Item {
        AppFile* file;
        std::string name;
        int entry;
    };
    for (const Item& it : {Item{&Files().cheques, cheques, 33}, Item{&Files().chequeDefinitions, defs, 35}}) {
        if (it.name.find_first_not_of(' ') == std::string::npos) continue;
        const AppFileOpening opened = OpenAppFile(*it.file, mode, console::ResolveFileSpec(it.name), 1);
        if (opened.ok()) {
            CheckOpened(*it.file, it.entry, 1);
            Spin();
            continue;
        }
        ReportAppError(it.entry, opened.status().status());
        CloseAppFile(*it.file);
        Fail(0);
    }
}

void OpenAll(records::OpenMode mode) {
    OpenMemory(mode);
    console::StatusLine(console::kStatusMessage, "- Ελεγχος Αρχείων Εφαρμογής..."_cp, 18);
    SetOperationLabel("UMANFILE-OPENMASTER");
    // The version and every value of the image come from the company's own
    // record; one that cannot be read stops the opening with its status.
    if (!ReadMem()) Fail(16);
    const bool rebuild = OpenAccounts(mode);
    std::array<std::uint8_t, kLinkRecordSize> link{};
    platform::FileHandle linkHandle = 0;
    ReadLinkParameters(linkHandle, link.data(), 0, true);
    OpenItems(mode);
    if (!LoadRemarksFormat()) Fail(0);
    OpenItemSideFiles(mode);
    SpinOff();
    CheckVersion(mode);
    CheckEuroData();
    LoadCurrencyParameters();
    SettleYearData();
    LoadCurrencyParameters();
    if (Currency().year.bookCurrency < 1 || Currency().year.bookCurrency > 99) Fail(95);
    console::StatusLine(console::kStatusClear, {}, 0);
    SpinOff();
    OpenOptionalGroups(mode);
    OpenCheques(mode);
    if (!OpenCurrencies(mode)) Fail(0);
    if (rebuild) Fail(32767);
    // The files after the status line was cleared stepped the spinner too.
    SpinOff();
    App().filesOpen = true;
}

}  // namespace

bool OpenApplicationFiles(records::OpenMode mode) {
    try {
        OpenAll(mode);
        return true;
    } catch (...) {
        CatchLabel(kExitLabel);
        return false;
    }
}

void CloseApplicationFiles() {
    CloseMainGroup();
    CloseMovements(1);
    CloseMovements(2);
    CloseSalesDocuments();
    ClosePurchaseDocuments();
    records::TabClose(Files().tables);
}

}  // namespace vc::appfiles
