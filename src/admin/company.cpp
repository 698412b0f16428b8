/*
 * Builds a new company on disk, and finds, selects and checks the companies already there. The
 * paths come from state shared through console::Sys(), the base directory and the selected company
 * number, so a company has to be selected before its paths are asked for. CreateCompany does its
 * checks first, then points the base directory into NNN.NEW, has the parameter, data, tables and
 * application files written there, and renames the finished directory into place. The writing
 * helpers report failure by throwing AdminError and leave the clearing up to CreateCompany.
 */
#include "admin/company.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "admin/session.h"
#include "appfiles/catalogue.h"
#include "appfiles/company_setup.h"
#include "appfiles/creation_files.h"
#include "appfiles/state.h"
#include "console/file_spec.h"
#include "console/message_box.h"
#include "console/state.h"
#include "core/bytes.h"
#include "core/cp737.h"
#include "dialogs/dates.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/host_locale.h"
#include "shell/company_data.h"
#include "shell/installation_file.h"
#include "shell/shell_files.h"
#include "shell/shell_state.h"

namespace vc::admin {

namespace fs = std::filesystem;
using platform::Words;

namespace {

// Fixed room for the tables file and the other files; the capacity option sizes only the item
// file.
constexpr std::int32_t kTablesCapacity = 2000;
constexpr std::int32_t kOtherFilesCapacity = 100;

// The spec "@" + name + ".PGF" is resolved anew on each call, so the answer follows the company
// and base directory in force. Do not keep a path across a change of either.
std::string ParameterPath(std::string_view name) {
    std::string spec(1, '@');
    return console::ResolveFileSpec(spec.append(name).append(".PGF"));
}

// Both records are filled in memory before either is written. The first failed write ends the
// loop, and the file written before it goes when CreateCompany removes the building directory.
void WriteParameters(const std::string& name) {
    shell::CompanyRecord kvt000{}, kvt001{};
    appfiles::FillDefaultSlots(kvt000, kvt001);
    shell::SetParameterCompanyName(kvt000, name);
    shell::SetParameterCompanyName(kvt001, name);
    for (const auto& [file, record] :
         {std::pair{ParameterPath(kDefinitionName), &kvt000}, std::pair{ParameterPath(kSecondDefinitionName), &kvt001}})
        if (const int e = shell::WriteParameterFile(file, *record); e != 0)
            throw AdminError(Words("δεν γράφεται το αρχείο παραμέτρων ", "the parameter file ") + Utf8(file) +
                             Words(": ", " is not written: ") + ErrorCause(static_cast<std::uint16_t>(e)));
}

void WriteCompanyDataFile(int company, const std::string& name) {
    // The record starts as zeros, so a field not set below is stored as 0.
    shell::CompanyRecord data{};
    shell::SetCompanyName(data, name);
    PutI16(data.data(), shell::company::kNumber, static_cast<std::int16_t>(company));
    PutU16(data.data(), shell::company::kCreatedDate, Today());
    const platform::LocalDateTime now = platform::LocalNow();
    // Minutes since midnight: 13:45 is stored as 13 * 60 + 45 = 825.
    PutU16(data.data(), shell::company::kCreatedTime, static_cast<std::uint16_t>(now.hour * 60 + now.minute));
    PutU16(data.data(), shell::company::kLastWorkDate, Today());
    const appfiles::EuroData euro = appfiles::CompanySetup{}.euro;
    // Years are packed as a count from 1900, so 102 is 2002 and the date is 1 January 2002. The
    // rate and decimals are those of a default CompanySetup.
    shell::SetEuroData(data, euro.euroRate, dialogs::PackDate(1, 1, 102), static_cast<std::uint8_t>(euro.euroDecimals));
    if (shell::WriteCompanyDataFile(console::ResolveFileSpec(shell::kCompanyDataSpec), data) != 0)
        throw AdminError(
            Words("δεν γράφεται το αρχείο στοιχείων της εταιρίας", "the company data file is not written"));
}

// The catalogue is built from the same default slots that WriteParameters stored, not from the
// files read back. The two must go on using the same defaults, or the tables file would be made
// under another path than the parameter files name.
void WriteTables(const TablesContent& content) {
    shell::CompanyRecord kvt000{}, kvt001{};
    appfiles::FillDefaultSlots(kvt000, kvt001);
    appfiles::FileCatalogue cat;
    appfiles::BuildFileCatalogueFrom(cat, 1, kvt000.data(), kvt001.data(), "");
    // Entry 15 is the tables file. It has to be created with its capacity before FillTablesFile
    // can put the records in.
    if (!appfiles::CreateCatalogueEntry(cat, 15, kTablesCapacity))
        throw AdminError(Words("δεν δημιουργείται το αρχείο πινάκων ", "the tables file is not made: ") +
                         Utf8(cat[15].path.str()));
    FillTablesFile(cat[15].path.view(), TableRecords(content));
}

// Writes wherever the base directory and the selected company point at the moment; MakeFilesInside
// has set both to the building directory and restores the base afterwards.
void MakeFiles(const CompanyOptions& options) {
    WriteParameters(options.name);
    WriteCompanyDataFile(console::Sys().CompanyNumber(), options.name);
    WriteTables(options.tables);

    appfiles::CompanySetup setup;
    // The capacity option counts items, while the file needs room for records, hence the
    // conversion.
    setup.itemCapacity = ItemRecordsFor(options.capacity, options.tables.warehouses);
    setup.otherCount = kOtherFilesCapacity;
    setup.warehouses = options.tables.warehouses;
    setup.year.priceDecimals = 2;
    setup.year.valueDecimals = 2;
    setup.year.qtyADecimals = 3;
    setup.year.qtyBDecimals = 3;
    setup.year.specDecimals = 2;
    if (!appfiles::CreateCompanyApplicationFiles(setup))
        throw AdminError(Words("η δημιουργία των αρχείων της εταιρίας απέτυχε", "making the company's files failed"));
}

}  // namespace

// With 3 warehouses, 10000 items need 10000 * 4 = 40000 records; with one warehouse they need
// 10000. The product is formed in 32 bits, so the caller's limits must keep it within that range.
std::int32_t ItemRecordsFor(std::int32_t items, int warehouses) {
    return warehouses > 1 ? items * (warehouses + 1) : items;
}

// The company stays selected after the call, also when the answer is false. RequireCompany builds
// on this when it goes on to open the parameters.
bool CompanyExists(int company) {
    SelectCompany(company);
    return platform::OsExists(ParameterPath(kDefinitionName));
}

// A data directory that cannot be opened gives an empty list, because the error goes to ec instead
// of being thrown. The probing changes the selected company, so a caller must select the one it
// wants afterwards.
std::vector<int> InstallationCompanies() {
    std::vector<int> out;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(HostPathOf(shell::CompanyDirectory(0)), ec)) {
        const std::string n = e.path().filename().string();
        // The three-character test also keeps out a directory such as 001.NEW, so a half-made
        // company is not listed. With digits alone left, stoi cannot throw.
        if (!e.is_directory() || n.size() != 3 ||
            !std::all_of(n.begin(), n.end(), [](char c) { return c >= '0' && c <= '9'; }))
            continue;
        const int company = std::stoi(n);
        // Directory 000 is no company; 007 becomes company 7.
        if (company > 0 && CompanyExists(company)) out.push_back(company);
    }
    // The directory iterator promises no order.
    std::sort(out.begin(), out.end());
    return out;
}

void RequireCompany(int company) {
    if (!CompanyExists(company))
        throw AdminError(Words("η εταιρία ", "company ") + std::to_string(company) +
                         Words(" δεν υπάρχει", " does not exist"));
    // The definitions must be loaded before CompanyPathsFault, which takes no argument and judges
    // what is loaded.
    shell::OpenCompanyParameters(kDefinitionName);
    if (const std::string fault = appfiles::CompanyPathsFault(); !fault.empty())
        throw AdminError(Words("η εταιρία ", "company ") + std::to_string(company) +
                         Words(" δεν χρησιμοποιείται: ", " is not used: ") + FaultText(fault));
}

namespace {

// The base directory while company creation builds the company beside its
// place (MakeFilesInside): its files get the company's directory
// NNN.NEW\NNN, 8 characters longer than their own.
std::string BuildingBase(int company) {
    // Company 7 gives "007.NEW\", which is the 8 characters; the number may have three digits at
    // most for that to hold.
    char name[16];
    std::snprintf(name, sizeof name, "%03d.NEW\\", company);
    return shell::WithSeparator(std::string(console::Sys().BaseDirectory())) + name;
}

}  // namespace

// Tries the default paths with the base directory set as it will be during creation, since those
// are the longest the company's files ever get. The real base directory is put back before any
// error is raised.
void RequireCreationPaths(int company) {
    auto& sys = console::Sys();
    const std::string base(sys.BaseDirectory()), building = BuildingBase(company);
    sys.SetBaseDirectory(building);
    const std::string fault = appfiles::DefaultPathsFault(company);
    // What the files add to the installation directory: their paths from
    // the same base made absolute (the root's "\" stands for the one after
    // the directory).
    std::size_t tail = 0;
    // Only a relative base makes the length depend on where the installation lies. A base that
    // starts with "\" or names a drive leaves tail at 0, and the general message is used.
    if (!fault.empty() && !base.empty() && base[0] != '\\' && base.find(':') == std::string::npos) {
        sys.SetBaseDirectory("\\" + building);
        tail = appfiles::LongestDefaultPath(company);
    }
    sys.SetBaseDirectory(base);
    if (fault.empty()) return;
    // With no measured tail, or one that fills a whole catalogue path by itself, no directory
    // length can be recommended. Past this test the limit is at least 1.
    if (tail == 0 || tail >= appfiles::kCataloguePathLength)
        throw AdminError(Words("οι διαδρομές των αρχείων δεν χωρούν: ", "the files' paths do not fit: ") +
                         FaultText(fault));
    // The directory as the host names it: UTF-8, two bytes for a Greek letter.
    std::error_code ec;
    const std::string dir = fs::current_path(ec).string();
    std::size_t chars = 0;
    // UTF-8 continuation bytes have 10 as their top bits and are not counted: two Greek letters
    // are 4 bytes but count as 2 characters.
    for (unsigned char c : dir) chars += (c & 0xC0) != 0x80;
    const std::size_t limit = appfiles::kCataloguePathLength - tail;
    // Once a letter takes more than one byte, a limit in characters would mislead, so the message
    // switches to bytes.
    const bool bytes = chars != dir.size();
    std::string t = Words("ο κατάλογος της εγκατάστασης ", "the installation directory ") + dir +
                    Words(" έχει ", " has ") + std::to_string(chars) + Words(" χαρακτήρες", " characters");
    if (bytes)
        t.append(", ").append(std::to_string(dir.size())) +=
            Words(" bytes (ένα ελληνικό γράμμα πιάνει 2)", " bytes (a Greek letter takes 2)");
    t += Words("· πρέπει να έχει έως ", "; it may have at most ") + std::to_string(limit) +
         (bytes ? std::string(" bytes") : Words(" χαρακτήρες", " characters")) +
         Words(", για να χωρούν οι διαδρομές των αρχείων (έως ", ", so that the files' paths fit (at most ") +
         std::to_string(appfiles::kCataloguePathLength) +
         Words(" bytes η καθεμία· οι εταιρίες φτιάχνονται πρώτα δίπλα στη θέση τους, σε NNN.NEW)",
               " bytes each; a company is made beside its place first, in NNN.NEW)");
    throw AdminError(t);
}

namespace {

// The company's directory on the host, without a trailing separator.
fs::path HostDirectoryOf(int company) {
    fs::path p = fs::path(HostPathOf(shell::CompanyDirectory(company))).lexically_normal();
    // A trailing separator survives lexically_normal as an empty file name. Left there, adding
    // ".NEW" would name something inside the company's directory instead of beside it.
    if (p.filename().empty()) p = p.parent_path();
    return p;
}

// Makes the company's files inside `building` (the directory beside the
// company's own, NNN.NEW): the base directory points into it while the
// files are made, so that the company's directory is NNN.NEW/NNN.
void MakeFilesInside(const fs::path& building, const CompanyOptions& options) {
    auto& sys = console::Sys();
    const std::string base(sys.BaseDirectory());
    // For company 1 the base now ends in 001.NEW\, so the company's directory resolves to
    // 001.NEW\001.
    sys.SetBaseDirectory(shell::WithSeparator(base) + building.filename().string() + "\\");
    try {
        MakeDirectory(shell::CompanyDirectory(sys.CompanyNumber()));
        MakeFiles(options);
    } catch (...) {
        // The base directory is shared by the whole process; if it stayed changed, later paths
        // would resolve inside NNN.NEW.
        sys.SetBaseDirectory(base);
        throw;
    }
    sys.SetBaseDirectory(base);
}

// The installation's option word, as the program takes it at the login:
// the files a company needs depend on it. Without the record the program
// does not start; with a wrong check sum it takes no options, and neither
// does the company made here.
void TakeInstallationOptions() {
    const std::string path = shell::InstallationPath();
    if (!platform::OsExists(path))
        throw AdminError(Words("λείπει το αρχείο εγκατάστασης ", "the installation record is missing: ") +
                         HostPathOf(path) + Words("· η εταιρία δεν δημιουργήθηκε", "; the company was not made"));
    shell::InstallationRecord record;
    if (!shell::ReadInstallationFile(record)) {
        std::fprintf(stderr,
                     "προσοχή: το αρχείο εγκατάστασης %s είναι κατεστραμμένο (άθροισμα ελέγχου)· οι επιλογές της "
                     "εφαρμογής δεν λαμβάνονται υπόψη, όπως και από το πρόγραμμα\n",
                     HostPathOf(path).c_str());
        // Set explicitly, so that no earlier option word stays in force.
        shell::Shell().appOptions = 0;
        return;
    }
    shell::Shell().appOptions = record.AppOptions();
}

}  // namespace

// The options are taken before the files are made because they decide which files are needed. The
// checks up to the building directory write nothing.
void CreateCompany(const std::string& dir, int company, const CompanyOptions& options) {
    EnterInstallation(dir, false);
    TakeInstallationOptions();
    SelectCompany(company);
    if (platform::OsExists(ParameterPath(kDefinitionName)))
        throw AdminError(Words("η εταιρία ", "company ") + std::to_string(company) +
                         Words(" υπάρχει ήδη", " exists already"));
    RequireCreationPaths(company);
    const fs::path target = HostDirectoryOf(company);
    std::error_code ec;
    // An existing empty directory is accepted, since a rename on POSIX may replace one.
    if (fs::exists(target, ec) && !fs::is_empty(target, ec))
        throw AdminError(Words("ο κατάλογος ", "the directory ") + target.string() +
                         Words(" υπάρχει ήδη και δεν είναι κενός", " exists already and is not empty"));
    // The company is made whole beside its place and moved in as the last
    // step; what a killed run left there is thrown away first.
    const fs::path building = target.string() + ".NEW";
    fs::remove_all(building, ec);
    try {
        MakeFilesInside(building, options);
        // Source and target lie under the same parent, so this is a rename and not a copy: the
        // company appears complete or not at all.
        fs::rename(building / target.filename(), target);
    } catch (const fs::filesystem_error& e) {
        fs::remove_all(building, ec);
        throw AdminError(
            Words("δεν μπορώ να μεταφέρω την εταιρία στον κατάλογο ", "cannot move the company to the directory ") +
            target.string() + ": " + ErrnoCause(e.code().value()));
    } catch (...) {
        fs::remove_all(building, ec);
        throw;
    }
    // After the move only the emptied NNN.NEW is left to remove.
    fs::remove_all(building, ec);
    // The same computation as in MakeFiles, so the message tells the room really asked for.
    const std::int32_t records = ItemRecordsFor(options.capacity, options.tables.warehouses);
    std::printf("%s %d \"%s\": %s %s (%s), %s, %s, %s\n", Words("Εταιρία", "Company").c_str(), company,
                Utf8(options.name).c_str(), Words("χώρος για", "room for").c_str(),
                Counted(options.capacity, "είδος", "είδη", "item", "items").c_str(),
                Counted(records, "εγγραφή", "εγγραφές", "record", "records").c_str(),
                Counted(options.tables.warehouses, "αποθήκη", "αποθήκες", "warehouse", "warehouses").c_str(),
                Counted(static_cast<long long>(options.tables.vatRates.size()), "κατηγορία ΦΠΑ", "κατηγορίες ΦΠΑ",
                        "VAT category", "VAT categories")
                    .c_str(),
                Counted(static_cast<long long>(options.tables.categories.size()), "κατηγορία ειδών", "κατηγορίες ειδών",
                        "item category", "item categories")
                    .c_str());
}

}  // namespace vc::admin
