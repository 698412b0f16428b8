// The user-defined field files: loading, the rebuild of older files, the
// formula checks of accumulators, the field-parameter files.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "console/state.h"
#include "core/bytes.h"
#include "core/core_state.h"
#include "core/cp737.h"
#include "dialogs/state.h"
#include "expr/expr_state.h"
#include "expr/functions.h"
#include "platform/platform_state.h"
#include "platform/term_options.h"
#include "records/records_state.h"
#include "records/userfields_files.h"

namespace vc::records {
namespace {

using Bytes = std::vector<std::uint8_t>;

// A field item of a field-parameter file.
struct Field {
    // Stored as a length byte and at most 15 characters, which fills bytes 0-15 of the item.
    std::string name;
    // The sign matters: LoadFieldParams leaves out a negative code unless its second argument is
    // true.
    std::int16_t code = 1;
    std::uint8_t type = 8;
    std::uint8_t hidden = 0;
    // -1 marks a user-defined field, which the plain field list leaves out as well.
    std::int16_t kind = 0;  // bytes 20-21
    // Goes to bytes 24-25, low byte first; FieldListEntry::Bytes() returns it in that order.
    std::int16_t value = 0;
    std::uint8_t b26 = 0, b27 = 0;
};

Bytes FieldParamFile(const std::vector<Field>& fields) {
    // Three 30-byte blocks precede the items, so item 0 starts at byte 90. The item count sits in
    // the third block, at byte 76.
    Bytes b((3 + fields.size()) * 30, 0);
    PutI16(b.data(), 2 * 30 + 16, static_cast<std::int16_t>(fields.size()));
    for (std::size_t i = 0; i < fields.size(); ++i) {
        std::uint8_t* item = b.data() + (3 + i) * 30;
        PutPStr(item, 0, 15, fields[i].name);
        PutI16(item, 16, fields[i].code);
        item[18] = fields[i].type;
        item[19] = fields[i].hidden;
        PutI16(item, 20, fields[i].kind);
        PutI16(item, 24, fields[i].value);
        item[26] = fields[i].b26;
        item[27] = fields[i].b27;
    }
    return b;
}

// Entries of a names file, named prefix + number from 1.
Bytes NamesFile(std::size_t entries, const std::string& prefix) {
    Bytes b(entries * kFieldNameSize, 0);
    for (std::size_t i = 0; i < entries; ++i) {
        PutPStr(b.data(), i * kFieldNameSize, 15, prefix + std::to_string(i + 1));
        // Lies outside the name, so comparing whole entries after a rebuild shows that more than
        // the names was carried over.
        b[i * kFieldNameSize + 20] = static_cast<std::uint8_t>(i);  // a byte this system carries
    }
    return b;
}

struct Accum {
    std::string name, formula;
    std::uint8_t type = 1, option = 0;
    std::string set1, set2;
};

// An accumulators file of the current (390) or the older (204) layout.
Bytes AccumulatorsFile(std::size_t entries, std::size_t size, const std::vector<Accum>& first) {
    // Entries beyond the given ones stay zero, which means no name, no formula and type 0.
    Bytes b(entries * size, 0);
    // The longer formula moves what follows it. From byte 32, a length byte and 69 characters end
    // at 101, so the type is at 102; with 255 characters it is at 288. The two sets take 50 bytes
    // apiece and end the entry at 204 or 390.
    const bool old = size == kOldAccumulatorSize;
    for (std::size_t i = 0; i < first.size(); ++i) {
        std::uint8_t* e = b.data() + i * size;
        PutPStr(e, 0, 15, first[i].name);
        PutPStr(e, 32, old ? 69 : 255, first[i].formula);
        e[old ? 102 : 288] = first[i].type;
        e[old ? 103 : 289] = first[i].option;
        PutPStr(e, old ? 104 : 290, 49, first[i].set1);
        PutPStr(e, old ? 154 : 340, 49, first[i].set2);
    }
    return b;
}

// Gives a test a fresh program state and a scratch base directory with a FORMS directory in it.
// Tests write definition files there, call the loader, then look at the files, the loaded tables
// and the recorded warnings and messages.
class UserFieldsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetCore();
        platform::ResetPlatform();
        console::ResetConsoleState();
        dialogs::ResetDialogsState();
        platform::InstallHeadlessConsole("");
        expr::ResetExprState();
        expr::RegisterLibrary();
        ResetRecords();
        ResetUserFields();
        char tmpl[] = "/tmp/vc_userfields_XXXXXX";
        dir_ = ::mkdtemp(tmpl);
        ::mkdir((dir_ + "/FORMS").c_str(), 0755);
        // The program is given its directories with backslashes and a trailing one, while the
        // test's own file access keeps the slashes in dir_.
        std::string suite = dir_;
        for (char& c : suite)
            if (c == '/') c = '\\';
        console::Sys().SetBaseDirectory(suite + "\\");
        console::Sys().SetFormsDirectory(suite + "\\FORMS\\");
        RecordUi& ui = Records().ui;
        ui.warning = [this](std::string_view t) { warnings.emplace_back(t); };
        ui.message = [this](int code, std::string_view arg, bool) { messages.emplace_back(code, arg); };
    }
    void TearDown() override {
        platform::ResetPlatform();
        console::ResetConsoleState();
        std::filesystem::remove_all(dir_);
    }

    // Replaces an existing file, which lets a test swap a definition file between two loads. A
    // FORMS/ name works because SetUp made that directory.
    void Write(const std::string& name, const Bytes& b) {
        std::ofstream(dir_ + "/" + name, std::ios::binary)
            .write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
    }
    // A missing file reads as empty, so size checks should come before looking into the bytes.
    Bytes Read(const std::string& name) {
        std::ifstream f(dir_ + "/" + name, std::ios::binary);
        return Bytes(std::istreambuf_iterator<char>(f), {});
    }
    // Sorted because directory order is unspecified. FORMS is not a regular file and stays out, so
    // an exact match proves that a rebuild left no work file behind.
    std::vector<std::string> Files() {
        std::vector<std::string> out;
        for (const auto& e : std::filesystem::directory_iterator(dir_))
            if (e.is_regular_file()) out.push_back(e.path().filename().string());
        std::sort(out.begin(), out.end());
        return out;
    }

    std::string dir_;
    std::vector<std::string> warnings;
    std::vector<std::pair<int, std::string>> messages;
};

// Missing definition files are no error: the load succeeds with blank names and no formulas, and
// gives no warning.
TEST_F(UserFieldsTest, NoDefinitionFilesLoadsEmptyTables) {
    EXPECT_TRUE(LoadDefinedFields());
    EXPECT_TRUE(UserFields().definedFieldsOk);
    EXPECT_EQ(UserFields().fieldNames[0], "");
    EXPECT_FALSE(UserFields().accumulators[0].formula);
    EXPECT_TRUE(warnings.empty());
}

TEST_F(UserFieldsTest, AFreshStateCarriesTheDefaultHooks) {
    // The state as a program starts with it, nobody having wired a hook.
    UserFields() = UserFieldsState{};
    const UserFieldsHooks& h = UserFields().hooks;
    // Asserted before the calls below, since an unset hook could not be called.
    ASSERT_TRUE(h.waitGuardedLock && h.keepsSerialNumbers && h.catalogueTitle && h.escPressed);
    EXPECT_FALSE(h.keepsSerialNumbers());
    EXPECT_EQ(h.catalogueTitle(2), "");
    Write("FNAMES.DAT", NamesFile(kFieldNameCount, "N"));
    EXPECT_TRUE(LoadDefinedFields());
    EXPECT_EQ(UserFields().fieldNames[0], "N1");
}

TEST_F(UserFieldsTest, OlderFieldNamesFileIsRebuiltFromTheDefaults) {
    const Bytes old = NamesFile(kOldFieldNameCount, "N");
    const Bytes defaults = NamesFile(kFieldNameCount, "D");
    Write("FNAMES.DAT", old);
    Write("DEFNAMES.DAT", defaults);
    // Names from entry 121 on load only with serial numbers kept, so this is needed to see D121 in
    // memory.
    UserFields().hooks.keepsSerialNumbers = [] { return true; };
    ASSERT_TRUE(LoadDefinedFields());

    const Bytes now = Read("FNAMES.DAT");
    ASSERT_EQ(now.size(), kFieldNamesFileSize);
    // The 120 old entries must survive byte for byte; from byte 120 * 32 = 3840 on, the new file
    // must equal the defaults at the same positions.
    EXPECT_TRUE(std::equal(old.begin(), old.end(), now.begin()));
    EXPECT_TRUE(std::equal(defaults.begin() + 120 * 32, defaults.end(), now.begin() + 120 * 32));
    EXPECT_EQ(UserFields().fieldNames[0], "N1");
    EXPECT_EQ(UserFields().fieldNames[119], "N120");
    EXPECT_EQ(UserFields().fieldNames[120], "D121");
    EXPECT_EQ(Files(), (std::vector<std::string>{"DEFNAMES.DAT", "FNAMES.DAT"}));

    // Without serial numbers groups 6 and 7 stay empty.
    UserFields().hooks.keepsSerialNumbers = [] { return false; };
    // The file already has the current size here, so this load just reads it. The hook blanks the
    // later names in memory, not on disk.
    ASSERT_TRUE(LoadDefinedFields());
    EXPECT_EQ(UserFields().fieldNames[119], "N120");
    EXPECT_EQ(UserFields().fieldNames[120], "");
}

TEST_F(UserFieldsTest, RebuildFailsAndKeepsTheOldFileWithoutDefaultsOrWhileItIsHeld) {
    const Bytes old = NamesFile(kOldFieldNameCount, "N");
    Write("FNAMES.DAT", old);
    // Without defaults there is nothing to fill the added entries from, so the load fails and the
    // old file has to stay as it was.
    EXPECT_FALSE(LoadDefinedFields());  // no DEFNAMES.DAT
    EXPECT_EQ(Read("FNAMES.DAT"), old);
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages.back().second, std::string("Ανεπιτυχής μετατροπή Αρχείου Ονομάτων Πεδίων"_cp));

    // With the defaults in place, the handle held below is the one thing left that can stop the
    // rebuild.
    Write("DEFNAMES.DAT", NamesFile(kFieldNameCount, "D"));
    platform::FileHandle other = 0;
    ASSERT_EQ(platform::OsOpen(other, dir_ + "/FNAMES.DAT", 0x40, false), 0);  // another workstation
    EXPECT_FALSE(LoadDefinedFields());
    platform::OsClose(other);
    EXPECT_EQ(Read("FNAMES.DAT"), old);
    // A rebuild that fails must not leave a half-made file either.
    EXPECT_EQ(Files(), (std::vector<std::string>{"DEFNAMES.DAT", "FNAMES.DAT"}));
}

TEST_F(UserFieldsTest, OlderAccumulatorsFileIsRebuiltKeepingTheWholeFormula) {
    std::string formula = "QTY*PRICE";
    // 9 characters plus 15 times 4 make 69, the most the older layout can hold, so a cut of even
    // one character would show.
    for (int i = 0; i < 15; ++i) formula += "+QTY";
    ASSERT_EQ(formula.size(), 69u);
    Write("FADDER.DAT",
          AccumulatorsFile(kOldAccumulatorCount, kOldAccumulatorSize, {{"TOTAL", formula, 1, 3, "1-5,7", "10"}}));
    Write("DEFADDER.DAT", AccumulatorsFile(kAccumulatorCount, kAccumulatorSize, {}));
    // Accumulators of type 1 find their field names in this list; without it the formula would not
    // be compiled. QTY gets value 2 and bytes 5 and 6 for the token check at the end.
    Write("FORMS/FDSKINPE.FDS", FieldParamFile({{"QTY", 10, 8, 0, 0, 2, 5, 6}, {"PRICE", 11}}));
    ASSERT_TRUE(LoadDefinedFields());

    const Bytes now = Read("FADDER.DAT");
    ASSERT_EQ(now.size(), kAccumulatorsFileSize);
    EXPECT_EQ(GetPStr(now.data(), 0, 15), "TOTAL");
    EXPECT_EQ(GetPStr(now.data(), 32, 255), formula);
    EXPECT_EQ(now[288], 1);
    EXPECT_EQ(now[289], 3);
    EXPECT_EQ(GetPStr(now.data(), 290, 49), "1-5,7");
    EXPECT_EQ(GetPStr(now.data(), 340, 49), "10");
    EXPECT_EQ(Files(), (std::vector<std::string>{"DEFADDER.DAT", "FADDER.DAT"}));

    const Accumulator& a = UserFields().accumulators[0];
    EXPECT_EQ(a.Name(), "TOTAL");
    EXPECT_EQ(a.option, 3);
    // The text 1-5,7 becomes a set of numbers: the range includes its end 5, 6 is out and 7 is in.
    EXPECT_TRUE(a.set1.test(7) && a.set1.test(5) && !a.set1.test(6));
    EXPECT_TRUE(a.set2.test(10));
    ASSERT_TRUE(a.formula);
    // The field references carry the field's bytes: type, value, bytes 26 and 27.
    const expr::Value& qty = a.formula->tokens[0];
    EXPECT_EQ(qty.text, "QTY");
    // Type 8, then value 2 as two bytes with the low one first, then bytes 26 and 27.
    EXPECT_EQ(qty.field, (std::array<std::uint8_t, 5>{8, 2, 0, 5, 6}));
    EXPECT_TRUE(warnings.empty());
}

TEST_F(UserFieldsTest, AccumulatorsFileOfAnotherSizeIsReadAs390ByteEntries) {
    Bytes old = AccumulatorsFile(kOldAccumulatorCount, kAccumulatorSize, {{"OLD1", "1", 1}});
    // The 96 entries take 37440 bytes; with 37340 left, the last one has 290 of its 390.
    old.resize(old.size() - 100);  // damaged: the last entry is short
    // The intact file comes first. Its 37440 bytes match neither the older layout (96 * 204 =
    // 19584) nor the larger current file, so the rebuild has to take the entries as 390 bytes
    // long.
    Write("FADDER.DAT", AccumulatorsFile(kOldAccumulatorCount, kAccumulatorSize, {{"OLD1", "1", 1}}));
    Bytes defaults = AccumulatorsFile(kAccumulatorCount, kAccumulatorSize, {});
    // Index 96 is the first entry beyond the old 96, so this name can reach the new file only from
    // the defaults.
    PutPStr(defaults.data(), 96 * kAccumulatorSize, 15, "DEF97");
    Write("DEFADDER.DAT", defaults);
    ASSERT_TRUE(LoadDefinedFields());
    Bytes now = Read("FADDER.DAT");
    ASSERT_EQ(now.size(), kAccumulatorsFileSize);
    EXPECT_EQ(GetPStr(now.data(), 0, 15), "OLD1");
    EXPECT_EQ(GetPStr(now.data(), 96 * kAccumulatorSize, 15), "DEF97");

    // An old file too short for its 96 entries is reported as damaged and
    // stays as it was.
    Write("FADDER.DAT", old);
    EXPECT_FALSE(LoadDefinedFields());
    EXPECT_EQ(Read("FADDER.DAT"), old);
    EXPECT_EQ(messages.back(), (std::pair<int, std::string>{16, std::string("Στοιχείων Πεδίων"_cp)}));
}

TEST_F(UserFieldsTest, FormulaChecks) {
    // The type picks the field list: 1 uses FDSKINPE, 2 uses FDSKINPR and 6 uses FDSTSER. Types 0
    // and 7 get no formula although QTY is a valid name.
    Write("FADDER.DAT", AccumulatorsFile(kAccumulatorCount, kAccumulatorSize,
                                         {{"BAD", "QTY+NOSUCH", 1},
                                          {"GOOD", "  qty*2  ", 1},
                                          {"NOTYPE", "QTY", 0},
                                          {"SEVEN", "QTY", 7},
                                          {"SYNTAX", "QTY+", 1},
                                          {"NOLIST", "QTY", 2},
                                          {"SERIAL", "QTY", 6}}));
    Write("FORMS/FDSKINPE.FDS", FieldParamFile({{"QTY", 10}}));
    Write("FORMS/FDSTSER.FDS", FieldParamFile({{"QTY", 10}}));
    // A bad accumulator does not fail the load; it is merely left without a formula.
    ASSERT_TRUE(LoadDefinedFields());
    const auto& acc = UserFields().accumulators;
    EXPECT_FALSE(acc[0].formula);
    // Blanks around the formula and lower-case field names are accepted: qty finds QTY.
    EXPECT_TRUE(acc[1].formula);
    EXPECT_FALSE(acc[2].formula);
    EXPECT_FALSE(acc[3].formula);
    EXPECT_FALSE(acc[4].formula);
    EXPECT_FALSE(acc[5].formula);  // FDSKINPR.FDS is missing
    EXPECT_TRUE(acc[6].formula);   // type 6 uses the list of file code 26
    // An unknown field and a syntax error warn the operator. An unusable type or a missing list
    // leaves the formula empty without a warning.
    ASSERT_EQ(warnings.size(), 2u);
    EXPECT_EQ(warnings[0], std::string("ΠΡΟΣΟΧΗ : Ο αθροιστής BAD|───────   έχει λανθασμένο τύπο υπολογισμού"_cp));
    EXPECT_EQ(warnings[1], std::string("ΠΡΟΣΟΧΗ : Ο αθροιστής SYNTAX|───────   έχει λανθασμένο τύπο υπολογισμού"_cp));
}

TEST_F(UserFieldsTest, EscDuringLoadingEndsIt) {
    Write("FNAMES.DAT", NamesFile(kFieldNameCount, "N"));
    Write("FADDER.DAT", AccumulatorsFile(kAccumulatorCount, kAccumulatorSize, {}));
    int tests = 0;
    // Reports Esc at the 130th poll, so the load is stopped after it has begun and not at its
    // start.
    UserFields().hooks.escPressed = [&] { return ++tests == 130; };
    EXPECT_FALSE(LoadDefinedFields());
    EXPECT_FALSE(UserFields().definedFieldsOk);
    // A load cut short still has to close the files it opened.
    EXPECT_EQ(platform::OpenHandleCount(), 0);
    UserFields().hooks.escPressed = [] { return false; };
    EXPECT_TRUE(LoadDefinedFields());
}

TEST_F(UserFieldsTest, FieldListKeepsOrdinaryVisibleFields) {
    Write("FORMS/FDSPEL.FDS", FieldParamFile({{"CODE", 1},
                                              {"HIDDEN", 2, 8, 1},
                                              {"NEGATIVE", -3},
                                              {"USER", 1010, 8, 0, -1},
                                              {"LAST", 4, 5, 0, 0, -7, 1, 2}}));
    std::vector<FieldListEntry> list;
    // CODE and LAST remain; a hidden field, a negative code and kind -1 are each enough to be left
    // out.
    EXPECT_EQ(LoadFieldParams("FDSPEL", false, false, list), 2);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[1].name, "LAST");
    EXPECT_EQ(list[1].value, -7);
    // -7 is 0xFFF9 in 16 bits, so the low byte F9 comes before FF.
    EXPECT_EQ(list[1].Bytes(), (std::array<std::uint8_t, 5>{5, 0xF9, 0xFF, 1, 2}));
    // With true the negative code and the user field count too, and just the hidden one is left
    // out: 4 of 5.
    EXPECT_EQ(LoadFieldParams("FDSPEL", true, false, list), 4);
    EXPECT_EQ(LoadFieldParams("FDSNONE", true, false, list), 0);
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages.back(), (std::pair<int, std::string>{3, std::string("Παραμέτρων Πεδίων FDSNONE"_cp)}));

    // A file shorter than its count says gives the items it has.
    Bytes cut = FieldParamFile({{"A", 1}, {"B", 2}, {"C", 3}});
    // Three items make 180 bytes, cut here to 140. A fills bytes 90-119; B has 20 of its 30 and is
    // dropped, as is C.
    cut.resize(cut.size() - 40);
    Write("FORMS/FDSPRO.FDS", cut);
    EXPECT_EQ(LoadFieldParams("FDSPRO", false, false, list), 1);
}

TEST_F(UserFieldsTest, UpdateFieldParamNamesWritesTheGivenNames) {
    Bytes names = NamesFile(kFieldNameCount, "F");
    // Code -4030 leads here: the sign is dropped, 4 is the group and 030 its third name, so the
    // index is 3 * 24 + 2 = 74. The blanks around the name must be gone in the result.
    PutPStr(names.data(), (3 * 24 + 2) * 32, 15, "  Βάρος  "_cp);
    Write("FNAMES.DAT", names);
    Bytes accs(kAccumulatorsFileSize, 0);
    // Entries 1, 65 and 97 are the targets of codes 1510, 6010 and 5510: the leading digits choose
    // where a block of accumulators starts, and 10 means its first.
    PutPStr(accs.data(), 0, 15, "ACC1");
    PutPStr(accs.data(), 64 * kAccumulatorSize, 15, "ACC65");
    PutPStr(accs.data(), 96 * kAccumulatorSize, 15, "ACC97");
    Write("FADDER.DAT", accs);
    // X2 and X3 share code 1010 and kind -1 and differ in byte 27, which picks the prefix before
    // F1. X7 and X8 have codes that lead to no given name and must keep their own.
    Write("FORMS/FDSKINAG.FDS", FieldParamFile({{"X1", -4030},
                                                {"X2", 1010, 8, 0, -1, 0, 0, 2},
                                                {"X3", 1010, 8, 0, -1, 0, 0, 1},
                                                {"X4", 1510},
                                                {"X5", 6010},
                                                {"X6", 5510},
                                                {"X7", 9010},
                                                {"X8", 15}}));
    EXPECT_TRUE(UpdateFieldParamNames());
    std::vector<FieldListEntry> list;
    // True is needed here, as X1 has a negative code and X2 and X3 are user fields; otherwise the
    // positions would not match the expected names.
    ASSERT_EQ(LoadFieldParams("FDSKINAG", true, false, list), 8);
    const char* expected[] = {"Βάρος", "Πρ1_F1", "Λεκ_F1", "ACC1", "ACC65", "ACC97", "X7", "X8"};
    // Names are stored in code page 737 and the expected ones are UTF-8, hence the conversion.
    for (std::size_t i = 0; i < 8; ++i) EXPECT_EQ(Cp737ToUtf8(list[i].name), expected[i]) << i;
    // The other 30 files are missing: each is reported, and the walk goes on.
    EXPECT_EQ(std::count_if(messages.begin(), messages.end(), [](const auto& m) { return m.first == 3; }), 30);
}

}  // namespace
}  // namespace vc::records
