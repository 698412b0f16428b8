/*
 * Drives the line editors and the typed fields built on them with scripted keys, then checks the
 * resulting text or value, the screen cells, the ending flags and the tones. Keys() installs a new
 * console and removes the old dumps, so screens and tones start afresh with each script. It leaves
 * the settings in Dialogs() alone, so a test that turns one on must turn it off again before a
 * later edit that needs it off. Refusals() counts the tone for a key that cannot be taken,
 * Alarms() the one for a finished entry that is not valid.
 */
#include "console/state.h"
#include "console/system_record.h"
#include "core/cp737.h"
#include "dialogs/fields.h"
#include "dialogs/line_editor.h"
#include "dialogs/state.h"
#include "dialogs_fixture.h"

#include <gtest/gtest.h>

#include <cstring>

namespace vc::dialogs {
namespace {

class Editors : public DialogsFixture {};

TEST_F(Editors, BaseEditorKeys) {
    // One EditLine call: the script, the text before the edit, the settings, and what must be left
    // afterwards.
    struct Case {
        const char* name;
        std::string keys;
        std::string start;
        // With keep false the start text is dropped, so Enter alone gives an empty text.
        bool keep;
        int maximum;
        // Copied into Dialogs() for each case, so no case inherits the settings of the one before
        // it.
        bool escEnds, listEnds;
        std::string want;
        bool aborted;
        int refusals;
    };
    const CharSet& any = PrintableChars();
    // "Home restores typing" traced: XY overwrites hello to XYllo, Home brings back hello with the
    // cursor at the start, Right passes the h and Z overwrites the e, giving hZllo. In "literal
    // control" Ctrl-A makes the next key literal, so Ctrl-M enters the text as a carriage return
    // instead of ending the edit.
    const Case cases[] = {
        {"sixth of five refused", "abcdef{Enter}", "", true, 5, false, false, "abcde", false, 1},
        {"keep extends the start", "{Up}xy{Enter}", "ab", true, 9, false, false, "abxy", false, 0},
        {"typing overwrites", "XY{Enter}", "abc", true, 9, false, false, "XYc", false, 0},
        {"no keep starts empty", "{Enter}", "abc", false, 9, false, false, "", false, 0},
        {"Esc ignored", "ab{Esc}c{Enter}", "", true, 9, false, false, "abc", false, 0},
        {"Esc ends", "ab{Esc}", "zz", true, 9, true, false, "", true, 0},
        {"F7 ignored", "a{F7}b{Enter}", "", true, 9, false, false, "ab", false, 0},
        {"F7 ends", "a{F7}", "", true, 9, false, true, "", true, 0},
        {"literal control", "{C-a}{C-m}x{Enter}", "", true, 9, false, false, "\rx", false, 0},
        {"End clears", "{End}x{Enter}", "hello", true, 9, false, false, "x", false, 0},
        {"Home restores", "{End}abc{Home}{Enter}", "hello", true, 9, false, false, "hello", false, 0},
        {"Home restores typing", "XY{Home}{Right}Z{Enter}", "hello", true, 9, false, false, "hZllo", false, 0},
        {"Left at the start", "{Left}a{Enter}", "", true, 9, false, false, "a", false, 1},
        {"Right past the text", "{Right}{Right}{Right}x{Enter}", "ab", true, 9, false, false, "abx", false, 1},
        {"Del", "{Del}{Enter}", "abc", true, 9, false, false, "bc", false, 0},
        {"Del past the text", "{Up}{Del}{Enter}", "abc", true, 9, false, false, "abc", false, 1},
        {"Backspace", "{Up}{BS}{Enter}", "abc", true, 9, false, false, "ab", false, 0},
        {"Backspace at the start", "{BS}{Enter}", "abc", true, 9, false, false, "abc", false, 1},
        {"Ins inserts a blank", "{Right}{Ins}{Enter}", "abc", true, 9, false, false, "a bc", false, 0},
        {"Ins when full", "{Ins}{Enter}", "abc", true, 3, false, false, "abc", false, 1},
        {"Down goes to the start", "{Up}{Down}Z{Enter}", "abc", true, 9, false, false, "Zbc", false, 0},
        {"Greek letters", "αβγ{Enter}", "", true, 9, false, false, "αβγ"_cp.str(), false, 0},
        // Symbols that no key gives are typed as well.
        {"symbols without a key", "°±·÷²√{Enter}", "", true, 9, false, false, "°±·÷²√"_cp.str(), false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Keys(c.keys);
        Dialogs().escEndsInput = c.escEnds;
        Dialogs().listKeyEndsInput = c.listEnds;
        std::string text = c.start;
        EditLine("Κείμενο: "_cp, text, 2, 5, c.maximum, any, c.keep);
        // An aborted edit leaves an empty text, not the start text: "Esc ends" begins with zz and
        // still wants "".
        EXPECT_EQ(text, c.want);
        EXPECT_EQ(Dialogs().inputAborted, c.aborted);
        EXPECT_EQ(Refusals(), c.refusals);
    }
}

// Function keys, Alt-letters and the other keys that make no character
// type nothing in either editor, and Alt-A is not Home although both have
// the code 30.
TEST_F(Editors, KeysWithoutACharacterTypeNothing) {
    // In the literal case Ctrl-A takes F3 as its key and nothing is typed, so only z remains. In
    // the last case Home restores the starting text, which is empty, and so removes ab.
    struct Case {
        const char* name;
        const char* keys;
        std::string want;
    } cases[] = {
        {"function keys", "a{F3}b{F4}c{F8}d{F11}e{F12}{Enter}", "abcde"},
        {"Alt-letters", "abc{A-a}{A-x}{A-z}{Enter}", "abc"},
        {"Shift-Tab and Ctrl-arrows", "x{S-Tab}{C-Left}{C-Right}y{Enter}", "xy"},
        {"a literal key without a character", "{C-a}{F3}z{Enter}", "z"},
        {"Home is still Home", "ab{Home}{Enter}", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Keys(c.keys);
        std::string text;
        EditLine("", text, 2, 5, 12, PrintableChars(), true);
        EXPECT_EQ(text, c.want);
        // The first edit has used up the script, so the same keys are given again for the
        // scrolling editor.
        Keys(c.keys);
        text.clear();
        // All 12 positions are visible and the set of exit keys is empty, so this editor must give
        // the same text as EditLine.
        EditScrollingLine("", text, 2, 5, 12, 12, PrintableChars(), CharSet{}, true, false);
        EXPECT_EQ(text, c.want);
    }
}

TEST_F(Editors, BaseEditorScreen) {
    // The dump comes after ab, while the edit is still open; Ctrl-A then lets Ctrl-M into the
    // text, and only the last Enter ends it.
    Keys("ab{Dump}{C-a}{C-m}{Enter}");
    std::string text;
    EditLine("Κωδ: "_cp, text, 2, 5, 6, PrintableChars(), false);
    // While editing: the prompt, the typed characters and the fill.
    ASSERT_EQ(Dumps().size(), 1u);
    // The two leading blanks are the columns before the prompt; ab and four fill characters make
    // up the maximum of 6.
    EXPECT_NE(Dumps()[0].find("  Κωδ: ab____"), std::string::npos);
    // At the end: a literal control character shows as its letter, the
    // positions after the text are zero bytes, all in colour 1.
    EXPECT_EQ(Screen(2, 5, 11), std::string("Κωδ: abM"_cp) + std::string(3, '\0'));
    EXPECT_EQ(Dialogs().lastInputKey, 13);
    EXPECT_EQ(text, "ab\r");

    Keys("pass{Dump}{Enter}");
    // With echo off each typed character shows as X, both during the edit and after it, while the
    // text receives the real characters.
    Dialogs().echoInput = false;
    text.clear();
    EditLine("", text, 2, 6, 7, PrintableChars(), false);
    EXPECT_EQ(text, "pass");
    // Keys() has removed the earlier dump file, so this script's first dump is again number 0.
    EXPECT_NE(Dumps()[0].find("  XXXX___"), std::string::npos);
    EXPECT_EQ(Screen(2, 6, 4), "XXXX");
}

TEST_F(Editors, RefusedCharactersOfTheAllowedSet) {
    Keys("1a2-{Enter}");
    std::string text;
    EditLine("", text, 0, 3, 9, DigitChars(), false);
    EXPECT_EQ(text, "12");
    // The a and the hyphen are each refused with a tone, and the edit goes on after them.
    EXPECT_EQ(Refusals(), 2);
}

// Ins switches to insert mode here, where in EditLine it puts in a single blank.
TEST_F(Editors, ScrollingEditorWindowMarksAndInsert) {
    // Visible 6 of 20: the window is 4 columns between the marks.
    Keys("abcdefgh{Dump}{Down}{Dump}{Right}{Ins}XY{Enter}");
    std::string text;
    EditScrollingLine("", text, 10, 4, 6, 20, PrintableChars(), CharSet{}, false, false);
    const auto d = Dumps();
    ASSERT_EQ(d.size(), 2u);
    // The cursor stands after the h, so the window holds fgh and one fill position. The left mark
    // tells that abcde is hidden; nothing is hidden on the right, so that mark is blank.
    EXPECT_NE(d[0].find("          ◄fgh_ "), std::string::npos) << d[0];
    EXPECT_NE(d[1].find("           abcd►"), std::string::npos) << d[1];
    // Down put the cursor on a and Right moved it past, so X and Y go in before the b without
    // overwriting.
    EXPECT_EQ(text, "aXYbcdefgh");
    EXPECT_FALSE(Dialogs().inputAborted);
    EXPECT_EQ(dev->CursorSize(), 50);  // insert mode's large cursor stays
    EXPECT_TRUE(Dialogs().resume.insert);
    // The cursor counts from 1: after aXY it stands on the fourth position.
    EXPECT_EQ(Dialogs().resume.cursor, 4);
}

TEST_F(Editors, ScrollingEditorEndings) {
    // Keys in this set end the edit with the text kept, and lastInputKey tells the caller which
    // one it was.
    const CharSet exits{keycode::kUp, keycode::kDown};
    Keys("abc{Down}");
    // Set beforehand, so that the check below can tell a flag left alone from one that was
    // cleared.
    Dialogs().inputAborted = true;
    std::string text;
    EditScrollingLine("", text, 0, 4, 10, 10, PrintableChars(), exits, false, false);
    EXPECT_EQ(text, "abc");
    EXPECT_EQ(Dialogs().lastInputKey, keycode::kDown);
    EXPECT_TRUE(Dialogs().inputAborted);  // an exit key leaves it as it was

    Keys("xyz{F7}");
    Dialogs().listKeyEndsInput = true;
    text = "q";
    EditScrollingLine("", text, 0, 4, 10, 10, PrintableChars(), CharSet{}, false, false);
    EXPECT_EQ(text, "xyz");  // F7 keeps the text
    // The flag was still true from the edit before, so an ending with F7 clears it. In EditLine
    // the same key empties the text and sets the flag.
    EXPECT_FALSE(Dialogs().inputAborted);

    Keys("xyz{Esc}");
    Dialogs().escEndsInput = true;
    EditScrollingLine("", text, 0, 4, 10, 10, PrintableChars(), CharSet{}, false, false);
    EXPECT_EQ(text, "");
    EXPECT_TRUE(Dialogs().inputAborted);

    // A click inside the window puts the cursor there; one above the row
    // acts as Up (past the end).
    auto click = [this](int col, int row) {
        // A click is two events at the same cell, the left button down and then no button.
        for (std::uint32_t b : {std::uint32_t{platform::kLeftButton}, std::uint32_t{0}}) {
            platform::InputEvent ev;
            ev.type = platform::InputEvent::Type::Mouse;
            ev.mouse.col = static_cast<std::int16_t>(col);
            ev.mouse.row = static_cast<std::int16_t>(row);
            ev.mouse.buttons = b;
            dev->QueueEvent(ev);
        }
    };
    Dialogs().escEndsInput = false;
    Keys("X{Enter}");
    // The click must follow Keys(), which replaces the console that holds the queue. It acts
    // before the scripted X: column 1 of the window is the b, which X then overwrites.
    click(1, 4);
    text = "abcdef";
    EditScrollingLine("", text, 0, 4, 10, 10, PrintableChars(), CharSet{}, true, false);
    EXPECT_EQ(text, "aXcdef");
    Keys("X{Enter}");
    // The edit is on row 4, so row 2 is above it; the cursor goes past the end and X is appended
    // to the aXcdef of the last edit.
    click(1, 2);
    EditScrollingLine("", text, 0, 4, 10, 10, PrintableChars(), CharSet{}, true, false);
    EXPECT_EQ(text, "aXcdefX");

    // Resume: the next edit starts at the cursor where the last one stopped.
    Keys("abcdef{Left}{Left}{Enter}Z{Enter}");
    text.clear();
    // One script serves both edits. The first stops at its Enter with the cursor on the e, two
    // places back from the end.
    EditScrollingLine("", text, 0, 4, 4, 10, PrintableChars(), CharSet{}, false, false);
    // The last argument asks for the resume, so Z overwrites the e; the text itself comes from
    // keep.
    EditScrollingLine("", text, 0, 4, 4, 10, PrintableChars(), CharSet{}, true, true);
    EXPECT_EQ(text, "abcdZf");
}

TEST_F(Editors, TextFields) {
    // The fields are fixed arrays without a terminator, so every comparison gives the length 6.
    char f[6];
    std::memcpy(f, "ab    ", 6);
    // Up goes to the end of ab, not of the six bytes: the trailing blanks are padding and not part
    // of the text being edited.
    Keys("{Up}c{Enter}");
    TextField("", f, 0, 3, 6, PrintableChars(), false, true);
    EXPECT_EQ(std::string(f, 6), "abc   ");
    EXPECT_EQ(Screen(0, 3, 6), "abc   ");

    Keys("42{Enter}");
    // Here the entry is set to the right and filled with zeros on the left, so 42 becomes 000042.
    TextField("", f, 0, 3, 6, PrintableChars(), true, false);
    EXPECT_EQ(std::string(f, 6), "000042");

    Keys("{End}{Enter}");
    TextField("", f, 0, 3, 6, PrintableChars(), false, true);
    // An empty entry is stored as six zero bytes, where a shorter text is padded with blanks.
    EXPECT_EQ(std::string(f, 6), std::string(6, '\0'));

    // A first byte below 32 reads as empty even with keep.
    std::memcpy(f, "\x01xyz  ", 6);
    Keys("{Enter}");
    TextField("", f, 0, 3, 6, PrintableChars(), false, true);
    EXPECT_EQ(std::string(f, 6), std::string(6, '\0'));

    std::memcpy(f, "abcdef", 6);
    Keys("{Up}{BS}{Enter}");
    ScrollingTextField("", f, 0, 3, 3, 6, PrintableChars(), CharSet{}, false, true, false);
    EXPECT_EQ(std::string(f, 6), "abcde ");
}

TEST_F(Editors, NumberFieldsRefuseWhatDoesNotFit) {
    Keys("100{Enter}{Enter}5{Enter}");
    double x = 7;
    // Keep is false, so the 7 is not offered and the lone Enter reads as 0.
    NumberField("", x, 0, 3, 3, 0, 1, 99, false, false);
    EXPECT_EQ(x, 5);
    EXPECT_EQ(Alarms(), 2);  // 100 above the maximum, empty (0) below the minimum

    // The width decides how the value is shown. 12,345.50 needs all 9 columns, so at 8 the
    // thousands separators go; 1234567 with decimals is still too long for 8 and is shown without
    // them. A text that is no number, such as 1.2.3, sounds the alarm and the field asks again.
    struct {
        const char* keys;
        int width;
        double want;
        const char* shown;
        int alarms;
    } cases[] = {
        {"12345.5{Enter}", 9, 12345.5, "12,345.50", 0}, {"12345.5{Enter}", 8, 12345.5, "12345.50", 0},
        {"1234567{Enter}", 8, 1234567, " 1234567", 0},  {"-3.456{Enter}", 8, -3.46, "   -3.46", 0},
        {"1.2.3{Enter}4{Enter}", 8, 4, "    4.00", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keys);
        Keys(c.keys);
        x = 0;
        NumberField("", x, 0, 4, c.width, 2, -1e15, 1e15, true, false);
        EXPECT_DOUBLE_EQ(x, c.want);
        EXPECT_EQ(Screen(0, 4, c.width), c.shown);
        EXPECT_EQ(Alarms(), c.alarms);
    }

    // Keep starts from the value; Esc (when allowed) gives 0.
    Keys("{Up}5{Enter}");
    // The kept value is offered with its two decimals as 12.50, so a 5 typed after Up makes
    // 12.505.
    x = 12.5;
    NumberField("", x, 0, 4, 8, 2, 0, 1e15, false, true);
    EXPECT_DOUBLE_EQ(x, 12.51);  // 12.505 rounded
    Keys("{Esc}");
    Dialogs().escEndsInput = true;
    NumberField("", x, 0, 4, 8, 2, 0, 1e15, false, true);
    EXPECT_EQ(x, 0);
    EXPECT_TRUE(Dialogs().inputAborted);

    // With "," as the decimal separator "." cannot be typed.
    console::Sys().SetByte(console::sysoff::kDecimalSep, ',');
    console::Sys().SetByte(console::sysoff::kThousandsSep, '.');
    Dialogs().escEndsInput = false;
    Keys("1.5{Enter}");
    NumberField("", x, 0, 4, 8, 2, 0, 1e15, true, false);
    // The point is refused with a tone and the digits around it are taken, so 1.5 reads as 15.
    EXPECT_DOUBLE_EQ(x, 15);
    EXPECT_EQ(Refusals(), 1);
    EXPECT_EQ(Screen(0, 4, 8), "   15,00");

    std::int16_t s = 0;
    Keys("-12{Enter}");
    SmallIntField("", s, 0, 4, 6, -32767, 32767, false);
    EXPECT_EQ(s, -12);
    std::int32_t l = 0;
    Keys("70000{Enter}");
    LongIntField("", l, 0, 4, 10, 0, 2147483647, false);
    EXPECT_EQ(l, 70000);
}

TEST_F(Editors, FittingNumbersIntoWidths) {
    // The thousands separators are given up first, then decimals, but only while no digit other
    // than zero is lost. 1234567.5 thus fits 12, 10 and 9 columns, and at 8 the result is empty
    // rather than a wrong number.
    struct {
        double x;
        int dec;
        bool th;
        int width;
        const char* want;
    } cases[] = {
        {1234567.5, 2, true, 12, "1,234,567.50"},
        {1234567.5, 2, true, 10, "1234567.50"},
        {1234567.5, 2, true, 9, "1234567.5"},
        {1234567.5, 2, true, 8, ""},
        {1234567, 2, false, 8, "1234567"},
        {12345678, 2, false, 8, "12345678"},
        {123456789, 2, false, 8, ""},
        {-1234, 0, true, 6, "-1,234"},
        {-1234, 0, true, 5, "-1234"},
    };
    for (const auto& c : cases) EXPECT_EQ(FitNumber(c.x, c.dec, c.th, c.width), c.want) << c.x << " " << c.width;
}

TEST_F(Editors, DatesWithTwoDigitYearsAndTheWorkingDate) {
    // PackDate takes the year counted from 1900, so 115 is 2015. This date supplies the year when
    // only day and month are typed, and the whole date for a single slash.
    console::Sys().SetWorkDate(PackDate(20, 6, 115));
    // Two-digit years fall in either century: 99 is 1999 and 27 is 2027. A refused entry stays in
    // the field, so scripts that type a longer or shorter one next clear it with End.
    struct {
        const char* keys;
        PackedDate start;
        bool keep;
        bool weekday;
        PackedDate want;
        int alarms;
        const char* shown;
    } cases[] = {
        {"1/3{Enter}", 0, false, false, PackDate(1, 3, 115), 0, "01/03/15"},
        {"010399{Enter}", 0, false, false, PackDate(1, 3, 99), 0, "01/03/99"},
        {"31/02/15{Enter}1.3.27{Enter}", 0, false, false, PackDate(1, 3, 127), 1, "01/03/27"},
        {"/{Enter}", 0, false, false, PackDate(20, 6, 115), 0, "20/06/15"},
        {"{Enter}", PackDate(15, 3, 115), true, true, PackDate(15, 3, 115), 0, "Κυ  15/03/15"},
        {"{End}{Enter}", PackDate(15, 3, 115), true, false, 0, 0, "00/00/00"},
        {"16{Enter}", PackDate(15, 3, 115), true, true, PackDate(16, 3, 115), 0, "Δε  16/03/15"},
        // Eight digits are a four-digit year; six typed over a kept date
        // leave its old year digits behind them, which are not read.
        {"15032015{Enter}", 0, false, false, PackDate(15, 3, 115), 0, "15/03/15"},
        {"311214{Enter}", PackDate(15, 3, 115), true, false, PackDate(31, 12, 114), 0, "31/12/14"},
        {"15032015{Enter}", PackDate(1, 1, 115), true, false, PackDate(15, 3, 115), 0, "15/03/15"},
        {"15032030{Enter}{End}150320{Enter}", 0, false, false, PackDate(15, 3, 120), 1, "15/03/20"},
        // With separators a four-digit year goes past the eight positions:
        // it is read whole all the same, never as its first two digits.
        {"15/03/2015{Enter}", 0, false, false, PackDate(15, 3, 115), 0, "15/03/15"},
        {"1.3.2015{Enter}", 0, false, false, PackDate(1, 3, 115), 0, "01/03/15"},
        {"01/3/2015{Enter}", 0, false, false, PackDate(1, 3, 115), 0, "01/03/15"},
        {"15-03-1999{Enter}", PackDate(1, 1, 115), true, false, PackDate(15, 3, 99), 0, "15/03/99"},
        {"15/03/2030{Enter}{End}15/03/201{Enter}{End}15/03/20{Enter}", 0, false, false, PackDate(15, 3, 120), 2,
         "15/03/20"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keys);
        Keys(c.keys);
        PackedDate d = c.start;
        DateField("Ημ/νία: "_cp, d, 1, 7, c.weekday, c.keep);
        EXPECT_EQ(d, c.want);
        EXPECT_EQ(Alarms(), c.alarms);
        // The prompt starts in column 1 and has 8 characters, so the value starts in column 9. The
        // weekday adds two letters and two blanks to the 8 of the date.
        const std::string shown = vc::Cp737ToUtf8(Screen(9, 7, c.weekday ? 12 : 8));
        EXPECT_EQ(shown, c.shown);
    }
    Keys("{Esc}");
    Dialogs().escEndsInput = true;
    PackedDate d = PackDate(1, 1, 100);
    DateField("", d, 1, 7, false, true);
    // Esc gives the zero date even though keep offered an existing one.
    EXPECT_EQ(d, 0);
    EXPECT_TRUE(Dialogs().inputAborted);
}

TEST_F(Editors, TimesSetsAndYesNo) {
    // Times are minutes after midnight: 930 is 9 * 60 + 30 = 570, and 2359 is the last minute,
    // 1439.
    struct {
        const char* keys;
        int want;
        int alarms;
    } times[] = {
        {"930{Enter}", 570, 0},
        {"9:30{Enter}", 570, 0},
        {"2460{Enter}2359{Enter}", 1439, 1},
        {"{Enter}", 0, 0},
    };
    for (const auto& c : times) {
        SCOPED_TRACE(c.keys);
        Keys(c.keys);
        // None of the cases expects 99, so a field that left the value alone would fail.
        int m = 99;
        TimeField("", m, 0, 8, false);
        EXPECT_EQ(m, c.want);
        EXPECT_EQ(Alarms(), c.alarms);
    }
    EXPECT_EQ(Screen(0, 8, 5), "00:00");

    // The range 5-1 runs backwards and sounds the alarm; End clears it before the valid entry,
    // whose numbers 1 to 5 and 7 make the returned count of 6.
    Keys("5-1{Enter}{End}1-5,7{Enter}");
    CharSet set;
    EXPECT_EQ(SetField("", set, 0, 9, 20, 1, 99, "2"), 6);
    EXPECT_EQ(SetToText(set, false), "1-5,7");
    EXPECT_EQ(Alarms(), 1);

    // In the last case x is refused and neither Enter ends the field while it is empty; only N
    // answers it.
    struct {
        const char* keys;
        bool want;
        int refusals;
    } answers[] = {
        {"N{Enter}", true, 0},
        {"n{Enter}", true, 0},
        {"ν{Enter}", true, 0},
        {"Ν{Enter}", true, 0},
        {"O{Enter}", false, 0},
        {"ο{Enter}", false, 0},
        {"x{Enter}{Enter}N{Enter}", true, 1},
    };
    for (const auto& c : answers) {
        SCOPED_TRACE(c.keys);
        Keys(c.keys);
        // Starting from the opposite answer shows that the field really writes its result.
        bool a = !c.want;
        EXPECT_EQ(YesNoField("", a, 0, 10, false), c.want);
        EXPECT_EQ(a, c.want);
        EXPECT_EQ(Refusals(), c.refusals);
    }
}

TEST_F(Editors, ConfirmInItsPopupWindow) {
    Keys("{Dump}N{Enter}");
    // The three rows that the popup covers, kept to check that closing it puts them back.
    const std::string before = Screen(0, 21, 80) + Screen(0, 22, 80) + Screen(0, 23, 80);
    EXPECT_TRUE(Confirm("Να γίνει η μεταβολή;"_cp));
    EXPECT_NE(Dumps()[0].find("│ Να γίνει η μεταβολή; (N/O) : _ │"), std::string::npos) << Dumps()[0];
    EXPECT_EQ(Screen(0, 21, 80) + Screen(0, 22, 80) + Screen(0, 23, 80), before);
    // Confirm leaves both settings as it found them, here off.
    EXPECT_FALSE(Dialogs().popupFields);
    EXPECT_FALSE(Dialogs().escEndsInput);

    // Esc answers no although escEndsInput is off outside, since Confirm allows it for its own
    // question.
    Keys("{Esc}");
    EXPECT_FALSE(Confirm("Συνέχεια;"_cp));
    Keys("O{Enter}");
    EXPECT_FALSE(Confirm("Συνέχεια;"_cp));
}

TEST_F(Editors, NestedPopupFieldsShareOneWindow) {
    Dialogs().popupFields = true;
    Keys("{Dump}12{Enter}");
    double x = 0;
    // The window surrounds the place of the prompt, column 5 of row 10: frame and blank on each
    // side, 6 of prompt and 6 of field make 16 columns from column 3, on rows 9 to 11.
    NumberField("Ποσό: "_cp, x, 5, 10, 6, 0, 0, 1e6, false, false);
    EXPECT_EQ(x, 12);
    EXPECT_NE(Dumps()[0].find("   │ Ποσό: ______ │"), std::string::npos) << Dumps()[0];
    // Each level of popup that was opened has been closed again.
    EXPECT_EQ(Dialogs().popupDepth, 0);
    // The window and what it covered are gone; the value is not redrawn.
    EXPECT_EQ(Screen(3, 9, 16) + Screen(3, 10, 16) + Screen(3, 11, 16), std::string(48, ' '));
}

}  // namespace
}  // namespace vc::dialogs
