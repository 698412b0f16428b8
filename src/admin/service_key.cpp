#include "admin/service_key.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "admin/key_input.h"
#include "admin/session.h"
#include "admin/text_args.h"
#include "platform/file_modes.h"
#include "platform/host_locale.h"
#include "shell/installation_file.h"
#include "shell/operators.h"
#include "shell/service_keys.h"

namespace vc::admin {

using platform::Words;

namespace {

constexpr unsigned kOwnerOnly = 0600, kGroupMayRead = 0640;

// The operator whose own key, typed at the login, would match a service
// key of this text (its letters count in either case), or kNoOperator.
int OperatorTyping(const std::string& key, const shell::InstallationRecord& rec) {
    const std::string wanted = shell::UpperCaseKey(key);
    for (int n = 0; n < shell::kOperatorCount; ++n) {
        std::string stored(rec.OperatorKey(n));
        stored.erase(stored.find_last_not_of(' ') + 1);
        if (!stored.empty() && shell::UpperCaseKey(stored) == wanted) return n;
    }
    return shell::kNoOperator;
}

}  // namespace

std::string ServiceKeyFileRefusal(platform::AdminFile verdict, unsigned owner) {
    switch (verdict) {
        case platform::AdminFile::kLink: return "είναι σύνδεσμος σε άλλο αρχείο";
        case platform::AdminFile::kNotPlainFile: return "δεν είναι απλό αρχείο";
        case platform::AdminFile::kOtherOwner:
            return "ανήκει στον χρήστη " + std::to_string(owner) + ", όχι στον root ή στον κάτοχο της εγκατάστασης";
        case platform::AdminFile::kWritableByOthers: return "μπορούν να το γράψουν κι άλλοι χρήστες (η ομάδα του ή όλοι)";
        case platform::AdminFile::kUnreadable: return "δεν διαβάζεται";
        case platform::AdminFile::kTooLarge: return "είναι πολύ μεγάλο";
        default: return {};
    }
}

namespace {

// Writes the file whole under a new name and puts it in place: owned by the
// installation's owner, readable by the group of a group installation.
void WriteKeyFile(const std::string& hostPath, const std::string& text, uid_t owner) {
    const std::string fresh = hostPath + ".NEW";
    ::unlink(fresh.c_str());
    const int fd = ::open(fresh.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, kOwnerOnly);
    if (fd < 0) throw AdminError("δεν γράφεται το " + fresh + ": " + ErrnoCause(errno));
    const auto slash = hostPath.find_last_of('/');
    const std::string dir = slash == std::string::npos ? "." : hostPath.substr(0, slash);
    const unsigned mode = platform::IsGroupDirectory(dir) ? kGroupMayRead : kOwnerOnly;
    int err = 0;
    auto step = [&err](bool ok) {
        if (!ok && err == 0) err = errno != 0 ? errno : EIO;
    };
    if (::geteuid() == 0) step(::fchown(fd, owner, static_cast<gid_t>(-1)) == 0);
    step(::fchmod(fd, mode) == 0);
    if (err == 0) step(::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size()));
    if (err == 0) step(::fsync(fd) == 0);
    step(::close(fd) == 0);
    if (err == 0) step(::rename(fresh.c_str(), hostPath.c_str()) == 0);
    if (err == 0) return;
    ::unlink(fresh.c_str());
    throw AdminError("δεν γράφεται το " + hostPath + ": " + ErrnoCause(err));
}

}  // namespace

int ServiceKeyCommand(const std::string& dir, const ServiceKeyRequest& request) {
    if (request.remove && request.keyOption) throw AdminError("service-key: ή --key ή --remove, όχι και τα δύο");
    if (!request.key && (request.remove || request.keyOption || request.set))
        throw AdminError("service-key: ποιο κλειδί; δώστε τον αριθμό του (1-3)");
    // The key is read before anything is looked at, so that a prompt comes first.
    std::string key;
    if (request.key && !request.remove) key = OperatorKeyText(KeyFromOption(request.keyOption, "service-key"));
    EnterInstallation(dir, false);

    struct stat here;
    if (::stat(".", &here) != 0) throw AdminError("δεν διαβάζεται ο κατάλογος " + dir);
    const std::string suitePath = shell::ServiceKeyPath();
    const std::string hostPath = HostPathOf(suitePath);
    std::string text;
    unsigned fileOwner = 0;
    const platform::AdminFile verdict = platform::ReadAdminFile(suitePath, text, &fileOwner);
    shell::ServiceKeySets sets;
    int bad = 0;
    std::string refused = ServiceKeyFileRefusal(verdict, fileOwner);
    if (verdict == platform::AdminFile::kAccepted && !shell::ParseServiceKeyFile(text, sets, &bad))
        refused = "έχει στη γραμμή " + std::to_string(bad) + " κάτι άλλο από κλειδί";

    if (!request.key) {
        if (verdict == platform::AdminFile::kMissing) {
            std::printf("Κλειδιά υπηρεσίας: κανένα (δεν υπάρχει το %s)\n", hostPath.c_str());
            return 0;
        }
        if (!refused.empty()) {
            std::fprintf(stderr, "vatconv-admin: τα προγράμματα δεν δέχονται το %s: %s\n", hostPath.c_str(), refused.c_str());
            return 1;
        }
        std::printf("Κλειδιά υπηρεσίας στο %s:\n", hostPath.c_str());
        for (int s = 0; s < 2; ++s) {
            std::printf("  σύνολο %d:", s + 1);
            for (int k = 0; k < 3; ++k) std::printf(" %d %s", k + 1, sets[s][k].empty() ? "-" : "ορισμένο");
            std::printf("\n");
        }
        return 0;
    }

    if (::geteuid() != 0 && ::geteuid() != here.st_uid)
        throw AdminError("κλειδιά υπηρεσίας ορίζει μόνο ο root ή ο κάτοχος της εγκατάστασης (χρήστης " +
                         std::to_string(here.st_uid) + "): τα προγράμματα δεν δέχονται αρχείο άλλου χρήστη");
    int set = request.set.value_or(0);
    if (set == 0) {
        shell::InstallationRecord rec;
        set = shell::ReadInstallationFile(rec) ? rec.ServiceKeySet() + 1 : 1;
    }
    if (!refused.empty() && verdict != platform::AdminFile::kMissing) {
        std::fprintf(stderr, "vatconv-admin: το %s %s· τα κλειδιά του δεν κρατήθηκαν, γράφεται από την αρχή\n",
                     hostPath.c_str(), refused.c_str());
        sets = shell::ServiceKeySets{};
    }
    auto& keys = sets[static_cast<std::size_t>(set - 1)];
    std::string& slot = keys[static_cast<std::size_t>(*request.key - 1)];
    if (request.remove) {
        if (slot.empty() && refused.empty())
            throw AdminError(Words("το κλειδί υπηρεσίας ", "service key ") + std::to_string(*request.key) +
                             Words(" του συνόλου ", " of set ") + std::to_string(set) +
                             Words(" δεν έχει οριστεί· τίποτα δεν άλλαξε", " is not set; nothing was changed"));
        slot.clear();
    } else {
        // The login takes the service keys of the set in their order before
        // any operator's: a key another has already would take that one's
        // login, or give an operator who knows it the service operator's.
        for (std::size_t k = 0; k < keys.size(); ++k)
            if (k + 1 != static_cast<std::size_t>(*request.key) && shell::ServiceKeyMatches(key, keys[k]))
                throw AdminError(Words("το κλειδί αυτό το έχει ήδη το κλειδί υπηρεσίας ",
                                       "service key ") +
                                 std::to_string(k + 1) + Words(" του συνόλου ", " of set ") + std::to_string(set) +
                                 Words("· δώστε άλλο κλειδί· τίποτα δεν άλλαξε",
                                       " has this key already; give another key; nothing was changed"));
        shell::InstallationRecord rec;
        if (shell::ReadInstallationFile(rec))
            if (const int op = OperatorTyping(key, rec); op != shell::kNoOperator)
                throw AdminError(Words("το κλειδί αυτό το έχει ο χειριστής ", "operator ") + std::to_string(op) +
                                 Words(", που θα έμπαινε με αυτό ως χειριστής υπηρεσίας· δώστε άλλο κλειδί· τίποτα "
                                       "δεν άλλαξε",
                                       " has this key, and would log in with it as the service operator; give "
                                       "another key; nothing was changed"));
        slot = shell::HashServiceKey(key);
        if (slot.empty()) throw AdminError("το σύστημα δεν έδωσε hash για το κλειδί· τίποτα δεν άλλαξε");
    }
    bool any = false;
    for (const auto& s : sets)
        for (const auto& k : s) any = any || !k.empty();
    if (any) {
        WriteKeyFile(hostPath, shell::FormatServiceKeyFile(sets), here.st_uid);
    } else if (::unlink(hostPath.c_str()) != 0 && errno != ENOENT) {
        throw AdminError("δεν σβήνεται το " + hostPath + ": " + ErrnoCause(errno));
    }
    std::printf("Κλειδί υπηρεσίας %d του συνόλου %d: %s (%s)\n", *request.key, set, request.remove ? "αφαιρέθηκε" : "ορίστηκε",
                hostPath.c_str());
    return 0;
}

}  // namespace vc::admin
