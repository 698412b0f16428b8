/*
 * Reads, checks and formats the text that holds the service key hashes, and compares typed keys
 * with them. ServiceKeys loads the file on its first call and keeps the result in the shell state;
 * ServiceKeyRefusal goes through it, so the reason is settled before anyone reads it. One bad line
 * leaves no keys at all, not the ones read before it. Making and comparing a hash both put the key
 * into capitals first, which is why either case matches.
 */
#include "shell/service_keys.h"

#include <crypt.h>

#include <memory>
#include <sstream>

#include "console/message_box.h"
#include "core/cp737.h"
#include "platform/file_modes.h"
#include "shell/operators.h"
#include "shell/shell_files.h"
#include "shell/shell_state.h"

namespace vc::shell {

namespace {

constexpr std::size_t kLongestHash = 255;

std::string Trimmed(std::string_view s) {
    const auto b = s.find_first_not_of(" \t\r");
    if (b == std::string_view::npos) return {};
    const auto e = s.find_last_not_of(" \t\r");
    return std::string(s.substr(b, e - b + 1));
}

// The hash of phrase under setting (a salt or a whole hash); "" on failure.
std::string Crypt(const std::string& phrase, const std::string& setting) {
    // The work area of crypt_r is large, so it lives on the heap; make_unique also zeroes it,
    // which crypt_r needs before its first use.
    auto data = std::make_unique<crypt_data>();
    const char* out = crypt_r(phrase.c_str(), setting.c_str(), data.get());
    // Failure shows as null or as a text that starts with "*", depending on the library; both
    // become the empty text, which callers take as no hash.
    if (out == nullptr || out[0] == '*' || out[0] == '\0') return {};
    return out;
}

// Gathers the differences of the whole text instead of stopping at the first one, so the time
// taken doesn't tell how far two hashes agree.
bool SameText(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    unsigned char diff = 0;
    for (std::size_t i = 0; i < a.size(); ++i) diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diff == 0;
}

// Tests the shape only: "$" first, 4 to 255 printable characters, no blanks. Whether the library
// knows the method shows when a key is compared.
bool PlausibleHash(const std::string& h) {
    if (h.size() < 4 || h.size() > kLongestHash || h[0] != '$') return false;
    for (char c : h)
        if (c <= ' ' || c > '~') return false;
    return true;
}

std::string Reason(platform::AdminFile verdict, unsigned owner) {
    switch (verdict) {
        case platform::AdminFile::kLink:
            return "είναι σύνδεσμος σε άλλο αρχείο"_cp;
        case platform::AdminFile::kNotPlainFile:
            return "δεν είναι απλό αρχείο"_cp;
        case platform::AdminFile::kOtherOwner:
            return "ανήκει σε άλλον χρήστη (uid "_cp.str() + std::to_string(owner) +
                   "),|όχι στον root ή στον κάτοχο της εγκατάστασης"_cp.str();
        case platform::AdminFile::kWritableByOthers:
            return "μπορούν να το γράψουν κι άλλοι χρήστες|(η ομάδα του ή όλοι)"_cp;
        case platform::AdminFile::kUnreadable:
            return "δεν διαβάζεται από αυτόν τον χρήστη"_cp;
        case platform::AdminFile::kTooLarge:
            return "είναι πολύ μεγάλο"_cp;
        default:
            return {};
    }
}

// The old sets and reason are cleared first, so a missing file ends with no keys and no refusal
// text.
void LoadServiceKeys(ShellState& s) {
    s.serviceKeys = ServiceKeySets{};
    s.serviceKeyRefusal.clear();
    std::string text;
    unsigned owner = 0;
    const std::string path = ServiceKeyPath();
    const platform::AdminFile verdict = platform::ReadAdminFile(path, text, &owner);
    if (verdict == platform::AdminFile::kMissing) return;
    std::string why = Reason(verdict, owner);
    int bad = 0;
    if (verdict == platform::AdminFile::kAccepted && !ParseServiceKeyFile(text, s.serviceKeys, &bad)) {
        s.serviceKeys = ServiceKeySets{};
        why = "έχει στη γραμμή "_cp.str() + std::to_string(bad) + " κάτι άλλο από κλειδί"_cp.str();
    }
    if (!why.empty())
        s.serviceKeyRefusal =
            "ΠΡΟΣΟΧΗ : Τα κλειδιά υπηρεσίας δεν διαβάστηκαν.|───────   Το "_cp.str() + path + " " + why + "."_cp.str();
}

}  // namespace

std::string ServiceKeyPath() { return SystemFile(kServiceKeyFileName); }

std::string HashServiceKey(std::string_view key) {
    char salt[CRYPT_GENSALT_OUTPUT_SIZE];
    // The null pointer lets the library draw its own random bytes for the salt, and the count 0
    // takes the method's default cost.
    if (crypt_gensalt_rn("$y$", 0, nullptr, 0, salt, sizeof salt) == nullptr) return {};
    return Crypt(UpperCaseKey(key), salt);
}

bool ServiceKeyMatches(std::string_view key, const std::string& hash) {
    if (key.empty() || hash.empty()) return false;
    // The stored hash serves as the setting: method, cost and salt are read from its front, so the
    // right key yields the same whole hash again.
    const std::string typed = Crypt(UpperCaseKey(key), hash);
    return !typed.empty() && SameText(typed, hash);
}

bool ParseServiceKeyFile(std::string_view text, ServiceKeySets& out, int* badLine) {
    out = ServiceKeySets{};
    std::istringstream in{std::string(text)};
    std::string raw;
    int number = 0;
    while (std::getline(in, raw)) {
        // Blank and comment lines are counted too, so the number reported is the line an editor
        // shows.
        ++number;
        const std::string line = Trimmed(raw);
        if (line.empty() || line[0] == '#') continue;
        std::istringstream words(line);
        std::string set, key, hash, more;
        words >> set >> key >> hash;
        const bool extra = static_cast<bool>(words >> more);
        if (extra || (set != "1" && set != "2") || (key != "1" && key != "2" && key != "3") || !PlausibleHash(hash)) {
            out = ServiceKeySets{};
            if (badLine != nullptr) *badLine = number;
            return false;
        }
        // The digits become indexes from 0: "2 3 HASH" goes to out[1][2]. A later line for the
        // same set and key replaces the earlier one.
        out[set[0] - '1'][key[0] - '1'] = hash;
    }
    return true;
}

std::string FormatServiceKeyFile(const ServiceKeySets& sets) {
    std::string text =
        "# Service keys: SET (1 or 2) KEY (1 to 3) HASH. Written by vatconv-admin service-key;\n"
        "# the programs refuse this file when others than its owner may write it.\n";
    for (int set = 0; set < 2; ++set)
        for (int key = 0; key < 3; ++key)
            if (!sets[set][key].empty())
                text += std::to_string(set + 1) + " " + std::to_string(key + 1) + " " + sets[set][key] + "\n";
    return text;
}

const ServiceKeySets& ServiceKeys() {
    auto& s = Shell();
    if (!s.serviceKeysRead) {
        LoadServiceKeys(s);
        // Set after a refusal as well, so the file isn't read again until ResetShell clears the
        // flag.
        s.serviceKeysRead = true;
    }
    return s.serviceKeys;
}

const std::string& ServiceKeyRefusal() {
    ServiceKeys();
    return Shell().serviceKeyRefusal;
}

void ReportServiceKeyRefusal() {
    auto& s = Shell();
    if (s.serviceKeyRefusalShown || ServiceKeyRefusal().empty()) return;
    s.serviceKeyRefusalShown = true;
    console::Notice(s.serviceKeyRefusal);
}

}  // namespace vc::shell
