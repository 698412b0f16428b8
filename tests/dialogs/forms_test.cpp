#include "dialogs/forms.h"
#include "console/keys.h"
#include "console/screen.h"
#include "console/state.h"
#include "console/system_record.h"
#include "core/bytes.h"
#include "core/cp737.h"
#include "core/heap.h"
#include "core/run_error.h"
#include "dialogs/dates.h"
#include "dialogs/state.h"
#include "forms_fixture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <random>

namespace vc::dialogs {
namespace {

class Forms : public FormsFixture {};

TEST_F(Forms, DrawingClearsTheWorkAreaOrOnlyTheWindow) {
    Form* f = Load(100, 1);
    ASSERT_NE(f, nullptr);
    // Form 300-1 has a window and no frame: what lies outside stays.
    console::FillBox('Z', 0, 79, 0, 24, 0);
    Form* w = nullptr;
    ASSERT_TRUE(LoadForm(300, 1, w));
    DrawForm(w);
    EXPECT_EQ(Screen(0, 1, 80), std::string(80, 'Z'));
    EXPECT_EQ(Screen(9, 6, 13), "Z         [..");
    // Form 100-1 has no window switch... it has one; clear it and draw.
    console::FillBox('Z', 0, 79, 0, 24, 0);
    f->header.windowOn = 0;
    DrawForm(f);
    EXPECT_EQ(Screen(0, 0, 80), std::string(80, 'Z'));
    EXPECT_EQ(Screen(0, 24, 80), std::string(80, 'Z'));
    EXPECT_EQ(Screen(0, 1, 3), "\xDA\xC4\xC4");         // the frame on row 1
    EXPECT_EQ(Screen(1, 2, 78), std::string(78, ' '));  // row 2 blank inside the frame
    EXPECT_EQ(Screen(3, 3, 10), "Ποσότητα :"_cp.view());
    // Placeholders: brackets one column left, the weekday date blank first.
    EXPECT_EQ(Screen(19, 3, 8), "[......]");
    EXPECT_EQ(Screen(19, 4, 14), "[    ........]");
    EXPECT_EQ(Screen(39, 14, 8), " ...... ");        // no brackets
    EXPECT_EQ(Attr(20, 3), console::ColourAttr(3));  // colour 0 became the form field colour
    EXPECT_EQ(Attr(20, 13), console::ColourAttr(2));
    // The frame's corner stands beside the window: scroll marks on the frame.
    EXPECT_EQ(Screen(79, 2, 1), "\x1E");
    EXPECT_EQ(Screen(79, 22, 1), "\x1F");
}

TEST_F(Forms, FieldTextsOfEveryType) {
    Form* f = Load(100, 1);
    ASSERT_NE(f, nullptr);
    TestRecord r{};
    r.quantity = -42;
    r.date = PackDate(15, 3, 115);
    std::memcpy(r.text, "ABC\0\0\0\0\0\0\0", 10);
    r.note[0] = 3;
    std::memcpy(r.note + 1, "xyz", 3);
    r.counter = 123456789;
    r.flags = (5 << 4) | (1 << 3);
    r.category = 200;
    r.price = 1234567.5;
    r.minutes = 570;
    r.balance = 1234567.5;
    std::memcpy(r.code, "000042", 6);
    const Record rec = RecordOf(r);
    for (int i = 0; i < f->FieldCount(); ++i) f->Fields()[i].shown = 1;
    const char* want[] = {
        "[   -42]", "[Κυ  15/03/15]", "[ABC       ]",   "[xyz     ]", "[123456789]", "[ 5]",
        "[N]",      "[200]",          "[1,234,567.50]", "[09:30]",    "[1234567.5]", "000042",
    };
    for (int i = 0; i < 12; ++i) {
        FormField* fd = f->Fields() + i;
        EXPECT_EQ(Cp737ToUtf8(FieldText(fd, rec).text), want[i]) << "field " << i + 1;
        EXPECT_EQ(FieldText(fd, rec).col, fd->col - (fd->Has(kOptNoBrackets) ? 0 : 1));
    }
    // Too wide even without its last zero: stars.
    f->Fields()[10].width = 8;
    EXPECT_EQ(FieldText(f->Fields() + 10, rec).text, "[********]");
    // A yes/no field reads only its bit.
    r.flags = static_cast<std::uint16_t>(~(1u << 3));
    EXPECT_EQ(FieldText(f->Fields() + 6, rec).text, "[O]");
    // A field that is not shown gives its placeholder.
    f->Fields()[0].shown = 0;
    EXPECT_EQ(FieldText(f->Fields(), rec).text, "[......]");
    // A field beyond the record it is given reads as zero and writes nothing.
    std::uint8_t small[4] = {1, 2, 3, 4};
    EXPECT_EQ(FieldText(f->Fields() + 4, Record(small)).text, "[        0]");
    // The access level hides the value: 7 - 3 is below level 5.
    console::Sys().SetAccessLevel(5);
    RedisplayField(f->Fields() + 11, rec);
    EXPECT_EQ(Screen(40, 14, 6), "      ");
}

TEST_F(Forms, EveryTypeEditedThroughTheKeyLoop) {
    console::Sys().SetWorkDate(PackDate(20, 6, 115));
    Form* f = Load(100, 1);
    ASSERT_NE(f, nullptr);
    TestRecord r{};
    r.flags = 0x8001;  // bits the fields do not own stay
    const Record rec = RecordOf(r);
    ShowForm(f, rec, true, false);
    // Each value then Enter moves on; a typed character starts the editor
    // with that character. The skip field 11 is passed; field 12 ends.
    Keys(
        "-42{Enter}1/3{Enter}Αβγ{Enter}note{Enter}70000{Enter}5{Enter}N{Enter}200{Enter}"
        "-1234.567{Enter}930{Enter}42{Enter}");
    EXPECT_EQ(RunForm(f, rec), 31);
    EXPECT_EQ(int{r.quantity}, -42);
    EXPECT_EQ(int{r.date}, PackDate(1, 3, 115));
    EXPECT_EQ(std::string(r.text, 10), "Αβγ       "_cp.view());
    EXPECT_EQ(std::string(reinterpret_cast<char*>(r.note), 5), "\x04note");
    EXPECT_EQ(std::int32_t{r.counter}, 70000);
    EXPECT_EQ(int{r.flags}, 0x8001 | (5 << 4) | (1 << 3));
    EXPECT_EQ(r.category, 200);
    EXPECT_DOUBLE_EQ(double{r.price}, -1234.57);
    EXPECT_EQ(int{r.minutes}, 570);
    EXPECT_EQ(double{r.balance}, 0);
    EXPECT_EQ(std::string(r.code, 6), "000042");
    EXPECT_EQ(Cp737ToUtf8(Screen(19, 11, 14)), "[   -1,234.57]");
    EXPECT_EQ(Cp737ToUtf8(Screen(19, 4, 14)), "[Κυ  01/03/15]");
    // Field 12 moves Enter back (enter=previous), but "ends" returned first;
    // the current field stays field 12 for the next call.
    EXPECT_EQ(f->Current()->number, 12);
}

TEST_F(Forms, KeysThatMoveEditOrLeave) {
    Form* f = Load(100, 1);
    ASSERT_NE(f, nullptr);
    TestRecord r{};
    r.quantity = 77;
    r.price = 12.5;
    const Record rec = RecordOf(r);
    // Home starts the editor without a key: the keeping field shows its value.
    Keys("{Home}{Dump}{Enter}{Esc}");
    ShowForm(f, rec, true, false);
    EXPECT_EQ(RunForm(f, rec), 27);
    EXPECT_NE(Dumps()[0].find("[77____]"), std::string::npos) << Dumps()[0];
    EXPECT_EQ(int{r.quantity}, 77);
    EXPECT_EQ(f->Current()->number, 2);

    // Left back to field 1, Right on, Down twice, Up; F10 is the caller's.
    Keys("{Left}{Right}{Right}{Left}{F10}");
    EXPECT_EQ(RunForm(f, rec), 3);
    EXPECT_EQ(f->Current()->number, 2);
    // Right from field 10 passes the skip field 11.
    f->SetCurrent(FindField(f, 10));
    Keys("{Right}{PgDn}");
    EXPECT_EQ(RunForm(f, rec), 2);
    EXPECT_EQ(f->Current()->number, 12);
    // Up from field 12 goes back 2 fields (to 10, since 11 is passed... 12-2 = 10).
    Keys("{Up}{PgUp}");
    EXPECT_EQ(RunForm(f, rec), 14);
    EXPECT_EQ(f->Current()->number, 10);
    // A control key the loop does not know, and a click elsewhere: returned.
    Keys("{F5}");
    EXPECT_EQ(RunForm(f, rec), 5);
    // Typing on a skip field is refused.
    f->SetCurrent(FindField(f, 11));
    EXPECT_EQ(f->Current()->number, 11);
    Keys("{Esc}");
    EXPECT_EQ(RunForm(f, rec), 27);
    EXPECT_EQ(f->Current()->number, 12);  // the loop moved off the skip field first

    // The values completed before Esc stay in the record.
    f->SetCurrent(FindField(f, 1));
    Keys("{End}5{Enter}{Esc}");
    EXPECT_EQ(RunForm(f, rec), 27);
    EXPECT_EQ(int{r.quantity}, 5);
    r.quantity = 47;
    f->SetCurrent(FindField(f, 1));
    Keys("3{Enter}{Esc}");  // a typed key overwrites the start of the kept value
    EXPECT_EQ(RunForm(f, rec), 27);
    EXPECT_EQ(int{r.quantity}, 37);

    // A form of skip fields only: the moves come back, the loop runs.
    Form* s = nullptr;
    ASSERT_TRUE(LoadForm(300, 1, s));
    Keys("{Right}{Down}x{Esc}");
    EXPECT_EQ(RunForm(s, rec), 27);
    EXPECT_EQ(Refusals(), 1);
}

TEST_F(Forms, ClicksAndAltKeys) {
    Form* f = Load(100, 1);
    ASSERT_NE(f, nullptr);
    TestRecord r{};
    const Record rec = RecordOf(r);
    auto click = [this](int col, int row) {
        for (std::uint32_t buttons : {std::uint32_t{platform::kLeftButton}, std::uint32_t{0}}) {
            platform::InputEvent ev;
            ev.type = platform::InputEvent::Type::Mouse;
            ev.mouse.col = static_cast<std::int16_t>(col);
            ev.mouse.row = static_cast<std::int16_t>(row);
            ev.mouse.buttons = buttons;
            dev->QueueEvent(ev);
        }
    };
    // A click on field 5 (row 7, brackets at 19 and 29) makes it current
    // and gives 0; a click on the skip field 11 is refused.
    Keys("");
    click(29, 7);
    EXPECT_EQ(RunForm(f, rec), 0);
    EXPECT_EQ(f->Current()->number, 5);
    click(25, 13);
    EXPECT_EQ(RunForm(f, rec), 0);
    EXPECT_EQ(f->Current()->number, 5);
    EXPECT_EQ(Refusals(), 1);
    // An Alt key without the menu bar is refused; with it, the menu gets it.
    Keys("{A-x}{Esc}");
    EXPECT_EQ(RunForm(f, rec), 27);
    EXPECT_EQ(Refusals(), 1);
    std::uint16_t menuKey = 0;
    Dialogs().hooks.formMenuKey = [&](std::uint16_t word) {
        menuKey = word;
        console::ReadKey();  // the menu reads the key pushed back for it
    };
    Keys("{A-x}{Esc}");
    EXPECT_EQ(RunForm(f, rec), 27);
    EXPECT_EQ(menuKey, 0);  // the counter starts at 128: menus not allowed
    AllowFormMenus(true);
    Keys("{A-x}{Esc}");
    EXPECT_EQ(RunForm(f, rec), 27);
    EXPECT_EQ(menuKey, 0x2D00);
}

TEST_F(Forms, SingleFieldEditsAndClearing) {
    Form* f = Load(100, 1);
    ASSERT_NE(f, nullptr);
    TestRecord r{};
    r.quantity = 9;
    r.counter = 5;
    std::memcpy(r.code, "123456", 6);
    const Record rec = RecordOf(r);
    ShowForm(f, rec, true, false);
    // Not spared: cleared first; a control key returns without editing.
    Keys("{PgDn}");
    EXPECT_EQ(EditFormField(f, FindField(f, 1), rec), 2);
    EXPECT_EQ(int{r.quantity}, 0);
    Keys("33{Enter}");
    EXPECT_EQ(EditFormField(f, FindField(f, 1), rec), 31);
    EXPECT_EQ(int{r.quantity}, 33);
    // Field 12 is spared (no-clear) and never cleared unless all are.
    ClearFields(f, rec, false, true, true);
    EXPECT_EQ(int{r.quantity}, 0);
    EXPECT_EQ(std::int32_t{r.counter}, 0);
    EXPECT_EQ(std::string(r.code, 6), "123456");
    EXPECT_EQ(Screen(19, 3, 8), "[......]");
    EXPECT_EQ(Screen(40, 14, 6), "123456");
    ClearFields(f, rec, true, true, false);
    EXPECT_EQ(std::string(r.code, 6), std::string(6, '\0'));
    // SetFieldShown off clears the bytes.
    r.category = 7;
    SetFieldShown(f, rec, 8, true, false);
    EXPECT_EQ(r.category, 0);
    EXPECT_EQ(Screen(19, 10, 5), "[...]");
    // FindField of a number no field has: the last field.
    EXPECT_EQ(FindField(f, 99)->number, 13);
    // A field message marks the field while it waits for its key.
    Keys("{Dump}{Enter}");
    FieldMessage(rec, "Λάθος τιμή"_cp, f, 5);
    EXPECT_NE(Dumps()[0].find("Λάθος τιμή"), std::string::npos);
    EXPECT_EQ(f->Current()->number, 5);
    EXPECT_EQ(Attr(20, 7), console::ColourAttr(3));
}

TEST_F(Forms, HelpPagesPageOnAndRestoreTheScreen) {
    Form* f = Load(100, 1);
    ASSERT_NE(f, nullptr);
    TestRecord r{};
    const Record rec = RecordOf(r);
    // Field 1 has help item 1 of help form 200: pages 200-1 and 200-2.
    Keys("{F1}{Dump}{PgDn}{Dump}{PgDn}{Esc}{F1}{Dump}{Enter}{Dump}{Enter}{Esc}");
    ShowForm(f, rec, true, false);
    const std::string before = Screen(0, 9, 80) + Screen(0, 10, 80);
    EXPECT_EQ(RunForm(f, rec), 27);
    auto d = Dumps();
    ASSERT_EQ(d.size(), 2u);
    EXPECT_NE(d[0].find("Βοήθεια για την ποσότητα"), std::string::npos);
    EXPECT_NE(d[1].find("Δεύτερη σελίδα βοήθειας"), std::string::npos);
    EXPECT_EQ(Screen(0, 9, 80) + Screen(0, 10, 80), before);
    EXPECT_EQ(OpenFormsName(), "DLGTEST");

    // A field without a help item: the general pages of FL00 (0-0, 0-1),
    // then the forms file is opened again.
    f->SetCurrent(FindField(f, 3));
    EXPECT_EQ(RunForm(f, rec), 27);
    d = Dumps();
    ASSERT_EQ(d.size(), 4u);
    EXPECT_NE(d[2].find("Βοήθεια - Πλήκτρα φόρμας"), std::string::npos);
    EXPECT_NE(d[3].find("Βοήθεια - Πληκτρολόγηση"), std::string::npos);
    EXPECT_EQ(OpenFormsName(), "DLGTEST");
    Form* again = nullptr;
    EXPECT_TRUE(LoadForm(300, 1, again));
}

TEST_F(Forms, PrintingWritesTheLinesOfTheForm) {
    Form* f = Load(300, 1);
    ASSERT_NE(f, nullptr);
    TestRecord r{};
    r.quantity = 12;
    const Record rec = RecordOf(r);
    ShowForm(f, rec, true, false);
    const std::string printer = (dir_ / "printer.txt").string();
    ::setenv("VATCONV_PRINTER", printer.c_str(), 1);
    Keys("{F9}{Esc}");
    EXPECT_EQ(RunForm(f, rec), 27);
    const std::vector<std::uint8_t> out = ReadFile("printer.txt");
    const std::string text(out.begin(), out.end());
    EXPECT_EQ(text, "\r\n                   [  12]\r\n                   [   0]\r\n\r\n\r\n\r\n\f");
    // A printer file that cannot be written is a printer that is not ready.
    ::setenv("VATCONV_PRINTER", (dir_ / "no" / "such" / "dir.txt").string().c_str(), 1);
    Keys("{F9}{Dump}{Enter}{Esc}");
    EXPECT_EQ(RunForm(f, rec), 27);
    EXPECT_NE(Dumps()[0].find("Ο εκτυπωτής δεν είναι διαθέσιμος"), std::string::npos);
    ::unsetenv("VATCONV_PRINTER");
}

TEST_F(Forms, FormsFilesAndMarks) {
    // A missing file: the message, false, and no open name.
    Keys("{Dump}{Enter}");
    EXPECT_FALSE(OpenFormsFile("NOSUCH"));
    EXPECT_NE(Dumps()[0].find("Το αρχείο Φορμών " + dir_.string() + "/NOSUCH.FRM δεν υπάρχει."), std::string::npos);
    EXPECT_EQ(OpenFormsName(), "");
    // The file already open is not read again.
    ASSERT_TRUE(OpenFormsFile("dlgtest"));
    std::filesystem::remove(dir_ / "DLGTEST.FRM");
    EXPECT_TRUE(OpenFormsFile("DLGTEST"));
    // A form that is not there: a message only for a positive number.
    Form* f = nullptr;
    Keys("{Dump}{Enter}");
    EXPECT_FALSE(LoadForm(100, 9, f));
    EXPECT_NE(Dumps()[0].find("Ανύπαρκτη φόρμα : 100-9"), std::string::npos);
    Keys("");
    EXPECT_FALSE(LoadForm(-100, 9, f));
    EXPECT_EQ(f, nullptr);
    // Forms marks: sixteen, then the memory message; releasing frees the forms.
    const std::size_t blocks = TrackedBlockCount();
    for (int i = 0; i < 16; ++i) ASSERT_TRUE(OpenFormsFile(""));
    Keys("{Dump}{Enter}");
    EXPECT_FALSE(OpenFormsFile(""));
    EXPECT_NE(Dumps()[0].find("Ανεπαρκής μνήμη"), std::string::npos);
    ASSERT_TRUE(LoadForm(100, 1, f));
    EXPECT_GT(TrackedBlockCount(), blocks);
    for (int i = 0; i < 16; ++i) ReleaseForms();
    EXPECT_EQ(TrackedBlockCount(), blocks);
    EXPECT_THROW(ReleaseForms(), vc::RunTimeError);
}

TEST_F(Forms, DamagedFilesGiveAMessageAndFalse) {
    const std::vector<std::uint8_t> good = ReadFile("DLGTEST.FRM");
    struct Case {
        const char* what;
        bool opens;
        void (*damage)(std::vector<std::uint8_t>&);
    };
    const Case cases[] = {
        {"short directory", false, [](auto& b) { b.resize(200); }},
        {"count beyond 85", false, [](auto& b) { PutI16(b.data(), 0, 300); }},
        {"position beyond the end", true, [](auto& b) { PutU16(b.data(), 6, 0xFFF0); }},
        {"position inside the directory", true, [](auto& b) { PutU16(b.data(), 6, 3); }},
        {"records beyond the end", true, [](auto& b) { PutI16(b.data(), 512 + 2, 30000); }},
        {"negative count", true, [](auto& b) { PutI16(b.data(), 512 + 4, -1); }},
        {"file cut short", true, [](auto& b) { b.resize(600); }},
        {"unknown field type", true, [](auto& b) { b[512 + 40 + 54 + 12 * 34 + 9] = 200; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ResetAll();
        std::vector<std::uint8_t> b = good;
        c.damage(b);
        WriteFile("BAD.FRM", b);
        console::Sys().SetFormsDirectory(dir_.string() + "/");
        Keys("{Dump}{Enter}");
        Form* f = nullptr;
        const bool opened = OpenFormsFile("BAD");
        EXPECT_EQ(opened, c.opens);
        if (opened) {
            EXPECT_FALSE(LoadForm(100, 1, f));
        }
        EXPECT_EQ(f, nullptr);
        ASSERT_EQ(Dumps().size(), 1u);
        EXPECT_NE(Dumps()[0].find("BAD.FRM είναι κατεστραμμένο"), std::string::npos) << Dumps()[0];
    }
}

TEST_F(Forms, RandomlyDamagedFilesNeverCrashTheLoader) {
    const std::vector<std::uint8_t> good = ReadFile("DLGTEST.FRM");
    std::mt19937 rng(99);
    for (int i = 0; i < 150; ++i) {
        ResetAll();
        std::vector<std::uint8_t> b = good;
        for (int k = 0; k < 3; ++k) b[rng() % b.size()] = static_cast<std::uint8_t>(rng());
        if (i % 5 == 0) b.resize(rng() % b.size());
        WriteFile("BAD.FRM", b);
        console::Sys().SetFormsDirectory(dir_.string() + "/");
        Keys("{Enter}{Enter}{Enter}");
        Form* f = nullptr;
        if (OpenFormsFile("BAD") && LoadForm(100, 1, f)) {
            TestRecord r{};
            ShowForm(f, RecordOf(r), true, false);
        }
    }
}

}  // namespace
}  // namespace vc::dialogs
