/*
 * Turns a fixed table of 45 entries, together with the file names held in a company's two
 * definition records, into resolved paths, titles, record sizes and index keys. BuildFileCatalogue
 * loads the definitions and hands them to BuildFileCatalogueFrom, which does the work and records
 * one fault text. The fault functions run the same build and return that text, either for the
 * loaded company or for default names under another company number. Resolving depends on the
 * current company number held in the console state, so that number must be right before a build.
 */
#include "appfiles/catalogue.h"

#include <algorithm>
#include <cstring>
#include <optional>

#include "appfiles/company_setup.h"
#include "appfiles/state.h"
#include "console/file_spec.h"
#include "console/state.h"
#include "core/cp737.h"
#include "shell/company_data.h"
#include "shell/shell_state.h"

namespace vc::appfiles {

namespace {

// Where an entry's name comes from: a slot of one of the definitions, the table itself, or the
// cash setting. AccountsM and ItemsM have no name of their own and borrow those of entries 1 and
// 2.
enum class Source : std::uint8_t { Kvt000, Kvt001, Fixed, AccountsM, ItemsM, Cash };

// Key length and kinds of one index; a length of 0 ends the entry's list.
struct IndexSpec {
    std::uint8_t length;
    std::uint8_t kinds;
};

// The fixed part of an entry. Slot counts only for the two definition sources, and name only for
// Fixed.
struct EntrySpec {
    Source source;
    int slot;               // slot of the definition, for Kvt000 and Kvt001
    std::string_view name;  // fixed name
    bool year;
    std::uint16_t recordSize;
    std::array<IndexSpec, 3> index;  // unused ones are {0, 0}
};

constexpr std::string_view kNone{};

// clang-format off
const std::array<std::string, kCatalogueSize>& Titles() {
    // Built once, on the first call. The order is that of kEntries: title n-1 belongs to entry n,
    // so both tables must change together.
    static const std::array<std::string, kCatalogueSize> titles = {
    "Λογαριασμών"_cp, "Ειδών Αποθήκης"_cp, "Πωλητών"_cp, "Κινήσεων Λογαριασμών"_cp,
    "Κινήσεων Ειδών"_cp, "Παλαιών Αξιογράφων"_cp, "Παραστατικών Πωλήσεων"_cp,
    "Γραμμών Παρ. Πωλήσεων"_cp, "Παραστατικών Αγορών"_cp, "Γραμμών Παρ. Αγορών"_cp,
    "Εναλλακτικών Προμηθ."_cp, "Ποσοτικών Εκπτώσεων"_cp, "Εντολών Παραγωγής"_cp,
    "Αναλώσεων Α Υλών"_cp, "Πινάκων"_cp, "Αθρ./Παραμ. Επιχείρησης"_cp,
    "Σχολίων Τιμολόγησης"_cp, "Προδιαγρ./Αντιστ./Sets"_cp, "Memos"_cp,
    "Μεταφορών Λογαριασμών"_cp, "Μεταφορών Ειδών"_cp, "Κινήσεων Ταμειακών"_cp,
    "Παραστατικών Ενδοδιακιν."_cp, "Σύνδεσης Λογιστικής"_cp, "Γραμμών Παρ. Ενδοδιακιν."_cp,
    "Συνδ. Ονοματολογίας"_cp, "Κωδ. Αντικατάστασης"_cp, "Παρτίδων"_cp,
    "Kινήσεων παρτίδων"_cp, "Serial Numbers"_cp, "Κινήσεων Ser.Numbers"_cp,
    "Memos Παρτ./Ser.Numbers"_cp, "Αξιογράφων"_cp, "Κινήσεων Αξιογράφων"_cp,
    "Ορισμού Κιν. Αξιογράφων"_cp, "Πινακίων Αξιογράφων"_cp, "Συσχετίσεων Ειδών"_cp,
    "BARCODES Ειδών"_cp, "Τρόπων Πληρωμής Παρ.Πωλ."_cp, "Εναλλακτ. Τιμών Πώλησης"_cp,
    "Στοιχείων Κόστους"_cp, "Φακέλων Εισαγωγής"_cp, "Προβλεπομένων Εξόδων"_cp,
    "Μοντέλων"_cp, "Εργασιών Μοντέλων"_cp,
    };
    return titles;
}

using S = Source;
// Row n-1 is entry n. Other code names entries by number (1, 2, 15, 20, 21), so a row can't be
// moved or inserted without changing it. Entry 4, for example, has records of 288 bytes and two
// indexes with keys of 28 and 14.
constexpr EntrySpec kEntries[kCatalogueSize] = {
    {S::Kvt000, 1, kNone, true, 1344, {{{16, 4}, {24, 1}}}},
    {S::Kvt000, 2, kNone, true, 2240, {{{16, 2}, {24, 3}}}},
    {S::Kvt000, 3, kNone, true, 768, {}},
    {S::Kvt000, 4, kNone, true, 288, {{{28, 1}, {14, 1}}}},
    {S::Kvt000, 5, kNone, true, 480, {{{28, 1}, {14, 1}, {10, 1}}}},
    {S::Kvt000, 6, kNone, false, 1024, {{{18, 8}}}},
    {S::Kvt000, 7, kNone, true, 1384, {{{24, 5}}}},
    {S::Kvt000, 8, kNone, true, 484, {}},
    {S::Kvt000, 9, kNone, true, 2240, {{{24, 7}}}},
    {S::Kvt000, 10, kNone, true, 484, {{{10, 1}}}},
    {S::Kvt000, 11, kNone, true, 256, {{{26, 2}}}},
    {S::Kvt000, 12, kNone, true, 288, {{{28, 3}}}},
    {S::Kvt000, 13, kNone, false, 64, {{{16, 1}}}},
    {S::Kvt000, 14, kNone, false, 64, {{{24, 1}}}},
    {S::Kvt000, 15, kNone, false, 84, {{{4, 1}}}},
    {S::Fixed, 0, "@FFMEM", true, 7168, {}},
    {S::Fixed, 0, "@FFSXOL", true, 192, {{{14, 2}}}},
    {S::Fixed, 0, "@FFSYNT", false, 3008, {{{16, 2}}}},
    {S::Fixed, 0, "@FFMEM1", true, 512, {}},
    {S::AccountsM, 0, kNone, true, 170, {{{14, 1}}}},
    {S::ItemsM, 0, kNone, true, 286, {{{14, 1}}}},
    {S::Cash, 0, kNone, false, 160, {}},
    {S::Fixed, 0, "@FFENDO", true, 976, {{{10, 1}}}},
    {S::Fixed, 0, "@FFKIN", false, 0, {}},
    {S::Fixed, 0, "@FFDENDO", true, 480, {}},
    {S::Fixed, 0, "@FFSDNAME", false, 320, {{{15, 2}}}},
    {S::Fixed, 0, "@FFANT", false, 256, {{{22, 9}}}},
    {S::Fixed, 0, "@FFPART", false, 192, {{{38, 3}}}},
    {S::Fixed, 0, "@FFTPART", false, 192, {{{26, 1}, {46, 2}}}},
    {S::Fixed, 0, "@FFSER", false, 288, {{{36, 3}}}},
    {S::Fixed, 0, "@FFTSER", false, 256, {{{26, 1}, {46, 2}}}},
    {S::Fixed, 0, "@FFSMEM", false, 512, {}},
    {S::Kvt001, 11, kNone, false, 1536, {{{30, 8}}}},
    {S::Kvt001, 12, kNone, false, 512, {{{18, 5}}}},
    {S::Kvt001, 13, kNone, false, 128, {{{2, 1}}}},
    {S::Kvt001, 14, kNone, false, 128, {{{18, 3}}}},
    {S::Fixed, 0, "@FFEIDSX", true, 64, {{{26, 2}}}},
    {S::Fixed, 0, "@FFBRCD", true, 48, {{{34, 2}}}},
    {S::Fixed, 0, "@FFTDP", true, 640, {}},
    {S::Fixed, 0, "@FFAMUP", true, 64, {{{13, 1}}}},
    {S::Fixed, 0, "@FFAKOST", true, 352, {{{16, 1}}}},
    {S::Fixed, 0, "@FFFOLD", true, 300, {{{14, 1}}}},
    {S::Fixed, 0, "@FFPREX", true, 96, {{{16, 1}}}},
    {S::Fixed, 0, "@FFCARS", false, 64, {{{14, 2}}}},
    {S::Fixed, 0, "@FFCJOB", false, 200, {{{26, 2}}}},
};
// clang-format on

bool ValidEntry(int n) { return n >= 1 && n <= kCatalogueSize; }

// Cuts by bytes, which are characters in code page 737.
std::string Cut(std::string s, std::size_t n) {
    if (s.size() > n) s.resize(n);
    return s;
}

}  // namespace

std::string DefinitionSlot(const std::uint8_t* definition, int slot) {
    // Slot 1 starts at 146: the length byte there, the text from 147 to 163. Slot 20 ends at 506
    // and is the last that fits in 512 bytes; slot 21 would end at 524 and gives an empty name.
    const std::size_t off = 128 + 18 * static_cast<std::size_t>(slot);
    if (slot < 0 || off + 18 > kDefinitionSize) return {};
    std::size_t len = definition[off];
    // A length byte above 17 is held to 17, so the text can't run into the next slot.
    if (len > 17) len = 17;
    return std::string(reinterpret_cast<const char*>(definition + off + 1), len);
}

std::string FileTitle(int entry) {
    if (!ValidEntry(entry)) return {};
    // 31 is what the title field of FileDefinition holds; the prefix takes 7 of it and leaves 24
    // for the name.
    return Cut(std::string("Αρχείο "_cp) + Titles()[static_cast<std::size_t>(entry - 1)], 31);
}

std::string FileSubject(int entry) {
    const std::string t = FileTitle(entry);
    // Drops the 7 characters of the prefix that FileTitle put in front. An entry out of range has
    // an empty title and so gives an empty subject.
    return t.size() > 7 ? t.substr(7) : std::string();
}

bool EntryHasYear(int entry) { return ValidEntry(entry) && kEntries[entry - 1].year; }

std::uint16_t EntryRecordSize(int entry) { return ValidEntry(entry) ? kEntries[entry - 1].recordSize : 0; }

int EntryKeyLength(int entry, int index) {
    if (!ValidEntry(entry) || index < 1 || index > static_cast<int>(kEntries[entry - 1].index.size())) return 0;
    // An index the entry doesn't use also gives 0, from its {0, 0} place: entry 4 gives 14 for
    // index 2 and 0 for index 3.
    return kEntries[entry - 1].index[static_cast<std::size_t>(index - 1)].length;
}

std::string AppFilePath(std::string_view name, int year, bool withYear) {
    std::string spec(name);
    // The year joins the name before resolving, "@FFPEL" with year 1 being resolved as "@FFPEL1";
    // the catalogue build adds it to the resolved path instead.
    if (withYear) spec += std::to_string(year);
    return console::ResolveFileSpec(spec);
}

namespace {

// True for the cash file and the two "M" files as well, since their names also come from the
// company's data and not from the table.
bool FromDefinitions(Source s) { return s != S::Fixed; }

// The fault of a path that does not fit a catalogue path. A path of the
// installation's own names the installation directory, which is what the
// user can change, with how long it may be. Paths hold bytes, and a host
// directory's name is UTF-8, two bytes for a Greek letter: the message
// counts characters and says the bytes where they differ, with the name
// shown in the program's own characters.
std::string TooLong(const std::string& p) {
    // The current directory without its closing backslash; its size is in bytes, like that of the
    // path it is compared with.
    std::string here = console::ExpandPath(".");
    if (!here.empty() && here.back() == '\\') here.pop_back();
    const std::size_t cwd = here.size();
    // A path that doesn't begin with the installation directory gets the plain message, since
    // shortening that directory wouldn't help.
    if (cwd == 0 || p.compare(0, cwd, here) != 0)
        return "Η διαδρομή "_cp.str() + p + " έχει "_cp.str() + std::to_string(p.size()) +
               " χαρακτήρες· μια διαδρομή αρχείου χωρά έως "_cp.str() + std::to_string(kCataloguePathLength) + ".";
    // Where the directory name can't be converted it is shown as it stands, and characters and
    // bytes then count the same.
    const std::optional<std::string> shown = Utf8ToCp737(here);
    const std::string name = shown ? *shown : here;
    const std::size_t chars = name.size();
    const bool bytes = chars != cwd;
    std::string t = "Ο κατάλογος της εγκατάστασης "_cp.str() + name + " έχει "_cp.str() + std::to_string(chars) +
                    " χαρακτήρες"_cp.str();
    if (bytes) t += ", "_cp.str() + std::to_string(cwd) + " bytes (ένα ελληνικό γράμμα πιάνει 2)"_cp.str();
    // Resolved paths are cut at 80: the length of a cut one is not known.
    const std::size_t over = p.size() - kCataloguePathLength;
    // With a path of 70 bytes and a directory of 30, the path is 7 over the 63 allowed, so the
    // directory may have at most 23. Without a usable figure the message says just that it is too
    // long.
    if (p.size() < 80 && over < cwd)
        t += "·|πρέπει να έχει έως "_cp.str() + std::to_string(cwd - over) +
             (bytes ? " bytes"_cp.str() : " χαρακτήρες"_cp.str()) +
             ", για να χωρούν οι διαδρομές των αρχείων του (έως "_cp.str() + std::to_string(kCataloguePathLength) +
             (bytes ? " bytes η καθεμία)."_cp.str() : " χαρακτήρες η καθεμία)."_cp.str());
    else
        t += "·|είναι πολύ μεγάλος για τις διαδρομές των αρχείων του (έως "_cp.str() +
             std::to_string(kCataloguePathLength) + " bytes η καθεμία)."_cp.str();
    return t;
}

std::string Outside(int n, const std::string& name, const std::string& p) {
    return "Το "_cp.str() + FileTitle(n) + " (" + name + ") οδηγεί έξω από την εγκατάσταση:|"_cp.str() + p;
}

}  // namespace

// Works in two passes: the first finds each name and its resolved path, the second adds the year,
// checks the result and fills the entry. The split lets entries 20 and 21 be derived from finished
// paths of entries 1 and 2.
void BuildFileCatalogueFrom(FileCatalogue& cat, int year, const std::uint8_t* kvt000, const std::uint8_t* kvt001,
                            std::string_view cashName) {
    // Clears what an earlier build left, the fault included, because refused entries are skipped
    // below and not written.
    cat = FileCatalogue{};
    std::array<std::string, kCatalogueSize + 1> path, name;
    std::string outside, longest;  // the first name leading elsewhere, the longest path that does not fit
    for (int n = 1; n <= kCatalogueSize; ++n) {
        const EntrySpec& e = kEntries[n - 1];
        switch (e.source) {
            case S::Kvt000:
                name[n] = DefinitionSlot(kvt000, e.slot);
                break;
            case S::Kvt001:
                name[n] = DefinitionSlot(kvt001, e.slot);
                break;
            case S::Fixed:
                name[n] = std::string(e.name);
                break;
            case S::Cash:
                name[n] = std::string(cashName);
                break;
            case S::AccountsM:
            case S::ItemsM:
                break;
        }
        path[n] = console::ResolveFileSpec(name[n]);
    }
    // Entries 20 and 21 take the names of 1 and 2, so that the check and its message have a name
    // to work with. Their paths are the base path plus "M", and the year follows later: X gives
    // XM, then XM1 in year 1.
    name[20] = name[1];
    name[21] = name[2];
    path[20] = path[1] + "M";
    path[21] = path[2] + "M";
    for (int n = 1; n <= kCatalogueSize; ++n) {
        const EntrySpec& e = kEntries[n - 1];
        FileDefinition& d = cat[n];
        std::string p = path[n];
        // Added before the length check, so the year's digits count towards the 63.
        if (e.year) p += std::to_string(year);
        d.title = FileTitle(n);
        // A name of the definitions that leads elsewhere, or a path that a
        // cut would make another file's, is given no path at all.
        if (FromDefinitions(e.source) && !name[n].empty() && !console::InsideInstallation(path[n])) {
            // The first such entry supplies the message; later ones are still left without a path.
            if (outside.empty()) outside = Outside(n, name[n], p);
            continue;
        }
        if (p.size() > kCataloguePathLength) {
            // The longest path is kept because a directory short enough for it is short enough for
            // the others too.
            if (p.size() > longest.size()) longest = p;
            continue;
        }
        d.path = p;
        d.recordSize = e.recordSize;
        for (const IndexSpec& ix : e.index) {
            // Used indexes come first in the table, so the first zero length ends the list and
            // indexCount becomes their number.
            if (ix.length == 0) break;
            d.keyLength[d.indexCount] = ix.length;
            d.keyKinds[d.indexCount] = ix.kinds;
            ++d.indexCount;
        }
    }
    // A name leading outside is reported ahead of a path that is too long; with both present, the
    // second shows up once the first is gone.
    cat.fault = !outside.empty() ? outside : longest.empty() ? std::string() : TooLong(longest);
}

std::string CompanyPathsFault() {
    FileCatalogue cat;
    // Year 1 gives paths of the same length as any other one-digit year.
    BuildFileCatalogue(cat, 1);
    return cat.fault;
}

// Builds from two zeroed records holding just the default names, so the company needn't exist.
std::string DefaultPathsFault(int company) {
    shell::CompanyRecord kvt000{}, kvt001{};
    FillDefaultSlots(kvt000, kvt001);
    auto& sys = console::Sys();
    const std::int16_t current = sys.CompanyNumber();
    // Paths resolve for the company number in the system state, so it is switched for the build
    // and put back before returning.
    sys.SetCompanyNumber(static_cast<std::int16_t>(company));
    FileCatalogue cat;
    BuildFileCatalogueFrom(cat, 1, kvt000.data(), kvt001.data(), "");
    sys.SetCompanyNumber(current);
    return cat.fault;
}

std::size_t LongestDefaultPath(int company) {
    shell::CompanyRecord kvt000{}, kvt001{};
    FillDefaultSlots(kvt000, kvt001);
    auto& sys = console::Sys();
    const std::int16_t current = sys.CompanyNumber();
    sys.SetCompanyNumber(static_cast<std::int16_t>(company));
    FileCatalogue cat;
    BuildFileCatalogueFrom(cat, 1, kvt000.data(), kvt001.data(), "");
    sys.SetCompanyNumber(current);
    // A refused entry has no path to measure, so a figure over the rest would be too low; 0 says
    // there is none.
    if (!cat.fault.empty()) return 0;
    std::size_t longest = 0;
    for (int n = 1; n <= kCatalogueSize; ++n)
        if (cat[n].recordSize != 0) longest = std::max(longest, cat[n].path.size());
    return longest;
}

std::string InstallationPathsFault() { return DefaultPathsFault(999); }

std::vector<std::string> CompanyPathsElsewhere() {
    FileCatalogue cat;
    BuildFileCatalogue(cat, 1);
    std::vector<std::string> out;
    for (int n = 1; n <= kCatalogueSize; ++n) {
        const std::string_view p = cat[n].path.view();
        // Skips refused entries, and with them entry 24, whose record size in the table is 0. The
        // rest passed the build's check or have fixed names, and are now tested against the
        // directory itself.
        if (cat[n].recordSize == 0 || p.empty() || console::InsideInstallationDirectory(p)) continue;
        out.push_back(FileTitle(n) + ": " + std::string(p));
    }
    return out;
}

void BuildFileCatalogue(FileCatalogue& cat, int year) {
    shell::OpenCompanyParameters("KVT001");
    // Copied by value, because loading KVT000 next replaces the same parameters buffer.
    const shell::CompanyRecord kvt001 = shell::Shell().parameters;
    shell::OpenCompanyParameters("KVT000");
    BuildFileCatalogueFrom(cat, year, shell::Shell().parameters.data(), kvt001.data(), Settings().cashMovementsName);
}

}  // namespace vc::appfiles
