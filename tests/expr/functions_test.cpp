// The function library: results, argument counts, types and ranges, and
// the function table.
#include <gtest/gtest.h>

#include <string>

#include "expr_test_support.h"

namespace vc::expr {
namespace {

// The value is compared with a tolerance of 1e-8, so constants rounded to eight decimals are close
// enough: rounding moves them by at most 5e-9.
struct NumberCase {
    const char* text;
    double value;
};

// The code is the evaluation error. The formula itself must still compile, so even a wrong
// argument count is expected to show up only when the formula runs.
struct ErrorCase {
    const char* text;
    int error;
};

struct TextCase {
    const char* text;
    const char* value;  // UTF-8
};

class Functions : public ::testing::Test {
protected:
    // The work date is set after the reset so that it lands in the fresh state. It is 15 March
    // 2015, since years count from 1900, and CURDATE() is expected to return it as 42076.
    void SetUp() override {
        test::FreshProgram();
        console::Sys().SetWorkDate(convert::PackDate(15, 3, 115));
    }
    // The checks do not stop at a failure, so one run reports every wrong case of a table, each
    // with its formula text.
    static void Numbers(std::initializer_list<NumberCase> cases) {
        for (const auto& c : cases) {
            const test::Outcome o = test::Run(c.text);
            EXPECT_EQ(o.compileError, 0) << c.text;
            EXPECT_EQ(o.evalError, 0) << c.text;
            EXPECT_NEAR(o.value, c.value, 1e-8) << c.text;
        }
    }
    static void Errors(std::initializer_list<ErrorCase> cases) {
        for (const auto& c : cases) {
            const test::Outcome o = test::Run(c.text);
            EXPECT_EQ(o.compileError, 0) << c.text;
            EXPECT_EQ(o.evalError, c.error) << c.text;
        }
    }
    static void Texts(std::initializer_list<TextCase> cases) {
        for (const auto& c : cases) {
            // StringOf folds both stages into this number: 100 plus the code for a compile error,
            // otherwise the evaluation error. Zero therefore means that both stages passed.
            int error = -1;
            // A formula that gives a number comes back as "<not a string>", so it cannot pass for
            // an expected empty text.
            const std::string got = test::StringOf(c.text, &error);
            EXPECT_EQ(error, 0) << c.text;
            EXPECT_EQ(Cp737ToUtf8(got), c.value) << c.text;
        }
    }
};

// Text arguments are skipped by the aggregates: AVG(1,'a',2) is 3/2. With no number at all, MAX
// and MIN give their starting bounds, and those cases compare inside the formula, so 1 means
// equal. VAR and STD divide by n-1: for 1,2,3,4 the squared deviations add up to 5, giving 5/3.
// 5+SUM() checks that a call without arguments leaves the operand waiting below it alone. CASE
// takes its 1-based index from the last argument and drops the fraction, so 1.9 picks the first
// value.
TEST_F(Functions, AggregatesAndConditionals) {
    Numbers({
        {"SUM(1,'a',2)", 3},
        {"AVG(1,'a',2)", 1.5},
        {"COUNT(1,'a',2)", 2},
        {"MAX('a','b')=-1000000000000000", 1},
        {"MAX(3,9,2)", 9},
        {"MIN(3,9,2)", 2},
        {"MIN()=1000000000000000", 1},
        {"SUM()", 0},
        {"COUNT()", 0},
        {"5+SUM()", 5},
        {"VAR(1,2,3,4)", 5.0 / 3},
        {"STD(2,4,4,4,5,5,7,9)", 2.13808994},
        {"SUM(SUM(1,2),MAX(3,4))", 7},
        {"IF(0,'x')", 0},
        {"IF('',1,2)", 2},
        {"IF('a',1,2)", 1},
        {"IF(0,2,3)", 3},
        {"LEN(IF(1,'abc',2))", 3},
        {"ISALPHA('a')", 1},
        {"ISALPHA(1)", 0},
        {"ISNUM(1)", 1},
        {"ISNUM('1')", 0},
        {"NEG(0)", 1},
        {"NEG(5)", -1},
        {"CASE(10,20,30,3)", 30},
        {"CASE(10,20,30,1.9)", 10},
        {"INSET(7,'1-5,7')", 1},
        {"INSET(6,'1-5,7')", 0},
        {"INSET('3','1-5')", 1},
        {"INSET(0,'')", 0},
    });
    // CASE hands back the chosen argument with its own type, so a text choice has to be checked as
    // text.
    Texts({{"CASE('a','b','c',2)", "b"}});
}

// VALUE takes both a comma and a point as the decimal mark, skips a leading blank and lets a
// number through unchanged.
TEST_F(Functions, Strings) {
    Numbers({
        {"LEN('ABC')", 3},
        {"LEN('')", 0},
        {"ASC('')", 0},
        {"ASC('AB')", 65},
        {"VALUE('1,5')", 1.5},
        {"VALUE('')", 0},
        {"VALUE(7)", 7},
        {"VALUE(' 2.25')", 2.25},
    });
    // SUBSTR moves a start below 1 to 1 without shortening the count, so -5,2 still gives two
    // characters. REPT with 0 gives one copy, and its long result stops at 39 characters, as does
    // the OLOGRAFOS text that breaks off inside a word. CHR wraps at 256: 321-256 is 65, "A". The
    // third and fourth arguments of TRIM switch the left and the right end, and an end left out is
    // trimmed.
    Texts({
        {"SUBSTR('ABCDEF',3,2)", "CD"},
        {"SUBSTR('ABC',0)", "ABC"},
        {"SUBSTR('ABC',4)", ""},
        {"SUBSTR('ABC',2,0)", ""},
        {"SUBSTR('ABC',-5,2)", "AB"},
        {"SUBSTR('ABC',2,200)", "BC"},
        {"REPT('ab',0)", "ab"},
        {"REPT('ab',3)", "ababab"},
        {"REPT('abcdefghij',39)", "abcdefghijabcdefghijabcdefghijabcdefghi"},
        {"STRING(2/3)", "0.66666667"},
        {"STRING(1234.5,2,1)", "1,234.50"},
        {"STRING(-1234.4,0)", "-1234"},
        {"STRING(7,0,1)", "7"},
        {"CHR(65)", "A"},
        {"CHR(321)", "A"},
        {"TRIM('  ab  ')", "ab"},
        {"TRIM('xxabxx','x',1,0)", "abxx"},
        {"TRIM('xxabxx','xyz',0)", "xxab"},
        {"TRIM('  ab  ','')", "ab"},
        {"OLOGRAFOS(21,0)", "ΕΙΚΟΣΙ ΕΝΑ ΤΕΜΑΧΙΑ"},
        {"OLOGRAFOS(2345678.9)", "ΔΥΟ ΕΚΑΤΟΜΜΥΡΙΑ ΤΡΙΑΚΟΣΙΕΣ ΣΑΡΑΝΤΑ ΠΕΝΤ"},
    });
}

// A year of 15 and one of 115 give the same day. TIME takes the minutes first: TIME(30,9) is
// 9*60+30 = 570. Day 42003 is 1 January 2015, so 42076 is day 74 of its year. TODAY and CURTIME
// are only held against bounds, because the fixture does not fix their values.
TEST_F(Functions, DatesAndTimes) {
    Numbers({
        {"DATE(15,3,115)", 42076},
        {"DATE(15,3,15)", 42076},
        {"DATE(29,2,116)", 42427},
        {"YEAR(42076)", 115},
        {"MONTH(42076)", 3},
        {"DAY(42076)", 15},
        {"WEEK(42003)", 1},
        {"DAYS(42003)", 1},
        {"WEEK(42076)", 11},
        {"DAYS(42076)", 74},
        {"DAYS(42367)", 365},
        {"CURDATE()", 42076},
        {"TIME(30,9)", 570},
        {"TIME(59,23)", 1439},
        {"HOUR(570)", 9},
        {"MINUTE(570)", 30},
        {"TODAY()>42000", 1},
        {"CURTIME()<1440", 1},
    });
    // The second argument of DATESTR picks the form: 0 short, 1 short with the weekday, 2 with the
    // month's name, 3 with both. TIMESTR uses the 12-hour clock unless its second argument is 1,
    // so minute 30 reads 12:30 and not 0:30. The 24-hour form runs on past midnight: 1500 gives
    // 25:00.
    Texts({
        {"DATESTR(42076)", "15/03/15"},
        {"DATESTR(42076,1)", "Κυ  15/03/15"},
        {"DATESTR(42076,2)", "15 Μαρτίου 2015"},
        {"DATESTR(42076,3)", "Κυ 15 Μαρτίου 2015"},
        {"DATESTR(35937,2)", "24 Μαίου 1998"},
        {"TIMESTR(570)", "9:30πμ"},
        {"TIMESTR(810)", "1:30μμ"},
        {"TIMESTR(30)", "12:30πμ"},
        {"TIMESTR(720)", "12:00μμ"},
        {"TIMESTR(810,1)", "13:30"},
        {"TIMESTR(5,1)", "00:05"},
        {"TIMESTR(1439)", "11:59μμ"},
        {"TIMESTR(1500,1)", "25:00"},
    });
}

// INT takes one off the whole part of a negative number, even when there is no fraction: -2 gives
// -3. ROUND takes halves away from zero, and negative places round to tens and hundreds. CEIL lets
// a fraction of 0.05 go but rounds 0.2 up. MOD cuts both operands to whole numbers, ignores the
// divisor's sign and never goes below zero here: MOD(-7,-3) is 2. PV(100,0.1,2) is 100/1.1 +
// 100/1.21, and PMT at rate 0 simply splits 1000 into four.
TEST_F(Functions, Mathematics) {
    Numbers({
        {"SQRT(16)", 4},
        {"LN(EXP(2))", 2},
        {"LOG(1000)", 3},
        {"SIN(0)", 0},
        {"COS(0)", 1},
        {"TAN(0)", 0},
        {"ASIN(1)", 1.57079633},
        {"ACOS(1)", 0},
        {"ATAN(1)", 0.78539816},
        {"PI()", 3.14159265},
        {"ABS(-3)", 3},
        {"SIGN(-3)", -1},
        {"SIGN(0)", 0},
        {"INT(2.7)", 2},
        {"INT(-2.5)", -3},
        {"INT(-2)", -3},
        {"ROUND(2.345,2)", 2.35},
        {"ROUND(-2.5)", -3},
        {"ROUND(2.4)", 2},
        {"ROUND(1234,-2)", 1200},
        {"TRUNC(2.999,1)", 2.9},
        {"TRUNC(-2.999)", -2},
        {"CEIL(1.05)", 1},
        {"CEIL(1.2)", 2},
        {"CEIL(-1.2)", -2},
        {"POWER(-2,3)", -8},
        {"POWER(-2,2)", 4},
        {"POWER(0,0)", 0},
        {"POWER(2,0.5)", 1.41421356},
        {"POWER(2,-1)", 0.5},
        {"MOD(7,3)", 1},
        {"MOD(-7,3)", 2},
        {"MOD(7,0)", 0},
        {"MOD(7.9,3.9)", 1},
        {"MOD(-7,-3)", 2},
        {"MOD(7,-3)", 1},
        {"DIVZ(1,0)", 0},
        {"DIVZ(1,4)", 0.25},
        {"PV(100,0.1,2)", 173.55371901},
        {"FV(100,0.1,2)", 210},
        {"PMT(1000,0,4)", 250},
        {"PMT(1000,0.1,2)", 576.19047619},
        {"FREEMEM()", 65520},
        {"MAXFREE()", 65520},
    });
}

// Every function with a wrong argument count (7), a wrong type (2) and,
// where it has one, a value out of range (12) or outside its domain (4).
TEST_F(Functions, ArgumentErrors) {
    // Some cases fix the order of the checks: PMT('a',0.1,0) reports the range of its last
    // argument, and only with a good last argument does the text in the first one give 2. AVG and
    // CASE accept any count, so having nothing to work on is a domain error (4), while VAR needs
    // two numbers and gives 7. A reversed INSET range has a code of its own, 8. FV refuses the
    // rates 0 and 1, although PMT takes a zero rate.
    Errors({
        {"AVG('a')", 4},
        {"AVG()", 4},
        {"VAR(5)", 7},
        {"VAR()", 7},
        {"STD(1)", 7},
        {"IF(1)", 7},
        {"IF(1,2,3,4)", 7},
        {"ISALPHA()", 7},
        {"ISALPHA(1,2)", 7},
        {"ISNUM()", 7},
        {"NEG()", 7},
        {"NEG('a')", 2},
        {"CASE(5)", 4},
        {"CASE()", 4},
        {"CASE('a','b',3)", 4},
        {"CASE('a','b',0)", 4},
        {"CASE('a','b')", 2},
        {"CASE(1,2,32768)", 4},
        {"INSET(1)", 7},
        {"INSET(1,2)", 2},
        {"INSET('x','1-5')", 2},
        {"INSET(1,'5-1')", 8},
        {"INSET(300,'1-5')", 12},
        {"INSET(-1,'1-5')", 12},
        {"LEN()", 7},
        {"LEN(1)", 2},
        {"SUBSTR('a')", 7},
        {"SUBSTR(1,1)", 2},
        {"SUBSTR('a','b')", 2},
        {"SUBSTR('a',1,'b')", 2},
        {"SUBSTR('abc',256)", 12},
        {"SUBSTR('abc',1,256)", 12},
        {"VALUE()", 7},
        {"VALUE('x')", 2},
        {"REPT('a')", 7},
        {"REPT('a',40)", 12},
        {"REPT('a',-1)", 12},
        {"REPT(1,1)", 2},
        {"STRING()", 7},
        {"STRING('a')", 2},
        {"STRING(1,16)", 12},
        {"STRING(1,-1)", 12},
        {"STRING(1,2,3,4)", 7},
        {"CHR()", 7},
        {"CHR('a')", 2},
        {"CHR(32768)", 12},
        {"ASC()", 7},
        {"ASC(1)", 2},
        {"TRIM()", 7},
        {"TRIM(1)", 2},
        {"TRIM('a',1)", 2},
        {"TRIM('a',' ',1,1,1)", 7},
        {"OLOGRAFOS()", 7},
        {"OLOGRAFOS('a')", 2},
        {"OLOGRAFOS(1,1,1,1)", 7},
        {"TODAY(1)", 7},
        {"CURDATE(1)", 7},
        {"CURTIME(1)", 7},
        {"DATE(1,2)", 7},
        {"DATE('a',1,1)", 2},
        {"DATE(31,2,15)", 12},
        {"DATE(1,13,15)", 12},
        {"DATE(1,1,128)", 12},
        {"DATE(32,1,15)", 12},
        {"DATE(0,1,15)", 12},
        {"DATE(-5,3,115)", 12},
        {"TIME(1)", 7},
        {"TIME(60,1)", 12},
        {"TIME(0,24)", 12},
        {"TIME(0,32768)", 12},
        {"TIME('a',1)", 2},
        {"DAY()", 7},
        {"DAY('a')", 2},
        {"DAY(65536)", 12},
        {"MONTH(1,2)", 7},
        {"YEAR(-65536)", 12},
        {"WEEK('a')", 2},
        {"DAYS()", 7},
        {"HOUR(32768)", 12},
        {"MINUTE('a')", 2},
        {"MINUTE()", 7},
        {"DATESTR()", 7},
        {"DATESTR(1,4)", 12},
        {"DATESTR(1,-1)", 12},
        {"DATESTR(1,2,3)", 7},
        {"DATESTR('a')", 2},
        {"DATESTR(1,32768)", 12},
        {"TIMESTR()", 7},
        {"TIMESTR(32768)", 12},
        {"TIMESTR(-30)", 12},
        {"TIMESTR(-30,1)", 12},
        {"TIMESTR(1440)", 12},
        {"TIMESTR('a')", 2},
        {"TIMESTR(1,'a')", 2},
        {"SQRT(-1)", 4},
        {"SQRT('a')", 2},
        {"SQRT()", 7},
        {"LN(0)", 4},
        {"LOG(-1)", 4},
        {"EXP('a')", 2},
        {"SIN()", 7},
        {"COS(1,2)", 7},
        {"TAN('a')", 2},
        {"ASIN(2)", 4},
        {"ACOS(-1.5)", 4},
        {"ATAN('a')", 2},
        {"PI(1)", 7},
        {"ABS('a')", 2},
        {"SIGN()", 7},
        {"INT('a')", 2},
        {"ROUND()", 7},
        {"ROUND(1,2,3)", 7},
        {"ROUND('a')", 2},
        {"TRUNC(1,'a')", 2},
        {"CEIL(1,2,3)", 7},
        {"POWER(-8,1/3)", 4},
        {"POWER(1)", 7},
        {"POWER('a',1)", 2},
        {"MOD(1)", 7},
        {"MOD('a',1)", 2},
        {"DIVZ(1)", 7},
        {"DIVZ(1,'a')", 2},
        {"PV(100,0,2)", 12},
        {"PV(1,2)", 7},
        {"PV('a',0.1,2)", 2},
        {"FV(100,1,2)", 12},
        {"FV(100,0,2)", 12},
        {"FV(100,0.1,'a')", 2},
        {"PMT(1000,0.1,0)", 12},
        {"PMT(1000,-0.1,4)", 12},
        {"PMT(1000,0.1,32768)", 12},
        {"PMT('a',0.1,0)", 12},
        {"PMT('a',0.1,2)", 2},
        {"FREEMEM(1)", 7},
        {"MAXFREE(1)", 7},
    });
}

// Returns a fixed 7, so a result shows whether this handler or the library's function ran.
void FnSeven(Value& r) {
    Value count, arg;
    // The argument count lies on top of the stack with the arguments below it. A handler has to
    // pop the count and then that many values, or they stay behind for the rest of the formula.
    if (!PopValue(count)) return;
    for (int i = 0; i < count.number; ++i)
        if (!PopValue(arg)) return;
    r = Value::Num(7);
}

// Starts from the reset alone, because the fixture's setup would already have filled the table.
TEST(FunctionTable, RegistrationRules) {
    ResetExprState();
    EXPECT_NE(FindFunction("FREEMEM"), nullptr);
    EXPECT_NE(FindFunction("MAXFREE"), nullptr);
    EXPECT_EQ(FindFunction("SUM"), nullptr);
    // These two entries are present after a reset, before the library is registered.
    EXPECT_EQ(Expr().functions.size(), 2u);
    RegisterLibrary();
    RegisterLibrary();
    // The second RegisterLibrary call must add nothing, so the size is the same as after one call.
    EXPECT_EQ(Expr().functions.size(), 61u);
    EXPECT_TRUE(std::is_sorted(Expr().functions.begin(), Expr().functions.end(),
                               [](const auto& a, const auto& b) { return a.name < b.name; }));

    // A later registration of a name is the one found; names are upper-cased
    // and cut to 10 characters.
    ASSERT_TRUE(RegisterFunction("sum", FnSeven));
    // The library's SUM(1,2) would give 3, so the 7 below shows that evaluation uses the newer
    // entry as well.
    EXPECT_EQ(FindFunction("SUM"), FnSeven);
    EXPECT_EQ(test::Run("SUM(1,2)").value, 7);
    // The name has 11 characters and loses its "z". The limit counts CP737 characters of one byte
    // each; the same Greek letters take two bytes in UTF-8.
    ASSERT_TRUE(RegisterFunction("αθροισμαxyz"_cp, FnSeven));
    EXPECT_EQ(FindFunction("ΑΘΡΟΙΣΜΑXY"_cp), FnSeven);
    EXPECT_EQ(test::Run("Αθροισμαxy(1)"_cp).value, 7);

    while (Expr().functions.size() < 80) ASSERT_TRUE(RegisterFunction("F", FnSeven));
    // The table holds 80 entries. The loop above gets there by repeating one name, which works
    // because a repeated name still takes a new entry. A refused registration returns false and
    // leaves the table as it was.
    EXPECT_FALSE(RegisterFunction("G", FnSeven));
    EXPECT_EQ(FindFunction("G"), nullptr);
    EXPECT_EQ(Expr().functions.size(), 80u);
}

}  // namespace
}  // namespace vc::expr
