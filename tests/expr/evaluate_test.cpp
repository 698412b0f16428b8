// Evaluation: operators on numbers and strings, resolvers, the evaluation
// errors, with both decimal separators.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "expr_test_support.h"

namespace vc::expr {
namespace {

struct Case {
    const char* text;
    // Compared only when error is 0.
    double value;
    int error;  // evaluation error, or 100 + compilation error
};

// Adding 100 keeps the two kinds of error apart in one number: 7 is an evaluation error and 107 a
// compilation error. A text that code page 737 cannot hold ends this check only, and the caller's
// loop goes on.
void Check(const Case& c, const Resolver& resolver = {}) {
    const auto text = Utf8ToCp737(c.text);
    ASSERT_TRUE(text) << c.text;
    const test::Outcome o = test::Run(*text, resolver);
    const int error = o.compileError ? 100 + o.compileError : o.evalError;
    EXPECT_EQ(error, c.error) << c.text;
    if (c.error == 0) {
        EXPECT_NEAR(o.value, c.value, 1e-9) << c.text;
    }
}

// Comparisons and logic give 1 or 0, with & as and, ^ as or, ~ as not. Comparisons chain from the
// left: 4<5=1 is (4<5)=1, so 1. A value as small as 0.00000000001 counts as zero, both for ~ and
// as a divisor, where it gives error 4. --2 and 1,2 compile and fail only in evaluation, hence 1
// and 7 rather than 101 and 107.
TEST(EvaluateFormula, OperatorsOnNumbers) {
    test::FreshProgram();
    const Case cases[] = {
        {"1+2*3", 7, 0},
        {"(1+2)*3", 9, 0},
        {"2-3-4", -5, 0},
        {"-2*3", -6, 0},
        {"2*-3", -6, 0},
        {"-(1+2)", -3, 0},
        {"50%", 0.5, 0},
        {"~0", 1, 0},
        {"~0.5", 0, 0},
        {"~0.00000000001", 1, 0},
        {"1/4", 0.25, 0},
        {"7>5", 1, 0},
        {"5>=5", 1, 0},
        {"5<=4", 0, 0},
        {"5<>5", 0, 0},
        {"4<5=1", 1, 0},
        {"1^0", 1, 0},
        {"0^0", 0, 0},
        {"1&0", 0, 0},
        {"2&3", 1, 0},
        {"1+2>2&1", 1, 0},
        {".5+.25", 0.75, 0},
        {"\"31/12/15\">42366", 1, 0},
        {"\"31/12/15\"-\"01/01/15\"", 364, 0},
        {"\"09:30\"+30", 600, 0},
        {"1/0", 0, 4},
        {"1/0.00000000001", 0, 4},
        {"POWER(10,100)*2", 0, 4},
        {"--2", 0, 1},
        {"1,2", 0, 7},
        {"1;2", 0, 7},
    };
    for (const Case& c : cases) Check(c);
}

// A value past the range of a number is the mathematical error wherever it
// arises: a sum, a quotient, a function's result, a name's value or the
// rounding of the result; never an infinity taken as success. A literal
// past the range does not compile.
TEST(EvaluateFormula, NumbersPastTheRangeAreTheMathematicalError) {
    test::FreshProgram();
    // 1E308+1E308>0 matters most here: unchecked, the infinite sum would compare as greater and
    // the formula would end as a plausible 1.
    const Case cases[] = {
        {"1E308+1E308", 0, 4}, {"-1E308-1E308", 0, 4},    {"1E300/0.000000001", 0, 4}, {"1E308+1E308>0", 0, 4},
        {"EXP(1000)", 0, 4},   {"POWER(10,400)", 0, 4},   {"SUM(1E308,1E308)", 0, 4},  {"ROUND(1,400)", 0, 4},
        {"1E400>0", 0, 107},   {"EXP(1)", 2.71828183, 0}, {"1E308-1E308", 0, 0},       {"ROUND(1.25,1)", 1.3, 0},
    };
    for (const Case& c : cases) Check(c);
    // Returning true says the name was answered, yet the infinite value must still end in error 4.
    const Resolver huge = [](Value& v) {
        v = Value::Num(HUGE_VAL);
        return true;
    };
    Check({"X+1", 0, 4}, huge);
    // The final rounding to the decimals asked.
    struct Rounded {
        // 1E300 scaled by 10 decimals is 1E310, past the roughly 1.8E308 a double can hold. With 0
        // decimals it needs no scaling and comes back unchanged.
        int decimals, error;
    } rounded[] = {{10, 4}, {0, 0}};
    for (const Rounded& r : rounded) {
        const test::Outcome o = test::Run("1E300", {}, r.decimals);
        EXPECT_EQ(o.evalError, r.error) << r.decimals;
        // On an error the value handed back is 0.
        EXPECT_EQ(o.value, r.error ? 0 : 1e300) << r.decimals;
    }
}

// On strings & matches a pattern: * stands for a character or for none at the end, and a pattern
// that ends early still matches, so 'ABCD'&'AB' is 1 but 'A'&'AB' is 0. * keeps the characters
// that stand over an X in the mask, and + joins, cutting 52 letters to 39. A string as the final
// result is error 10, which is why LEN wraps some cases. Mixed types give error 2, and operators
// without a string meaning give 3.
TEST(EvaluateFormula, OperatorsOnStrings) {
    test::FreshProgram();
    const Case cases[] = {
        {"'ABC'='ABC'", 1, 0},
        {"'ABC'='abc'", 0, 0},
        {"'ABC'<'ABD'", 1, 0},
        {"'AB'<'ABC'", 1, 0},
        {"'B'>'ABC'", 1, 0},
        {"'AB'<>'AB'", 0, 0},
        {"'ABC'&'A*C'", 1, 0},
        {"'ABC'&'A*D'", 0, 0},
        {"'AB'&'AB***'", 1, 0},
        {"'A'&'AB'", 0, 0},
        {"'ABCD'&'AB'", 1, 0},
        {"LEN('ABCDEF'*'*X*X**')", 2, 0},
        {"LEN('AB'+'CD')", 4, 0},
        {"LEN('"
         "ABCDEFGHIJKLMNOPQRSTUVWXYZ"
         "'+'"
         "ABCDEFGHIJKLMNOPQRSTUVWXYZ"
         "')",
         39, 0},
        {"'AB'+'CD'", 0, 10},
        {"'A'", 0, 10},
        {"'1'+1", 0, 2},
        {"1='1'", 0, 2},
        {"'a'-'b'", 0, 3},
        {"'a'/'b'", 0, 3},
        {"'a'^'b'", 0, 3},
        {"-'a'", 0, 3},
        {"~'a'", 0, 3},
    };
    for (const Case& c : cases) Check(c);
    EXPECT_EQ(test::StringOf("'ABCDEF'*'*X*X**'"), "BD");

    // Comparisons go through the collating table of the system record.
    for (int c = 'a'; c <= 'z'; ++c)
        console::Sys().SetByte(console::sysoff::kCollation + c, static_cast<std::uint8_t>(c - 'a' + 'A'));
    // The same comparison gave 0 in the table above; with small letters now weighing as capitals
    // it gives 1.
    Check({"'ABC'='abc'", 1, 0});
    Check({"'abd'>'ABC'", 1, 0});
}

// One compiled formula serves several roundings, since the decimals are given at evaluation: 2/3
// is 0.67 with 2 and 1 with 0.
TEST(EvaluateFormula, ResultIsRoundedToTheDecimals) {
    test::FreshProgram();
    Formula f;
    ASSERT_EQ(CompileFormula("2/3", 0, f), 0);
    double r = 0;
    EXPECT_EQ(EvaluateFormula(f, 2, r, {}), 0);
    EXPECT_DOUBLE_EQ(r, 0.67);
    EXPECT_EQ(EvaluateFormula(f, 0, r, {}), 0);
    EXPECT_DOUBLE_EQ(r, 1);
    ASSERT_EQ(CompileFormula("0.49995", 0, f), 0);
    EXPECT_EQ(EvaluateFormula(f, 0, r, {}), 0);
    // Plain rounding of 0.49995 to no decimals would give 0. The expected 1 shows that a value
    // just short of a half is taken as a half.
    EXPECT_DOUBLE_EQ(r, 1);
}

TEST(EvaluateFormula, ResolverAnswersNamesAndBracketCalls) {
    test::FreshProgram();
    int calls = 0;
    // The resolver receives the name or bracket call in v and overwrites it with the answer. False
    // means it does not know it, which ends as error 5 for a name and 6 for a function call.
    Resolver r = [&](Value& v) {
        ++calls;
        if (v.type == VType::Name && v.text == "PRICE")
            v = Value::Num(2.5);
        else if (v.type == VType::Name && v.text == "CODE")
            v = Value::Str("A12");
        else if (v.type == VType::Name && v.text == std::string_view("ΗΜΕΡΑ"_cp)) {
            v.type = VType::Date;
            // A date packed in bits: years since 1900 from bit 9, month from bit 5, day below.
            // This is 15 March 2015, which the formula sees as day number 42076.
            v.number = (115 << 9) | (3 << 5) | 15;
        } else if (v.type == VType::BracketCall && v.text == "COL") {
            Value count, a, b;
            // The stack gives the count first and then the arguments from last to first, so b
            // comes before a: col[3,4] is 3*10+4 = 34. For col[1] the third pop fails and the
            // evaluation ends with error 1. True is still returned, because the call was
            // recognised.
            if (!PopValue(count) || !PopValue(b) || !PopValue(a)) return true;
            v = Value::Num(a.number * 10 + b.number);
        } else if (v.type == VType::Name && v.text == "BAD") {
            // A resolver may raise an error of its own; it reaches the caller as the evaluation's
            // result.
            SetError(12);
        } else {
            return false;
        }
        return true;
    };
    const Case cases[] = {
        {"price*2", 5, 0},
        {"IF(code='A12',1,2)", 1, 0},
        {"LEN(code)", 3, 0},
        {"ημέρα", 42076, 0},
        {"col[3,4]+1", 35, 0},
        {"col[1]", 0, 1},
        {"SUM(col[1,2],price)", 14.5, 0},
        {"bad+1", 0, 12},
        {"unknown+1", 0, 5},
        {"nofunc(1)", 0, 6},
    };
    for (const Case& c : cases) Check(c, r);
    Check({"price", 0, 5});  // no resolver: every name is unknown

    // The formula is not changed by an evaluation.
    Formula f;
    ASSERT_EQ(CompileFormula("price*col[1,2]", 0, f), 0);
    double x = 0;
    // The second round would differ if the first had consumed or replaced tokens: 2.5*12 is 30
    // both times.
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(EvaluateFormula(f, 2, x, r), 0);
        EXPECT_DOUBLE_EQ(x, 30);
    }
}

// A point is still read as a decimal mark, so 1.5+1 works too. SUM(1,2) is a single argument, 1.2,
// and 1,5,5 does not compile. VALUE and STRING follow the setting as well, with the point grouping
// thousands in the output.
TEST(EvaluateFormula, CommaDecimalSeparator) {
    test::FreshProgram();
    test::SetDecimalSeparator(',');
    const Case cases[] = {
        {"1,5+1", 2.5, 0},           {"1.5+1", 2.5, 0},        {",5*2", 1, 0},
        {"SUM(1,5;2)", 3.5, 0},      {"SUM(1,2)", 1.2, 0},     {"MAX(1;2;3)", 3, 0},
        {"ROUND(2,345;2)", 2.35, 0}, {"VALUE('1,5')", 1.5, 0}, {"1,5,5", 0, 107},
    };
    for (const Case& c : cases) Check(c);
    EXPECT_EQ(test::StringOf("STRING(1234,5;2;1)"), "1.234,50");
}

// A function may evaluate formulas of its own; the outer evaluation's stack
// and error number are untouched by it.
Formula g_inner;
// Takes its own arguments off the stack, count first, before starting the inner evaluation. The
// formula comes from g_inner, which the test must compile beforehand. An inner error is turned
// into -1 instead of being passed on.
void FnInner(Value& result) {
    Value count, arg;
    if (!PopValue(count) || !PopValue(arg)) return;
    double x = 0;
    const int e = EvaluateFormula(g_inner, 2, x, {});
    result = Value::Num(e ? -1 : x + arg.number);
}

TEST(EvaluateFormula, FunctionsMayEvaluateFormulas) {
    test::FreshProgram();
    ASSERT_TRUE(RegisterFunction("inner", FnInner));
    ASSERT_EQ(CompileFormula("SUM(1,2,3)*2", 0, g_inner), 0);
    // The inner formula gives 12, INNER(5) gives 12+5 = 17, and 100+17*2 is 134. The 100 waiting
    // on the outer stack must survive the inner run.
    Check({"100+INNER(5)*2", 134, 0});
    ASSERT_EQ(CompileFormula("1/0", 0, g_inner), 0);
    // The inner division by zero makes INNER return -1, so the outer result is 99 with error 0:
    // the inner error 4 must not leak out.
    Check({"100+INNER(5)", 99, 0});
    FreeFormula(g_inner);
    EXPECT_TRUE(g_inner.empty());
}

}  // namespace
}  // namespace vc::expr
