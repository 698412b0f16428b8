#include "admin/check.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <functional>
#include <set>

#include "admin/check_modes.h"
#include "admin/company.h"
#include "admin/import_undo.h"
#include "admin/items.h"
#include "admin/session.h"
#include "appfiles/catalogue.h"
#include "appfiles/company_setup.h"
#include "appfiles/creation_files.h"
#include "appfiles/item_record.h"
#include "console/file_spec.h"
#include "console/state.h"
#include "console/system_record.h"
#include "core/environment.h"
#include "platform/files.h"
#include "records/tables.h"
#include "records/file_check.h"
#include "records/range.h"
#include "records/userfields_files.h"
#include "records/records_state.h"
#include "records/uf_file.h"
#include "shell/company_data.h"
#include "shell/installation.h"
#include "shell/installation_file.h"
#include "shell/shell_files.h"
#include "shell/shell_state.h"

namespace vc::admin {

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kMaxKeyFaults = 50;

using Entry = std::pair<std::string, std::int32_t>;

// The keys a record of a file builds for one of its indexes.
using KeysOf = std::function<void(const std::uint8_t* rec, int index, std::vector<std::string>& keys)>;

void ItemKeys(const std::uint8_t* rec, int index, std::vector<std::string>& keys) {
    const auto k = static_cast<std::ptrdiff_t>(appfiles::ItemKeyLength(index));
    for (const appfiles::KeyBuffer& key : appfiles::ItemKeysOf(rec, index)) keys.emplace_back(key.begin(), key.begin() + k);
}

void TableKeys(const std::uint8_t* rec, int, std::vector<std::string>& keys) {
    keys.emplace_back(reinterpret_cast<const char*>(rec), records::kTableKeyLength);
}

std::string Printable(const std::string& key) {
    std::string s;
    for (unsigned char c : key) s += c >= 0x20 && c < 0x7F ? static_cast<char>(c) : '.';
    return s;
}

void CompareKeys(const std::string& name, const std::vector<Entry>& want, std::vector<Entry> have,
                 std::vector<std::string>& faults) {
    std::sort(have.begin(), have.end());
    std::vector<Entry> missing, stray;
    std::set_difference(want.begin(), want.end(), have.begin(), have.end(), std::back_inserter(missing));
    std::set_difference(have.begin(), have.end(), want.begin(), want.end(), std::back_inserter(stray));
    for (std::size_t i = 0; i < missing.size() && faults.size() < kMaxKeyFaults; ++i)
        faults.push_back(name + ": key \"" + Printable(missing[i].first) + "\" of record " + std::to_string(missing[i].second) +
                         " is missing");
    for (std::size_t i = 0; i < stray.size() && faults.size() < kMaxKeyFaults; ++i)
        faults.push_back(name + ": stray key \"" + Printable(stray[i].first) + "\" for record " +
                         std::to_string(stray[i].second));
}

std::vector<Entry> AsEntries(const std::vector<records::IndexEntry>& live) {
    std::vector<Entry> out;
    out.reserve(live.size());
    for (const auto& e : live) out.emplace_back(e.key, e.record);
    return out;
}

struct Report {
    int files = 0;
    int unfinished = 0;  // companies whose interrupted import is not wholly taken back
    std::vector<std::string> faults;
    void Add(const std::vector<std::string>& more) { faults.insert(faults.end(), more.begin(), more.end()); }
};

// Every live record of the data file, read through the record files.
std::vector<std::pair<std::int32_t, std::vector<std::uint8_t>>> LiveRecords(const std::string& base, std::size_t size) {
    appfiles::AppFile f;
    if (appfiles::OpenAppFile(f, MultiUser() ? 1 : 0, base, 0) >= 0) {
        appfiles::CloseAppFile(f);
        throw AdminError("δεν ανοίγει το αρχείο " + records::UfFileName(base, 0) + " (" +
                         std::to_string(records::UfStatus()) + ")");
    }
    std::vector<std::pair<std::int32_t, std::vector<std::uint8_t>>> out;
    std::vector<std::uint8_t> rec(size);
    std::int32_t n = 0;
    records::UfScanRecords(f.DataH(), f.Data(), rec.data(), rec.size(), n, [&] { out.emplace_back(n, rec); },
                           [] { return false; });
    appfiles::CloseAppFile(f);
    return out;
}

// A file whose key builder is known: its structure, then the keys of its
// indexes against its records.
void CheckWithKeys(const std::string& base, int indexCount, std::size_t recordSize, const KeysOf& keysOf, Report& report) {
    records::DataFileFacts facts;
    const std::size_t before = report.faults.size();
    report.Add(records::CheckDataFile(base, &facts));
    std::vector<std::vector<records::IndexEntry>> live(static_cast<std::size_t>(indexCount) + 1);
    for (int k = 1; k <= indexCount; ++k) report.Add(records::CheckIndexFile(base, k, &facts, &live[static_cast<std::size_t>(k)]));
    if (report.faults.size() != before) return;
    const auto recs = LiveRecords(base, recordSize);
    for (int k = 1; k <= indexCount; ++k) {
        std::vector<Entry> want;
        for (const auto& [n, rec] : recs) {
            std::vector<std::string> keys;
            keysOf(rec.data(), k, keys);
            for (auto& key : keys) want.emplace_back(std::move(key), n);
        }
        std::sort(want.begin(), want.end());
        CompareKeys(records::UfFileName(base, k), want, AsEntries(live[static_cast<std::size_t>(k)]), report.faults);
    }
}

// A file whose locks lie past the reach of the suite's other programs is
// used all the same; the check says so.
void NoteLockArea(const std::string& base, int indexCount) {
    for (int k = 0; k <= indexCount; ++k)
        if (records::UfLockAreaPassesSuite(base, k))
            records::UfLockAreaNotice(console::FileNamePart(records::UfFileName(base, k)));
}

// Where the installation's own settings put files outside its directory:
// not faults, but said.
void NoteElsewhere() {
    const console::SystemRecord& sys = console::Sys();
    const std::pair<const char*, std::string_view> dirs[] = {
        {"δεδομένων", sys.BaseDirectory()}, {"φορμών", sys.FormsDirectory()}, {"συστήματος", sys.SystemDirectory()}};
    for (const auto& [what, d] : dirs) {
        const std::string full = console::ExpandPath(d.empty() ? std::string_view(".") : d);
        if (!console::InsideInstallationDirectory(full + (full.ends_with("\\") ? "" : "\\")))
            std::printf("  σημείωση: ο κατάλογος %s του SYSTEM.UIO είναι έξω από την εγκατάσταση: %s\n", what,
                        Utf8(full).c_str());
    }
    if (const std::string drives = GetEnvText("VATCONV_DRIVES"); !drives.empty())
        std::printf("  σημείωση: δίσκοι από το VATCONV_DRIVES: %s\n", drives.c_str());
}

// The installation's own files that are not record files: there, and of a
// size the program reads whole.
void CheckInstallationFiles(Report& report) {
    struct Expected {
        std::string path;
        std::vector<std::uintmax_t> sizes;  // empty: any size but 0
    };
    const std::vector<Expected> files = {
        {"SYSTEM.UIO", {console::kSystemRecordSize}},
        {shell::SystemFile(std::string(kAppCode) + ".APL"), {}},
        {shell::InstallationPath(), {shell::kInstallationSize}},
        {std::string(console::Sys().FormsDirectory()) + "FLSTART.FRM", {}},
        {std::string(console::Sys().FormsDirectory()) + "FL00.FRM", {}},
        {console::ResolveFileSpec("FNAMES.DAT"), {records::kFieldNamesFileSize, records::kOldFieldNameCount * records::kFieldNameSize}},
        {console::ResolveFileSpec("DEFNAMES.DAT"), {records::kFieldNamesFileSize, records::kOldFieldNameCount * records::kFieldNameSize}},
        {console::ResolveFileSpec("FADDER.DAT"), {records::kAccumulatorsFileSize, records::kOldAccumulatorsFileSize}},
        {console::ResolveFileSpec("DEFADDER.DAT"), {records::kAccumulatorsFileSize, records::kOldAccumulatorsFileSize}},
    };
    for (const Expected& f : files) {
        ++report.files;
        std::error_code ec;
        const std::string host = HostPathOf(f.path);
        const std::uintmax_t size = fs::file_size(host, ec);
        if (ec) {
            report.faults.push_back(Utf8(f.path) + ": λείπει");
            continue;
        }
        const bool fits = f.sizes.empty() ? size > 0 : std::find(f.sizes.begin(), f.sizes.end(), size) != f.sizes.end();
        if (!fits)
            report.faults.push_back(Utf8(f.path) + ": " + std::to_string(size) + " bytes" +
                                    (f.sizes.empty() ? "" : ", περιμένονται " + std::to_string(f.sizes[0])));
    }
}

void CheckCompany(int company, Report& report) {
    if (!CompanyExists(company)) RequireCompany(company);
    try {
        RequireCompany(company);
    } catch (const AdminError& e) {
        // Files that could not be named as the definitions say are not
        // followed: the fault is listed and the company's files left.
        report.faults.push_back(e.what());
        return;
    }
    for (const std::string& line : appfiles::CompanyPathsElsewhere())
        std::printf("  σημείωση: εταιρία %d, έξω από τον κατάλογο της εγκατάστασης: %s\n", company, Utf8(line).c_str());
    shell::OpenCompanyParameters(kSecondDefinitionName);
    const shell::CompanyRecord kvt001 = shell::Shell().parameters;
    shell::OpenCompanyParameters(kDefinitionName);
    // An interrupted import is taken back first; one taken back in part or
    // not at all makes the check fail, with what stayed and why.
    const appfiles::ImportRecovery recovery = RecoverInterruptedImport();
    if (!recovery.Complete()) ++report.unfinished;
    if (recovery.running > 0)
        std::fprintf(stderr, "vatconv-admin: μια εισαγωγή ειδών είναι σε εξέλιξη στην εταιρία %d· ο έλεγχος την αφήνει να "
                             "τελειώσει\n", company);
    appfiles::FileCatalogue cat;
    appfiles::BuildFileCatalogueFrom(cat, 1, shell::Shell().parameters.data(), kvt001.data(), "");
    for (int e = 1; e <= appfiles::kCatalogueSize; ++e) {
        const appfiles::FileDefinition& def = cat[e];
        if (def.recordSize == 0 || e == 19 || e == 32 || def.path.size() == 0 || !appfiles::EntryExists(def)) continue;
        ++report.files;
        NoteLockArea(def.path.str(), def.indexCount);
        if (e == 2)
            CheckWithKeys(def.path.str(), 2, appfiles::kItemRecordSize, ItemKeys, report);
        else if (e == 15)
            CheckWithKeys(def.path.str(), 1, records::kTableRecordSize, TableKeys, report);
        else
            report.Add(records::CheckRecordFile(def.path.view(), def.indexCount));
    }
}

void CheckMaster(Report& report) {
    shell::CompanyRecord kvt000{}, kvt001{};
    appfiles::FillDefaultSlots(kvt000, kvt001);
    appfiles::FileCatalogue cat;
    SelectCompany(0);
    appfiles::BuildFileCatalogueFrom(cat, 1, kvt000.data(), kvt001.data(), "");
    ++report.files;
    CheckWithKeys(cat[15].path.str(), 1, records::kTableRecordSize, TableKeys, report);
}

std::vector<int> Companies() {
    std::vector<int> out;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(HostPathOf(shell::CompanyDirectory(0)), ec)) {
        const std::string n = e.path().filename().string();
        if (!e.is_directory() || n.size() != 3 || !std::all_of(n.begin(), n.end(), [](char c) { return c >= '0' && c <= '9'; }))
            continue;
        const int company = std::stoi(n);
        if (company > 0 && CompanyExists(company)) out.push_back(company);
    }
    std::sort(out.begin(), out.end());
    return out;
}

}  // namespace

int CheckInstallation(const std::string& dir, int company) {
    EnterInstallation(dir, false);
    Report report;
    NoteElsewhere();
    CheckInstallationFiles(report);
    if (company >= 0) {
        CheckCompany(company, report);
    } else {
        CheckMaster(report);
        for (int c : Companies()) CheckCompany(c, report);
    }
    for (std::string& f : ModeFaults(company >= 0 ? HostPathOf(shell::CompanyDirectory(company)) : "."))
        report.faults.push_back(std::move(f));
    if (const std::string note = OpenInstallationNote(); !note.empty()) std::printf("%s\n", note.c_str());
    for (const std::string& f : report.faults) std::fprintf(stderr, "  %s\n", f.c_str());
    if (!report.faults.empty()) {
        std::fprintf(stderr, "vatconv-admin: %zu σφάλματα σε %d αρχεία\n", report.faults.size(), report.files);
        return 1;
    }
    std::printf("Ελέγχθηκαν %d αρχεία: κανένα σφάλμα\n", report.files);
    if (report.unfinished > 0) {
        std::fprintf(stderr, "vatconv-admin: μια εισαγωγή ειδών που διακόπηκε δεν αναιρέθηκε ολόκληρη (βλ. παραπάνω)\n");
        return 1;
    }
    return 0;
}

}  // namespace vc::admin
