#include "admin/install.h"

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <system_error>
#include <vector>

#include "admin/install_group.h"
#include "admin/session.h"
#include "admin/tables_content.h"
#include "admin/text_args.h"
#include "appfiles/catalogue.h"
#include "appfiles/company_setup.h"
#include "appfiles/creation_files.h"
#include "console/file_spec.h"
#include "console/state.h"
#include "console/system_record.h"
#include "core/cp737.h"
#include "core/environment.h"
#include "platform/file_modes.h"
#include "records/userfields_files.h"
#include "shell/app_definition.h"
#include "shell/installation.h"
#include "shell/installation_file.h"
#include "shell/shell_files.h"

namespace vc::admin {

namespace fs = std::filesystem;

namespace {

constexpr std::int32_t kMasterTablesCapacity = 2000;
const std::string kMainOperatorName = "ΔΙΑΧΕΙΡ"_cp;

void WriteFile(std::string_view path, const void* data, std::size_t n) {
    if (shell::WriteWholeFile(path, data, n) != 0) throw AdminError("δεν γράφεται το αρχείο " + std::string(path));
}

void WriteSystemRecord() {
    console::SystemRecord& sys = console::Sys();
    sys = console::SystemRecord::BuiltIn();
    sys.SetBaseDirectory(kDataDirectory);
    sys.SetFormsDirectory(kFormsDirectory);
    sys.SetSystemDirectory(kSystemDirectory);
    WriteFile("SYSTEM.UIO", sys.bytes.data(), sys.bytes.size());
}

void WriteRegistry() {
    shell::AppDefinition def;
    def.title = "Διαχείριση Αποθήκης"_cp;
    def.definitionName = std::string(kDefinitionName);
    def.multiCompany = true;
    const std::string text = shell::FormatAppDefinition(def, "Εμπορική Διαχείριση"_cp);
    WriteFile(shell::SystemFile(std::string(kAppCode) + ".APL"), text.data(), text.size());
}

shell::InstallationRecord ReadInstallation() {
    shell::InstallationRecord rec;
    if (!shell::ReadInstallationFile(rec))
        throw AdminError("το αρχείο εγκατάστασης " + shell::InstallationPath() + " λείπει ή είναι κατεστραμμένο");
    return rec;
}

void WriteInstallation(const shell::InstallationRecord& rec) {
    if (shell::WriteInstallationFile(shell::InstallationPath(), rec) != 0)
        throw AdminError("δεν γράφεται το αρχείο εγκατάστασης " + shell::InstallationPath());
}

void CopyForms() {
    const std::string from = FormsSource();
    std::error_code ec;
    int copied = 0;
    for (const auto& e : fs::directory_iterator(from, ec)) {
        if (e.path().extension() != ".FRM") continue;
        fs::copy_file(e.path(), HostPathOf(std::string(kFormsDirectory)) + "/" + e.path().filename().string(),
                      fs::copy_options::overwrite_existing, ec);
        if (ec) throw AdminError("δεν αντιγράφεται το " + e.path().string() + ": " + ec.message());
        ++copied;
    }
    for (const char* needed : {"FLSTART.FRM", "FL00.FRM"})
        if (!fs::exists(fs::path(from) / needed))
            throw AdminError("δεν βρέθηκε το " + std::string(needed) + " στον κατάλογο " + from +
                             " (χτίστε το πρόγραμμα ή δώστε τον κατάλογο με το VATCONV_FORMS)");
    std::printf("  φόρμες: %d αρχεία από %s\n", copied, from.c_str());
}

void WriteMasterTables() {
    shell::CompanyRecord kvt000{}, kvt001{};
    appfiles::FillDefaultSlots(kvt000, kvt001);
    appfiles::FileCatalogue cat;
    SelectCompany(0);
    appfiles::BuildFileCatalogueFrom(cat, 1, kvt000.data(), kvt001.data(), "");
    if (!appfiles::CreateCatalogueEntry(cat, 15, kMasterTablesCapacity))
        throw AdminError("δεν δημιουργείται το κεντρικό αρχείο πινάκων " + cat[15].path.str());
    FillTablesFile(cat[15].path.view(), TableRecords(DefaultTablesContent()));
}

void WriteDefinitionFiles() {
    const std::vector<std::uint8_t> names(records::kFieldNamesFileSize, 0), adders(records::kAccumulatorsFileSize, 0);
    for (const char* f : {"FNAMES.DAT", "DEFNAMES.DAT"}) WriteFile(console::ResolveFileSpec(f), names.data(), names.size());
    for (const char* f : {"FADDER.DAT", "DEFADDER.DAT"}) WriteFile(console::ResolveFileSpec(f), adders.data(), adders.size());
}

}  // namespace

std::string FormsSource() {
    const std::string setting = GetEnvText("VATCONV_FORMS");
    if (!setting.empty()) return setting;
    std::error_code ec;
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    return (exe.parent_path() / "forms").string();
}

void InitInstallation(const std::string& dir, const std::string& keyUtf8, const std::optional<std::string>& group) {
    const std::string key = OperatorKeyText(keyUtf8);
    const unsigned gid = group ? GroupIdOf(*group) : 0;
    const std::string forms = FormsSource();
    EnterInstallation(dir, true);
    if (fs::exists("SYSTEM.UIO")) throw AdminError("υπάρχει ήδη εγκατάσταση στον κατάλογο " + dir);
    if (group) {
        GiveToGroup(".", gid, false);
        platform::FollowInstallationModes();
    }
    WriteSystemRecord();
    for (std::string_view d : {kSystemDirectory, kFormsDirectory, kDataDirectory}) MakeDirectory(d);
    WriteRegistry();
    shell::InstallationRecord rec = shell::NewInstallationRecord();
    rec.SetOperatorKey(0, key);
    rec.SetOperatorName(0, kMainOperatorName);
    WriteInstallation(rec);
    CopyForms();
    WriteMasterTables();
    WriteDefinitionFiles();
    if (group)
        for (const char* made : {"SYSTEM.UIO", "SYS", "FORMS", "DATA"}) GiveToGroup(made, gid);
    std::printf("Εγκατάσταση στον κατάλογο %s: SYSTEM.UIO, %s (KVT.APL, KVT.SYS, χειριστής 0), %s, %s (πίνακες, "
                "ορισμοί πεδίων)\n",
                dir.c_str(), std::string(kSystemDirectory).c_str(), std::string(kFormsDirectory).c_str(),
                std::string(kDataDirectory).c_str());
    if (group)
        std::printf("  ομάδα %s: κατάλογοι 2770, αρχεία 0660· ό,τι φτιάχνουν αργότερα τα προγράμματα ακολουθεί\n",
                    group->c_str());
}

void SetOperator(const std::string& dir, int n, const std::string& keyUtf8, const std::optional<std::string>& nameUtf8) {
    if (n < 0 || n >= shell::kOperatorCount) throw AdminError("ο αριθμός χειριστή είναι από 0 έως 7");
    const std::string key = OperatorKeyText(keyUtf8);
    const std::optional<std::string> name =
        nameUtf8 ? std::optional<std::string>(CodePageText(*nameUtf8, shell::kOperatorKeyLength, "όνομα")) : std::nullopt;
    EnterInstallation(dir, false);
    shell::InstallationRecord rec = ReadInstallation();
    rec.SetOperatorKey(n, key);
    if (name) rec.SetOperatorName(n, *name);
    WriteInstallation(rec);
    std::printf("Χειριστής %d: κλειδί%s ορίστηκε\n", n, name ? " και όνομα" : "");
}

}  // namespace vc::admin
