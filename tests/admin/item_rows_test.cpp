/*
 * Checks how CSV text turns into item rows and how a row turns into an item record. The first
 * tests send whole CSV texts through Check, which parses and validates in one step, and look at
 * the rows or at the wording of the problems. In every faulty text one bad line is enough to hold
 * back all the rows. The last test skips the CSV, fills an ItemRow by hand and follows it into a
 * record, into a record used before and back to export fields.
 */
#include "admin/item_rows.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "appfiles/import_journal.h"
#include "core/bytes.h"
#include "core/cp737.h"

namespace vc::admin {
namespace {

// The problems are told in the locale's words: these tests read the Greek.
[[maybe_unused]] const bool kGreek = [] { return ::setenv("LC_ALL", "el_GR.UTF-8", 1) == 0; }();

// The parse has to succeed for the faulty texts too: their faults are for CheckItemRows to find,
// not for the CSV parser. A failed parse is reported but does not stop the test, so the row check
// still runs on the records that were read.
std::vector<ItemRow> Check(const std::string& csv, std::vector<RowProblem>& problems) {
    std::vector<CsvRecord> recs;
    CsvError err;
    EXPECT_TRUE(ParseCsv(csv, recs, &err)) << err.what;
    return CheckItemRows(recs, problems);
}

TEST(ItemRows, HeaderColumnsByNameInAnyOrderWithTheOptionalOnes) {
    std::vector<RowProblem> problems;
    // The header puts retail second and leaves out wholesale and alt_code, so a row is read by
    // column name and a missing wholesale counts as 0. The spaces round 2.5 must not spoil the
    // number, and the second row may leave retail and description empty.
    const auto rows = Check("vat,retail,code,category,description\n3, 2.5 ,Κ1,7,Τυρί\n1,,Κ2,1,\n", problems);
    ASSERT_TRUE(problems.empty()) << problems[0].what;
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].code, "Κ1"_cp.str());
    EXPECT_EQ(rows[0].description, "Τυρί"_cp.str());
    EXPECT_EQ(rows[0].category, 7);
    EXPECT_EQ(rows[0].vat, 3);
    EXPECT_DOUBLE_EQ(rows[0].retail, 2.5);
    EXPECT_DOUBLE_EQ(rows[1].wholesale, 0);
    EXPECT_EQ(rows[1].line, 3u);
}

TEST(ItemRows, HeaderProblems) {
    struct Case {
        const char* csv;
        const char* says;
    } cases[] = {
        {"", "επικεφαλίδας"},
        {"code,description,category\n", "λείπει η στήλη vat"},
        {"code,description,category,vat,colour\n", "\"colour\""},
        {"code,code,description,category,vat\n", "διπλή"},
    };
    for (const Case& c : cases) {
        std::vector<RowProblem> problems;
        EXPECT_TRUE(Check(c.csv, problems).empty());
        ASSERT_FALSE(problems.empty()) << c.csv;
        // Each case gives only the words that tell its message apart, so they are searched for
        // anywhere in the text.
        EXPECT_NE(problems[0].what.find(c.says), std::string::npos) << problems[0].what;
    }
}

TEST(ItemRows, RowProblemsNameLineAndColumnAndNoRowIsKept) {
    std::vector<RowProblem> problems;
    const auto rows = Check(
        "code,description,category,vat,alt_code,wholesale,retail\n"
        "A,Καλό,1,1,,,\n"
        " ,Κενός,1,1,,,\n"
        "B,Περιγραφή πολύ μεγάλη 21,1,1,,,\n"
        "C,Τιμή,1,1,,-1,\n"
        "D,Τιμή,1,1,,,δύο\n"
        "E,Εναλλ.,1,1,X1,,\n"
        "F,Εναλλ.,1,1,X1,,\n"
        "G,Κατηγ.,1.5,1,,,\n",
        problems);
    EXPECT_TRUE(rows.empty());
    const std::vector<std::string> expected = {
        "γραμμή 3, στήλη 1: κωδικός: κενός",
        "γραμμή 4, στήλη 2: περιγραφή: έως 20",
        "γραμμή 5, στήλη 6: τιμή χονδρικής",
        "γραμμή 6, στήλη 7: τιμή λιανικής",
        "γραμμή 8, στήλη 5: ο εναλλακτικός κωδικός \"X1\" υπάρχει ήδη στη γραμμή 7",
        "γραμμή 9, στήλη 3: κατηγορία",
    };
    // The loop below indexes problems by the length of expected, so a difference in size has to
    // end the test here.
    ASSERT_EQ(problems.size(), expected.size());
    // A search with rfind from position 0 can match only at the start, so each expected text is a
    // prefix and the wording after it is left open.
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(problems[i].what.rfind(expected[i], 0), 0u) << problems[i].what;
}

// A row whose code repeats is told of its code only; an alternative code
// repeats the first row that had it and whose code did not repeat; a code
// may be another row's alternative code.
TEST(ItemRows, RepeatsNameTheFirstRowThatHadTheCode) {
    std::vector<RowProblem> problems;
    const auto rows = Check(
        "code,description,category,vat,alt_code\n"
        "A1,Α,1,1,X\n"
        "A1,Β,1,1,Y\n"
        "B,Γ,1,1,Y\n"
        "C,Δ,1,1,Y\n"
        "X,Ε,1,1,\n"
        "D,Ζ,1,1,X\n",
        problems);
    EXPECT_TRUE(rows.empty());
    const std::vector<std::string> expected = {
        "γραμμή 3, στήλη 1: ο κωδικός \"A1\" υπάρχει ήδη στη γραμμή 2",
        "γραμμή 5, στήλη 5: ο εναλλακτικός κωδικός \"Y\" υπάρχει ήδη στη γραμμή 4",
        "γραμμή 7, στήλη 5: ο εναλλακτικός κωδικός \"X\" υπάρχει ήδη στη γραμμή 2",
    };
    ASSERT_EQ(problems.size(), expected.size()) << problems[0].what;
    for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(problems[i].what, expected[i]);
}

TEST(ItemRows, TheRecordOfARowForEachWarehouse) {
    ItemRow row;
    row.code = "ΚΩΔ1"_cp;
    row.description = "Περιγραφή"_cp;
    row.category = 42;
    row.vat = 9;
    row.wholesale = 1.255;
    row.retail = 2;
    for (int w : {0, 7}) {
        const appfiles::ItemRecord r = ItemRecordOf(row, w);
        EXPECT_EQ(r.Warehouse(), w == 0 ? "00" : "07");
        EXPECT_EQ(r.Code(), "ΚΩΔ1        "_cp.str());
        EXPECT_EQ(r.Category(), 42);
        EXPECT_EQ(r.VatCategory(), 9);
        EXPECT_DOUBLE_EQ(r.WholesalePrice(), 1.255);
        EXPECT_EQ(r.bytes[appfiles::item::kAltCode], 0) << "no alternative code: no kind-2 key";
        // Made over the record of another row (with an alternative code),
        // the record is the same.
        ItemRow other = row;
        // This row differs in code and wholesale price and has an alternative code, which row
        // lacks. Anything ItemRecordFieldsInto failed to overwrite or clear would show in the byte
        // comparison.
        other.code = "ΑΛΛΟΣ-ΚΩΔΙΚΟΣ"_cp;
        other.altCode = "ΕΝΑΛΛ"_cp;
        other.wholesale = 9;
        appfiles::ItemRecord reused = ItemRecordOf(other, 3);
        ItemRecordFieldsInto(row, w, reused);
        EXPECT_EQ(reused.bytes, r.bytes);
        // Outside the words a row writes, its record is zeros; the check an
        // import takes over those words is the record's check.
        for (const appfiles::ItemRecord& x : {ItemRecordOf(other, w), r}) {
            // One flag for each 8-byte word: byte 17 belongs to word 2. A field written outside
            // the words listed in kItemRecordFieldWords fails on its first byte that is not zero.
            std::vector<bool> field(appfiles::kItemRecordSize / 8, false);
            for (std::size_t word : kItemRecordFieldWords) field[word] = true;
            for (std::size_t i = 0; i < appfiles::kItemRecordSize; ++i) {
                if (!field[i / 8]) {
                    ASSERT_EQ(x.bytes[i], 0) << "byte " << i;
                }
            }
            EXPECT_EQ(appfiles::ItemCheckOfWords(x.data(), kItemRecordFieldWords.data(), kItemRecordFieldWords.size()),
                      appfiles::ItemCheck(x.data(), 2));
        }
        // The export drops the spaces that pad the code in the record. Prices show at least two
        // decimals but keep a third: 2 becomes 2.00 and 1.255 stays whole.
        const auto fields = ExportFields(5, r);
        EXPECT_EQ(fields, (std::vector<std::string>{"5", w == 0 ? "00" : "07", "ΚΩΔ1", "Περιγραφή", "42", "9", "",
                                                    "1.255", "2.00"}));
    }
}

}  // namespace
}  // namespace vc::admin
