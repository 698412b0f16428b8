#include "admin/check.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <set>

#include "admin/check_modes.h"
#include "admin/company.h"
#include "admin/import_undo.h"
#include "admin/items.h"
#include "admin/session.h"
#include "appfiles/app_file.h"
#include "appfiles/catalogue.h"
#include "appfiles/company_setup.h"
#include "appfiles/creation_files.h"
#include "appfiles/item_record.h"
#include "console/file_spec.h"
#include "console/state.h"
#include "console/system_record.h"
#include "core/bytes.h"
#include "core/environment.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/host_locale.h"
#include "records/file_check.h"
#include "records/range.h"
#include "records/records_state.h"
#include "records/tables.h"
#include "records/uf_file.h"
#include "records/uf_index.h"
#include "records/userfields_files.h"
#include "shell/company_data.h"
#include "shell/installation.h"
#include "shell/installation_file.h"
#include "shell/shell_files.h"
#include "shell/shell_state.h"

namespace vc::admin {

namespace fs = std::filesystem;
using platform::Words;

namespace {

constexpr std::size_t kMaxKeyFaults = 50;
// A key that does not match its record while other workstations work may
// be on its way: the record was added and its keys are being inserted, or
// the keys were taken and the record is about to be freed. Such a key is a
// fault only when it stays so this long after the last one settled.
constexpr std::uint32_t kSettleMs = 2000;
// However busy the file, the check ends after this.
constexpr std::uint32_t kSettleLimitMs = 30000;

using Entry = std::pair<std::string, std::int32_t>;

// The keys a record of a file builds for one of its indexes.
using KeysOf = std::function<void(const std::uint8_t* rec, int index, std::vector<std::string>& keys)>;

void ItemKeys(const std::uint8_t* rec, int index, std::vector<std::string>& keys) {
    const auto k = static_cast<std::ptrdiff_t>(appfiles::ItemKeyLength(index));
    for (const appfiles::KeyBuffer& key : appfiles::ItemKeysOf(rec, index))
        keys.emplace_back(key.begin(), key.begin() + k);
}

void TableKeys(const std::uint8_t* rec, int, std::vector<std::string>& keys) {
    keys.emplace_back(reinterpret_cast<const char*>(rec), records::kTableKeyLength);
}

std::size_t ItemKeyLengthOf(int index) { return appfiles::ItemKeyLength(index); }
std::size_t TableKeyLengthOf(int) { return records::kTableKeyLength; }

struct KeyedFile {
    std::size_t recordSize;
    KeysOf keysOf;
    appfiles::KeyLengthOf keyLength;
};

const KeyedFile kItemFile{appfiles::kItemRecordSize, ItemKeys, ItemKeyLengthOf};
const KeyedFile kTablesFile{records::kTableRecordSize, TableKeys, TableKeyLengthOf};

std::string Printable(const std::string& key) {
    std::string s;
    for (unsigned char c : key) s += c >= 0x20 && c < 0x7F ? static_cast<char>(c) : '.';
    return s;
}

struct Report {
    int files = 0;
    std::vector<std::string> faults;
    // What could not be checked, and why (in use elsewhere, not reachable);
    // how many of them because other workstations were at work.
    std::vector<std::string> notChecked;
    std::size_t busy = 0;
    int unfinished = 0;  // companies whose interrupted import is not wholly taken back
    // The checkers' faults, in code page 737.
    void Add(const std::vector<std::string>& more) {
        for (const std::string& f : more) faults.push_back(Utf8(f));
    }
};

// A key of index `index` that does not match the records: missing (record
// `record` builds it, the index lacks it) or stray (the index has it, the
// record does not build it).
struct Suspect {
    int index;
    bool missing;
    Entry entry;
};

std::string Describe(const std::string& indexName, const Suspect& s) {
    if (s.missing)
        return indexName + Words(": λείπει το κλειδί \"", ": key \"") + Printable(s.entry.first) +
               Words("\" της εγγραφής ", "\" of record ") + std::to_string(s.entry.second) + Words("", " is missing");
    return indexName + Words(": περιττό κλειδί \"", ": stray key \"") + Printable(s.entry.first) +
           Words("\" για την εγγραφή ", "\" for record ") + std::to_string(s.entry.second);
}

void CompareKeys(int index, const std::vector<Entry>& want, std::vector<Entry> have, std::vector<Suspect>& out) {
    std::sort(have.begin(), have.end());
    std::vector<Entry> missing, stray;
    std::set_difference(want.begin(), want.end(), have.begin(), have.end(), std::back_inserter(missing));
    std::set_difference(have.begin(), have.end(), want.begin(), want.end(), std::back_inserter(stray));
    for (auto& e : missing) out.push_back({index, true, std::move(e)});
    for (auto& e : stray) out.push_back({index, false, std::move(e)});
}

// Whether the index holds the key for the record now.
bool IndexHolds(appfiles::AppFile& f, int index, const Entry& e) {
    records::UfHandle& h = f.IndexH(index);
    records::UfDescriptor& d = f.Index(index);
    const std::string& want = e.first;
    std::vector<std::uint8_t> key(want.begin(), want.end());
    key.resize(std::max<std::size_t>(key.size(), 256));
    bool found = false;
    std::int32_t rec = 0;
    records::UfResult s = records::UfFindKey(h, d, key.data(), found, rec);
    auto same = [&] { return std::equal(want.begin(), want.end(), key.begin()); };
    while (s.ok() && found && same()) {
        if (rec == e.second) return true;
        s = records::UfNextKey(h, d, key.data(), found, rec);
        found = found && same();
    }
    return false;
}

// Whether the record is in use now and builds the key.
bool RecordBuilds(appfiles::AppFile& f, const KeyedFile& kind, int index, const Entry& e,
                  std::vector<std::uint8_t>& buf) {
    if (!records::UfReadRec(f.DataH(), f.Data(), e.second, buf.data(), buf.size(), false).ok()) return false;
    std::vector<std::string> keys;
    kind.keysOf(buf.data(), index, keys);
    return std::find(keys.begin(), keys.end(), e.first) != keys.end();
}

// Looks at the suspects again, as the other workstations go on, until each
// has settled (its record and its keys agree) or none has settled for
// kSettleMs. What stays is a fault; false when the file kept changing past
// kSettleLimitMs, so that what stays could not be told from work under way.
bool Settle(const std::string& base, int indexCount, const KeyedFile& kind, std::vector<Suspect>& suspects) {
    appfiles::AppFile f;
    if (!appfiles::OpenAppFile(f, records::OpenMode::kShared, base, indexCount, kind.keyLength).ok()) {
        appfiles::CloseAppFile(f);
        return false;
    }
    std::vector<std::uint8_t> buf(kind.recordSize);
    const std::uint32_t start = platform::TickCount();
    std::uint32_t lastSettled = start;
    bool settledForGood = true;
    for (;;) {
        const std::size_t before = suspects.size();
        std::erase_if(suspects, [&](const Suspect& s) {
            if (s.missing) return !RecordBuilds(f, kind, s.index, s.entry, buf) || IndexHolds(f, s.index, s.entry);
            return !IndexHolds(f, s.index, s.entry) || RecordBuilds(f, kind, s.index, s.entry, buf);
        });
        const std::uint32_t now = platform::TickCount();
        if (suspects.size() != before) lastSettled = now;
        if (suspects.empty() || now - lastSettled > kSettleMs) break;
        if (now - start > kSettleLimitMs) {
            settledForGood = false;
            break;
        }
        platform::SleepMs(20);
    }
    appfiles::CloseAppFile(f);
    return settledForGood;
}

// Why a file in use elsewhere was not checked. Held alone (no TASK), the
// check needs every file to itself; beside the others (TASK), only a file
// another program holds alone or keeps changing is out of its reach.
std::string InUseText(const records::CheckedFile& f, records::CheckHold hold) {
    std::string why;
    if (f.Error() == platform::kErrLockViolation)
        why = Words("το αλλάζει συνεχώς άλλος σταθμός εργασίας", "another workstation keeps changing it");
    else if (hold == records::CheckHold::Exclusive)
        why = Words(
            "το έχει ανοικτό άλλος σταθμός ή πρόγραμμα (χωρίς TASK ο έλεγχος θέλει τα αρχεία μόνο για τον εαυτό "
            "του· με TASK ελέγχει δίπλα στους άλλους σταθμούς)",
            "another workstation or program has it open (without TASK the check wants the files to itself; "
            "with TASK it checks beside the other workstations)");
    else
        why = Words("το χρησιμοποιεί αποκλειστικά άλλο πρόγραμμα (π.χ. το vatconv ή μια εισαγωγή χωρίς TASK)",
                    "another program holds it alone (vatconv, say, or an import without TASK)");
    return Utf8(f.Name()) + Words(": δεν ελέγχθηκε, ", ": not checked, ") + why;
}

// The structure of a record file and its indexes, each held so that nobody
// changes it while it is read: alone in single-user mode, under its update
// lock in multi-user mode. With a kind, the keys of the indexes against the
// records too, the data file held throughout.
void CheckFileSet(const std::string& base, int indexCount, const KeyedFile* kind, Report& report,
                  std::uint16_t recordSize = 0) {
    const records::CheckHold hold = MultiUser() ? records::CheckHold::Locked : records::CheckHold::Exclusive;
    auto held = std::make_unique<records::CheckedFile>(base, 0, hold);
    records::CheckedFile& data = *held;
    if (records::InUseElsewhere(data.Error())) {
        report.notChecked.push_back(InUseText(data, hold));
        ++report.busy;
        return;
    }
    records::DataFileFacts facts;
    const std::size_t before = report.faults.size();
    report.Add(records::CheckDataFile(data, &facts,
                                      recordSize != 0 ? recordSize
                                      : kind          ? static_cast<std::uint16_t>(kind->recordSize)
                                                      : 0));
    std::vector<std::vector<records::IndexEntry>> live(static_cast<std::size_t>(indexCount) + 1);
    bool allIndexes = true;
    for (int k = 1; k <= indexCount; ++k) {
        records::CheckedFile ix(base, k, hold);
        if (records::InUseElsewhere(ix.Error())) {
            report.notChecked.push_back(InUseText(ix, hold));
            ++report.busy;
            allIndexes = false;
            continue;
        }
        report.Add(records::CheckIndexFile(ix, &facts, &data, kind ? &live[static_cast<std::size_t>(k)] : nullptr));
    }
    if (kind == nullptr || !allIndexes || report.faults.size() != before) return;

    std::vector<std::vector<Entry>> want(static_cast<std::size_t>(indexCount) + 1);
    const bool read = records::ForEachLiveRecord(data, facts, [&](std::int32_t n, const std::uint8_t* rec) {
        for (int k = 1; k <= indexCount; ++k) {
            std::vector<std::string> keys;
            kind->keysOf(rec, k, keys);
            for (auto& key : keys) want[static_cast<std::size_t>(k)].emplace_back(std::move(key), n);
        }
    });
    if (!read) {
        report.faults.push_back(Utf8(data.Name()) +
                                Words(": οι εγγραφές σε χρήση δεν διαβάζονται", ": records in use cannot be read"));
        return;
    }
    std::vector<Suspect> suspects;
    for (int k = 1; k <= indexCount; ++k) {
        auto& w = want[static_cast<std::size_t>(k)];
        std::sort(w.begin(), w.end());
        std::vector<Entry> have;
        have.reserve(live[static_cast<std::size_t>(k)].size());
        for (const auto& e : live[static_cast<std::size_t>(k)]) have.emplace_back(e.key, e.record);
        CompareKeys(k, w, std::move(have), suspects);
    }
    if (suspects.empty()) return;
    // Held alone, the file showed one state: what differs is a fault. Shared,
    // the records and their keys change one after the other; the suspects
    // are looked at again once the file is let go.
    bool settled = true;
    if (hold == records::CheckHold::Locked) {
        held.reset();
        settled = Settle(base, indexCount, *kind, suspects);
    }
    if (!settled) {
        report.notChecked.push_back(Utf8(records::UfFileName(base, records::kDataPart)) +
                                    Words(": δεν επιβεβαιώθηκαν ", ": ") + std::to_string(suspects.size()) +
                                    Words(" κλειδιά που άλλαζαν όσο άλλος σταθμός εργαζόταν στο αρχείο",
                                          " keys that changed while another workstation worked in the file were not "
                                          "confirmed"));
        ++report.busy;
        return;
    }
    for (std::size_t i = 0; i < suspects.size() && i < kMaxKeyFaults; ++i)
        report.faults.push_back(Describe(Utf8(records::UfFileName(base, suspects[i].index)), suspects[i]));
}

// How long a check waits for an import under way before it leaves the item
// file unchecked.
constexpr std::uint32_t kImportWaitMs = 60000;

// The item file. An import without TASK takes no locks and writes its
// header only at its end: faults seen while an import is under way may be
// its work half done. The check then waits for the import to end and looks
// again, or says that it could not check the file.
void CheckItemFile(const std::string& base, Report& report) {
    Report seen;
    CheckFileSet(base, 2, &kItemFile, seen);
    if (!seen.faults.empty() && ImportRunning()) {
        const std::uint32_t start = platform::TickCount();
        while (ImportRunning() && platform::TickCount() - start < kImportWaitMs) platform::SleepMs(50);
        seen = Report{};
        if (ImportRunning()) {
            seen.notChecked.push_back(Utf8(records::UfFileName(base, records::kDataPart)) +
                                      Words(": δεν ελέγχθηκε, μια εισαγωγή ειδών είναι σε εξέλιξη",
                                            ": not checked, an import of items is under way"));
            ++seen.busy;
        } else {
            CheckFileSet(base, 2, &kItemFile, seen);
        }
    }
    report.faults.insert(report.faults.end(), seen.faults.begin(), seen.faults.end());
    report.notChecked.insert(report.notChecked.end(), seen.notChecked.begin(), seen.notChecked.end());
    report.busy += seen.busy;
}

// A memo file: 512-byte records, the first of them its header.
void CheckMemoFile(const std::string& base, Report& report) {
    records::CheckedFile f(base, 0, records::CheckHold::None);
    if (f.Error() != 0) {
        report.faults.push_back(Utf8(f.Name()) + Words(": δεν ανοίγει (", ": cannot be opened (") +
                                ErrorCause(f.Error()) + ")");
        return;
    }
    if (f.Size() < 1024 || f.Size() % 512 != 0)
        report.faults.push_back(
            Utf8(f.Name()) + Words(": έχει ", ": is ") + std::to_string(f.Size()) +
            Words(" bytes, δεν είναι αρχείο εγγραφών των 512 bytes", " bytes, not a file of 512-byte records"));
}

// The parameter files of the company, read as they are (nothing is written
// back): false when it cannot be used, with the fault listed.
bool ReadDefinition(std::string_view name, shell::CompanyRecord& out, Report& report) {
    std::string spec = "@";
    spec.append(name).append(".PGF");
    const std::string path = console::ResolveFileSpec(spec);
    std::string fault;
    if (!shell::ReadParameterFile(path, out, &fault)) {
        report.faults.push_back(Utf8(path) + Words(": δεν ανοίγει", ": cannot be opened"));
        return false;
    }
    if (!fault.empty()) {
        report.faults.push_back(Utf8(path) + ": " + Utf8(fault));
        out.fill(0);
        return false;
    }
    return true;
}

void CheckCompanyData(Report& report) {
    const std::string path = console::ResolveFileSpec(shell::kCompanyDataSpec);
    if (!platform::OsExists(path)) return;
    shell::CompanyRecord data{};
    if (!shell::ReadCompanyDataFile(path, data))
        report.faults.push_back(Utf8(path) + Words(": δεν ανοίγει", ": cannot be opened"));
    else if (!shell::CompanyNameReadable(data))
        report.faults.push_back(Utf8(path) + Words(": όνομα εταιρίας ", ": company name of ") +
                                std::to_string(data[shell::company::kName]) +
                                Words(" χαρακτήρων σε πεδίο ", " characters in a field of ") +
                                std::to_string(shell::company::kNameLength));
}

// Entries whose names come from each definition.
bool NamedBy000(int e) { return (e >= 1 && e <= 15) || e == 20 || e == 21; }
bool NamedBy001(int e) { return e >= 33 && e <= 36; }

bool SlotNamed(const std::uint8_t* definition, int slot) {
    return appfiles::DefinitionSlot(definition, slot).find_first_not_of(' ') != std::string::npos;
}

// Files the opening of the application files opens whatever the company's
// options: without them the program cannot work on the company.
bool NeededByTheOpening(int e, const shell::CompanyRecord& kvt000, const shell::CompanyRecord& kvt001) {
    switch (e) {
        case 1:
        case 2:
        case 3:
        case 11:
        case 12:
        case 15:
        case 16:
        case 18:
        case 37:
        case 38:
        case 40:
            return true;
        case 27:
            return (GetU16(kvt000.data(), 472) & 0x0008) != 0;  // the company uses replacement codes
        case 33:
            return SlotNamed(kvt001.data(), 11);
        case 35:
            return SlotNamed(kvt001.data(), 13);
        default:
            return false;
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
    const std::pair<std::string, std::string_view> dirs[] = {{Words("δεδομένων", "data"), sys.BaseDirectory()},
                                                             {Words("φορμών", "forms"), sys.FormsDirectory()},
                                                             {Words("συστήματος", "system"), sys.SystemDirectory()}};
    for (const auto& [what, d] : dirs) {
        const std::string full = console::ExpandPath(d.empty() ? std::string_view(".") : d);
        if (!console::InsideInstallationDirectory(full + (full.ends_with("\\") ? "" : "\\")))
            std::printf("  %s %s %s %s\n", Words("σημείωση: ο κατάλογος", "note: the").c_str(), what.c_str(),
                        Words("του SYSTEM.UIO είναι έξω από την εγκατάσταση:",
                              "directory of SYSTEM.UIO lies outside the installation:")
                            .c_str(),
                        Utf8(full).c_str());
    }
    if (const std::string drives = GetEnvText("VATCONV_DRIVES"); !drives.empty())
        std::printf("  %s %s\n",
                    Words("σημείωση: δίσκοι από το VATCONV_DRIVES:", "note: drives from VATCONV_DRIVES:").c_str(),
                    drives.c_str());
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
        {console::ResolveFileSpec("FNAMES.DAT"),
         {records::kFieldNamesFileSize, records::kOldFieldNameCount * records::kFieldNameSize}},
        {console::ResolveFileSpec("DEFNAMES.DAT"),
         {records::kFieldNamesFileSize, records::kOldFieldNameCount * records::kFieldNameSize}},
        {console::ResolveFileSpec("FADDER.DAT"), {records::kAccumulatorsFileSize, records::kOldAccumulatorsFileSize}},
        {console::ResolveFileSpec("DEFADDER.DAT"), {records::kAccumulatorsFileSize, records::kOldAccumulatorsFileSize}},
    };
    for (const Expected& f : files) {
        ++report.files;
        std::error_code ec;
        const std::string host = HostPathOf(f.path);
        const std::uintmax_t size = fs::file_size(host, ec);
        if (ec) {
            report.faults.push_back(Utf8(f.path) + Words(": λείπει", ": missing"));
            continue;
        }
        const bool fits = f.sizes.empty() ? size > 0 : std::find(f.sizes.begin(), f.sizes.end(), size) != f.sizes.end();
        if (!fits)
            report.faults.push_back(Utf8(f.path) + ": " + std::to_string(size) + " bytes" +
                                    (f.sizes.empty()
                                         ? std::string()
                                         : Words(", αναμένονται ", ", expected ") + std::to_string(f.sizes[0])));
    }
}

void CheckCompany(int company, Report& report) {
    if (!CompanyExists(company)) RequireCompany(company);
    shell::CompanyRecord kvt000{}, kvt001{};
    const bool sound000 = ReadDefinition(kDefinitionName, kvt000, report);
    const bool sound001 = ReadDefinition(kSecondDefinitionName, kvt001, report);
    if (sound000 && sound001) {
        try {
            RequireCompany(company);
        } catch (const AdminError& e) {
            // Files that could not be named as the definitions say are not
            // followed: the fault is listed and the company's files left.
            report.faults.push_back(e.what());
            return;
        }
        for (const std::string& line : appfiles::CompanyPathsElsewhere())
            std::printf("  %s %d, %s %s\n", Words("σημείωση: εταιρία", "note: company").c_str(), company,
                        Words("έξω από τον κατάλογο της εγκατάστασης:", "outside the installation directory:").c_str(),
                        Utf8(line).c_str());
    }
    CheckCompanyData(report);
    shell::Shell().parameters = kvt000;
    if (sound000) {
        // An interrupted import is taken back first; one taken back in part
        // or not at all makes the check fail, with what stayed and why.
        if (!RecoverInterruptedImport().Complete()) ++report.unfinished;
    }
    appfiles::FileCatalogue cat;
    appfiles::BuildFileCatalogueFrom(cat, 1, kvt000.data(), kvt001.data(), "");
    for (int e = 1; e <= appfiles::kCatalogueSize; ++e) {
        const appfiles::FileDefinition& def = cat[e];
        if (def.recordSize == 0) continue;
        if ((NamedBy000(e) && !sound000) || (NamedBy001(e) && !sound001)) {
            report.notChecked.push_back(Utf8(def.title.str()) +
                                        Words(": δεν ελέγχθηκε, το όνομά του δίνεται στο κατεστραμμένο ",
                                              ": not checked, its name is given in the damaged ") +
                                        std::string(NamedBy000(e) ? kDefinitionName : kSecondDefinitionName) + ".PGF");
            continue;
        }
        if (def.path.size() == 0 || (NamedBy001(e) && !SlotNamed(kvt001.data(), e - 22))) continue;
        if (!appfiles::EntryExists(def)) {
            if (NeededByTheOpening(e, kvt000, kvt001))
                report.faults.push_back(Utf8(records::UfFileName(def.path.view(), records::kDataPart)) +
                                        Words(": λείπει (", ": missing (") + Utf8(def.title.str()) + ")");
            continue;
        }
        ++report.files;
        if (e == 19 || e == 32) {  // memo files: 512-byte blocks, no record header
            CheckMemoFile(def.path.str(), report);
            continue;
        }
        NoteLockArea(def.path.str(), def.indexCount);
        if (e == 2)
            CheckItemFile(def.path.str(), report);
        else if (e == 15)
            CheckFileSet(def.path.str(), 1, &kTablesFile, report);
        else
            CheckFileSet(def.path.str(), def.indexCount, nullptr, report, def.recordSize);
    }
}

void CheckMaster(Report& report) {
    shell::CompanyRecord kvt000{}, kvt001{};
    appfiles::FillDefaultSlots(kvt000, kvt001);
    appfiles::FileCatalogue cat;
    SelectCompany(0);
    appfiles::BuildFileCatalogueFrom(cat, 1, kvt000.data(), kvt001.data(), "");
    ++report.files;
    CheckFileSet(cat[15].path.str(), 1, &kTablesFile, report);
}

// The faults, grouped by the file they name ("FILE: what"): the first few
// of each file, then how many more. Gives the number of files with faults.
std::size_t PrintFaults(const std::vector<std::string>& faults) {
    constexpr std::size_t kShownPerFile = 8;
    std::vector<std::string> order;
    std::map<std::string, std::vector<const std::string*>> byFile;
    for (const std::string& f : faults) {
        const std::size_t colon = f.find(": ");
        const std::string file = colon == std::string::npos ? f : f.substr(0, colon);
        auto& list = byFile[file];
        if (list.empty()) order.push_back(file);
        list.push_back(&f);
    }
    for (const std::string& file : order) {
        const auto& list = byFile[file];
        for (std::size_t i = 0; i < list.size() && i < kShownPerFile; ++i)
            std::fprintf(stderr, "  %s\n", list[i]->c_str());
        if (list.size() > kShownPerFile)
            std::fprintf(
                stderr, "  %s: %s %s\n", file.c_str(), Words("και", "and").c_str(),
                Counted(static_cast<long long>(list.size() - kShownPerFile), "ακόμη σφάλμα στο ίδιο αρχείο",
                        "ακόμη σφάλματα στο ίδιο αρχείο", "more fault in the same file", "more faults in the same file")
                    .c_str());
    }
    return order.size();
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
        for (int c : InstallationCompanies()) CheckCompany(c, report);
    }
    for (std::string& f : ModeFaults(company >= 0 ? HostPathOf(shell::CompanyDirectory(company)) : "."))
        report.faults.push_back(std::move(f));
    if (const std::string note = OpenInstallationNote(); !note.empty()) std::printf("%s\n", note.c_str());
    const std::size_t faulty = PrintFaults(report.faults);
    for (const std::string& f : report.notChecked) std::fprintf(stderr, "  %s\n", f.c_str());
    if (!report.faults.empty())
        std::fprintf(
            stderr, "vatconv-admin: %s %s %s (%s %d)\n",
            Counted(static_cast<long long>(report.faults.size()), "σφάλμα", "σφάλματα", "fault", "faults").c_str(),
            Words("σε", "in").c_str(),
            Counted(static_cast<long long>(faulty), "αρχείο", "αρχεία", "file", "files").c_str(),
            Words("ελέγχθηκαν", "checked").c_str(), report.files);
    if (!report.notChecked.empty())
        std::fprintf(
            stderr, "vatconv-admin: %s %s%s\n",
            Counted(static_cast<long long>(report.notChecked.size()), "αρχείο", "αρχεία", "file", "files").c_str(),
            report.notChecked.size() == 1
                ? Words("δεν ελέγχθηκε (πιο πάνω το γιατί)", "not checked (why, above)").c_str()
                : Words("δεν ελέγχθηκαν (πιο πάνω το γιατί)", "not checked (why, above)").c_str(),
            report.busy == 0 ? ""
                             : Words("· όσα χρησιμοποιούνται από άλλους σταθμούς ελέγχονται όταν τελειώσει η "
                                     "εργασία τους",
                                     "; those other workstations use are checked when their work is done")
                                   .c_str());
    if (!report.faults.empty() || !report.notChecked.empty()) return 1;
    std::printf("%s %d %s\n", Words("Ελέγχθηκαν", "Checked").c_str(), report.files,
                Words("αρχεία: κανένα σφάλμα", "files: no faults").c_str());
    if (report.unfinished > 0) {
        std::fprintf(stderr, "vatconv-admin: %s\n",
                     Words("μια εισαγωγή ειδών που διακόπηκε δεν αναιρέθηκε ολόκληρη (βλ. παραπάνω)",
                           "an interrupted import of items was not wholly taken back (see above)")
                         .c_str());
        return 1;
    }
    return 0;
}

}  // namespace vc::admin
