// A company's files of any bytes, each through its reader: the shared memory
// record (read, its version compared, written back), the currency file and
// the rounding differences (the table, its check, the currency state and a
// conversion to the second currency), the company data and the parameter
// file (with the keeping of the company name in both; a damaged parameter
// file stops the program), and the small
// parameter files (reminders, "@FFGGPS.INI", "@VT39.PRM", the remarks format,
// the link parameters). Each must end with a result, a message or a fatal
// stop, never a crash, a leak or a hang, and leave no file open that it
// opened for itself.
// The first byte: bits 0-2 pick the file (the small ones by bits 3-5),
// bit 6 a network workstation (shared opens and the guarded locks), bit 7
// raw bytes instead of changes to a sound file.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "appfiles/app_file.h"
#include "appfiles/app_hooks.h"
#include "appfiles/currency_file.h"
#include "appfiles/memory.h"
#include "appfiles/param_files.h"
#include "appfiles/state.h"
#include "console/file_spec.h"
#include "console/state.h"
#include "core/bytes.h"
#include "core/core_state.h"
#include "core/cp737.h"
#include "dialogs/state.h"
#include "fuzz_support.h"
#include "platform/files.h"
#include "platform/platform_state.h"
#include "platform/term_options.h"
#include "records/file_create.h"
#include "records/records_state.h"
#include "records/uf_file.h"
#include "records/userfields_files.h"
#include "shell/company_data.h"
#include "shell/shell_state.h"

namespace {

using namespace vc;
using namespace vc::appfiles;

constexpr std::string_view kDefinition = "FL616";

struct CompanyFile {
    std::string spec;  // as the suite names it, "@..." in the company's directory
    std::string bytes;
};

std::string Host(const std::string& spec) {
    std::string p = console::ResolveFileSpec(spec);
    if (p.rfind("C:\\", 0) == 0) p = fuzz::Scratch("company") + p.substr(3);
    for (char& c : p)
        if (c == '\\') c = '/';
    return p;
}

void FreshProgram(bool network = false) {
    ResetCore();
    fuzz::UseWorkstation(network);
    platform::ResetPlatform();
    console::ResetConsoleState();
    dialogs::ResetDialogsState();
    records::ResetRecords();
    records::ResetUserFields();
    shell::ResetShell();
    ResetAppFiles();
    platform::InstallHeadlessConsole("{Enter}{Enter}n{Enter}{Esc}");
    InstallAppFilesHooks();
    console::Sys().SetBaseDirectory("C:\\");
    console::Sys().SetCompanyNumber(1);
    console::Sys().SetAccessLevel(3);
}

std::string Bytes(const void* p, std::size_t n) { return std::string(static_cast<const char*>(p), n); }

std::string MemoryFile() {
    const std::string base = console::ResolveFileSpec("@FFMEM1");
    (void)records::CreateDataFile(base, kMemorySize, 1);
    AppFile& m = Files().memory;
    (void)OpenAppFile(m, records::OpenMode::kExclusive, base, 0);
    std::array<std::uint8_t, kMemorySize> rec{};
    InitMemoryRecord(rec.data());
    std::int32_t n = 0;
    (void)records::UfAddRec(m.DataH(), m.Data(), n, rec.data(), rec.size());
    CloseAppFile(m);
    return fuzz::ReadAll(Host("@FFMEM1.DAT"));
}

std::string CurrencyFile() {
    std::string b(kCurrencyFileSize, '\0');
    const std::string names[] = {"ΕΥΡΩ"_cp, "ΔΡΑΧΜΗ"_cp, "ΔΟΛΛΑΡΙΟ"_cp};
    for (int n = 1; n <= 3; ++n) {
        CurrencyRecord r;
        r.SetCode(static_cast<std::uint8_t>(n));
        r.SetName(names[n - 1]);
        r.bytes[cur::kIsEuro] = n == 1;
        r.bytes[cur::kIsNational] = n == 2;
        r.bytes[cur::kInEmu] = n == 2;
        r.SetEuroFactor(n == 2 ? 340.75 : 1.1);
        r.SetDecimals(static_cast<std::int16_t>(n == 2 ? 0 : 2));
        b.replace(static_cast<std::size_t>(n - 1) * kCurrencyRecordSize, kCurrencyRecordSize,
                  Bytes(r.bytes.data(), r.bytes.size()));
    }
    return b;
}

std::string RoundingFile() {
    std::string b(kRoundingFileSize, '\0');
    for (std::size_t i = 0; i < kCurrencyCount; ++i) PutF64(b.data(), i * 8, 0.01 * static_cast<double>(i));
    return b;
}

std::string CompanyData() {
    shell::CompanyRecord d{};
    shell::SetCompanyName(d, "ΕΤΑΙΡΙΑ Α.Ε."_cp);
    shell::SetCompanyWarning(d, "Προσοχή"_cp);
    shell::SetEuroData(d, 340.75, 0, 2);
    PutU16(d.data(), shell::company::kLastWorkDate, 58991);
    const shell::CompanyRecord disk = shell::CompanyDataToDisk(d);
    return Bytes(disk.data(), disk.size());
}

std::string Parameters() {
    shell::CompanyRecord p{};
    shell::SetParameterCompanyName(p, "ΑΛΛΗ ΕΤΑΙΡΙΑ"_cp);
    const shell::CompanyRecord disk = shell::ParametersToDisk(p);
    return Bytes(disk.data(), disk.size());
}

std::string Pattern(std::size_t n) {
    std::string b(n, '\0');
    for (std::size_t i = 0; i < n; ++i) b[i] = static_cast<char>(i % 7 == 0 ? i / 7 : 0);
    return b;
}

// The sound files; the first five by bits 0-2, the small ones after them by
// bits 3-5.
const std::vector<CompanyFile>& Templates() {
    static const std::vector<CompanyFile> t = [] {
        FreshProgram();
        std::vector<CompanyFile> v;
        v.push_back({"@FFMEM1.DAT", MemoryFile()});
        v.push_back({"@FFCURR.DAT", CurrencyFile()});
        v.push_back({"@FFCURD.DAT", RoundingFile()});
        v.push_back({std::string(shell::kCompanyDataSpec), CompanyData()});
        v.push_back({"@" + std::string(kDefinition) + ".PGF", Parameters()});
        v.push_back({"@RMNDPRM.3", Pattern(kReminderSize)});
        v.push_back({"@FFGGPS.INI", "\x01\x02"});
        v.push_back({"@VT39.PRM", Pattern(kVt39Size)});
        v.push_back({"@EIDPRM.FMT", Pattern(kRemarksFormatSize)});
        v.push_back({"@FFANAL1.PRM", NewLinkParameters()});
        platform::ResetPlatform();
        return v;
    }();
    return t;
}

void ReadMemory() {
    AppFile& m = Files().memory;
    if (!OpenAppFile(m, records::OpenMode::kShared, console::ResolveFileSpec("@FFMEM1"), 0).ok()) return;
    SetOperationLabel("FUZZ");
    ReadMem();
    (void)CompareVersionTags(MemoryVersion(App().memory.data()), kSystemVersion);
    WriteMem();
    CloseAppFile(m);
}

void ReadCurrencies() {
    const CurrencyTable table = ReadCurrencyTable();
    (void)CheckCurrencyTable(table);
    for (int book : {1, 2, 3, 50}) {
        Currency().year.bookCurrency = book;
        LoadCurrencyParameters();
        (void)ToSecondCurrency(1234.56);
        (void)ToSecondCurrency(9.99e14);
    }
}

void ReadRounding() {
    std::array<std::uint8_t, kRoundingFileSize> buf{};
    ReadRoundingDifferences(buf);
    Currency().roundingReserved = true;
    LoadCurrencyParameters();
}

void ReadCompany() {
    shell::ReadCompanyData();
    const shell::CompanyRecord& d = shell::Shell().companyData;
    (void)shell::CompanyName(d);
    (void)shell::CompanyWarning(d);
    (void)shell::CompanyTaxOffice(d);
    (void)CompanyEuroData();
    (void)shell::LastWorkingDate(false);
    shell::Shell().taxBookRules = true;
    shell::WriteCompanyData();
}

void ReadSmallFiles(int which) {
    switch (which % 5) {
        case 0: {
            std::array<std::uint8_t, kReminderSize> buf{};
            ReadReminderParameters(buf, true);
            break;
        }
        case 1:
            (void)ReadGgpsSettings();
            break;
        case 2:
            (void)ReadVt39Blocks();
            break;
        case 3:
            LoadRemarksFormat();
            break;
        default: {
            platform::FileHandle h = 0;
            std::uint8_t rec[kLinkRecordSize];
            for (int n : {0, 1, 99, 100}) ReadLinkParameters(h, rec, n, true);
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    static const bool ready = [] {
        ::setenv("VATCONV_DRIVES", ("C=" + fuzz::Scratch("company")).c_str(), 1);
        std::filesystem::create_directories(fuzz::Scratch("company") + "001");
        return true;
    }();
    (void)ready;
    const std::vector<CompanyFile>& templates = Templates();
    const int pick = data[0] & 7;
    const int small = (data[0] >> 3) & 7;
    const std::size_t index = pick < 5 ? static_cast<std::size_t>(pick) : 5 + static_cast<std::size_t>(small % 5);
    const std::string dir = fuzz::Scratch("company") + "001";
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);

    FreshProgram(data[0] & 0x40);
    for (std::size_t i = 0; i < templates.size(); ++i) {
        std::string bytes = templates[i].bytes;
        if (i == index) {
            if (data[0] & 0x80)
                bytes.assign(reinterpret_cast<const char*>(data) + 1, size - 1);
            else
                fuzz::ApplyChanges(bytes, data + 1, size - 1);
        }
        fuzz::WriteAll(Host(templates[i].spec), bytes);
    }
    fuzz::Expected([&] {
        switch (pick) {
            case 0:
                ReadMemory();
                break;
            case 1:
                ReadCurrencies();
                break;
            case 2:
                ReadRounding();
                break;
            case 3:
                ReadCompany();
                break;
            case 4: {
                shell::OpenCompanyParameters(kDefinition);
                const shell::ShellState& sh = shell::Shell();
                // The same company name in both, unless the company data's
                // could not be read (it is then not carried over).
                if (shell::CompanyNameReadable(sh.companyData) &&
                    shell::ParameterCompanyName(sh.parameters) != shell::CompanyName(sh.companyData))
                    std::abort();
                (void)shell::LastWorkingDate(true);
                break;
            }
            default:
                ReadSmallFiles(small);
        }
        if (platform::OpenHandleCount() != 0) std::abort();  // every file is closed again
    });
    return 0;
}
