/*
 * Drives the calculator with scripted keys and checks what it shows. Keys queues the input, each
 * {Dump} in it records the screen at that moment, and Displays cuts the calculator's display out
 * of the recorded screens. Alarms and Refusals count the two ways in which input is turned down.
 * The last test goes through a form, where F2 opens the calculator over a number field and the
 * result has to arrive in the record.
 */
#include "accessories/calculator.h"
#include "console/state.h"
#include "console/system_record.h"
#include "core/cp737.h"
#include "dialogs/forms.h"
#include "dialogs/forms_fixture.h"

#include <gtest/gtest.h>

#include <sstream>

namespace vc::accessories {
namespace {

using dialogs::FindField;
using dialogs::Form;
using dialogs::RecordOf;

class Calculator : public dialogs::FormsFixture {
protected:
    // The display (14 columns) of every dumped screen, for a calculator at
    // (left, top).
    std::vector<std::string> Displays(int left, int top) const {
        std::vector<std::string> out;
        for (const std::string& screen : Dumps()) {
            std::istringstream in(screen);
            std::string line;
            // Reads top + 1 lines, so that line ends up holding row top, counted from 0.
            for (int r = 0; r <= top; ++r) std::getline(in, line);
            // Frame and Greek characters take several bytes in UTF-8; in code page 737 a column is
            // one byte, so substr can cut by columns. For a calculator at (10, 5) these are
            // columns 12 to 25.
            const std::string row = *Utf8ToCp737(line);
            out.push_back(row.substr(static_cast<std::size_t>(left + 2), 14));
        }
        return out;
    }
};

TEST_F(Calculator, KeysAndDisplays) {
    struct Case {
        const char* keys;
        std::vector<std::string> shown;  // trimmed display at each {Dump}
        int alarms, refusals;
    };
    // Some results show a rule: % takes its share of the first number (10% of 200 is 20, then
    // 220), C drops only the number being typed (9+5C2= is 11) while A leaves 0, and a digit after
    // a recall from memory is refused.
    const Case cases[] = {
        {"2+3={Dump}", {"5"}, 0, 0},
        {"2{Enter}3={Dump}", {"5"}, 0, 0},
        {"200+10%{Dump}={Dump}", {"20", "220"}, 0, 0},
        {"+%{Dump}", {"0"}, 1, 0},
        {"7:0={Dump}", {"0"}, 1, 0},
        {"7/0={Dump}5-3={Dump}", {"0", "2"}, 1, 0},
        {"12345678901{Dump}2{Dump}", {"12345678901", "12345678901"}, 0, 1},
        {"1.2.3{Dump}", {"1.23"}, 0, 1},
        {"5=M{Dump}R{Dump}1{Dump}", {"M            5", "M            5", "M            5"}, 0, 1},
        {"12S{Dump}S{Dump}", {"-12", "12"}, 0, 0},
        {"3Χ4={Dump}3x5={Dump}", {"12", "15"}, 0, 0},
        {"5ψ{Dump}5+1Ψ2={Dump}", {"0", "7"}, 0, 0},
        {"6Σ{Dump}C6σ{Dump}C6ς{Dump}", {"-6", "-6", "-6"}, 0, 0},
        {"6=S{Dump}", {"-6"}, 0, 0},
        {"1:3={Dump}1:8={Dump}10-12.5={Dump}", {"0.333333", "0.125", "-2.5"}, 0, 0},
        {"99999999999*99999999999={Dump}", {"Error"}, 0, 0},
        {"4*5=A{Dump}", {"0"}, 0, 0},
        {"9+5C2={Dump}", {"11"}, 0, 0},
        {"Z?{Up}{Dump}", {}, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        // Each case starts afresh, so alarms, refusals and dumps of the case before are not
        // counted again.
        ResetAll();
        Keys(std::string(c.keys) + "{Esc}");
        RunCalculator(10, 5, nullptr, {});
        const auto shown = Displays(10, 5);
        // Must stop the test on a mismatch, since the loop indexes both lists.
        ASSERT_EQ(shown.size(), c.shown.size());
        for (std::size_t i = 0; i < shown.size(); ++i) {
            std::string t = shown[i];
            // The M of the memory stands at the left edge of the display, so the blanks in such a
            // line are part of what is checked.
            if (c.shown[i][0] != 'M') t.erase(0, t.find_first_not_of(' '));
            EXPECT_EQ(t, c.shown[i]) << i;
        }
        EXPECT_EQ(Alarms(), c.alarms);
        EXPECT_EQ(Refusals(), c.refusals);
    }
}

TEST_F(Calculator, TheDecimalSeparatorOfTheRecord) {
    console::Sys().SetByte(console::sysoff::kDecimalSep, ',');
    Keys("1,2.5,3{Dump}={Dump}{Esc}");
    RunCalculator(0, 0, nullptr, {});
    const auto shown = Displays(3, 3);  // placed at column and row 3 at least
    ASSERT_EQ(shown.size(), 2u);
    // Compared untrimmed: 9 blanks and 5 characters fill the 14 columns, which also checks the
    // right alignment.
    EXPECT_EQ(shown[0], "         1,253");  // "." is no key; a second "," is refused
    EXPECT_EQ(shown[1], "         1,253");
    EXPECT_EQ(Refusals(), 1);
}

TEST_F(Calculator, WindowAndItsRestore) {
    Keys("{Dump}{Esc}");
    // Taken before the calculator opens; the same row must read the same after Esc has closed it.
    const std::string before = Screen(0, 5, 80);
    RunCalculator(10, 5, nullptr, {});
    const std::string d = Dumps()[0];
    EXPECT_NE(d.find("│   7 8 9  + C A   │"), std::string::npos) << d;
    EXPECT_NE(d.find("│   0 . =  : M R   │"), std::string::npos);
    EXPECT_NE(d.find("│    Calculator    │"), std::string::npos);
    EXPECT_EQ(Screen(0, 5, 80), before);
}

TEST_F(Calculator, F2OverANumberFieldTypesTheResultIntoIt) {
    InstallCalculator();
    Form* f = Load(100, 1);
    ASSERT_NE(f, nullptr);
    dialogs::TestRecord r{};
    r.price = 123.45;
    // A view of r, so what the form stores can be read from r directly.
    const auto rec = RecordOf(r);
    // The calculator opens with the field's value; times 2 and Up: the
    // field receives 246.90 and Enter, so the loop moves on.
    Keys("{F2}{Dump}*2={Up}{Esc}");
    dialogs::ShowForm(f, rec, true, false);
    f->SetCurrent(FindField(f, 9));
    EXPECT_EQ(dialogs::RunForm(f, rec), 27);
    ASSERT_EQ(Dumps().size(), 1u);
    // Field at column 20, row 11: the calculator goes to column 36, row 14.
    EXPECT_EQ(Displays(36, 14)[0], "        123.45");
    EXPECT_DOUBLE_EQ(double{r.price}, 246.9);
    // Field 10 is current because the Enter typed after the result ended field 9.
    EXPECT_EQ(f->Current()->number, 10);
    // The field's 12 columns start at 20, so 14 columns from 19 take in both brackets.
    EXPECT_EQ(Cp737ToUtf8(Screen(19, 11, 14)), "[      246.90]");

    // A shorter result replaces the value whole.
    f->SetCurrent(FindField(f, 9));
    // Starts from the stored 246.90: less 246.4 it leaves 0.5.
    Keys("{F2}-246.4={Up}{Esc}");
    dialogs::ShowForm(f, rec, true, false);
    EXPECT_EQ(dialogs::RunForm(f, rec), 27);
    EXPECT_DOUBLE_EQ(double{r.price}, 0.5);

    // Digits typed without an operator are not taken; Down takes the
    // field's value again.
    f->SetCurrent(FindField(f, 9));
    Keys("{F2}77{Up}{Esc}");
    EXPECT_EQ(dialogs::RunForm(f, rec), 27);
    EXPECT_DOUBLE_EQ(double{r.price}, 0.5);
    f->SetCurrent(FindField(f, 1));
    r.quantity = 40;
    // 40 + 2 gives 42, then Down brings back the field's 40. The first Esc closes the calculator
    // and the second ends the form, with the quantity unchanged.
    Keys("{F2}+2={Down}{Dump}{Esc}{Esc}");
    EXPECT_EQ(dialogs::RunForm(f, rec), 27);
    EXPECT_EQ(Displays(36, 14).back(), "            40");
    EXPECT_EQ(int{r.quantity}, 40);
}

}  // namespace
}  // namespace vc::accessories
