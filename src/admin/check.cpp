#include "admin/check.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <set>

#include "admin/company.h"
#include "admin/items.h"
#include "admin/session.h"
#include "appfiles/catalogue.h"
#include "appfiles/company_setup.h"
#include "appfiles/creation_files.h"
#include "appfiles/item_record.h"
#include "platform/files.h"
#include "records/range.h"
#include "records/records_state.h"
#include "shell/company_data.h"
#include "shell/shell_files.h"
#include "shell/shell_state.h"

namespace vc::admin {

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kMaxKeyFaults = 50;

using Entry = std::pair<std::string, std::int32_t>;

std::vector<Entry> Expected(const std::vector<std::pair<std::int32_t, appfiles::ItemRecord>>& recs, int index) {
    const std::size_t k = appfiles::ItemKeyLength(index);
    std::vector<Entry> out;
    for (const auto& [n, rec] : recs)
        for (int kind = 1; kind <= appfiles::ItemKeyKinds(index); ++kind) {
            const appfiles::KeyBuffer key = appfiles::BuildItemKey(rec, index, kind);
            if (key == appfiles::KeyBuffer{}) continue;
            out.emplace_back(std::string(key.begin(), key.begin() + static_cast<std::ptrdiff_t>(k)), n);
        }
    std::sort(out.begin(), out.end());
    return out;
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
    std::vector<std::string> faults;
    void Add(const std::vector<std::string>& more) { faults.insert(faults.end(), more.begin(), more.end()); }
};

// The item file: structure, then its keys against its records.
void CheckItems(const std::string& base, Report& report) {
    records::DataFileFacts facts;
    const std::size_t before = report.faults.size();
    report.Add(records::CheckDataFile(base, &facts));
    std::vector<records::IndexEntry> live1, live2;
    report.Add(records::CheckIndexFile(base, 1, &facts, &live1));
    report.Add(records::CheckIndexFile(base, 2, &facts, &live2));
    if (report.faults.size() == before) report.Add(CheckItemKeys(base, live1, live2));
}

void CheckCompany(int company, Report& report) {
    RequireCompany(company);
    shell::OpenCompanyParameters(kDefinitionName);
    shell::OpenCompanyParameters(kSecondDefinitionName);
    const shell::CompanyRecord kvt001 = shell::Shell().parameters;
    shell::OpenCompanyParameters(kDefinitionName);
    appfiles::FileCatalogue cat;
    appfiles::BuildFileCatalogueFrom(cat, 1, shell::Shell().parameters.data(), kvt001.data(), "");
    for (int e = 1; e <= appfiles::kCatalogueSize; ++e) {
        const appfiles::FileDefinition& def = cat[e];
        if (def.recordSize == 0 || e == 19 || e == 32 || def.path.size() == 0 || !appfiles::EntryExists(def)) continue;
        ++report.files;
        if (e == 2)
            CheckItems(def.path.str(), report);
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
    report.Add(records::CheckRecordFile(cat[15].path.view(), cat[15].indexCount));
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

std::vector<std::string> CheckItemKeys(const std::string& base, const std::vector<records::IndexEntry>& live1,
                                       const std::vector<records::IndexEntry>& live2) {
    appfiles::AppFile items;
    OpenItemFile(items);
    std::vector<std::pair<std::int32_t, appfiles::ItemRecord>> recs;
    appfiles::ItemRecord rec;
    std::int32_t n = 0;
    records::UfScanRecords(items.DataH(), items.Data(), rec.data(), rec.bytes.size(), n,
                           [&] { recs.emplace_back(n, rec); }, [] { return false; });
    appfiles::CloseAppFile(items);
    std::vector<std::string> faults;
    CompareKeys(records::UfFileName(base, 1), Expected(recs, 1), AsEntries(live1), faults);
    CompareKeys(records::UfFileName(base, 2), Expected(recs, 2), AsEntries(live2), faults);
    return faults;
}

int CheckInstallation(const std::string& dir, int company) {
    EnterInstallation(dir, false);
    Report report;
    if (company >= 0) {
        CheckCompany(company, report);
    } else {
        CheckMaster(report);
        for (int c : Companies()) CheckCompany(c, report);
    }
    for (const std::string& f : report.faults) std::fprintf(stderr, "  %s\n", f.c_str());
    if (!report.faults.empty()) {
        std::fprintf(stderr, "vatconv-admin: %zu σφάλματα σε %d αρχεία\n", report.faults.size(), report.files);
        return 1;
    }
    std::printf("Ελέγχθηκαν %d αρχεία: κανένα σφάλμα\n", report.files);
    return 0;
}

}  // namespace vc::admin
