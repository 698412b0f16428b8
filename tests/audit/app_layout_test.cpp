// Layouts of the warehouse application's records: the item record and its
// keys, the item file's header area, the shared memory record, the file
// catalogue, and the built-in system record. Offsets are written out here
// as numbers, as other programs of the suite read them.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "appfiles/catalogue.h"
#include "appfiles/creation_files.h"
#include "appfiles/item_record.h"
#include "appfiles/memory.h"
#include "appfiles/state.h"
#include "console/state.h"
#include "console/system_record.h"
#include "core/core_state.h"
#include "core/cp737.h"
#include "dialogs/state.h"
#include "platform/platform_state.h"
#include "platform/term_options.h"
#include "records/records_state.h"
#include "shell/shell_state.h"

namespace vc::audit {
namespace {

class AppLayoutTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetCore();
        platform::ResetPlatform();
        console::ResetConsoleState();
        dialogs::ResetDialogsState();
        platform::InstallHeadlessConsole("");
        records::ResetRecords();
        shell::ResetShell();
        appfiles::ResetAppFiles();
        console::Sys().SetBaseDirectory("C:\\");
        console::Sys().SetCompanyNumber(7);
    }
};

// Takes exactly n bytes, zeros included, so padding and terminators are compared too. There is no
// bounds check: off + n must lie inside the buffer.
std::string At(const std::uint8_t* b, std::size_t off, std::size_t n) {
    return std::string(reinterpret_cast<const char*>(b) + off, n);
}

// Copies the bytes because a stored double need not be aligned; offset 7071, used below, is not a
// multiple of 8.
double DoubleAt(const std::uint8_t* b, std::size_t off) {
    double v;
    std::memcpy(&v, b + off, 8);
    return v;
}

// A record with a distinct byte everywhere, so that a field read from the
// wrong offset shows.
appfiles::ItemRecord PatternRecord() {
    appfiles::ItemRecord r;
    // Values run from 0x20 to 0x79 and start again every 90 bytes. Byte 203 gets 0x20 + 23 = 0x37,
    // so the 42 stored there later is a visible change.
    for (std::size_t i = 0; i < r.bytes.size(); ++i) r.bytes[i] = static_cast<std::uint8_t>(0x20 + i % 90);
    return r;
}

TEST_F(AppLayoutTest, ItemFieldsAtTheirOffsets) {
    appfiles::ItemRecord r = PatternRecord();
    std::memcpy(r.bytes.data() + 0, "03", 2);
    std::memcpy(r.bytes.data() + 2, "CODE-12345AB", 12);
    r.bytes[203] = 42;
    r.bytes[206] = 7;
    const double prices[] = {12.5, 99.25, 3.75, 0.5};
    // Paired by index with prices. The alternative retail price, at 2188, lies before the
    // alternative wholesale one, at 2208, the reverse of the main pair at 226 and 234. The four
    // values are exact in binary, so plain equality holds.
    const std::size_t priceAt[] = {226, 234, 2208, 2188};
    for (int i = 0; i < 4; ++i) std::memcpy(r.bytes.data() + priceAt[i], &prices[i], 8);

    EXPECT_EQ(r.Warehouse(), "03");
    EXPECT_EQ(r.Code(), "CODE-12345AB");
    EXPECT_EQ(r.Category(), 42);
    EXPECT_EQ(r.VatCategory(), 7);
    EXPECT_EQ(r.WholesalePrice(), 12.5);
    EXPECT_EQ(r.RetailPrice(), 99.25);
    EXPECT_EQ(r.AltWholesalePrice(), 3.75);
    EXPECT_EQ(r.AltRetailPrice(), 0.5);

    // Setters touch their own bytes only.
    const appfiles::ItemRecord before = r;
    // The values differ from those loaded above, so a setter that did nothing would fail the
    // checks at the end.
    r.SetVatCategory(3);
    r.SetAltWholesalePrice(1.25);
    r.SetAltRetailPrice(2.5);
    r.SetWarehouse(9);
    r.SetCode("AB");
    r.SetIndexText1("T1");
    r.SetAltCode("ALT");
    r.SetIndexText2("T2");
    r.SetIndexText3("T3");
    struct Field {
        std::size_t at, width;
    };
    // One start and width for each of the nine setters called above. A new setter call needs its
    // field here, or its own bytes count as stray writes.
    const Field changed[] = {{0, 2}, {2, 12}, {14, 20}, {44, 12}, {86, 20}, {106, 20}, {206, 1}, {2188, 8}, {2208, 8}};
    std::vector<bool> inField(r.bytes.size(), false);
    for (const Field& f : changed)
        for (std::size_t i = f.at; i < f.at + f.width; ++i) inField[i] = true;
    // Catches a write that runs past its field, such as a terminating zero after the 12-byte code,
    // which would land on byte 14 or, for the code at 44, on byte 56.
    for (std::size_t i = 0; i < r.bytes.size(); ++i)
        if (!inField[i]) {
            ASSERT_EQ(r.bytes[i], before.bytes[i]) << "byte " << i;
        }
    // Numbers are stored as two digits with a leading zero. Shorter texts are filled with blanks
    // to the full width, so nothing of the old pattern is left behind them.
    EXPECT_EQ(At(r.data(), 0, 2), "09");
    EXPECT_EQ(At(r.data(), 2, 12), "AB          ");
    EXPECT_EQ(At(r.data(), 14, 20), "T1" + std::string(18, ' '));
    EXPECT_EQ(At(r.data(), 44, 12), "ALT" + std::string(9, ' '));
    EXPECT_EQ(At(r.data(), 86, 20), "T2" + std::string(18, ' '));
    EXPECT_EQ(At(r.data(), 106, 20), "T3" + std::string(18, ' '));
    EXPECT_EQ(r.bytes[206], 3);
    EXPECT_EQ(DoubleAt(r.data(), 2208), 1.25);
    EXPECT_EQ(DoubleAt(r.data(), 2188), 2.5);
}

// A key is two digits of kind, two of warehouse, then the text field: 2 + 2 + 12 = 16 bytes for
// index 1 and 2 + 2 + 20 = 24 for index 2. The kind selects which text field of the record is
// used.
TEST_F(AppLayoutTest, ItemKeysOfEveryKind) {
    appfiles::ItemRecord r;
    // A filler that is neither blank nor zero, so a key taken from a wrong offset cannot pass for
    // padding or for an absent key.
    r.bytes.fill(0x55);
    std::memcpy(r.bytes.data() + 0, "02", 2);
    std::memcpy(r.bytes.data() + 2, "code-0001   ", 12);
    std::memcpy(r.bytes.data() + 14, "Text one            ", 20);
    std::memcpy(r.bytes.data() + 44, " alt        ", 12);             // blank-led: indexed
    std::memcpy(r.bytes.data() + 86, "\x1fText two           ", 20);  // control: no key
    // 0x80 is negative as a signed char. The key expected for it below shows that the first byte
    // is compared as unsigned, above the control characters.
    std::memcpy(r.bytes.data() + 106, "\x80Text three         ", 20);

    struct Case {
        int index, kind;
        std::string key;  // empty: all zero
    };
    // Index 1 takes its text from offsets 2 and 44, index 2 from 14, 86 and 106, in order of kind.
    const Case cases[] = {
        {1, 1, "0102code-0001   "},
        {1, 2, "0202 alt        "},
        {2, 1, "0102Text one            "},
        {2, 2, ""},
        {2, 3, std::string("0302\x80Text three         ")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.index) + "/" + std::to_string(c.kind));
        const appfiles::KeyBuffer k = appfiles::BuildItemKey(r, c.index, c.kind);
        const std::size_t len = c.index == 1 ? 16 : 24;
        // An absent key is zero throughout, its kind and warehouse digits included.
        std::string expected = c.key.empty() ? std::string(len, '\0') : c.key;
        ASSERT_EQ(expected.size(), len);
        // Looks at 40 bytes, beyond either key length, so the rest of the buffer must be zero as
        // well.
        EXPECT_EQ(At(k.data(), 0, 40), expected + std::string(40 - len, '\0'));
    }
    EXPECT_EQ(appfiles::ItemKeyLength(1), 16u);
    EXPECT_EQ(appfiles::ItemKeyLength(2), 24u);
    EXPECT_EQ(appfiles::ItemKeyKinds(1), 2);
    EXPECT_EQ(appfiles::ItemKeyKinds(2), 3);

    // A folding collation table translates positions 4 on, never the prefix.
    for (int c = 'a'; c <= 'z'; ++c) console::Sys().bytes[298 + c] = static_cast<std::uint8_t>(c - 32);
    // The table starts at byte 298 of the system record, so 'a' (97) is translated by byte 395.
    // These checks must follow the loop above, which expects lower case unchanged.
    EXPECT_EQ(At(appfiles::BuildItemKey(r, 1, 1).data(), 0, 16), "0102CODE-0001   ");
    EXPECT_EQ(At(appfiles::BuildItemKey(r, 2, 1).data(), 0, 24), "0102TEXT ONE            ");
    EXPECT_EQ(At(appfiles::ItemKeyFromText(1, 1, 2, "code-0001").data(), 0, 16), "0102CODE-0001   ");
    // Arguments are index, kind, warehouse and text. "03" and "11" lead, the folded "ABC" follows,
    // and 17 blanks fill the key to 24 bytes.
    EXPECT_EQ(At(appfiles::ItemKeyFromText(2, 3, 11, "abc").data(), 0, 24), "0311ABC" + std::string(17, ' '));
    // This key has no kind or warehouse in front: just the folded code, filled with blanks to 12
    // bytes.
    const auto code = appfiles::ItemCodeKey("ab-1");
    EXPECT_EQ(At(code.data(), 0, 12), "AB-1        ");
}

TEST_F(AppLayoutTest, NewItemHeaderClearsAndFillsTheNumberSets) {
    // 0xEE marks bytes the call must leave alone; a zeroed buffer would hide both stray clearing
    // and missing clearing.
    std::vector<std::uint8_t> area(1312, 0xEE);
    appfiles::InitItemHeader(area.data());
    for (std::size_t i = 0; i < area.size(); ++i) {
        std::uint8_t expected = 0xEE;
        // The cleared range reaches past the two 32-byte sets: 936 to 967 and 968 to 999 hold
        // bits, 1000 to 1008 stay zero.
        if (i >= 936 && i <= 1008) expected = 0;
        for (std::size_t set : {936u, 968u}) {
            if (i >= set && i < set + 32) {
                std::uint8_t bits = 0;
                for (int b = 0; b < 8; ++b) {
                    // Number n sits in byte n / 8 of its set, at bit n % 8. At i = 948 the offset
                    // is 12, so n runs from 96 to 103, and the limit of 99 leaves the low four
                    // bits, 0x0F.
                    const std::size_t n = (i - set) * 8 + static_cast<std::size_t>(b);
                    if (n >= 1 && n <= 99) bits = static_cast<std::uint8_t>(bits | (1 << b));
                }
                expected = bits;
            }
        }
        ASSERT_EQ(area[i], expected) << "byte " << i;
    }
}

TEST_F(AppLayoutTest, SharedMemoryRecordOfANewFile) {
    // Starts from a nonzero filler, so the zeros checked below must have been written by the call.
    std::vector<std::uint8_t> rec(7168, 0xCC);
    appfiles::InitMemoryRecord(rec.data());
    EXPECT_EQ(At(rec.data(), 0, 2), "00");
    // The version is stored as a length byte followed by its characters: 8 at 7158, the text in
    // 7159 to 7166, and a zero in the last byte, 7167.
    EXPECT_EQ(rec[7158], 8);
    EXPECT_EQ(At(rec.data(), 7159, 8), "(V.9.75)");
    EXPECT_EQ(rec[7167], 0);
    for (std::size_t i = 2; i < 7158; ++i) ASSERT_EQ(rec[i], 0) << i;  // created zero
    EXPECT_EQ(appfiles::MemoryVersion(rec.data()), "(V.9.75)");
    appfiles::SetMemoryVersion(rec.data(), "(V.9.45)");
    // The literal covers length byte and text together, nine bytes in all.
    EXPECT_EQ(At(rec.data(), 7158, 9), "\x08(V.9.45)");

    std::vector<std::uint8_t> img(7168, 0);
    img[7054] = 3;
    appfiles::NormaliseMemoryImage(img.data());
    // The image was all zero here, so the 1.0 comes from the call, while the byte already set at
    // 7054 keeps its value.
    EXPECT_EQ(DoubleAt(img.data(), 7071), 1.0);
    EXPECT_EQ(img[7054], 3);
}

// The number of pairs in keys is the expected index count, so an empty list means a file without
// indexes. The year flag tells whether the path ends in the year digit.
struct CatalogueRow {
    int no;
    std::uint16_t size;
    std::vector<std::pair<int, int>> keys;  // key length / kinds
    bool year;
    const char* title;  // after "Αρχείο ", UTF-8
};

// Built once and shared by reference. The tests look entries up by the number in the row, not by
// position, so no must match the catalogue's own numbering.
const std::vector<CatalogueRow>& CatalogueRows() {
    static const std::vector<CatalogueRow> rows = {
        {1, 1344, {{16, 4}, {24, 1}}, true, "Λογαριασμών"},
        {2, 2240, {{16, 2}, {24, 3}}, true, "Ειδών Αποθήκης"},
        {3, 768, {}, true, "Πωλητών"},
        {4, 288, {{28, 1}, {14, 1}}, true, "Κινήσεων Λογαριασμών"},
        {5, 480, {{28, 1}, {14, 1}, {10, 1}}, true, "Κινήσεων Ειδών"},
        {6, 1024, {{18, 8}}, false, "Παλαιών Αξιογράφων"},
        {7, 1384, {{24, 5}}, true, "Παραστατικών Πωλήσεων"},
        {8, 484, {}, true, "Γραμμών Παρ. Πωλήσεων"},
        {9, 2240, {{24, 7}}, true, "Παραστατικών Αγορών"},
        {10, 484, {{10, 1}}, true, "Γραμμών Παρ. Αγορών"},
        {11, 256, {{26, 2}}, true, "Εναλλακτικών Προμηθ."},
        {12, 288, {{28, 3}}, true, "Ποσοτικών Εκπτώσεων"},
        {13, 64, {{16, 1}}, false, "Εντολών Παραγωγής"},
        {14, 64, {{24, 1}}, false, "Αναλώσεων Α Υλών"},
        {15, 84, {{4, 1}}, false, "Πινάκων"},
        {16, 7168, {}, true, "Αθρ./Παραμ. Επιχείρησης"},
        {17, 192, {{14, 2}}, true, "Σχολίων Τιμολόγησης"},
        {18, 3008, {{16, 2}}, false, "Προδιαγρ./Αντιστ./Sets"},
        {19, 512, {}, true, "Memos"},
        {20, 170, {{14, 1}}, true, "Μεταφορών Λογαριασμών"},
        {21, 286, {{14, 1}}, true, "Μεταφορών Ειδών"},
        {22, 160, {}, false, "Κινήσεων Ταμειακών"},
        {23, 976, {{10, 1}}, true, "Παραστατικών Ενδοδιακιν."},
        {24, 0, {}, false, "Σύνδεσης Λογιστικής"},
        {25, 480, {}, true, "Γραμμών Παρ. Ενδοδιακιν."},
        {26, 320, {{15, 2}}, false, "Συνδ. Ονοματολογίας"},
        {27, 256, {{22, 9}}, false, "Κωδ. Αντικατάστασης"},
        {28, 192, {{38, 3}}, false, "Παρτίδων"},
        {29, 192, {{26, 1}, {46, 2}}, false, "Kινήσεων παρτίδων"},
        {30, 288, {{36, 3}}, false, "Serial Numbers"},
        {31, 256, {{26, 1}, {46, 2}}, false, "Κινήσεων Ser.Numbers"},
        {32, 512, {}, false, "Memos Παρτ./Ser.Numbers"},
        {33, 1536, {{30, 8}}, false, "Αξιογράφων"},
        {34, 512, {{18, 5}}, false, "Κινήσεων Αξιογράφων"},
        {35, 128, {{2, 1}}, false, "Ορισμού Κιν. Αξιογράφων"},
        {36, 128, {{18, 3}}, false, "Πινακίων Αξιογράφων"},
        {37, 64, {{26, 2}}, true, "Συσχετίσεων Ειδών"},
        {38, 48, {{34, 2}}, true, "BARCODES Ειδών"},
        {39, 640, {}, true, "Τρόπων Πληρωμής Παρ.Πωλ."},
        {40, 64, {{13, 1}}, true, "Εναλλακτ. Τιμών Πώλησης"},
        {41, 352, {{16, 1}}, true, "Στοιχείων Κόστους"},
        {42, 300, {{14, 1}}, true, "Φακέλων Εισαγωγής"},
        {43, 96, {{16, 1}}, true, "Προβλεπομένων Εξόδων"},
        {44, 64, {{14, 2}}, false, "Μοντέλων"},
        {45, 200, {{26, 2}}, false, "Εργασιών Μοντέλων"},
    };
    return rows;
}

// A text that cannot be converted becomes "?", which then shows as a title mismatch instead of
// ending the run.
std::string ToCp737(std::string_view utf8) { return Utf8ToCp737(utf8).value_or("?"); }

TEST_F(AppLayoutTest, CatalogueSizesKeysTitlesAndYearDigits) {
    std::vector<std::uint8_t> kvt000(512, 0), kvt001(512, 0);
    // Slots are 18 bytes from offset 128: a length byte and room for 17 characters. Slot 15 starts
    // at 128 + 270 = 398 and ends at 415, well inside the 512-byte buffer.
    auto slot = [](std::vector<std::uint8_t>& def, int n, const std::string& name) {
        def[128 + 18 * n] = static_cast<std::uint8_t>(name.size());
        std::memcpy(def.data() + 128 + 18 * n + 1, name.data(), name.size());
    };
    // Letters follow the slot number, so slot 1 holds @FB and slot 15 holds @FP. In the second
    // buffer slots 11 to 14 hold @GL to @GO, which turn up as entries 33 to 36.
    for (int n = 1; n <= 15; ++n) slot(kvt000, n, "@F" + std::string(1, static_cast<char>('A' + n)));
    for (int n = 11; n <= 14; ++n) slot(kvt001, n, "@G" + std::string(1, static_cast<char>('A' + n)));
    ASSERT_EQ(CatalogueRows().size(), 45u);
    // Two years are built from the same definitions, so a year digit that is fixed or missing
    // fails in at least one round.
    for (int year : {1, 2}) {
        SCOPED_TRACE(year);
        appfiles::FileCatalogue cat;
        appfiles::BuildFileCatalogueFrom(cat, year, kvt000.data(), kvt001.data(), "");
        for (const CatalogueRow& row : CatalogueRows()) {
            SCOPED_TRACE(row.no);
            const appfiles::FileDefinition& e = cat[row.no];
            // Copies: the packed layout leaves indexCount unaligned.
            const std::uint16_t recordSize = e.recordSize, indexCount = e.indexCount;
            EXPECT_EQ(recordSize, row.size);
            EXPECT_EQ(e.reserved, 0);
            EXPECT_EQ(indexCount, row.keys.size());
            // Goes through all eight positions, so those past the last index must be zero.
            for (int i = 0; i < 8; ++i) {
                const std::size_t u = static_cast<std::size_t>(i);
                EXPECT_EQ(e.keyLength[i], u < row.keys.size() ? row.keys[u].first : 0) << i;
                EXPECT_EQ(e.keyKinds[i], u < row.keys.size() ? row.keys[u].second : 0) << i;
            }
            // The cut to 31 is made after conversion, when a Greek letter is one byte; in UTF-8 it
            // takes two, and the cut would come too early. The prefix uses 7 bytes and leaves 24
            // for the rest.
            const std::string title = ToCp737("Αρχείο ") + ToCp737(row.title);
            EXPECT_EQ(e.title.view(), title.substr(0, 31));
            EXPECT_EQ(appfiles::FileTitle(row.no), title.substr(0, 31));
            const std::string path(e.path.view());
            // back() on an empty string is undefined, so an empty path yields 0, which equals no
            // year digit.
            const char last = path.empty() ? 0 : path.back();
            if (row.no != 22) {
                EXPECT_EQ(last == '0' + year, row.year) << path;
            }
        }
        const std::string suffix = std::to_string(year);
        const std::string p16(cat[16].path.view()), p19(cat[19].path.view()), p18(cat[18].path.view());
        EXPECT_EQ(p16.substr(p16.size() - 6), "FFMEM" + suffix);
        // The name FFMEM1 already ends in a digit. In year 1 entry 19 ends in FFMEM11, and FFMEM1
        // is the end of entry 16, so the two must not be confused.
        EXPECT_EQ(p19.substr(p19.size() - 7), "FFMEM1" + suffix);
        EXPECT_EQ(p18.substr(p18.size() - 6), "FFSYNT");
        const std::string p1(cat[1].path.view()), p20(cat[20].path.view());
        // Entry 20 takes its name from entry 1, with an M put in before the year digit: FB1 gives
        // FBM1.
        EXPECT_EQ(p20, p1.substr(0, p1.size() - 1) + "M" + suffix);
        const std::string p33(cat[33].path.view());
        EXPECT_EQ(p33.substr(p33.size() - 3), "\\GL");
        // Every path: the company's directory, the name, the year digit.
        const char* fixed[46] = {};
        const char* names[] = {"FFMEM", "FFSXOL", "FFSYNT", "FFMEM1"};
        for (int i = 0; i < 4; ++i) fixed[16 + i] = names[i];
        const char* more[] = {"FFENDO", "FFKIN",   "FFDENDO", "FFSDNAME", "FFANT",
                              "FFPART", "FFTPART", "FFSER",   "FFTSER",   "FFSMEM"};
        for (int i = 0; i < 10; ++i) fixed[23 + i] = more[i];
        const char* last[] = {"FFEIDSX", "FFBRCD", "FFTDP",  "FFAMUP", "FFAKOST",
                              "FFFOLD",  "FFPREX", "FFCARS", "FFCJOB"};
        for (int i = 0; i < 9; ++i) fixed[37 + i] = last[i];
        for (const CatalogueRow& row : CatalogueRows()) {
            std::string name;
            // The letter is worked out from the slot that supplied it: entry 20 gives 'A' + 1, so
            // FBM, and entry 33 gives 'A' + 11, so GL.
            if (row.no <= 15)
                name = "F" + std::string(1, static_cast<char>('A' + row.no));
            else if (row.no == 20 || row.no == 21)
                name = "F" + std::string(1, static_cast<char>('A' + row.no - 19)) + "M";
            else if (row.no >= 33 && row.no <= 36)
                name = "G" + std::string(1, static_cast<char>('A' + row.no - 22));
            else if (fixed[row.no])
                name = fixed[row.no];
            else
                continue;
            // Company 7 appears as the three-digit directory 007, and the @ of a definition name
            // has been replaced by the whole directory.
            EXPECT_EQ(cat[row.no].path.view(), "C:\\007\\" + name + (row.year ? suffix : "")) << row.no;
        }
    }
}

TEST_F(AppLayoutTest, BuiltInSystemRecordDefaults) {
    // A separate copy of the defaults, so the base directory and company number set by the fixture
    // do not affect it.
    const console::SystemRecord s = console::SystemRecord::BuiltIn();
    const auto& b = s.bytes;
    // Words are stored low byte first and are signed: 0xFE, 0xFF reads as -2.
    auto i16 = [&](std::size_t at) { return static_cast<std::int16_t>(b[at] | (b[at + 1] << 8)); };
    struct Word {
        std::size_t at;
        int value;
    };
    for (const Word w : {Word{0, -2}, Word{2, 0}, Word{4, 0}, Word{6, 1}, Word{1002, 1000}, Word{1004, 400},
                         Word{1006, 100}, Word{1008, 100}, Word{1010, 0}, Word{1012, 0}})
        EXPECT_EQ(i16(w.at), w.value) << w.at;
    struct Run {
        std::size_t at;
        std::string bytes;
    };
    // A literal with a zero inside needs its length given, or std::string would stop at the zero.
    // The literal at 222 is split before "A" because a hex escape takes every hex digit that
    // follows, and \x08A would be one character.
    const Run runs[] = {
        {8, std::string(2, '\0')},
        {10, std::string(1, '\0')},
        {74, std::string(1, '\0')},
        {138, std::string(1, '\0')},
        {202, "\x07\x07\x70\x0F\xF0" + std::string(5, '\0')},
        {212, std::string("\x03\x02\x02\x02\x02\x00\x02\x01\x00\x01", 10)},
        {222,
         "GOIQHPMKRS;<?@CD\x08"
         "A" +
             std::string(12, '\0')},
        {252, "\x1E\x1A\x0E\x02\x0B\x16\x0C\x08\x09\x04\x17\x07\x05\x18\x10\x03\x7F\x13" + std::string(12, '\0')},
        {282, "_\xDA\xBF\xC0\xD9\xC4\xB3\xC2\xC1\xC3\xB4\xC5[],."},
        {554, "\xB1\x01\xB0\x01\xDB\xB1\xB0."},
        {990, std::string("\x01\x00\x01", 3)},
        {993, "\x08Vornekas"},
        {1014, std::string(10, '\0')},
    };
    for (const Run& r : runs) EXPECT_EQ(At(b.data(), r.at, r.bytes.size()), r.bytes) << r.at;
    // The default collation table maps each byte to itself and fills 298 to 553, right up to the
    // run at 554. Text therefore stays as typed until a test changes the table.
    for (int i = 0; i < 256; ++i) EXPECT_EQ(b[298 + static_cast<std::size_t>(i)], i) << i;
}

}  // namespace
}  // namespace vc::audit

namespace vc::audit {
namespace {

// Reads in binary so that no byte is translated. A file that cannot be opened gives an empty
// vector, which the size checks then report.
std::vector<std::uint8_t> HostFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// New files of a year and their first contents, read back from the disk.
class NewYearFilesTest : public AppLayoutTest {
protected:
    void SetUp() override {
        AppLayoutTest::SetUp();
        // mkdtemp writes the chosen name over the X's, so the template must be a writable array
        // and not a pointer to a literal.
        char tmpl[] = "/tmp/vc_audit_XXXXXX";
        host_ = std::string(::mkdtemp(tmpl)) + "/";
        std::filesystem::create_directories(host_ + "007");
        ::setenv("VATCONV_DRIVES", ("C=" + host_).c_str(), 1);
        std::vector<std::uint8_t> kvt000(512, 0), kvt001(512, 0);
        // Slot 0 is not filled, so the empty first name only keeps the index equal to the slot
        // number.
        const char* names[] = {"", "@ACC", "@ITEMS", "@SALES"};
        for (int n = 1; n <= 3; ++n) {
            kvt000[128 + 18 * n] = static_cast<std::uint8_t>(std::strlen(names[n]));
            std::memcpy(kvt000.data() + 128 + 18 * n + 1, names[n], std::strlen(names[n]));
        }
        appfiles::BuildFileCatalogueFrom(cat_, 1, kvt000.data(), kvt001.data(), "");
    }
    // GoogleTest also calls this after a failed ASSERT in the test body, so neither the directory
    // nor the drive mapping is left for later tests.
    void TearDown() override {
        std::filesystem::remove_all(host_);
        ::unsetenv("VATCONV_DRIVES");
    }
    // Ends in a slash, so file names are appended directly.
    std::string host_;
    appfiles::FileCatalogue cat_;
};

// Low byte first. at() throws on a file that is too short, where plain indexing would read past
// its end.
std::uint32_t U16At(const std::vector<std::uint8_t>& b, std::size_t at) { return b.at(at) | (b.at(at + 1) << 8); }

TEST_F(NewYearFilesTest, FirstContentsAsStored) {
    // The entry is created before its first contents are written, and the bytes are then read
    // through the host path, not through the library.
    ASSERT_TRUE(appfiles::CreateCatalogueEntry(cat_, 3, 99));
    appfiles::WriteFirstContents(cat_, 3, nullptr);
    const auto sales = HostFile(host_ + "007/SALES1.DAT");
    // The header takes the place of record 0, so 99 records need 100 slots and record n starts at
    // n * 768.
    ASSERT_EQ(sales.size(), 100u * 768);
    EXPECT_EQ(U16At(sales, 0), 99u);  // count
    for (int n = 1; n <= 99; ++n) {
        const std::size_t at = static_cast<std::size_t>(n) * 768;
        char two[3];
        std::snprintf(two, sizeof two, "%02d", n);
        EXPECT_EQ(At(sales.data(), at, 2), two);
        for (std::size_t i = 2; i < 768; ++i) ASSERT_EQ(sales[at + i], 0) << n << "/" << i;
    }

    ASSERT_TRUE(appfiles::CreateCatalogueEntry(cat_, 16, 1));
    appfiles::WriteFirstContents(cat_, 16, nullptr);
    const auto mem = HostFile(host_ + "007/FFMEM1.DAT");
    ASSERT_EQ(mem.size(), 2u * 7168);
    EXPECT_EQ(U16At(mem, 0), 1u);
    EXPECT_EQ(U16At(mem, 4), 1u);  // capacity 1
    EXPECT_EQ(At(mem.data(), 7168, 2), "00");
    // The first slot is the file header, so offsets inside the record are counted from 7168.
    EXPECT_EQ(At(mem.data(), 7168 + 7158, 9), "\x08(V.9.75)");

    ASSERT_TRUE(appfiles::CreateCatalogueEntry(cat_, 2, 10));
    // Entry 2 is the one given a period table here; its count of 12 must reach the item file's
    // header area.
    appfiles::PeriodTable periods;
    periods.SetCount(12);
    appfiles::WriteFirstContents(cat_, 2, &periods);
    const auto items = HostFile(host_ + "007/ITEMS1.DAT");
    ASSERT_EQ(items.size(), 11u * 2240);
    // The header area begins at byte 32 of the file, so the offsets used with InitItemHeader apply
    // after adding 32.
    EXPECT_EQ(items[32 + 494], 12);  // period count
    for (std::size_t set : {936u, 968u}) {
        EXPECT_EQ(items[32 + set], 0xFE) << set;       // 1..7 (0 left out)
        EXPECT_EQ(items[32 + set + 12], 0x0F) << set;  // 96..99
        EXPECT_EQ(items[32 + set + 13], 0) << set;
    }
    EXPECT_TRUE(std::filesystem::exists(host_ + "007/ITEMS1.IN1"));
    EXPECT_EQ(HostFile(host_ + "007/ITEMS1.IN1")[10], 16);
    // Each index has its own file. Byte 10 holds the key length and byte 13 the number of kinds,
    // matching the pairs 16/2 and 24/3 of entry 2 in the table.
    EXPECT_EQ(HostFile(host_ + "007/ITEMS1.IN2")[10], 24);
    EXPECT_EQ(HostFile(host_ + "007/ITEMS1.IN2")[13], 3);

    const std::string cheque = appfiles::NewChequeParameters();
    ASSERT_EQ(cheque.size(), 512u);
    for (std::size_t i = 0; i < 512; ++i) EXPECT_EQ(cheque[i], i >= 150 && i <= 154 ? 1 : 0) << i;
}

}  // namespace
}  // namespace vc::audit

namespace vc::audit {
namespace {

TEST_F(AppLayoutTest, SharedMemoryLogLines) {
    // Day in the low five bits, month in the next four, years since 1900 above: 64512 + 384 + 22 =
    // 64918, which still fits 16 bits.
    const std::uint16_t date = (126 << 9) | (12 << 5) | 22;  // 22/12/2026 packed
    const std::string label = "x: UMANFILE-OPENMASTER";
    struct Case {
        int isotRev;
        bool network;
        int workstation;
        std::string expected;
    };
    // The workstation number is printed, as two digits, when network is set; otherwise "Single
    // User" replaces it, even with 7 given. Revisions 3 and 2 add the second line, and revision 1
    // does not.
    const Case cases[] = {
        {3, true, 7, label + ", Task=07, Date=22/12/26\r\n->Memory.IsotRev=3\r\n"},
        {2, false, 7, label + ", Task=Single User, Date=22/12/26\r\n->Memory.IsotRev=2\r\n"},
        {1, true, 42, label + ", Task=42, Date=22/12/26\r\n"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(appfiles::MemoryLogLines(label, c.isotRev, c.network, c.workstation, date), c.expected);
}

}  // namespace
}  // namespace vc::audit
