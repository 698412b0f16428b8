#include "admin/check_modes.h"

#include <sys/stat.h>

#include <cstdio>
#include <filesystem>

#include "admin/service_key.h"
#include "admin/session.h"
#include "platform/file_modes.h"
#include "platform/host_path.h"
#include "shell/service_keys.h"
#include "shell/shell_files.h"

namespace vc::admin {

namespace fs = std::filesystem;

namespace {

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

bool SameHostPath(const fs::path& a, const std::string& b) {
    return platform::SameNameCaseBlind(fs::path(a).lexically_normal().string(), fs::path(b).lexically_normal().string());
}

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
    std::string systemDir = HostPathOf(shell::WithSeparator(shell::SystemFile("")));
    while (systemDir.size() > 1 && systemDir.back() == '/') systemDir.pop_back();
    const std::string serviceKeys = HostPathOf(shell::ServiceKeyPath());

    auto look = [&](const fs::path& p) {
        struct stat st;
        if (::lstat(p.c_str(), &st) != 0 || S_ISLNK(st.st_mode)) return;
        const unsigned mode = st.st_mode & 07777;
        const bool dir = S_ISDIR(st.st_mode);
        const std::string at = Shown(p) + ": " + Octal(mode);
        if (SameHostPath(p, serviceKeys)) {
            std::string text;
            unsigned owner = 0;
            const platform::AdminFile verdict = platform::ReadAdminFile(shell::ServiceKeyPath(), text, &owner);
            if (verdict != platform::AdminFile::kAccepted && verdict != platform::AdminFile::kMissing)
                faults.push_back(at + ": τα προγράμματα δεν δέχονται αυτό το αρχείο κλειδιών υπηρεσίας· " +
                                 ServiceKeyFileRefusal(verdict, owner));
        }
        if (mode & S_IWOTH) {
            faults.push_back(at + ": μπορεί να το αλλάξει κάθε χρήστης του μηχανήματος");
        } else if (group && (mode & S_IRWXO)) {
            faults.push_back(at + ": ανοίγει και σε χρήστες έξω από την ομάδα της εγκατάστασης");
        } else if (!group && !dir && (mode & S_IROTH) && IsInstallationRecord(p, systemDir)) {
            faults.push_back(at + ": κάθε χρήστης του μηχανήματος διαβάζει τα κλειδιά των χειριστών");
        }
        if (!group) return;
        if (st.st_gid != gid) faults.push_back(at + ": ανήκει σε άλλη ομάδα (" + std::to_string(st.st_gid) + ") από την εγκατάσταση");
        if (dir && (!(mode & S_ISGID) || (mode & S_IRWXG) != S_IRWXG))
            faults.push_back(at + ": κατάλογος που δεν είναι 2770· ό,τι φτιάχνεται μέσα δεν ακολουθεί την ομάδα");
        if (!dir && (mode & (S_IRGRP | S_IWGRP)) != (S_IRGRP | S_IWGRP) && !SameHostPath(p, serviceKeys))
            faults.push_back(at + ": τα άλλα μέλη της ομάδας δεν μπορούν να το γράψουν");
    };

    look(root);
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(root, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec))
        look(it->path());
    if (ec) faults.push_back(Shown(root) + ": δεν διαβάζεται όλος (" + ErrnoCause(ec.value()) + ")");
    return faults;
}

std::string OpenInstallationNote() {
    struct stat st;
    if (platform::IsGroupDirectory(".") || ::stat(".", &st) != 0 || !(st.st_mode & S_IXOTH)) return {};
    return "Σημείωση: η εγκατάσταση δεν ανήκει σε ομάδα και ο κατάλογός της ανοίγει σε κάθε χρήστη του μηχανήματος· "
           "τα αρχεία που δεν κλείνουν στους άλλους διαβάζονται από όλους (init --group ΟΜΑΔΑ φτιάχνει κλειστή εγκατάσταση)";
}

}  // namespace vc::admin
