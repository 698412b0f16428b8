// Amounts in Greek words and month names.
//
// The expected texts are the Greek a person writes, except where noted:
// the rules write the teens 13 to 19 as two words (ΔΕΚΑ ΤΡΙΑ for
// ΔΕΚΑΤΡΙΑ), leave two blanks where a whole group of thousands is zero,
// write every cents amount as ΛΕΠΤΑ (ΕΝΑ ΛΕΠΤΑ, and no genitive), repeat
// ΜΕΙΟΝ before negative cents, and write ΜΗΔΕΝ without currency before
// cents alone.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "expr_test_support.h"

namespace vc::expr {
namespace {

struct AmountCase {
    double amount;
    bool money;
    bool nominative;
    const char* words;  // UTF-8
};

void CheckAmounts(bool euro, bool pound, std::initializer_list<AmountCase> cases) {
    test::FreshProgram();
    SetAmountCurrency(euro, pound);
    for (const AmountCase& c : cases)
        EXPECT_EQ(Cp737ToUtf8(AmountInWords(c.amount, c.money, c.nominative)), c.words)
            << c.amount << (c.money ? " money" : " pieces") << (c.nominative ? "" : " genitive");
}

TEST(AmountInWords, Euro) {
    CheckAmounts(true, false,
                 {
                     {0, true, true, "ΜΗΔΕΝ"},
                     {1, true, true, "ΕΝΑ ΕΥΡΩ"},
                     {2, true, true, "ΔΥΟ ΕΥΡΩ"},
                     {11, true, true, "ΕΝΔΕΚΑ ΕΥΡΩ"},
                     {12, true, true, "ΔΩΔΕΚΑ ΕΥΡΩ"},
                     {13, true, true, "ΔΕΚΑ ΤΡΙΑ ΕΥΡΩ"},  // a person writes ΔΕΚΑΤΡΙΑ
                     {14, true, true, "ΔΕΚΑ ΤΕΣΣΕΡΑ ΕΥΡΩ"},
                     {100, true, true, "ΕΚΑΤΟ ΕΥΡΩ"},
                     {101, true, true, "ΕΚΑΤΟΝ ΕΝΑ ΕΥΡΩ"},
                     {200, true, true, "ΔΙΑΚΟΣΙΑ ΕΥΡΩ"},
                     {1000, true, true, "ΧΙΛΙΑ ΕΥΡΩ"},
                     {1001, true, true, "ΧΙΛΙΑ ΕΝΑ ΕΥΡΩ"},
                     {2000, true, true, "ΔΥΟ ΧΙΛΙΑΔΕΣ ΕΥΡΩ"},
                     {3300, true, true, "ΤΡΕΙΣ ΧΙΛΙΑΔΕΣ ΤΡΙΑΚΟΣΙΑ ΕΥΡΩ"},
                     {21000, true, true, "ΕΙΚΟΣΙ ΜΙΑ ΧΙΛΙΑΔΕΣ ΕΥΡΩ"},
                     {101000, true, true, "ΕΚΑΤΟΝ ΜΙΑ ΧΙΛΙΑΔΕΣ ΕΥΡΩ"},
                     {1000000, true, true, "ΕΝΑ ΕΚΑΤΟΜΜΥΡΙΟ  ΕΥΡΩ"},  // two blanks
                     {1000001, true, true, "ΕΝΑ ΕΚΑΤΟΜΜΥΡΙΟ  ΕΝΑ ΕΥΡΩ"},
                     {1001000, true, true, "ΕΝΑ ΕΚΑΤΟΜΜΥΡΙΟ ΧΙΛΙΑ ΕΥΡΩ"},
                     {2345678.90, true, true,
                      "ΔΥΟ ΕΚΑΤΟΜΜΥΡΙΑ ΤΡΙΑΚΟΣΙΕΣ ΣΑΡΑΝΤΑ ΠΕΝΤΕ ΧΙΛΙΑΔΕΣ ΕΞΑΚΟΣΙΑ ΕΒΔΟΜΗΝΤΑ ΟΚΤΩ ΕΥΡΩ "
                      "ΚΑΙ ΕΝΕΝΗΝΤΑ ΛΕΠΤΑ"},
                     {1000000000, true, true, "ΕΝΑ ΔΙΣΕΚΑΤΟΜΜΥΡΙΟ   ΕΥΡΩ"},
                     {2000000000000, true, true, "ΔΥΟ ΤΡΙΣΕΚΑΤΟΜΜΥΡΙΑ    ΕΥΡΩ"},
                     {-5, true, true, "ΜΕΙΟΝ ΠΕΝΤΕ ΕΥΡΩ"},
                     {-1234.5, true, true,  // a person writes one ΜΕΙΟΝ
                      "ΜΕΙΟΝ ΧΙΛΙΑ ΔΙΑΚΟΣΙΑ ΤΡΙΑΝΤΑ ΤΕΣΣΕΡΑ ΕΥΡΩ ΚΑΙ ΜΕΙΟΝ ΠΕΝΗΝΤΑ ΛΕΠΤΑ"},
                     {0.01, true, true, "ΜΗΔΕΝ ΚΑΙ ΕΝΑ ΛΕΠΤΑ"},  // a person writes ΕΝΑ ΛΕΠΤΟ
                     {0.004, true, true, "ΜΗΔΕΝ"},
                     {5.004, true, true, "ΠΕΝΤΕ ΕΥΡΩ"},
                     {2.999, true, true, "ΤΡΙΑ ΕΥΡΩ"},
                     {2.994, true, true, "ΔΥΟ ΕΥΡΩ ΚΑΙ ΕΝΕΝΗΝΤΑ ΕΝΝΕΑ ΛΕΠΤΑ"},
                     {1e15, true, true, "1,000,000,000,000,000"},
                     {-1e15, true, true, "-1,000,000,000,000,000"},
                     // genitive
                     {1, true, false, "ΕΝΟΣ ΕΥΡΩ"},
                     {3, true, false, "ΤΡΙΩΝ ΕΥΡΩ"},
                     {14, true, false, "ΔΕΚΑ ΤΕΣΣΑΡΩΝ ΕΥΡΩ"},
                     {200, true, false, "ΔΙΑΚΟΣΙΩΝ ΕΥΡΩ"},
                     {1000, true, false, "ΧΙΛΙΩΝ ΕΥΡΩ"},
                     {1001, true, false, "ΧΙΛΙΩΝ ΕΝΟΣ ΕΥΡΩ"},
                     {2000, true, false, "ΔΥΟ ΧΙΛΙΑΔΩΝ ΕΥΡΩ"},
                     {3000, true, false, "ΤΡΙΩΝ ΧΙΛΙΑΔΩΝ ΕΥΡΩ"},
                     {1000000, true, false, "ΕΝΟΣ ΕΚΑΤΟΜΜΥΡΙΟΥ  ΕΥΡΩ"},
                     {4000000, true, false, "ΤΕΣΣΑΡΩΝ ΕΚΑΤΟΜΜΥΡΙΩΝ  ΕΥΡΩ"},
                     {1.5, true, false, "ΕΝΟΣ ΕΥΡΩ ΚΑΙ ΠΕΝΗΝΤΑ ΛΕΠΤΑ"},  // a person writes ΛΕΠΤΩΝ
                     // pieces
                     {1, false, true, "ΕΝΑ ΤΕΜΑΧΙΟ"},
                     {1, false, false, "ΕΝΟΣ ΤΕΜΑΧΙΟΥ"},
                     {21, false, true, "ΕΙΚΟΣΙ ΕΝΑ ΤΕΜΑΧΙΑ"},
                     {3, false, false, "ΤΡΙΩΝ ΤΕΜΑΧΙΩΝ"},
                     {1000, false, true, "ΧΙΛΙΑ ΤΕΜΑΧΙΑ"},
                     {2000, false, true, "ΔΥΟ ΧΙΛΙΑΔΕΣ ΤΕΜΑΧΙΑ"},
                     {1000000, false, true, "ΕΝΑ ΕΚΑΤΟΜΜΥΡΙΟ  ΤΕΜΑΧΙΑ"},
                     {1.5, false, true, "ΔΥΟ ΤΕΜΑΧΙΑ"},
                 });
}

TEST(AmountInWords, Drachma) {
    CheckAmounts(false, false,
                 {
                     {1, true, true, "ΜΙΑ ΔΡΑΧΜΗ"},
                     {1, true, false, "ΜΙΑΣ ΔΡΑΧΜΗΣ"},
                     {2, true, true, "ΔΥΟ ΔΡΑΧΜΕΣ"},
                     {3, true, false, "ΤΡΙΩΝ ΔΡΑΧΜΩΝ"},
                     {13, true, true, "ΔΕΚΑ ΤΡΕΙΣ ΔΡΑΧΜΕΣ"},
                     {200, true, true, "ΔΙΑΚΟΣΙΕΣ ΔΡΑΧΜΕΣ"},
                     {1000, true, true, "ΧΙΛΙΕΣ ΔΡΑΧΜΕΣ"},
                     {1000, true, false, "ΧΙΛΙΩΝ ΔΡΑΧΜΩΝ"},
                     {1001, true, true, "ΧΙΛΙΕΣ ΜΙΑ ΔΡΑΧΜΕΣ"},
                     {3300, true, true, "ΤΡΕΙΣ ΧΙΛΙΑΔΕΣ ΤΡΙΑΚΟΣΙΕΣ ΔΡΑΧΜΕΣ"},
                     {1000000, true, true, "ΕΝΑ ΕΚΑΤΟΜΜΥΡΙΟ  ΔΡΑΧΜΕΣ"},
                     {2.5, true, true, "ΤΡΕΙΣ ΔΡΑΧΜΕΣ"},  // no cents: the amount is rounded
                     {1000, false, true, "ΧΙΛΙΑ ΤΕΜΑΧΙΑ"},
                 });
}

TEST(AmountInWords, Pound) {
    CheckAmounts(false, true,
                 {
                     {1, true, true, "ΜΙΑ ΛΙΡΑ"},
                     {1, true, false, "ΜΙΑΣ ΛΙΡΑΣ"},
                     {2.05, true, true, "ΔΥΟ ΛΙΡΕΣ ΚΑΙ ΠΕΝΤΕ ΣΕΝΤΣ"},
                     {1000, true, true, "ΧΙΛΙΕΣ ΛΙΡΕΣ"},
                 });
}

TEST(AmountInWords, OlografosCutsTo39) {
    test::FreshProgram();
    SetAmountCurrency(true, false);
    EXPECT_EQ(Cp737ToUtf8(test::StringOf("OLOGRAFOS(2000)")), "ΔΥΟ ΧΙΛΙΑΔΕΣ ΕΥΡΩ");
    EXPECT_EQ(Cp737ToUtf8(test::StringOf("OLOGRAFOS(1000)")), "ΧΙΛΙΑ ΕΥΡΩ");
    EXPECT_EQ(Cp737ToUtf8(test::StringOf("OLOGRAFOS(0)")), "ΜΗΔΕΝ");
    EXPECT_EQ(Cp737ToUtf8(test::StringOf("OLOGRAFOS(3,1,0)")), "ΤΡΙΩΝ ΕΥΡΩ");
    EXPECT_EQ(test::StringOf("OLOGRAFOS(777777)").size(), 39u);
    // Amounts beyond every limit are written in digits, whatever they are.
    // A formula can no longer hand over an infinity (it is error 4 before
    // the call); the routine itself still takes one, and no number at all.
    int error = -1;
    EXPECT_FALSE(test::StringOf("OLOGRAFOS(POWER(10,300))", &error).empty());
    EXPECT_EQ(error, 0);
    test::StringOf("OLOGRAFOS(POWER(10,400))", &error);
    EXPECT_EQ(error, 4);
    EXPECT_FALSE(AmountInWords(HUGE_VAL, true, true).empty());
    EXPECT_FALSE(AmountInWords(std::nan(""), true, true).empty());
    SetAmountCurrency(false, false);
    EXPECT_EQ(Cp737ToUtf8(test::StringOf("OLOGRAFOS(3300)")), "ΤΡΕΙΣ ΧΙΛΙΑΔΕΣ ΤΡΙΑΚΟΣΙΕΣ ΔΡΑΧΜΕΣ");
    EXPECT_EQ(Cp737ToUtf8(test::StringOf("OLOGRAFOS(1,1,0)")), "ΜΙΑΣ ΔΡΑΧΜΗΣ");
}

TEST(MonthName, BothCasesAndOutOfRange) {
    EXPECT_EQ(Cp737ToUtf8(MonthName(1, true)), "Ιανουάριος");
    EXPECT_EQ(Cp737ToUtf8(MonthName(5, false)), "Μαίου");
    EXPECT_EQ(Cp737ToUtf8(MonthName(8, false)), "Αυγούστου");
    EXPECT_EQ(Cp737ToUtf8(MonthName(12, true)), "Δεκέμβριος");
    EXPECT_EQ(MonthName(0, true), "");
    EXPECT_EQ(MonthName(13, false), "");
}

}  // namespace
}  // namespace vc::expr
