// Compilation: the token lists formulas give, and the compilation errors.
#include <gtest/gtest.h>

#include <string>

#include "expr_test_support.h"

namespace vc::expr {
namespace {

// The tokens of a list, blank-separated: operators as their character,
// numbers, 'strings', names, "#n" for an argument count, "M" for the
// marker, NAME() and NAME[] for calls.
std::string Tokens(const Formula& f) {
    // The list is in postfix order, operands before their operator, so the text shows precedence
    // without parentheses: 1+2*3 reads 1 2 3 * +.
    std::string out;
    for (const Value& v : f.tokens) {
        if (!out.empty()) out += ' ';
        char buf[64];
        switch (v.type) {
            case VType::Number:
                // %g keeps six significant digits, enough for day numbers such as 42367. A longer
                // number would be shown rounded or with an exponent.
                std::snprintf(buf, sizeof buf, "%g", v.number);
                out += buf;
                break;
            case VType::String:
                out += "'" + v.text + "'";
                break;
            case VType::Name:
                out += v.text;
                break;
            case VType::Call:
                out += v.text + "()";
                break;
            case VType::BracketCall:
                out += v.text + "[]";
                break;
            case VType::Marker:
                out += "M";
                break;
            case VType::ArgCount:
                std::snprintf(buf, sizeof buf, "#%g", v.number);
                out += buf;
                break;
            default:
                // Unary and binary minus share one character, so the unary one gets a u: -2*3
                // gives 2 -u 3 *, while 2-3-4 gives 2 3 - 4 -.
                out += v.op;
                if (v.type == VType::OpUnary && v.op == '-') out += 'u';
        }
    }
    return out;
}

// Folds the error code and the token list into one string, so a mismatch shows either in the test
// output. Text goes in and comes out in code page 737.
std::string Compiled(const std::string& text) {
    Formula f;
    const int e = CompileFormula(text, 0, f);
    return e ? "error " + std::to_string(e) : Tokens(f);
}

// The cases fix these rules: two-character comparisons become one character (<> is \, <= is !, >=
// is $), even inside a string literal; ^ binds looser than the comparisons; lower case and
// accented letters in names become plain capitals. The marker M appears once, at the front, when
// the formula opens with a call, so SUM(1)-2 has it and 1+SUM(2) does not.
TEST(CompileFormula, TokenLists) {
    test::FreshProgram();
    const struct {
        const char* text;
        const char* tokens;
    } cases[] = {
        {"1+2*3", "1 2 3 * +"},
        {"(1+2)*3", "1 2 + 3 *"},
        {"2-3-4", "2 3 - 4 -"},
        {"-2*3", "2 -u 3 *"},
        {"2*-3", "2 3 -u *"},
        {"(1)-2", "1 2 -"},
        {"50%", "50 %"},
        {"~0", "0 ~"},
        {"A<>B", "A B \\"},
        {"A<=B^A>=B", "A B ! A B $ ^"},
        {"'x<>y'", "'x\\y'"},
        {"SUM(1,2,3)", "M 1 2 3 #3 SUM()"},
        {"SUM()", "M #0 SUM()"},
        {"1+SUM(2)", "1 2 #1 SUM() +"},
        {"SUM(1)-2", "M 1 #1 SUM() 2 -"},
        {"SUM(MAX(1,2),3)", "M 1 2 #2 MAX() 3 #2 SUM()"},
        {"X[1;2]", "M 1 2 #2 X[]"},
        {"SUM(X[1,(2)])", "M 1 2 #2 X[] #1 SUM()"},
        {"  price * qty ", "PRICE QTY *"},
        {"άέήίϊόύϋώ+ας", "ΑΕΗΙΙΟΥΥΩ ΑΣ +"},
        {"'a,b'", "'a,b'"},
        {"LEN('a)b')", "M 'a)b' #1 LEN()"},
        {"SUM('x,y',1)", "M 'x,y' 1 #2 SUM()"},
    };
    for (const auto& c : cases) {
        // Both texts are dereferenced without a check, so a new case must use characters that code
        // page 737 has.
        const auto text = Utf8ToCp737(c.text);
        const auto expected = Utf8ToCp737(c.tokens);
        EXPECT_EQ(Compiled(*text), *expected) << c.text;
    }
}

// Strings and names keep their first 39 characters. A quoted date becomes a day number, with or
// without slashes, and a quoted time becomes minutes since midnight: 09:30 is 9*60+30 = 570.
TEST(CompileFormula, LiteralsAreCutAndConverted) {
    test::FreshProgram();
    EXPECT_EQ(Compiled("'" + std::string(45, 'a') + "'"), "'" + std::string(39, 'a') + "'");
    EXPECT_EQ(Compiled(std::string(45, 'N')), std::string(39, 'N'));
    EXPECT_EQ(Compiled("\"31/12/15\""), "42367");
    EXPECT_EQ(Compiled("\"311215\""), "42367");
    EXPECT_EQ(Compiled("\"09:30\""), "570");
}

// Quoted text that has the form of a date or time but no such value, like 31/02/15 or 25:00, is
// error 5. The nesting limit is tested on both sides: 49 parentheses compile, 50 give error 1.
TEST(CompileFormula, Errors) {
    test::FreshProgram();
    const struct {
        std::string text;
        int error;
    } cases[] = {
        {"'abc", 8},
        {"\"31/12/15", 8},
        {"'AB'C+1", 4},
        {"\"31/12/15\"x", 5},
        {"\"31/02/15\"", 5},
        {"\"25:00\"", 5},
        {"(1+2", 6},
        {"SUM(1,2", 6},
        {"1 2", 7},
        {"12abc", 7},
        {"1+", 7},
        {"", 7},
        {"1)+2", 3},
        {"SUM(1]", 10},
        {"X[1)", 10},
        {std::string(49, '(') + "1" + std::string(49, ')'), 0},
        {std::string(50, '(') + "1" + std::string(50, ')'), 1},
        {std::string(120, 'F') + "(1)", 0},
    };
    for (const auto& c : cases) {
        Formula f;
        EXPECT_EQ(CompileFormula(c.text, 0, f), c.error) << c.text;
        if (c.error) {
            // A failed compilation must leave no partial token list behind.
            EXPECT_TRUE(f.empty()) << c.text;
        }
    }
}

// Calls have a nesting limit as well as parentheses, and going past it gives the same error 1.
TEST(CompileFormula, DeepCallNestingIsTooComplex) {
    test::FreshProgram();
    std::string text;
    for (int i = 0; i < 300; ++i) text += "F(";
    text += "1" + std::string(300, ')');
    Formula f;
    EXPECT_EQ(CompileFormula(text, 0, f), 1);
}

// The same text changes meaning with the setting: SUM(1,5) is one argument, 1.5, under a decimal
// comma and two arguments under a decimal point. The semicolon separates arguments under both. The
// setting acts on the compilations that follow it, so the order of the steps matters.
TEST(CompileFormula, CommaDecimalSeparatorMakesSemicolonTheSeparator) {
    test::FreshProgram();
    test::SetDecimalSeparator(',');
    EXPECT_EQ(ArgumentSeparator(), ';');
    EXPECT_EQ(Compiled("1,5"), "1.5");
    EXPECT_EQ(Compiled(",5+1"), "0.5 1 +");
    EXPECT_EQ(Compiled("SUM(1,5;2)"), "M 1.5 2 #2 SUM()");
    EXPECT_EQ(Compiled("SUM(1,5)"), "M 1.5 #1 SUM()");
    test::SetDecimalSeparator('.');
    EXPECT_EQ(ArgumentSeparator(), ',');
    EXPECT_EQ(Compiled("SUM(1,5)"), "M 1 5 #2 SUM()");
    EXPECT_EQ(Compiled("SUM(1;5)"), "M 1 5 #2 SUM()");
}

TEST(ErrorTexts, BothTables) {
    EXPECT_EQ(CompileErrorText(1), std::string("Περίπλοκος Τύπος Υπολ."_cp));
    EXPECT_EQ(CompileErrorText(3), std::string("Συντακτικό Σφάλμα"_cp));
    EXPECT_EQ(CompileErrorText(4).size(), 13u);
    // One byte per letter in code page 737: nine bytes of text, then these four, make the 13
    // checked above.
    EXPECT_EQ(CompileErrorText(4).substr(9), " \" '");
    EXPECT_EQ(CompileErrorText(8).size(), 13u);
    EXPECT_EQ(CompileErrorText(8), std::string("Απουσία \" ή '"_cp));
    EXPECT_EQ(CompileErrorText(10), std::string("Ασυμφωνία Παρενθέσεων"_cp));
    // A number outside the table gives an empty text, not a failure; the evaluation table is
    // checked the same way at 0 and 14.
    EXPECT_EQ(CompileErrorText(11), "");
    EXPECT_EQ(EvaluationErrorText(13), std::string("Συντακτικό Σφάλμα"_cp));
    EXPECT_EQ(EvaluationErrorText(2), std::string("Διαφορετ.τύπος μεταβλητής"_cp));
    EXPECT_EQ(EvaluationErrorText(8), std::string("Συντακτικό Σφάλμα (set)"_cp));
    EXPECT_EQ(EvaluationErrorText(11), "Result is a string");
    EXPECT_EQ(EvaluationErrorText(12), std::string("Υπέρβαση Αριθμ. Ορίων"_cp));
    EXPECT_EQ(EvaluationErrorText(0), "");
    EXPECT_EQ(EvaluationErrorText(14), "");
}

}  // namespace
}  // namespace vc::expr
