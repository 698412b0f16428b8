/*
 * Exercises the text-mode windows, titled boxes and message boxes by drawing to the fixture's
 * device and reading its cells back. Window corners are given as left, right, top, bottom of the
 * inside, and the frame lies one cell further out. Code that waits for a key is driven by a
 * replaced raw key reader, which captures the screen while the box is up and then queues Enter.
 * Restoring is checked by comparing whole screens taken before opening and after closing.
 */
#include "console_fixture.h"

#include "console/keys.h"
#include "console/message_box.h"
#include "console/screen.h"
#include "console/status_line.h"
#include "console/window.h"
#include "core/cp737.h"
#include "core/heap.h"

namespace vc::console::test {
namespace {

class WindowTest : public ConsoleTest {
protected:
    // Neighbouring blocks carry different letters and the colour argument changes with the row (0
    // at row 0, -72 at row 24), so cells restored one row or one block off do not compare equal.
    void Pattern() {
        for (int r = 0; r < 25; ++r)
            for (int c = 0; c < 80; c += 10)
                WriteText(std::string(10, static_cast<char>('A' + (r + c / 10) % 26)), c, r, -(r * 3 % 256));
    }
    // Row by row, so the cell at column c, row r has index r * 80 + c; the message box test relies
    // on this to replace row 24.
    std::vector<platform::Cell> Screen() const {
        std::vector<platform::Cell> v;
        for (int r = 0; r < 25; ++r)
            for (int c = 0; c < 80; ++c) v.push_back(dev->At(c, r));
        return v;
    }
};

TEST_F(WindowTest, OpenAndCloseLeaveTheScreenAsBefore) {
    Pattern();
    const auto before = Screen();
    WindowRecord outer, inner;
    OpenWindow(10, 30, 5, 10, outer);
    // Inside columns 10-30 are 21 cells; with the frame at columns 9 and 31 that makes 23, and the
    // top edge is row 4.
    EXPECT_EQ(dev->Text(9, 4, 23), "┌"_cp.str() + std::string(21, '\xC4') + "┐"_cp.str());
    EXPECT_EQ(dev->Text(9, 5, 23), "\xB3" + std::string(21, ' ') + "\xB3");
    EXPECT_EQ(dev->At(10, 5).attr, 0x70);
    EXPECT_EQ(outer.colour, 2);
    OpenWindow(0, 79, 0, 24, inner);  // frame beyond the screen: clamped
    WindowWrite("inside", inner, 0, 0);
    // Last opened, first closed: inner was opened over outer, so what it covered includes outer's
    // frame.
    CloseWindow(inner);
    CloseWindow(outer);
    EXPECT_EQ(Screen(), before);
    EXPECT_FALSE(outer.IsOpen());
    EXPECT_EQ(vc::TrackedBlockCount(), 0u);
    CloseWindow(outer);  // a second close does nothing
    EXPECT_EQ(Screen(), before);
    // A record without a save area is blanked in colour 0.
    WindowRecord bare;
    // The frame counts here too: inside columns 2-3 and row 2 become columns 1-4 and rows 1-3, so
    // (4, 3) is the bottom right corner.
    bare.left = 2, bare.right = 3, bare.top = 2, bare.bottom = 2;
    CloseWindow(bare);
    EXPECT_EQ(dev->Text(1, 1, 4), "    ");
    EXPECT_EQ(dev->At(4, 3), (platform::Cell{' ', 0x07}));
}

TEST_F(WindowTest, WritingMarkingAndScrollMarks) {
    WindowRecord w;
    OpenWindow(10, 19, 5, 9, w);
    // Column 3, row 1 of the window is screen cell (13, 6); columns 13-19 leave room for seven
    // characters.
    WindowWrite("0123456789ABC", w, 3, 1);
    EXPECT_EQ(dev->Text(13, 6, 8), "0123456\xB3");  // cut at the right edge
    WindowClearRow(w, 1);
    EXPECT_EQ(dev->Text(10, 6, 10), std::string(10, ' '));
    // The 5 is a width: columns 10-14 of screen row 7 are marked and column 15 keeps the window's
    // own colour.
    WindowMarkRow(w, 2, 5, true);
    EXPECT_EQ(dev->At(10, 7).attr, 0x07);  // colour 1 on a colour-2 window
    EXPECT_EQ(dev->At(15, 7).attr, 0x70);
    WindowMarkRow(w, 2, 5, false);
    EXPECT_EQ(dev->At(10, 7).attr, 0x70);
    // The left and right marks go on the row above the last inside row (8 here), where a titled
    // box has its lower rule; the up and down marks go on the right frame, column 20.
    WindowScrollMarks(w, true, true, true, true);
    EXPECT_EQ(dev->At(10, 8).ch, 0x11);
    EXPECT_EQ(dev->At(19, 8).ch, 0x10);
    EXPECT_EQ(dev->At(20, 5).ch, 0x1E);
    EXPECT_EQ(dev->At(20, 9).ch, 0x1F);
    // Switching the marks off writes line characters, not blanks: 0xC4 on the row and 0xB3 on the
    // frame.
    WindowScrollMarks(w, false, false, false, false);
    EXPECT_EQ(dev->At(10, 8).ch, 0xC4);
    EXPECT_EQ(dev->At(20, 5).ch, 0xB3);
    WindowGotoXY(w, 2, 3);
    EXPECT_EQ(dev->cursorCol, 12);
    EXPECT_EQ(dev->cursorRow, 8);
    CloseWindow(w);
}

TEST_F(WindowTest, TitledBoxWithRulesAndFooters) {
    WindowRecord w;
    const TitledBoxSize size = OpenTitledBox("List", 20, 49, 5, 15, w);
    EXPECT_EQ(size.width, 30);
    // Rows 5-15 are 11; title, two rules and footer take rows 5, 6, 14 and 15, leaving 7-13.
    EXPECT_EQ(size.bodyRows, 7);
    EXPECT_EQ(dev->Text(32, 5, 6), " List ");  // 20 + (30 - 6) div 2
    const std::string rule = "├"_cp.str() + std::string(30, '\xC4') + "┤"_cp.str();
    EXPECT_EQ(dev->Text(19, 6, 32), rule);
    EXPECT_EQ(dev->Text(19, 14, 32), rule);
    struct Case {
        int kind;
        std::string text;
        std::uint8_t attr;
    };
    const Case cases[] = {
        {1, "(\x11─┘,Esc,\x19\x18\x1B\x1A,PgUp,PgDn)"_cp, 0x70},
        {2, "Παρακαλώ περιμένετε..."_cp, 0xF0},
        {3, "Δεν υπάρχουν εγγραφές \x11─┘"_cp, 0x70},
        {4, "(\x11─┘,Esc,Ins,\x19\x18\x1B\x1A,PgUp,PgDn)"_cp, 0x70},
        {0, "own text", 0x70},
    };
    for (const auto& c : cases) {
        // Kinds 1 to 4 bring their own text, so the argument must not show; kind 0 prints the
        // argument.
        WindowFooter(w, c.kind, c.text == "own text" ? c.text : "ignored");
        std::string expect = c.text;
        // The footer fills the inside width, a blank at column 20 and then 29 cells, so a shorter
        // text must wipe what a longer one left.
        expect.resize(29, ' ');
        EXPECT_EQ(dev->Text(21, 15, 29), expect) << c.kind;
        EXPECT_EQ(dev->At(21, 15).attr, c.attr) << c.kind;
        EXPECT_EQ(dev->At(20, 15).ch, ' ');
    }
    CloseWindow(w);
}

TEST_F(WindowTest, BoxLinesAreCutAtBarsAndBlanks) {
    EXPECT_EQ(BoxLines("a|b"), (std::vector<std::string>{"a", "b"}));
    const std::string word(70, 'w');
    // With " tail" the line is 75 characters; " end" would make 79, over the limit of 76, so the
    // cut falls at the blank, which is dropped.
    EXPECT_EQ(BoxLines(word + " tail end|x"), (std::vector<std::string>{word + " tail", "end", "x"}));
    // No blank to cut at, so the word is split at 76.
    EXPECT_EQ(BoxLines(std::string(80, 'z')), (std::vector<std::string>{std::string(76, 'z'), "zzzz"}));
    EXPECT_EQ(BoxLines(std::string(300, 'q')).size(), 4u);  // cut at 253 first
}

TEST_F(WindowTest, MessageBoxOfTwoShortLines) {
    Pattern();
    const auto before = Screen();
    std::vector<std::string> shown;
    // Must be set before MessageBox, which does not return until it gets a key. ConsoleReader is
    // called last so that the queued Enter is delivered.
    Con().keys.rawReader = [&] {
        for (int r = 10; r <= 14; ++r) shown.push_back(dev->Text(37, r, 6));
        shown.push_back(dev->Row(24));
        dev->Queue(KeyDown(13, 0x1C, 13, 0));
        ConsoleReader();
    };
    EXPECT_EQ(MessageBox("a|b"), 13);
    // Inner width 4 at columns 38-41, rows 11-12, framed.
    ASSERT_EQ(shown.size(), 6u);
    EXPECT_EQ(shown[0], "┌────┐"_cp.str());
    EXPECT_EQ(shown[1], "\xB3 a  \xB3");
    EXPECT_EQ(shown[2], "\xB3 b  \xB3");
    EXPECT_EQ(shown[3], "└────┘"_cp.str());
    EXPECT_NE(shown[5].find(ContinuePrompt().substr(1)), std::string::npos);
    EXPECT_EQ(dev->Tones(), (std::vector<std::pair<int, int>>{{600, 200}, {900, 400}}));
    auto after = Screen();
    for (int c = 0; c < 80; ++c) after[24 * 80 + c] = before[24 * 80 + c];  // the status line is redrawn
    EXPECT_EQ(after, before);
}

TEST_F(WindowTest, FatalErrorShowsItsBoxAndEndsTheProgram) {
    std::vector<std::string> rows;
    Con().keys.rawReader = [&] {
        for (int r = 0; r < 25; ++r) rows.push_back(dev->Row(r));
        dev->Queue(KeyDown(13, 0x1C, 13, 0));
        ConsoleReader();
    };
    // The exit arrives as an exception, so the test can go on to look at the captured rows.
    EXPECT_THROW(FatalError("Το Αρχείο SYSTEM.UIO δεν υπάρχει."_cp, 0), FatalErrorExit);
    ASSERT_EQ(rows.size(), 25u);
    std::string all;
    // The newline between rows means a text is found only if it stands whole on one row.
    for (const auto& r : rows) all += r + "\n";
    // One full stop after a text that ends with its own; one added to one
    // that does not.
    EXPECT_NE(all.find("ΠΡΟΣΟΧΗ : Το Αρχείο SYSTEM.UIO δεν υπάρχει. "_cp.str()), std::string::npos) << all;
    EXPECT_EQ(all.find(".."), std::string::npos) << all;
    EXPECT_NE(all.find("───────   Σημείο/Τύπος (Fatal) σφάλματος : 0."_cp.str()), std::string::npos);
    EXPECT_NE(all.find("          Παρακαλούμε να επικοινωνήσετε με την Vornekastilon"_cp.str()), std::string::npos);
    const auto tones = dev->Tones();
    ASSERT_GE(tones.size(), 2u);
    EXPECT_EQ(tones[0], (std::pair<int, int>{1000, 400}));
    EXPECT_EQ(tones[1], (std::pair<int, int>{1000, 400}));

    // The reader is still installed and appends to rows, so the first box must be cleared out
    // before the second.
    rows.clear();
    EXPECT_THROW(FatalError("Σοβαρό πρόβλημα"_cp, 7), FatalErrorExit);
    all.clear();
    for (const auto& r : rows) all += r + "\n";
    EXPECT_NE(all.find("ΠΡΟΣΟΧΗ : Σοβαρό πρόβλημα. "_cp.str()), std::string::npos) << all;
}

}  // namespace
}  // namespace vc::console::test
