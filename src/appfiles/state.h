// Program-wide values of the application files and parameters, in one place
// so that a test can start from the state of a fresh program.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>

#include "appfiles/app_file.h"
#include "appfiles/currency.h"
#include "appfiles/item_record.h"
#include "appfiles/upgrade_chain.h"
#include "core/counted_text.h"
#include "platform/files.h"
#include "records/tables.h"
#include "records/uf_file.h"
#include "shell/shell_state.h"

namespace vc::appfiles {

inline constexpr std::size_t kMemorySize = 7168;
inline constexpr std::size_t kTableRecordSize = 84;

// Bits of the company's option word.
namespace opt {
inline constexpr std::uint16_t kCash = 0x0020;
inline constexpr std::uint16_t kFourParts = 0x0040;
inline constexpr std::uint16_t kLots = 0x0100;
inline constexpr std::uint16_t kSerials = 0x0200;
inline constexpr std::uint16_t kImportFolders = 0x0800;
inline constexpr std::uint16_t kCostElements = 0x1000;
inline constexpr std::uint16_t kPound = 0x8000;
}  // namespace opt

// Settings taken from the application definition and the small parameter files.
struct AppSettings {
    bool networkMode = false;
    std::string cashMovementsName;  // file name of entry 22, a company setting
    bool replacementCodes = false;
    std::uint8_t costElementsByte = 0;
    std::array<std::uint8_t, 20> itemHeaderBytes{};
    std::array<std::uint8_t, 2> accountsBytes{3, 3};
    std::array<std::uint16_t, 2> accountsWords{};
    std::uint8_t reminderByte = 0;
    int selectedWarehouse = 1;
    std::array<std::uint8_t, 2> ggpsBytes{};
    std::array<std::array<std::uint8_t, 32>, 3> vt39Blocks{};
    std::array<std::array<std::uint8_t, 140>, 2> remarksFormat{};
    bool stetOff = false, stetOn = false;  // the two switches that "@STET.INI" sets
};

// Parameters loaded from the tables file.
struct TableParameters {
    std::array<double, 10> vatRate{};
    std::array<std::int16_t, 10> vatTableValue{};
    std::int16_t warehouseCount = 0;
    std::array<std::int16_t, 99> warehouseList{};
    std::int16_t chargeCount = 0;
    std::map<int, std::array<std::uint8_t, kTableRecordSize>> tableCopy;  // group definitions
};

// The currency files while they are open and the loaded currency values.
struct CurrencyFiles {
    platform::FileHandle handle = 0;
    int mode = 1;        // 1 shared, 0 guarded exclusive
    bool quiet = false;  // messages suppressed while loading
    CurrencyState state;
    YearData year;  // the year data applied to the working state
    bool roundingReserved = false;
    std::array<std::uint8_t, kRoundingFileSize> rounding{};
};

// Every application file variable of the opening and of the version steps.
struct AppFileSet {
    AppFile memory, accounts, items, relations, barcodes, altPrices, costElements;
    AppFile salespeople, quantityDiscounts, altSuppliers, specifications, replacementCodes;
    AppFile lots, lotMoves, serials, serialMoves, models, modelJobs;
    AppFile cheques, chequeDefinitions;
    AppFile salesDocs, salesLines, payments, purchaseDocs, purchaseLines, folders, forecasts;
    AppFile accountMoves, itemMoves;
    records::TablesFile tables;  // the tables file, opened by the company loop
};

// Room for one record file's control block.
using ControlBlock = std::array<std::uint8_t, sizeof(records::UfDescriptor)>;

// Optional control blocks and table holders of the company (their memory
// belongs to the company's heap mark).
struct OptionalBlocks {
    int controlBlocks = 0;
    std::map<int, records::TableRecord*> tableHolder;  // by table number
    ControlBlock* memoBlock = nullptr;
    std::array<std::uint8_t, kRoundingFileSize>* roundingRecord = nullptr;
};

// The version steps plugged into the upgrade chain (upgrade_chain.h), by
// version tag, and the update of the field files that runs before them.
struct VersionSteps {
    std::map<std::string, VersionStepFn, std::less<>> byVersion;
    std::function<bool()> fieldNames;
};

// The program-wide values of the version steps.
struct UpgradeState {
    // The currency definition that step 9.20 asks for (DefineCurrencies in
    // its upgrade form unless replaced).
    std::function<bool()> defineCurrencies;
    // The list of copies this program made for the chain that runs now and
    // the last version it ran, so that a new walk is told from the same one.
    std::string ownManifest;
    std::string lastVersion;
};

struct AppFilesState {
    int yearNumber = 1;
    bool filesOpen = false;
    PString<98> operationLabel;
    std::array<std::uint8_t, kMemorySize> memory{};
    AppSettings settings;
    TableParameters params;
    CurrencyFiles currency;
    AppFileSet files;
    OptionalBlocks optional;
    // The item file's key builder, registered by the file-variable set-up.
    KeyBuffer (*itemKeyBuilder)(const std::uint8_t*, int, int) = nullptr;
    bool tablesOpen = false;
    UpgradeState upgrade;
    VersionSteps versionSteps;
    // Called by the take-back of interrupted imports at its steps ("listed":
    // the journals were listed; "exchange": the files and their copies are
    // held, the copies about to take the files' places; "exchanged": they
    // have, still held), so that tests can act there.
    std::function<void(std::string_view step)> importRecoveryHook;
};

AppFilesState& App();
inline AppSettings& Settings() { return App().settings; }
inline TableParameters& Params() { return App().params; }
inline CurrencyFiles& Currency() { return App().currency; }
inline AppFileSet& Files() { return App().files; }
inline bool Option(std::uint16_t bit) { return (shell::Shell().appOptions & bit) != 0; }

void ResetAppFiles();

}  // namespace vc::appfiles
