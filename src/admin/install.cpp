/*
 * Makes a new installation and changes operators' keys and names in an existing one.
 * InitInstallation checks the target directory, builds everything in a staging directory inside it
 * and renames the finished entries into place; a failure on the way is undone before the error is
 * passed on. The build works through the process's current directory: the writers use relative
 * paths, so they must run while the staging directory is current. The global system record is
 * filled before the build and written at its end. SetOperator reads the installation record,
 * alters it in memory and writes it back.
 */
#include "admin/install.h"

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <system_error>
#include <vector>

#include "admin/company.h"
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
#include "platform/files.h"
#include "platform/host_locale.h"
#include "records/userfields_files.h"
#include "shell/app_definition.h"
#include "shell/installation.h"
#include "shell/installation_file.h"
#include "shell/operators.h"
#include "shell/service_keys.h"
#include "shell/shell_files.h"

namespace vc::admin {

namespace fs = std::filesystem;
using platform::Words;

namespace {

constexpr std::int32_t kMasterTablesCapacity = 2000;
const std::string kMainOperatorName = "ΔΙΑΧΕΙΡ"_cp;

void WriteFile(std::string_view path, const void* data, std::size_t n) {
    if (const std::uint16_t e = shell::WriteWholeFile(path, data, n))
        throw AdminError(Words("δεν γράφεται το αρχείο ", "cannot write the file ") + Utf8(path) + ": " +
                         ErrorCause(e));
}

// The system record of a new installation, in memory; written last.
void PrepareSystemRecord() {
    console::SystemRecord& sys = console::Sys();
    sys = console::SystemRecord::BuiltIn();
    sys.SetBaseDirectory(kDataDirectory);
    sys.SetFormsDirectory(kFormsDirectory);
    sys.SetSystemDirectory(kSystemDirectory);
}

void WriteSystemRecord() {
    const console::SystemRecord& sys = console::Sys();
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
        throw AdminError(Words("το αρχείο εγκατάστασης ", "the installation record ") +
                         Utf8(shell::InstallationPath()) +
                         Words(" λείπει ή είναι κατεστραμμένο", " is missing or damaged"));
    return rec;
}

void WriteInstallation(const shell::InstallationRecord& rec) {
    // Gives 0 on success, the reverse of ReadInstallationFile, which gives true.
    if (shell::WriteInstallationFile(shell::InstallationPath(), rec) != 0)
        throw AdminError(Words("δεν γράφεται το αρχείο εγκατάστασης ", "cannot write the installation record ") +
                         Utf8(shell::InstallationPath()));
}

void CopyForms() {
    const std::string from = FormsSource();
    // Looked for before anything is copied, so a wrong or empty directory stops the build instead
    // of giving an installation without forms; the loop below passes over an error in listing the
    // directory.
    for (const char* needed : {"FLSTART.FRM", "FL00.FRM"})
        if (!fs::exists(fs::path(from) / needed))
            throw AdminError(Words("δεν βρέθηκε το ", "there is no ") + needed +
                             Words(" στον κατάλογο ", " in the directory ") + from +
                             Words(" (χτίστε το πρόγραμμα, εγκαταστήστε το ή δώστε τον κατάλογο με το VATCONV_FORMS)",
                                   " (build the program, install it, or give the directory with VATCONV_FORMS)"));
    std::error_code ec;
    int copied = 0;
    for (const auto& e : fs::directory_iterator(from, ec)) {
        // The comparison is exact, so a file ending in .frm is not copied.
        if (e.path().extension() != ".FRM") continue;
        // Joined without a separator, so kFormsDirectory has to end with its own.
        const std::string to = std::string(kFormsDirectory) + e.path().filename().string();
        if (const std::uint16_t err = platform::OsCopyFileNew(e.path().string(), to))
            throw AdminError(Words("δεν αντιγράφεται το ", "cannot copy ") + e.path().string() + ": " +
                             ErrorCause(err));
        ++copied;
    }
    std::printf("  %s %s %s %s\n", Words("φόρμες:", "forms:").c_str(),
                Counted(copied, "αρχείο", "αρχεία", "file", "files").c_str(), Words("από", "from").c_str(),
                from.c_str());
}

// The catalogue is built only in memory, for company 0 with the default slots, to learn the path
// of entry 15. That one file is then created, and filled through the same path; the other entries
// are not created here.
void WriteMasterTables() {
    shell::CompanyRecord kvt000{}, kvt001{};
    appfiles::FillDefaultSlots(kvt000, kvt001);
    appfiles::FileCatalogue cat;
    SelectCompany(0);
    appfiles::BuildFileCatalogueFrom(cat, 1, kvt000.data(), kvt001.data(), "");
    if (!appfiles::CreateCatalogueEntry(cat, 15, kMasterTablesCapacity))
        throw AdminError(
            Words("δεν δημιουργείται το κεντρικό αρχείο πινάκων ", "the master tables file is not made: ") +
            Utf8(cat[15].path.str()));
    FillTablesFile(cat[15].path.view(), TableRecords(DefaultTablesContent()));
}

// The four files start as zeros in their full fixed size, the names pair and the adders pair each
// sharing one buffer.
void WriteDefinitionFiles() {
    const std::vector<std::uint8_t> names(records::kFieldNamesFileSize, 0), adders(records::kAccumulatorsFileSize, 0);
    for (const char* f : {"FNAMES.DAT", "DEFNAMES.DAT"})
        WriteFile(console::ResolveFileSpec(f), names.data(), names.size());
    for (const char* f : {"FADDER.DAT", "DEFADDER.DAT"})
        WriteFile(console::ResolveFileSpec(f), adders.data(), adders.size());
}

}  // namespace

std::string FormsSource() {
    const std::string setting = GetEnvText("VATCONV_FORMS");
    if (!setting.empty()) return setting;
    std::error_code ec;
    // The link gives the absolute path of the running program, so the result holds even while the
    // staging directory is current, as it is when CopyForms asks.
    const fs::path bin = fs::read_symlink("/proc/self/exe", ec).parent_path();
    // Beside the program in the build tree; where the installation put
    // them (../share/vatconv/forms from bin/) once installed.
    const fs::path built = bin / "forms";
    if (fs::is_directory(built, ec)) return built.string();
    // Only the text of the path is tidied; whether the directory exists is not looked at here, and
    // CopyForms reports the forms it does not find.
    return (bin / VATCONV_FORMS_FROM_BIN).lexically_normal().string();
}

namespace {

// init builds the installation in this directory inside DIR and moves it
// into place as its last step, so that a run that fails (a full disk) or is
// killed leaves DIR as it found it; SYSTEM.UIO goes last, and a directory
// without it is never taken for an installation.
constexpr const char* kStaging = "INIT.NEW";

std::string Bare(std::string_view dir) { return std::string(dir.substr(0, dir.find('\\'))); }

// The entries of an installation in the order they are moved into place.
std::vector<std::string> Entries() {
    return {Bare(kSystemDirectory), Bare(kFormsDirectory), Bare(kDataDirectory), "SYSTEM.UIO"};
}

// False also for a missing path, a plain file or a directory that cannot be read, so a doubtful
// entry counts as occupied.
bool EmptyDirectory(const fs::path& p) {
    std::error_code ec;
    return fs::is_directory(p, ec) && fs::is_empty(p, ec);
}

// What an init that did not end left: its building directory goes, with
// whatever it had already moved into DIR (everything it made was built
// whole before the first move, so an entry missing from it and present in
// DIR is one it moved).
void RemoveStopped() {
    std::error_code ec;
    if (!fs::exists(kStaging, ec)) return;
    // The build writes SYSTEM.UIO last and the moves take it last, so finding it here means that
    // the build was whole and moves may have begun. If the run was killed after two renames, those
    // two entries are brought back and then deleted with the rest. Without it nothing had been
    // moved, and entries of the same names in DIR are not touched.
    if (fs::exists(fs::path(kStaging) / "SYSTEM.UIO", ec))
        for (const std::string& e : Entries())
            if (!fs::exists(fs::path(kStaging) / e, ec) && fs::exists(e, ec)) fs::rename(e, fs::path(kStaging) / e, ec);
    fs::remove_all(kStaging, ec);
    if (ec)
        throw AdminError(Words("δεν σβήνεται ο κατάλογος ", "cannot remove the directory ") + std::string(kStaging) +
                         Words(" μιας εγκατάστασης που διακόπηκε: ", " of an interrupted installation: ") +
                         ErrnoCause(ec.value()));
}

void MoveIntoPlace() {
    std::vector<std::string> moved;
    for (const std::string& e : Entries()) {
        std::error_code ec;
        // The staging directory lies inside the target, so this is normally a rename within one
        // file system, with no copying. A directory may replace an empty one, which is why
        // InitInstallation lets empty ones stand.
        fs::rename(fs::path(kStaging) / e, e, ec);
        if (ec) {
            std::error_code back;
            // What was already moved goes back into the staging directory, where the caller's
            // clean-up deletes it with the rest.
            for (const std::string& m : moved) fs::rename(m, fs::path(kStaging) / m, back);
            throw AdminError(Words("δεν μεταφέρεται το ", "cannot move ") + e +
                             Words(" στη θέση του: ", " into place: ") + ErrnoCause(ec.value()) +
                             Words("· δεν έγινε τίποτα", "; nothing was done"));
        }
        moved.push_back(e);
    }
    std::error_code ec;
    // Removes an empty directory only. An error is passed over, since the installation is complete
    // by now.
    fs::remove(kStaging, ec);
}

// Must run with the staging directory current. The directories come first because the later steps
// write into them, and SYSTEM.UIO comes last because RemoveStopped takes its presence as the sign
// of a finished build.
void BuildInstallation(const std::string& key) {
    for (std::string_view d : {kSystemDirectory, kFormsDirectory, kDataDirectory}) MakeDirectory(d);
    WriteRegistry();
    shell::InstallationRecord rec = shell::NewInstallationRecord();
    rec.SetOperatorKey(0, key);
    rec.SetOperatorName(0, kMainOperatorName);
    WriteInstallation(rec);
    CopyForms();
    WriteMasterTables();
    WriteDefinitionFiles();
    WriteSystemRecord();
}

// The login takes the service keys first, then the operators in their
// order: a key someone has already would log the new one in as that one.
void RequireKeyOfNobodyElse(const std::string& key, const shell::InstallationRecord& rec, int self) {
    // self is the operator being changed, who is left out of the search so that setting the same
    // key again is not refused.
    const int other = shell::OperatorWithKey(key, rec, self);
    if (other != shell::kNoOperator)
        throw AdminError(Words("το κλειδί αυτό το έχει ήδη ο χειριστής ", "operator ") + std::to_string(other) +
                         Words(", και η είσοδος θα έβρισκε εκείνον· δώστε άλλο κλειδί· τίποτα δεν άλλαξε",
                               " has this key already, and the login would find that operator; give another key; "
                               "nothing was changed"));
    for (const auto& set : shell::ServiceKeys())
        for (const std::string& hash : set)
            if (shell::ServiceKeyMatches(key, hash))
                throw AdminError(
                    Words("το κλειδί αυτό είναι κλειδί υπηρεσίας, και η είσοδος θα έδινε τον χειριστή "
                          "υπηρεσίας· δώστε άλλο κλειδί· τίποτα δεν άλλαξε",
                          "this key is a service key, and the login would give the service operator; "
                          "give another key; nothing was changed"));
}

}  // namespace

void InitInstallation(const std::string& dir, const std::string& keyUtf8, const std::optional<std::string>& group) {
    // The key and the group are worked out before the directory is entered, so an error in either
    // leaves the disk as it was.
    const std::string key = OperatorKeyText(keyUtf8);
    const unsigned gid = group ? GroupIdOf(*group) : 0;
    std::error_code ec;
    // Asked before EnterInstallation, which may make the directory; giveUp removes it only if it
    // was not there before.
    const bool dirExisted = fs::exists(dir, ec);
    EnterInstallation(dir, true);
    // An absolute path is needed to come back from the staging directory, as dir may be relative
    // to where the command was started.
    const std::string home = fs::current_path(ec).string();
    // The staging name is relative, so nothing is deleted unless the process is back in the target
    // directory first. Errors are kept in ec and not thrown, so the caller sees the error that
    // caused the retreat.
    const auto giveUp = [&] {
        if (::chdir(home.c_str()) == 0) fs::remove_all(kStaging, ec);
        if (!dirExisted && EmptyDirectory(home)) fs::remove(home, ec);
    };
    try {
        // Must come before RemoveStopped: SYSTEM.UIO in place means that the moves were completed,
        // and such an installation must not be taken back.
        if (fs::exists("SYSTEM.UIO"))
            throw AdminError(Words("υπάρχει ήδη εγκατάσταση στον κατάλογο ", "there is an installation already in ") +
                             dir);
        RemoveStopped();
        // Comes after RemoveStopped, so entries that a stopped run had moved here are gone and do
        // not count as someone else's.
        for (const std::string& e : Entries())
            if (fs::exists(e, ec) && !EmptyDirectory(e))
                throw AdminError(Words("ο κατάλογος ", "the directory ") + dir + Words(" έχει ήδη ", " has ") + e +
                                 Words("· η εγκατάσταση γίνεται σε κατάλογο χωρίς αυτό",
                                       " already; an installation is made in a directory without it"));
        PrepareSystemRecord();
        RequireCreationPaths(999);
        if (group) {
            // Done before the staging directory is made, so that directory and all that is built
            // in it come after the change of modes.
            GiveToGroup(".", gid, false);
            platform::FollowInstallationModes();
        }
        MakeDirectory(kStaging);
        if (::chdir(kStaging) != 0)
            throw AdminError(Words("δεν μπορώ να μπω στον κατάλογο ", "cannot enter the directory ") +
                             std::string(kStaging));
        BuildInstallation(key);
        if (::chdir(home.c_str()) != 0)
            throw AdminError(Words("δεν μπορώ να μπω στον κατάλογο ", "cannot enter the directory ") + dir);
        // The group is given while the entries are still in the staging directory, so they appear
        // in place with it already set, and a failure here has moved nothing.
        if (group)
            for (const std::string& made : Entries()) GiveToGroup((fs::path(kStaging) / made).string(), gid);
        MoveIntoPlace();
    } catch (...) {
        giveUp();
        throw;
    }
    std::printf(
        Words("Εγκατάσταση στον κατάλογο %s: SYSTEM.UIO, %s (KVT.APL, KVT.SYS, χειριστής 0), %s, %s (πίνακες, "
              "ορισμοί πεδίων)\n",
              "Installation in the directory %s: SYSTEM.UIO, %s (KVT.APL, KVT.SYS, operator 0), %s, %s (tables, "
              "field definitions)\n")
            .c_str(),
        dir.c_str(), std::string(kSystemDirectory).c_str(), std::string(kFormsDirectory).c_str(),
        std::string(kDataDirectory).c_str());
    if (group)
        std::printf(Words("  ομάδα %s: κατάλογοι 2770, αρχεία 0660· ό,τι φτιάχνουν αργότερα τα προγράμματα ακολουθεί\n",
                          "  group %s: directories 2770, files 0660; what the programs make later follows\n")
                        .c_str(),
                    group->c_str());
}

// Replaces the key of operator n and, when a name is given, the name too; without one the present
// name stays. The number, key and name are checked or converted before the installation is
// entered.
void SetOperator(const std::string& dir, int n, const std::string& keyUtf8,
                 const std::optional<std::string>& nameUtf8) {
    if (n < 0 || n >= shell::kOperatorCount)
        throw AdminError(Words("ο αριθμός χειριστή είναι από 0 έως 7", "the operator number is 0 to 7"));
    const std::string key = OperatorKeyText(keyUtf8);
    const std::optional<std::string> name =
        nameUtf8
            ? std::optional<std::string>(CodePageText(*nameUtf8, shell::kOperatorKeyLength, Words("όνομα", "name")))
            : std::nullopt;
    EnterInstallation(dir, false);
    shell::InstallationRecord rec = ReadInstallation();
    // Checked against the record as read, before it is altered, so a refusal leaves the file
    // unwritten.
    RequireKeyOfNobodyElse(key, rec, n);
    rec.SetOperatorKey(n, key);
    if (name) rec.SetOperatorName(n, *name);
    WriteInstallation(rec);
    const std::string done =
        name ? Words("κλειδί και όνομα ορίστηκαν", "key and name set") : Words("το κλειδί ορίστηκε", "key set");
    std::printf("%s %d: %s\n", Words("Χειριστής", "Operator").c_str(), n, done.c_str());
}

}  // namespace vc::admin
