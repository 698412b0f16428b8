/*
 * Lists, sets and removes the service keys of one installation, kept as hashes in a file of two
 * sets with three keys each. ServiceKeyCommand takes the key, enters the installation, then reads
 * and judges the file; a listing ends there. A change goes on to check the user, pick the set and
 * alter one slot in memory. WriteKeyFile then replaces the whole file, or the file is deleted when
 * no key is left. A failure on the way throws AdminError and leaves the earlier file in place.
 */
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
        // Trailing blanks do not count: "AB12  " is compared as "AB12". When the key is all
        // blanks, find_last_not_of gives npos, npos + 1 wraps to 0 and the erase empties the
        // string, so an operator without a key matches nothing.
        std::string stored(rec.OperatorKey(n));
        stored.erase(stored.find_last_not_of(' ') + 1);
        if (!stored.empty() && shell::UpperCaseKey(stored) == wanted) return n;
    }
    return shell::kNoOperator;
}

}  // namespace

// The words follow the file's path in a message. Verdicts without a case, kAccepted and kMissing
// among them, give an empty string, which ServiceKeyCommand takes as no refusal.
std::string ServiceKeyFileRefusal(platform::AdminFile verdict, unsigned owner) {
    switch (verdict) {
        case platform::AdminFile::kLink:
            return Words("είναι σύνδεσμος σε άλλο αρχείο", "is a link to another file");
        case platform::AdminFile::kNotPlainFile:
            return Words("δεν είναι απλό αρχείο", "is not a plain file");
        case platform::AdminFile::kOtherOwner:
            return Words("ανήκει στον χρήστη ", "belongs to the user ") + std::to_string(owner) +
                   Words(", όχι στον root ή στον κάτοχο της εγκατάστασης", ", not to root or the installation's owner");
        case platform::AdminFile::kWritableByOthers:
            return Words("μπορούν να το γράψουν κι άλλοι χρήστες (η ομάδα του ή όλοι)",
                         "other users may write it (its group, or everybody)");
        case platform::AdminFile::kUnreadable:
            return Words("δεν διαβάζεται", "cannot be read");
        case platform::AdminFile::kTooLarge:
            return Words("είναι πολύ μεγάλο", "is too large");
        default:
            return {};
    }
}

namespace {

// Writes the file whole under a new name and puts it in place: owned by the
// installation's owner, readable by the group of a group installation.
void WriteKeyFile(const std::string& hostPath, const std::string& text, uid_t owner) {
    // The new file lies beside the old one, so that the rename below stays in one directory. A
    // .NEW left by an interrupted run is unlinked first, because O_EXCL would fail on it.
    const std::string fresh = hostPath + ".NEW";
    ::unlink(fresh.c_str());
    // O_EXCL accepts only a file made by this very call. It starts as 0600 and becomes readable by
    // the group only through the fchmod below.
    const int fd = ::open(fresh.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, kOwnerOnly);
    if (fd < 0) throw AdminError(Words("δεν γράφεται το ", "cannot write ") + fresh + ": " + ErrnoCause(errno));
    const auto slash = hostPath.find_last_of('/');
    const std::string dir = slash == std::string::npos ? "." : hostPath.substr(0, slash);
    const unsigned mode = platform::IsGroupDirectory(dir) ? kGroupMayRead : kOwnerOnly;
    int err = 0;
    // Keeps the cause of the first step that failed; the close, which runs in every case to free
    // the descriptor, cannot replace it.
    auto step = [&err](bool ok) {
        if (!ok && err == 0) err = errno != 0 ? errno : EIO;
    };
    // Giving a file to another user takes root; any other caller has been checked to be the
    // directory's owner. The group -1 leaves the group unchanged.
    if (::geteuid() == 0) step(::fchown(fd, owner, static_cast<gid_t>(-1)) == 0);
    step(::fchmod(fd, mode) == 0);
    // Nothing is written into a file whose owner or mode could not be set, and a short write
    // counts as a failure.
    if (err == 0) step(::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size()));
    // The contents go to the disk before the rename, so that a crash does not leave the final name
    // on a partial file.
    if (err == 0) step(::fsync(fd) == 0);
    step(::close(fd) == 0);
    // The swap is a single step: a program that opens the path meanwhile gets the old file or the
    // new one, each complete.
    if (err == 0) step(::rename(fresh.c_str(), hostPath.c_str()) == 0);
    if (err == 0) return;
    ::unlink(fresh.c_str());
    throw AdminError(Words("δεν γράφεται το ", "cannot write ") + hostPath + ": " + ErrnoCause(err));
}

}  // namespace

// Gives 1 only when listing a file the programs refuse; its own errors are thrown as AdminError.
// The key must be 1 to 3 and the set 1 or 2, because they index the arrays below.
int ServiceKeyCommand(const std::string& dir, const ServiceKeyRequest& request) {
    if (request.remove && request.keyOption)
        throw AdminError(
            Words("service-key: ή --key ή --remove, όχι και τα δύο", "service-key: --key or --remove, not both"));
    if (!request.key && (request.remove || request.keyOption || request.set))
        throw AdminError(Words("service-key: ποιο κλειδί; δώστε τον αριθμό του (1-3)",
                               "service-key: which key? give its number (1-3)"));
    // The key is read before anything is looked at, so that a prompt comes first.
    std::string key;
    if (request.key && !request.remove) key = OperatorKeyText(KeyFromOption(request.keyOption, "service-key"));
    EnterInstallation(dir, false);

    struct stat here;
    // EnterInstallation has changed the current directory, so "." is the installation; whoever
    // owns it counts as the installation's owner below.
    if (::stat(".", &here) != 0)
        throw AdminError(Words("δεν διαβάζεται ο κατάλογος ", "cannot read the directory ") + dir + ": " +
                         ErrnoCause(errno));
    const std::string suitePath = shell::ServiceKeyPath();
    const std::string hostPath = HostPathOf(suitePath);
    std::string text;
    unsigned fileOwner = 0;
    const platform::AdminFile verdict = platform::ReadAdminFile(suitePath, text, &fileOwner);
    shell::ServiceKeySets sets;
    int bad = 0;
    std::string refused = ServiceKeyFileRefusal(verdict, fileOwner);
    if (verdict == platform::AdminFile::kAccepted && !shell::ParseServiceKeyFile(text, sets, &bad))
        refused = Words("έχει στη γραμμή ", "has on line ") + std::to_string(bad) +
                  Words(" κάτι άλλο από κλειδί", " something other than a key");

    if (!request.key) {
        if (verdict == platform::AdminFile::kMissing) {
            std::printf("%s %s)\n",
                        Words("Κλειδιά υπηρεσίας: κανένα (δεν υπάρχει το", "Service keys: none (there is no").c_str(),
                        hostPath.c_str());
            return 0;
        }
        if (!refused.empty()) {
            std::fprintf(stderr, "vatconv-admin: %s %s: %s\n",
                         Words("τα προγράμματα δεν δέχονται το", "the programs refuse").c_str(), hostPath.c_str(),
                         refused.c_str());
            return 1;
        }
        std::printf("%s %s:\n", Words("Κλειδιά υπηρεσίας στο", "Service keys in").c_str(), hostPath.c_str());
        // Shows only whether a key is set, not its hash. Indexes count from 0 and printed numbers
        // from 1: sets[1][2] is key 3 of set 2.
        for (int s = 0; s < 2; ++s) {
            std::printf("  %s %d:", Words("σύνολο", "set").c_str(), s + 1);
            for (int k = 0; k < 3; ++k)
                std::printf(" %d %s", k + 1, sets[s][k].empty() ? "-" : Words("ορισμένο", "set").c_str());
            std::printf("\n");
        }
        return 0;
    }

    if (::geteuid() != 0 && ::geteuid() != here.st_uid)
        throw AdminError(Words("κλειδιά υπηρεσίας ορίζει μόνο ο root ή ο κάτοχος της εγκατάστασης (χρήστης ",
                               "only root or the installation's owner (user ") +
                         std::to_string(here.st_uid) +
                         Words("): τα προγράμματα δεν δέχονται αρχείο άλλου χρήστη",
                               ") sets service keys: the programs refuse a file of another user"));
    int set = request.set.value_or(0);
    // ServiceKeySet counts from 0, so a record that gives 1 means set 2. Without a readable record
    // the change goes to set 1.
    if (set == 0) {
        shell::InstallationRecord rec;
        set = shell::ReadInstallationFile(rec) ? rec.ServiceKeySet() + 1 : 1;
    }
    // A refused file does not stop the change: both sets start empty, and the keys it held are
    // gone once the new file is in place.
    if (!refused.empty() && verdict != platform::AdminFile::kMissing) {
        std::fprintf(stderr,
                     Words("vatconv-admin: το %s %s· τα κλειδιά του δεν κρατήθηκαν, γράφεται από την αρχή\n",
                           "vatconv-admin: %s %s; its keys were not kept, it is written afresh\n")
                         .c_str(),
                     hostPath.c_str(), refused.c_str());
        sets = shell::ServiceKeySets{};
    }
    auto& keys = sets[static_cast<std::size_t>(set - 1)];
    std::string& slot = keys[static_cast<std::size_t>(*request.key - 1)];
    if (request.remove) {
        // With a refused file the slot is empty too, but the removal goes on: no key remains, and
        // the file is deleted below.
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
                throw AdminError(Words("το κλειδί αυτό το έχει ήδη το κλειδί υπηρεσίας ", "service key ") +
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
        // The comparisons above need the key's text, since the sets hold hashes. An empty slot
        // stands for a key that is not set, so an empty hash must not be stored.
        slot = shell::HashServiceKey(key);
        if (slot.empty())
            throw AdminError(Words("το σύστημα δεν έδωσε hash για το κλειδί· τίποτα δεν άλλαξε",
                                   "the system gave no hash for the key; nothing was changed"));
    }
    // The file is kept only while some key in either set is there. Deleting one that is already
    // gone (ENOENT) is no failure.
    bool any = false;
    for (const auto& s : sets)
        for (const auto& k : s) any = any || !k.empty();
    if (any) {
        WriteKeyFile(hostPath, shell::FormatServiceKeyFile(sets), here.st_uid);
    } else if (::unlink(hostPath.c_str()) != 0 && errno != ENOENT) {
        throw AdminError(Words("δεν σβήνεται το ", "cannot remove ") + hostPath + ": " + ErrnoCause(errno));
    }
    std::printf(Words("Κλειδί υπηρεσίας %d του συνόλου %d: %s (%s)\n", "Service key %d of set %d: %s (%s)\n").c_str(),
                *request.key, set,
                request.remove ? Words("αφαιρέθηκε", "removed").c_str() : Words("ορίστηκε", "set").c_str(),
                hostPath.c_str());
    return 0;
}

}  // namespace vc::admin
