/*
 * Examines the permission bits, type and group of a directory tree's entries and turns each
 * unsuitable one into a line of the report. ModeFaults settles once whether the current directory
 * belongs to a group, and that answer selects which rules apply to every entry it visits. The
 * system directory and the service key path become host paths before the walk, so that entries can
 * be compared with them. OpenInstallationNote covers the case of no group and looks at the current
 * directory alone, so both functions expect the process to stand in the installation.
 */
#include "admin/check_modes.h"

#include <sys/stat.h>

#include <cstdio>
#include <filesystem>

#include "admin/service_key.h"
#include "admin/session.h"
#include "platform/file_modes.h"
#include "platform/host_locale.h"
#include "platform/host_path.h"
#include "shell/service_keys.h"
#include "shell/shell_files.h"

namespace vc::admin {

using platform::Words;

namespace fs = std::filesystem;

namespace {

// The mask keeps the twelve permission bits, so at most four digits are printed: a directory's
// st_mode of 042770 gives "2770".
std::string Octal(unsigned mode) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "%04o", mode & 07777);
    return buf;
}

std::string Shown(const fs::path& p) {
    std::string s = p.lexically_normal().string();
    if (s.rfind("./", 0) == 0) s.erase(0, 2);
    return s.empty() ? "." : s;
}

// Both sides are normalised first, so "./SYS/KVT.SYS" and "sys/kvt.sys" compare as the same path.
// The work is on the text alone; links are not resolved.
bool SameHostPath(const fs::path& a, const std::string& b) {
    return platform::SameNameCaseBlind(fs::path(a).lexically_normal().string(),
                                       fs::path(b).lexically_normal().string());
}

// A name needs something before its ".SYS" and must lie directly in the system directory; a file
// deeper down does not count.
bool IsInstallationRecord(const fs::path& p, const std::string& systemDir) {
    const std::string name = p.filename().string();
    return name.size() > 4 && platform::SameNameCaseBlind(name.substr(name.size() - 4), ".SYS") &&
           SameHostPath(p.parent_path(), systemDir);
}

}  // namespace

std::vector<std::string> ModeFaults(const std::string& root) {
    std::vector<std::string> faults;
    unsigned gid = 0;
    const bool group = platform::IsGroupDirectory(".", &gid);
    // Trailing separators are dropped below because parent_path() of an entry has none, and "SYS/"
    // would not equal "SYS".
    std::string systemDir = HostPathOf(shell::WithSeparator(shell::SystemFile("")));
    while (systemDir.size() > 1 && systemDir.back() == '/') systemDir.pop_back();
    const std::string serviceKeys = HostPathOf(shell::ServiceKeyPath());

    auto look = [&](const fs::path& p) {
        struct stat st;
        // Links are skipped since their own mode bits say nothing about the target; an entry that
        // cannot be examined is passed over without a fault.
        if (::lstat(p.c_str(), &st) != 0 || S_ISLNK(st.st_mode)) return;
        const unsigned mode = st.st_mode & 07777;
        const bool dir = S_ISDIR(st.st_mode);
        const std::string at = Shown(p) + ": " + Octal(mode);
        // Beyond its mode, this file is put through ReadAdminFile, and the refusal is reported
        // with its cause. The text read is dropped.
        if (SameHostPath(p, serviceKeys)) {
            std::string text;
            unsigned owner = 0;
            const platform::AdminFile verdict = platform::ReadAdminFile(shell::ServiceKeyPath(), text, &owner);
            if (verdict != platform::AdminFile::kAccepted && verdict != platform::AdminFile::kMissing)
                faults.push_back(at +
                                 Words(": τα προγράμματα δεν δέχονται αυτό το αρχείο κλειδιών υπηρεσίας· ",
                                       ": the programs refuse this service key file; ") +
                                 ServiceKeyFileRefusal(verdict, owner));
        }
        // The chain gives one fault at most about outside users, the gravest first: in a group
        // installation 0666 is reported as writable by everybody, 0664 as open outside the group.
        if (mode & S_IWOTH) {
            faults.push_back(at + Words(": μπορεί να το αλλάξει κάθε χρήστης του μηχανήματος",
                                        ": every user of the machine may change it"));
        } else if (group && (mode & S_IRWXO)) {
            faults.push_back(at + Words(": ανοίγει και σε χρήστες έξω από την ομάδα της εγκατάστασης",
                                        ": it is open to users outside the installation's group"));
        } else if (!group && !dir && (mode & S_IROTH) && IsInstallationRecord(p, systemDir)) {
            faults.push_back(at + Words(": κάθε χρήστης του μηχανήματος διαβάζει τα κλειδιά των χειριστών",
                                        ": every user of the machine reads the operators' keys"));
        }
        if (!group) return;
        if (st.st_gid != gid)
            faults.push_back(at + Words(": ανήκει σε άλλη ομάδα (", ": it belongs to another group (") +
                             std::to_string(st.st_gid) + Words(") από την εγκατάσταση", ") than the installation"));
        // Set-group-ID and all three group bits are needed: 0770 fails for the first, 2750 for the
        // second. Extra bits for others, as in 2775, were reported above.
        if (dir && (!(mode & S_ISGID) || (mode & S_IRWXG) != S_IRWXG))
            faults.push_back(at +
                             Words(": κατάλογος που δεν είναι 2770· ό,τι φτιάχνεται μέσα δεν ακολουθεί την ομάδα",
                                   ": a directory that is not 2770; what is made inside does not follow the group"));
        if (!dir && (mode & (S_IRGRP | S_IWGRP)) != (S_IRGRP | S_IWGRP) && !SameHostPath(p, serviceKeys))
            faults.push_back(at + Words(": τα άλλα μέλη της ομάδας δεν μπορούν να το γράψουν",
                                        ": the other members of the group cannot write it"));
    };

    // The iterator yields what lies below root but not root itself.
    look(root);
    std::error_code ec;
    // The error_code forms keep a failure from throwing; it ends the walk instead, and the faults
    // found so far are kept.
    for (auto it = fs::recursive_directory_iterator(root, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec))
        look(it->path());
    // Without this line a walk cut short would look like a complete one.
    if (ec)
        faults.push_back(Shown(root) + Words(": δεν διαβάζεται όλος (", ": cannot be read whole (") +
                         ErrnoCause(ec.value()) + ")");
    return faults;
}

// The execute bit for others on the directory is what decides, because it lets them reach the
// files inside by name. A failed stat gives no note.
std::string OpenInstallationNote() {
    struct stat st;
    if (platform::IsGroupDirectory(".") || ::stat(".", &st) != 0 || !(st.st_mode & S_IXOTH)) return {};
    return Words(
        "Σημείωση: η εγκατάσταση δεν ανήκει σε ομάδα και ο κατάλογός της ανοίγει σε κάθε χρήστη του μηχανήματος· "
        "τα αρχεία που δεν κλείνουν στους άλλους διαβάζονται από όλους (init --group ΟΜΑΔΑ φτιάχνει κλειστή "
        "εγκατάσταση)",
        "Note: the installation belongs to no group and its directory is open to every user of the machine; "
        "files not closed to others are read by everybody (init --group GROUP makes a closed installation)");
}

}  // namespace vc::admin
