/*
 * Protects a company's files during a version upgrade by copying them first and putting them back
 * when a step fails or a run was cut short. A list file drives it all: it is written under a
 * temporary name before the copies and renamed once they are complete, so the final name means
 * that a full set exists. EnsureUpgradeBackup makes the set, RestoreUpgradeBackup undoes the
 * upgrade and DiscardUpgradeBackup drops the set. GuardedVersionStep wraps each registered step,
 * and RecoverInterruptedUpgrade settles what an earlier run left behind. The Upgrade() state
 * remembers which list belongs to this run and which step came last.
 */
#include "appfiles/upgrade_backup.h"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <set>
#include <vector>

#include "appfiles/catalogue.h"
#include "appfiles/currency_file.h"
#include "appfiles/memory.h"
#include "appfiles/opening.h"
#include "appfiles/params_load.h"
#include "appfiles/state.h"
#include "appfiles/upgrade_chain.h"
#include "appfiles/upgrade_frame.h"
#include "appfiles/upgrade_steps.h"
#include "console/file_spec.h"
#include "console/message_box.h"
#include "console/status_line.h"
#include "core/cp737.h"
#include "platform/file_modes.h"
#include "platform/files.h"
#include "platform/host_path.h"
#include "records/file_create.h"
#include "records/records_state.h"
#include "records/uf_file.h"
#include "shell/company_data.h"

namespace vc::appfiles {

namespace {

std::string ListPath() { return console::ResolveFileSpec("@UPGRADE.LST"); }
std::string NewListPath() { return console::ResolveFileSpec("@UPGRADE.NEW"); }
std::string CopyName(std::string_view path) { return std::string(path) + ".UPG"; }

// What each step writes: catalogue entries (data and every index) and the
// files outside the catalogue.
struct StepFiles {
    // The version that the step leads to; the step counts for a company whose stored tag is lower.
    std::string_view version;
    std::array<int, 6> entries;  // 0 ends the list
    bool currency = false, printForm = false, companyData = false;
};

// A step that starts writing another file needs it added here, or a restore would leave that file
// converted among the old ones.
constexpr StepFiles kStepFiles[] = {
    {"(V.9.00)", {4, 7, 8, 9, 10, 15}, true},
    {"(V.9.04)", {38, 40}, false, true},
    {"(V.9.08)", {1}},
    {"(V.9.20)", {2, 40, 15}, true, false, true},
    {"(V.9.30)", {1}},
    {"(V.9.45)", {2, 5, 15}},
    {"(V.9.59)", {1}},
    {"(V.9.60)", {2}},
    {"(V.9.65)", {1, 2}},
    {"(V.9.70)", {7, 15}},
    {"(V.9.71)", {1, 15}},
    {"(V.9.74)", {1}},
    {"(V.9.75)", {1, 4, 7, 8, 9, 10}},
};

// A whole copy of a file, written through; false on any failure, with the
// destination removed. Host I/O, so that the copy does not depend on the
// sharing of files this program holds open.
bool CopyWhole(const std::string& from, const std::string& to) {
    const platform::HostPath src = platform::ResolveHostPath(from);
    const platform::HostPath dst = platform::ResolveHostPath(to);
    if (src.error != 0 || dst.error != 0 || !src.exists) return false;
    const int in = ::open(src.path.c_str(), O_RDONLY);
    if (in < 0) return false;
    const int out = ::open(dst.path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    if (out < 0) {
        ::close(in);
        return false;
    }
    platform::FollowDirectoryMode(out, dst.path);
    std::vector<char> buf(1 << 16);
    bool ok = true;
    for (;;) {
        const ssize_t got = ::read(in, buf.data(), buf.size());
        if (got < 0) ok = false;
        if (got <= 0) break;
        // A write may take fewer bytes than asked, so the rest is offered again until the block is
        // out.
        for (ssize_t put = 0; put < got && ok;) {
            const ssize_t n = ::write(out, buf.data() + put, static_cast<std::size_t>(got - put));
            if (n <= 0)
                ok = false;
            else
                put += n;
        }
        if (!ok) break;
    }
    // The call stands before "&& ok" so that it runs even after an earlier failure. Its own result
    // counts too, since a full disk may show only at fsync or close.
    ok = ::fsync(out) == 0 && ok;
    ok = ::close(out) == 0 && ok;
    ::close(in);
    if (!ok) ::unlink(dst.path.c_str());
    return ok;
}

// The first line is the stored version tag. Each further line is "1 path" for a file that existed
// or "0 path" for one that did not, ending in CR LF. A short write counts as failure and removes
// the list.
bool WriteList(const std::string& path, const std::string& tag, const std::vector<UpgradeFile>& files) {
    std::string text = tag + "\r\n";
    for (const UpgradeFile& f : files) text += (f.existed ? "1 " : "0 ") + f.path + "\r\n";
    const platform::HostPath host = platform::ResolveHostPath(path);
    if (host.error != 0) return false;
    const int fd = ::open(host.path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    if (fd < 0) return false;
    platform::FollowDirectoryMode(fd, host.path);
    const bool ok = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size()) && ::fsync(fd) == 0;
    ::close(fd);
    if (!ok) ::unlink(host.path.c_str());
    return ok;
}

// True once a first line was read, even if no files follow; an empty file gives false. Lines that
// do not start with "0 " or "1 " are skipped, and a last line without CR LF is still taken.
bool ReadList(const std::string& path, std::string& tag, std::vector<UpgradeFile>& files) {
    const platform::HostPath host = platform::ResolveHostPath(path);
    if (host.error != 0 || !host.exists) return false;
    const int fd = ::open(host.path.c_str(), O_RDONLY);
    if (fd < 0) return false;
    std::string text;
    std::vector<char> buf(4096);
    for (ssize_t n; (n = ::read(fd, buf.data(), buf.size())) > 0;) text.append(buf.data(), static_cast<std::size_t>(n));
    ::close(fd);
    files.clear();
    bool first = true;
    for (std::size_t at = 0; at < text.size();) {
        std::size_t end = text.find("\r\n", at);
        if (end == std::string::npos) end = text.size();
        const std::string line = text.substr(at, end - at);
        at = end + 2;
        if (first) {
            tag = line;
            first = false;
        } else if (line.size() > 2 && (line[0] == '0' || line[0] == '1') && line[1] == ' ') {
            files.push_back(UpgradeFile{line.substr(2), line[0] == '1'});
        }
    }
    return !first;
}

void DeleteCopies(const std::vector<UpgradeFile>& files) {
    for (const UpgradeFile& f : files)
        if (platform::OsExists(CopyName(f.path))) platform::OsDelete(CopyName(f.path));
}

void ShowNoRoomForCopies() {
    console::MessageBox(
        "ΠΡΟΣΟΧΗ : Δεν υπάρχει χώρος στον δίσκο για τα αντίγραφα|───────   των αρχείων πριν τη μετατροπή."_cp);
}

void ShowRestored() {
    console::MessageBox(
        "ΠΡΟΣΟΧΗ : Η μετατροπή των αρχείων δεν ολοκληρώθηκε.|───────   Τα αρχεία της εταιρίας επανήλθαν όπως ήταν|          πριν τη μετατροπή."_cp);
}

// Reads the tag from the file itself, not from the copy in App().memory. A file that cannot be
// opened gives an empty tag, which RecoverInterruptedUpgrade treats as an unfinished upgrade.
std::string StoredTagOnDisk() {
    AppFile m;
    if (!OpenAppFile(m, records::OpenMode::kShared, MemoryPath(), 0).ok()) return {};
    std::array<std::uint8_t, kMemorySize> rec{};
    // A record that cannot be read leaves zeros: no tag.
    (void)records::UfReadRec(m.DataH(), m.Data(), 1, rec.data(), rec.size(), false);
    CloseAppFile(m);
    return MemoryVersion(rec.data());
}

// Copies of an unfinished set (the list was never completed): the files
// themselves were not written yet.
void RemoveUnfinishedCopies() {
    std::string tag;
    std::vector<UpgradeFile> files;
    if (!ReadList(NewListPath(), tag, files)) return;
    DeleteCopies(files);
    platform::OsDelete(NewListPath());
}

}  // namespace

// Entry 16 is included whatever the tag. From "(V.9.70)" the steps 9.71, 9.74 and 9.75 apply,
// giving entries 16, 1, 15, 4, 7, 8, 9, 10. Entry 1 occurs in all three, but the seen set lets
// each path in once. Whether a file exists is noted now, before any step can create it.
std::vector<UpgradeFile> UpgradeFilesFrom(std::string_view storedTag) {
    FileCatalogue cat;
    BuildFileCatalogue(cat, App().yearNumber);
    std::vector<UpgradeFile> out;
    std::set<std::string> seen;
    const auto add = [&](const std::string& path) {
        if (seen.insert(path).second) out.push_back(UpgradeFile{path, platform::OsExists(path)});
    };
    const auto addEntry = [&](int e) {
        // Part 0 is included and so is the last index, so an entry with two indexes gives three
        // files.
        for (int part = 0; part <= cat[e].indexCount; ++part) add(records::UfFileName(cat[e].path.view(), part));
    };
    addEntry(16);
    for (const StepFiles& s : kStepFiles) {
        if (CompareVersionTags(storedTag, s.version) >= 0) continue;
        for (int e : s.entries)
            if (e != 0) addEntry(e);
        if (s.currency) {
            add(console::ResolveFileSpec("@FFCURR.DAT"));
            add(console::ResolveFileSpec("@FFCURD.DAT"));
        }
        if (s.printForm) add(console::ResolveFileSpec("@KVT061.pgf"));
        if (s.companyData) add(console::ResolveFileSpec(shell::kCompanyDataSpec));
    }
    return out;
}

bool UpgradeBackupExists() { return platform::OsExists(ListPath()); }

bool EnsureUpgradeBackup() {
    // A complete set is kept and not made again: the files may be partly converted by now, and
    // copying them would overwrite the only old state.
    if (UpgradeBackupExists()) {
        Upgrade().ownManifest = ListPath();
        return true;
    }
    RemoveUnfinishedCopies();
    const std::string tag = MemoryVersion(App().memory.data());
    const std::vector<UpgradeFile> files = UpgradeFilesFrom(tag);
    console::StatusLine(console::kStatusMessage, "- Αντίγραφα Αρχείων πριν τη μετατροπή..."_cp, 18);
    // The list goes first, so that if the program stops during copying, RemoveUnfinishedCopies can
    // find and delete the copies already made.
    bool ok = WriteList(NewListPath(), tag, files);
    for (const UpgradeFile& f : files) {
        if (ok && f.existed) ok = CopyWhole(f.path, CopyName(f.path));
        console::StatusLine(console::kStatusSpinner, {}, 0);
    }
    // The rename comes last, as from then on the set counts as complete and may be used for a
    // restore.
    if (ok) ok = platform::OsRename(NewListPath(), ListPath()) == 0;
    console::StatusLine(console::kStatusSpinnerOff, {}, 0);
    console::StatusLine(console::kStatusClear, {}, 0);
    if (!ok) {
        DeleteCopies(files);
        platform::OsDelete(NewListPath());
        ShowNoRoomForCopies();
        return false;
    }
    Upgrade().ownManifest = ListPath();
    return true;
}

// Returns true only when every file is back. After a failure the list and the copies stay, so the
// restore can be tried again.
bool RestoreUpgradeBackup() {
    std::string tag;
    std::vector<UpgradeFile> files;
    if (!ReadList(ListPath(), tag, files)) return false;
    // Noted before the files are closed, so that the tables can be reopened in the same mode at
    // the end, whatever the outcome.
    const bool tablesOpen = Files().tables.data.open;
    const records::OpenMode tablesMode = Files().tables.data.Mode();
    CloseApplicationFiles();
    CloseCurrencies();
    bool ok = true;
    // One failure does not stop the loop; the remaining files are still put back. A file that was
    // not there before the upgrade is deleted.
    for (const UpgradeFile& f : files) {
        if (f.existed)
            ok = CopyWhole(CopyName(f.path), f.path) && ok;
        else if (platform::OsExists(f.path))
            ok = platform::OsDelete(f.path) == 0 && ok;
        const std::string ext = f.path.size() > 4 ? f.path.substr(f.path.size() - 4) : std::string();
        if (ext == ".DAT") {
            const std::string cnv = records::ConversionBackupName(f.path.substr(0, f.path.size() - 4));
            if (platform::OsExists(cnv)) platform::OsDelete(cnv);
        }
    }
    if (ok) {
        // The list goes before the copies. The other way round, a stop in between would leave a
        // list that names copies already deleted.
        platform::OsDelete(ListPath());
        DeleteCopies(files);
        Upgrade().ownManifest.clear();
        Upgrade().lastVersion.clear();
    } else {
        console::MessageBox(
            "ΠΡΟΣΟΧΗ : Τα αρχεία της εταιρίας δεν επανήλθαν όλα.|───────   Τα αντίγραφα (.UPG) έμειναν στον φάκελο|          της εταιρίας."_cp);
    }
    if (tablesOpen) OpenCompanyTables(tablesMode);
    return ok;
}

void DiscardUpgradeBackup() {
    std::string tag;
    std::vector<UpgradeFile> files;
    // Read before it is deleted, because only the list names the copies.
    const bool listed = ReadList(ListPath(), tag, files);
    platform::OsDelete(ListPath());
    if (listed) DeleteCopies(files);
    Upgrade().ownManifest.clear();
    Upgrade().lastVersion.clear();
}

// True means that a cut-short upgrade was found, even if the restore then failed. When the stored
// tag already equals kSystemVersion, the upgrade had finished and only the clean-up was left.
bool RecoverInterruptedUpgrade() {
    if (!UpgradeBackupExists()) {
        RemoveUnfinishedCopies();
        return false;
    }
    if (StoredTagOnDisk() == kSystemVersion) {
        DiscardUpgradeBackup();
        return false;
    }
    if (RestoreUpgradeBackup()) ShowRestored();
    return true;
}

bool GuardedVersionStep(std::string_view version, records::OpenMode mode) {
    UpgradeState& u = Upgrade();
    // The step continues the current walk only if the list was made by this run and the version is
    // higher than the last one. After 9.30, step 9.45 continues; 9.30 again counts as a new walk.
    const bool sameWalk = !u.ownManifest.empty() && u.ownManifest == ListPath() && !u.lastVersion.empty() &&
                          CompareVersionTags(u.lastVersion, version) < 0;
    if (!sameWalk) {
        u.ownManifest.clear();
        // Copies of a walk that did not end: the files go back before any
        // step runs again, and the company is opened anew.
        if (UpgradeBackupExists()) {
            if (RestoreUpgradeBackup()) ShowRestored();
            return false;
        }
        RemoveUnfinishedCopies();
    }
    // Set before the step runs, so that a repeat of a failed step is not taken for a continuation.
    u.lastVersion = std::string(version);
    bool ok = false;
    try {
        ok = VersionStep(version, mode);
    } catch (...) {
        // The files go back before the exception travels on, so the caller does not meet
        // half-converted files when the restore succeeds.
        if (!u.ownManifest.empty() && UpgradeBackupExists()) RestoreUpgradeBackup();
        throw;
    }
    // A failed step undoes the whole walk, earlier successful steps included, because the copies
    // date from before the first conversion.
    if (!ok && !u.ownManifest.empty() && UpgradeBackupExists() && RestoreUpgradeBackup()) ShowRestored();
    return ok;
}

// Each handler keeps its own string copy of the version, so it does not depend on the chain entry
// when it is called later.
void RegisterUpgradeSteps() {
    for (const UpgradeChainEntry& e : UpgradeChain())
        RegisterVersionStep(
            e.version, [v = std::string(e.version)](records::OpenMode mode) { return GuardedVersionStep(v, mode); });
}

}  // namespace vc::appfiles
