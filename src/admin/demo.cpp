/*
 * Builds a demonstration installation that can be logged into at once. MakeDemo draws a random
 * key, has the installation and company 1 made, hands generated rows to the item import and last
 * gives the key to the operator on the screen and in a file. The calls depend on their order:
 * InitInstallation leaves the process inside the new directory, and the later steps use paths
 * relative to it. SampleItems works by arithmetic on the row number, so the same count gives the
 * same rows on each run.
 */
#include "admin/demo.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <random>

#include "admin/company.h"
#include "admin/install.h"
#include "admin/items.h"
#include "admin/session.h"
#include "core/cp737.h"
#include "platform/host_locale.h"
#include "shell/company_data.h"

namespace vc::admin {

using platform::Words;

namespace {

struct Product {
    const char* name;
    int vat;  // food and books low, the rest normal
};

const Product kProducts[] = {
    {"Καφές", 2},    {"Ζάχαρη", 2}, {"Αλεύρι", 2},  {"Ρύζι", 2},      {"Μακαρόνια", 2}, {"Ελαιόλαδο", 2}, {"Γάλα", 2},
    {"Τυρί", 2},     {"Μέλι", 2},   {"Βιβλίο", 1},  {"Περιοδικό", 1}, {"Φάρμακο", 1},   {"Σαπούνι", 3},   {"Χαρτί", 3},
    {"Μπαταρία", 3}, {"Λάμπα", 3},  {"Καλώδιο", 3}, {"Βίδα", 3},      {"Πρίζα", 3},     {"Στυλό", 3},
};
const char* const kSizes[] = {"100γρ",  "250γρ",  "500γρ",  "1κιλό",   "Μικρό",
                              "Μεσαίο", "Μεγάλο", "Συσκ.6", "Συσκ.12", "Τεμ."};

// The key in a file of the installation that only its owner can read (the
// demo's way of keeping the key at hand; the program never reads it).
void WriteKeyFile(const char* name, const std::string& key) {
    // The mode 0600 counts only when open creates the file, and O_NOFOLLOW makes a symbolic link
    // under this name an error instead of a way to another file.
    const int fd = ::open(name, O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) throw AdminError(Words("δεν γράφεται το ", "cannot write ") + name + ": " + ErrnoCause(errno));
    const std::string line = key + "\n";
    // fchmod comes before the write, so a file left from earlier with wider modes is narrowed
    // before the key is in it.
    const bool ok =
        ::fchmod(fd, 0600) == 0 && ::write(fd, line.data(), line.size()) == static_cast<ssize_t>(line.size());
    // Kept before close, which may change errno.
    const int err = errno;
    ::close(fd);
    if (!ok) throw AdminError(Words("δεν γράφεται το ", "cannot write ") + name + ": " + ErrnoCause(err));
}

}  // namespace

std::string NewOperatorKey() {
    static const char kChars[] = "ABCDEFGHJKLMNPQRSTUVWXYZ23456789";
    std::random_device rd;
    // sizeof counts the closing NUL too: 33 - 2 = 31, the index of the last of the 32 characters,
    // as both ends of the distribution are included.
    std::uniform_int_distribution<int> pick(0, static_cast<int>(sizeof kChars) - 2);
    std::string key;
    for (int i = 0; i < 6; ++i) key += kChars[pick(rd)];
    return key;
}

std::vector<ItemRow> SampleItems(int count) {
    std::vector<ItemRow> rows;
    const int products = static_cast<int>(std::size(kProducts));
    const int sizes = static_cast<int>(std::size(kSizes));
    for (int i = 0; i < count; ++i) {
        const Product& p = kProducts[i % products];
        ItemRow r;
        r.line = static_cast<std::size_t>(i + 2);
        char code[16];
        // The second number grows with each row and keeps the codes distinct: row 0 gives
        // 01-00001, row 20 gives 01-00021 and row 1999 gives 20-02000.
        std::snprintf(code, sizeof code, "%02d-%05d", i % products + 1, i + 1);
        r.code = code;
        // The product changes with each row, the size every 20 rows and the closing number every
        // 200, so no description repeats: rows 0 and 200 differ only in ending in 1 and in 2.
        const std::string desc = std::string(p.name) + " " + kSizes[(i / products) % sizes] + " " +
                                 std::to_string(i / (products * sizes) + 1);
        r.description = *Utf8ToCp737(desc);
        // Cut after the conversion, where a character is one byte, so the cut cannot split one.
        if (r.description.size() > appfiles::item::kIndexTextLen) r.description.resize(appfiles::item::kIndexTextLen);
        r.category = i % 10 + 1;
        r.vat = p.vat;
        // Spreads the prices from 0.50 to 40.49: row 1 gives 0.87 and row 200 gives 0.5 + 3400 /
        // 100 = 34.50.
        r.wholesale = 0.5 + (i * 37 % 4000) / 100.0;
        r.retail = r.wholesale * 1.4;
        rows.push_back(std::move(r));
    }
    return rows;
}

int MakeDemo(const std::string& dir) {
    const std::string key = NewOperatorKey();
    InitInstallation(dir, key);
    CompanyOptions options;
    options.name = "Επίδειξη Α.Ε."_cp;
    // "." is the new installation, where InitInstallation left the process; dir itself may be
    // relative and would no longer lead there.
    CreateCompany(".", 1, options);
    shell::OpenCompanyParameters(kDefinitionName);
    const int rc = WriteItemRows(1, SampleItems(kDemoItems), Words("δείγματα", "samples"));
    if (rc != 0) return rc;
    std::printf("%s %s\n", Words("Κλειδί χειριστή 0:", "Key of operator 0:").c_str(), key.c_str());
    WriteKeyFile(kDemoKeyFile, key);
    std::printf(Words("Το κλειδί γράφτηκε και στο %s/%s (το διαβάζει μόνο ο κάτοχος)\n",
                      "The key is written to %s/%s too (its owner alone reads it)\n")
                    .c_str(),
                dir.c_str(), kDemoKeyFile);
    return 0;
}

}  // namespace vc::admin
