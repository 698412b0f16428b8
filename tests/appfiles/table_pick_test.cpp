/*
 * Drives the table pick list, on-line insertion of entries, the question for a set of tables and
 * the currency editor with scripted keys on a real tables file. A pick returns nothing to its
 * caller: it types the chosen number into the input, where the next field reads it, and the tests
 * read it back the same way. Screens are dumped during the script and searched afterwards. The
 * fixture gives each test a VAT group with entries and a category group that has a heading but no
 * entries.
 */
#include "appfiles/table_pick.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>

#include "app_fixture.h"
#include "appfiles/company_setup.h"
#include "appfiles/currency.h"
#include "appfiles/params_load.h"
#include "appfiles/state.h"
#include "appfiles/table_params.h"
#include "console/state.h"
#include "core/bytes.h"
#include "core/cp737.h"
#include "dialogs/fields.h"
#include "records/file_create.h"
#include "records/records_state.h"
#include "records/tables.h"
#include "records/uf_index.h"
#include "shell/company_data.h"

namespace vc::appfiles {
namespace {

using Rec = records::TableRecord;

Rec Table(int number, std::string_view data) {
    Rec r{};
    std::memset(r.data() + 4, ' ', 80);
    const auto key = records::TabCodeKey(number);
    std::memcpy(r.data(), key.data(), 4);
    std::memcpy(r.data() + 4, data.data(), std::min<std::size_t>(data.size(), 80));
    return r;
}

class TablePickTest : public test::AppFixture {
protected:
    void SetUp() override {
        AppFixture::SetUp();
        shell::CompanyRecord kvt000{}, kvt001{};
        FillDefaultSlots(kvt000, kvt001);
        // The steps depend on each other: the parameter file is written before it is opened, and
        // the file set is created before the tables are opened. Only then can Add store records.
        shell::WriteParameterFile(Path("@KVT000.PGF"), kvt000);
        shell::OpenCompanyParameters("KVT000");
        records::FileDefinition def;
        def.path = Path("@FFPIN");
        def.recordSize = 84;
        def.indexCount = 1;
        def.keyLength[0] = 4;
        def.keyKinds[0] = 1;
        std::int32_t n = 300;
        ASSERT_TRUE(records::CreateFileSet(def, n));
        ASSERT_TRUE(OpenCompanyTables(records::OpenMode::kExclusive));
        // Group 1: a name of 12 at 0, the rate (real, 6 wide) at 12.
        vat_ = Table(1, "");
        const std::uint8_t rate[4] = {1, 12, 6, 2}, name[4] = {3, 0, 12, 0};
        std::memcpy(&vat_[44], rate, 4);
        std::memcpy(&vat_[48], name, 4);
        Add(vat_);
        Add(Table(100, "VAT categories"));
        // The empty first element lines the index up with the category, so rates[c] belongs to
        // table 100 + c. "Category" and four blanks make 12 characters, which puts the rate at its
        // column.
        const char* rates[] = {"", "23", "13", "6.5", "0", "24", "17", "9", "4", "36"};
        for (int c = 1; c <= 9; ++c) Add(Table(100 + c, "Category" + std::string(4, ' ') + rates[c]));
        // An entry numbered above 9, for the pick's filter to hide and for the insertion to find
        // already taken.
        Add(Table(112, "Other       99"));
        // Item categories: group 25 with its text at 0.
        cat_ = Table(25, "");
        const std::uint8_t text[4] = {3, 0, 20, 0};
        std::memcpy(&cat_[44], text, 4);
        Add(cat_);
        Add(Table(2500, "Item categories"));
    }
    void TearDown() override {
        records::TabClose(Files().tables);
        AppFixture::TearDown();
    }
    void Add(const Rec& r) {
        records::TablesFile& t = Files().tables;
        std::int32_t n = 0;
        // Writes the record and its index entry together; the record's first four bytes serve as
        // the key.
        records::UfAddKeyed(t.dataHandle, t.data, t.indexHandle, t.index, n, r.data(), r.size(), true, r.data());
        ASSERT_EQ(records::UfStatus(), 0);
    }
    // What the next field input reads after the pick typed its number.
    std::int16_t NextFieldValue() {
        std::int16_t v = 0;
        dialogs::SmallIntField("", v, 1, 1, 2, 0, 99, false);
        return v;
    }
    Rec vat_{}, cat_{};
};

TEST_F(TablePickTest, PickingAVatCategoryTypesItsNumber) {
    Keys("{Dump}{Down}{Down}{Enter}");
    // The filter receives the whole table number, so 112 gives 12 and is left out. The list opens
    // on entry 1, and two Downs reach 3.
    PickGroupEntry(1, "Κατηγορίες ΦΠΑ"_cp, vat_.data(), [](int t) { return t % 100 < 10; });
    EXPECT_EQ(NextFieldValue(), 3);
    const std::string d = Dumps();
    EXPECT_NE(d.find("  9 : 36 "), std::string::npos);
    EXPECT_NE(d.find("  1 : 23 "), std::string::npos);
    EXPECT_EQ(d.find(" 12 : "), std::string::npos);
}

TEST_F(TablePickTest, F6AddsAnEntryOnLine) {
    // Level 0 may insert entries; level 2 is refused in the next test.
    console::Sys().SetAccessLevel(0);
    // F6, the number 12 (taken: refused), 15, the line, F10.
    Keys("{F6}12{Enter}{Dump}{Enter}{Home}15{Enter}Special{Space}{Space}{Space}{Space}{Space}   5{Enter}{F10}");
    PickGroupEntry(1, "Κατηγορίες ΦΠΑ"_cp, vat_.data(), {});
    EXPECT_EQ(NextFieldValue(), 15);
    EXPECT_NE(Dumps().find(test::Utf8("Ο κωδικός 12 υπάρχει ήδη"_cp)), std::string::npos);
    Rec r{};
    ASSERT_TRUE(records::TabLookup(Files().tables, r, 115));
    // The typed line is stored normalised: the name fills its 12 columns, and the 5 typed in the
    // rate's column becomes 5.00, right-aligned in six.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(r.data() + 4), 18), "Special       5.00");
}

TEST_F(TablePickTest, AnOperatorWithoutTheRightAddsNothing) {
    console::Sys().SetAccessLevel(2);
    Keys("{F6}{Dump}{Enter}");
    PickGroupEntry(1, "Κατηγορίες ΦΠΑ"_cp, vat_.data(), {});
    EXPECT_NE(Dumps().find(test::Utf8("Απαγορευμένη προσπέλαση"_cp)), std::string::npos);
    // With no keys left, the field can read only what the pick typed. Running out of script proves
    // that the refused insertion left no number behind.
    Keys("");
    EXPECT_THROW(NextFieldValue(), platform::ScriptExhausted);
}

TEST_F(TablePickTest, AnInsertionThatCannotStartSaysWhy) {
    console::Sys().SetAccessLevel(0);
    Rec warehouses = Table(23, "");
    const std::uint8_t text[4] = {3, 0, 20, 0};
    std::memcpy(&warehouses[44], text, 4);
    Add(warehouses);  // defined, but without its heading 2300
    struct Case {
        int group;
        // These texts are plain UTF-8 literals, not code page ones, so they are compared with the
        // dump without conversion.
        std::string shown;
    } cases[] = {
        {23, "Δεν υπάρχει η επικεφαλίδα 2300 της ομάδας πινάκων 23"},
        {40, "Δεν υπάρχει ο ορισμός της ομάδας πινάκων 40"},
    };
    for (const Case& c : cases) {
        Keys("{Dump}{Enter}");
        // Zero means that no entry was added. A group needs both its definition and its heading,
        // and each case lacks one of them.
        EXPECT_EQ(AddGroupEntry(c.group), 0) << c.group;
        EXPECT_NE(Dumps().find(c.shown), std::string::npos) << Dumps();
    }
}

TEST_F(TablePickTest, ASetOfCategories) {
    dialogs::CharSet set;
    std::string text;
    // No category tables: an empty answer gives false without a list.
    Keys("{Enter}");
    // The heading 2500 is already in the file but does not count as a category, so no list opens.
    EXPECT_FALSE(AskTableSet("Κατηγορίες : "_cp, set, 7, text, cat_.data(), 25, 99, 1, 20, 15));
    for (int n : {1, 2, 5}) Add(Table(2500 + n, "Category " + std::to_string(n)));
    // Typed: no list.
    Keys("1-99{Enter}");
    EXPECT_TRUE(AskTableSet("Κατηγορίες : "_cp, set, 7, text, cat_.data(), 25, 99, 1, 20, 15));
    EXPECT_EQ(text, "1-99");
    // A typed range is taken as it is: 99 is in the set although no table 2599 exists.
    EXPECT_TRUE(set.Has(99));
    // F7 opens the list with the answer's entries marked; one unmarked.
    Keys("{F7}{Dump}{Down}{Ins}{Enter}");
    // The set still holds 1-99, so 1, 2 and 5 come up marked; Down goes to 2 and Ins unmarks it.
    // The text is rebuilt from the marked entries, so numbers without a table, such as 3, drop
    // out.
    EXPECT_TRUE(AskTableSet("Κατηγορίες : "_cp, set, 7, text, cat_.data(), 25, 99, 1, 20, 15));
    EXPECT_EQ(text, "1,5");
    EXPECT_FALSE(set.Has(2));
    EXPECT_NE(Dumps().find(test::Utf8("Επιλογή"_cp)), std::string::npos);
    // An empty answer opens the list; Esc there leaves set and text empty.
    text.clear();
    Keys("{Enter}{Dump}{Esc}");
    // The set enters holding 1 and 5, so the last check shows that Esc clears it rather than
    // leaving the earlier answer.
    EXPECT_FALSE(AskTableSet("Κατηγορίες : "_cp, set, 7, text, cat_.data(), 25, 99, 1, 20, 15));
    EXPECT_NE(Dumps().find("02 : Category 2"), std::string::npos);
    EXPECT_EQ(text, "");
    EXPECT_FALSE(set.Has(1));
}

}  // namespace
}  // namespace vc::appfiles

#include "appfiles/currency_editor.h"
#include "appfiles/currency_file.h"

namespace vc::appfiles {
namespace {

TEST_F(TablePickTest, TheCurrencyEditorKeepsItsRulesAndSavesTheTables) {
    // With the euro alone there is no national currency, so F10 is refused and Esc then leaves the
    // editor. The missing table 6301 shows that nothing was saved.
    CurrencyTable euroOnly{};
    euroOnly[0] = DefaultCurrencies()[0];
    ASSERT_TRUE(WriteCurrencyTable(euroOnly));
    Keys("{F10}{Dump}{Enter}{Esc}");
    EXPECT_FALSE(EditCurrencies());
    EXPECT_NE(Dumps().find(test::Utf8("Δεν έχετε ορίσει το ΕΘΝΙΚΟ νόμισμα."_cp)), std::string::npos);
    Rec r{};
    EXPECT_FALSE(records::TabLookup(Files().tables, r, 6301));

    ASSERT_TRUE(WriteCurrencyTable(DefaultCurrencies()));
    Add(Table(63, "Currencies"));
    // F6: the rounding difference of currency 1, F10 there, then F10.
    Keys("{Dump}{F6}{Dump}0.5{Enter}{F10}{F10}{Enter}");
    EXPECT_TRUE(EditCurrencies());
    const std::string diffs = ReadHostFile("@FFCURD.DAT");
    // 792 bytes hold 99 eight-byte reals, with currency 1 at offset 0.
    ASSERT_EQ(diffs.size(), 792u);
    EXPECT_EQ(GetF64(diffs.data(), 0), 0.5);
    EXPECT_NE(Dumps().find(test::Utf8("Διαφορές Στρογγυλοποίησης"_cp)), std::string::npos);
    EXPECT_NE(Dumps().find(test::Utf8("ΔΡΑΧΜΗ"_cp)), std::string::npos);
    // The currency at index i is saved as table 6301 + i, so index 1 is 6302.
    ASSERT_TRUE(records::TabLookup(Files().tables, r, 6302));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(r.data() + 4), 60), CurrencyTableLine(DefaultCurrencies()[1]));
    EXPECT_EQ(CurrencyTableLine(DefaultCurrencies()[1]).substr(22, 4), "  1 ");
    ASSERT_TRUE(records::TabLookup(Files().tables, r, 63));
    EXPECT_EQ(r[42] & 1, 1);  // no more on-line insertion by operator 0
}

TEST_F(TablePickTest, AShortRoundingFileIsReportedByTheEditorAsItsRead) {
    ASSERT_TRUE(WriteCurrencyTable(DefaultCurrencies()));
    Add(Table(63, "Currencies"));
    // Eight bytes are a single real, far short of the 792 of a full file.
    WriteHostFile("@FFCURD.DAT", std::string(8, '\0'));
    // F6: the read's message waits for a key, then the form opens anyway.
    Keys("{F6}{Dump}{Enter}{Dump}{Esc}{Esc}");
    EditCurrencies();
    const std::string d = Dumps();
    EXPECT_NE(d.find(test::Utf8("Διαφ. Στρογγυλοποίησης Νομισμάτων (R)"_cp)), std::string::npos) << d;
    EXPECT_NE(d.find(test::Utf8("Διαφορές Στρογγυλοποίησης"_cp)), std::string::npos);
    EXPECT_EQ(ReadHostFile("@FFCURD.DAT").size(), 8u);  // Esc wrote nothing
}

TEST_F(TablePickTest, EditableCurrencyColumns) {
    CurrencyRecord r;
    EXPECT_TRUE(CurrencyColumnEditable(r, 0));
    // Until the record has a code, the code column is open and this one is closed. Once the code
    // is set, the code column closes.
    EXPECT_FALSE(CurrencyColumnEditable(r, 1));
    r.SetCode(4);
    EXPECT_FALSE(CurrencyColumnEditable(r, 0));
    EXPECT_TRUE(CurrencyColumnEditable(r, 13));
    EXPECT_FALSE(CurrencyColumnEditable(r, 15));
    r.bytes[cur::kInEmu] = 1;
    // The in-EMU flag swaps two columns: 13 is open outside it and 15 inside it.
    EXPECT_FALSE(CurrencyColumnEditable(r, 13));
    EXPECT_TRUE(CurrencyColumnEditable(r, 15));
    EXPECT_FALSE(CurrencyColumnEditable(r, 27));
    r.bytes[cur::kEmuLock] = 1;
    // The locks close columns on top of the rules above.
    EXPECT_FALSE(CurrencyColumnEditable(r, 23));
    EXPECT_FALSE(CurrencyColumnEditable(r, 14));
    r.bytes[cur::kNationalLock] = 1;
    EXPECT_FALSE(CurrencyColumnEditable(r, 56));
}

}  // namespace
}  // namespace vc::appfiles
