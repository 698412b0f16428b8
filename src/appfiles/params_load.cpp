/*
 * Prepares the state a company works with: it resets the file variables, reserves the heap blocks
 * its options call for and fills the settings. LoadSettings takes file names from the definition
 * loaded in the shell, then reads values out of the file headers and the small parameter files.
 * SetUpFileVariables must come before ReserveOptionalBlocks, because it resets the record of what
 * was reserved. The results are shared through App(), Settings(), Currency() and Files().
 */
#include "appfiles/params_load.h"

#include <cstring>

#include "appfiles/catalogue.h"
#include "appfiles/currency.h"
#include "appfiles/messages.h"
#include "appfiles/param_files.h"
#include "appfiles/state.h"
#include "console/file_spec.h"
#include "core/bytes.h"
#include "core/environment.h"
#include "core/heap.h"
#include "platform/files.h"
#include "records/records_state.h"
#include "records/tables.h"
#include "shell/company_data.h"
#include "shell/shell_state.h"

namespace vc::appfiles {

void SetUpFileVariables() {
    Files() = AppFileSet{};
    App().optional = OptionalBlocks{};
    App().itemKeyBuilder = &BuildItemKey;
    App().operationLabel.clear();
    App().filesOpen = false;
    // Each company starts without the image of the one before.
    App().memory.fill(0);
}

namespace {

// A block of the company's heap the size of what p points to.
template <class T>
bool Reserve(T*& p) {
    // GetBlock takes the size in 16 bits; this limit keeps the cast below from cutting it.
    static_assert(sizeof(T) <= 65520);
    void* block = p;
    const bool ok = GetBlock(block, static_cast<std::uint16_t>(sizeof(T)));
    p = static_cast<T*>(block);
    return ok;
}

bool Blocks(int n) {
    for (int i = 0; i < n; ++i) {
        ControlBlock* p = nullptr;
        if (!Reserve(p)) return false;
    }
    // Only the number of blocks is kept, and it rises only after all n were obtained.
    App().optional.controlBlocks += n;
    return true;
}

bool Holder(int table) {
    records::TableRecord* p = nullptr;
    if (!Reserve(p)) return false;
    App().optional.tableHolder[table] = p;
    return true;
}

bool Memo() {
    // Lots and serials both ask for this block; the second request finds it and reserves nothing.
    if (App().optional.memoBlock) return true;
    return Reserve(App().optional.memoBlock);
}

}  // namespace

// Stops at the first block that cannot be had. With only lots and serials on, the control blocks
// counted are 5 + 5 + 19 = 29, the 19 being those every company gets.
bool ReserveOptionalBlocks() {
    if (Option(opt::kCash) && !(Blocks(1) && Holder(64))) return false;
    if (Option(opt::kFourParts) && !Blocks(4)) return false;
    if (Option(opt::kLots) && !(Blocks(5) && Memo())) return false;
    if (Option(opt::kSerials)) {
        if (!Blocks(5) || !Holder(5)) return false;
        for (int t = 85; t <= 88; ++t)
            if (!Holder(t)) return false;
        if (!Memo()) return false;
    }
    if (Option(opt::kCostElements) && !Blocks(2)) return false;
    if (Option(opt::kImportFolders) && !Blocks(4)) return false;
    if (!Blocks(8 + 4 + 4 + 3)) return false;
    for (int t : {30, 40, 46, 47, 55, 56, 57, 61, 68})
        if (!Holder(t)) return false;
    if (!Reserve(App().optional.roundingRecord)) return false;
    // Set last, so it is true only when every reservation above succeeded.
    Currency().roundingReserved = true;
    return true;
}

namespace {

// Reads the application area of a keyed file's header, opening the file
// shared for the moment; false when it does not exist.
bool PeekHeader(const std::string& path, std::uint8_t* buf, std::size_t size) {
    AppFile f;
    // Opens the data part alone, without indexes; on failure buf is left as it was.
    if (!OpenAppFile(f, records::OpenMode::kShared, path, 0).ok()) return false;
    AppHeader(f, buf, size, false);
    CloseAppFile(f);
    return true;
}

void TakeDefinitionSettings() {
    shell::CompanyRecord& def = shell::Shell().parameters;
    // Bit 3 alone decides: a word of 0x000A turns the codes on, 0x0007 leaves them off.
    Settings().replacementCodes = (GetU16(def.data(), 472) & 0x0008) != 0;
}

void TakeHeaderValues() {
    const std::uint8_t* def = shell::Shell().parameters.data();
    std::array<std::uint8_t, 1312> h{};
    if (PeekHeader(AppFilePath(DefinitionSlot(def, 2), App().yearNumber, true), h.data(), h.size())) {
        if (Option(opt::kCostElements)) Settings().costElementsByte = h[1284];
        std::memcpy(Settings().itemHeaderBytes.data(), h.data() + 1285, Settings().itemHeaderBytes.size());
    }
    // The buffer serves both files, so the item header is wiped before the accounts header is
    // read.
    h.fill(0);
    if (PeekHeader(AppFilePath(DefinitionSlot(def, 1), App().yearNumber, true), h.data(), h.size())) {
        YearData y = ReadYearData(h.data());
        // Year data not yet defined in the header leaves the current values in place.
        Currency().year = y.defined ? y : Currency().year;
        // A zero byte stands for 3: stored bytes 0 and 2 become 3 and 2.
        for (int i = 0; i < 2; ++i)
            Settings().accountsBytes[static_cast<std::size_t>(i)] =
                h[1205 + static_cast<std::size_t>(i)] ? h[1205 + static_cast<std::size_t>(i)] : 3;
        Settings().accountsWords = {GetU16(h.data(), 739), GetU16(h.data(), 741)};
    }
}

int SelectedWarehouse() {
    const std::string path = console::ResolveFileSpec("@USERDATA." + [] {
        char b[8];
        // Three digits make the file's extension: workstation 7 reads ".007", and 1012 reads
        // ".012".
        std::snprintf(b, sizeof b, "%03d", WorkstationNumber() % 1000);
        return std::string(b);
    }());
    // Warehouse 1 is the answer when the file cannot be opened or read. A stored 0 is returned as
    // it is, and ShowYearAndWarehouse may then warn about it.
    std::uint8_t b = 1;
    platform::FileHandle h = 0;
    if (platform::OsOpen(h, path, SharedOpenMode(), false) != 0) return 1;
    std::uint16_t done = 0;
    if (platform::OsRead(h, &b, 0, done, 1) != 0) b = 1;
    platform::OsClose(h);
    return b;
}

}  // namespace

void LoadSettings() {
    shell::OpenCompanyParameters("KVT000");
    Settings().networkMode = MultiUser();
    // Set before any path is built, since the header paths below carry the year number.
    App().yearNumber = 1;
    TakeDefinitionSettings();
    shell::OpenCompanyParameters("KVT001");
    // KVT000 must be loaded again here, because TakeHeaderValues looks up its file names in the
    // loaded definition.
    shell::OpenCompanyParameters("KVT000");
    TakeHeaderValues();
    std::array<std::uint8_t, kReminderSize> reminders{};
    // When the reminders cannot be read, the setting keeps its earlier value.
    if (ReadReminderParameters(reminders, false)) Settings().reminderByte = reminders[7616];
    Settings().selectedWarehouse = SelectedWarehouse();
    Settings().ggpsBytes = ReadGgpsSettings();
    Settings().vt39Blocks = ReadVt39Blocks();
    // Comes after the warehouse is set, since it shows that number.
    ShowYearAndWarehouse();
}

bool OpenCompanyTables(records::OpenMode mode) {
    // The name comes from slot 15 of whichever definition is loaded at the time of the call.
    const std::string path = console::ResolveFileSpec(DefinitionSlot(shell::Shell().parameters.data(), 15));
    App().tablesOpen = records::TabOpen(Files().tables, path, mode).ok();
    return App().tablesOpen;
}

}  // namespace vc::appfiles
