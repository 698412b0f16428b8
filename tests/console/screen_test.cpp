/*
 * Exercises the screen routines against a recording device, dev, whose cells, cursor, tones and
 * write counts are then compared with expected values. A colour argument of zero or more selects a
 * palette byte in the record behind Sys(), while a negative one is the negated attribute itself.
 * Tests change settings through Sys() and Con(), and these stay in force for the later calls of
 * the same test. TakeCounts starts a new count, so it is called once before the operation to drop
 * earlier writes and once after it to read the result.
 */
#include "console_fixture.h"

#include "console/save_area.h"
#include "console/screen.h"
#include "core/cp737.h"
#include "core/heap.h"

#include <functional>

namespace vc::console::test {
namespace {

using ScreenTest = ConsoleTest;

TEST_F(ScreenTest, WriteTextClampsAndCuts) {
    struct Case {
        int col, row;
        std::string text;
        int atCol, atRow;
        std::string expect;
    };
    // Expectations reach one cell beyond the text where that matters. Column 78 must stay blank in
    // the first case, and the blank after "xy" shows that clamping moves the whole text to column
    // 0 instead of cutting off its first characters.
    const Case cases[] = {
        {79, 3, "ABCDEFGHIJ", 78, 3, " A"},  // only A fits at column 79
        {-5, 2, "xy", 0, 2, "xy "},          // negative column clamped to 0
        {10, 30, "row", 10, 24, "row"},      // row 30 clamped to 24
    };
    for (const auto& c : cases) {
        WriteText(c.text, c.col, c.row, 0);
        EXPECT_EQ(dev->Text(c.atCol, c.atRow, static_cast<int>(c.expect.size())), c.expect) << c.col << "," << c.row;
    }
    // Drops the writes of the loop, so the count below belongs to the empty text alone.
    dev->TakeCounts();
    WriteText("", 5, 5, 0);
    EXPECT_EQ(dev->TakeCounts().writes, 0);
}

TEST_F(ScreenTest, ColourNumbersPickPaletteRolesOrTheAttributeItself) {
    // A colour n from 0 to 15 reads the record byte at 202 + n, so 12 reads offset 214, which is 2
    // in the built-in record. 18 becomes 18 mod 16 = 2 and gives 0x70 like role 2.
    const std::pair<int, std::uint8_t> cases[] = {
        {0, 0x07},     {2, 0x70}, {3, 0x0F}, {4, 0xF0}, {9, 0x00}, {12, 0x02},  // the role byte at offset 214
        {18, 0x70},                                                             // taken modulo 16
        {-0x1F, 0x1F},
    };
    for (auto [colour, attr] : cases) {
        WriteText("a", 0, 0, colour);
        EXPECT_EQ(dev->At(0, 0).attr, attr) << colour;
        EXPECT_EQ(ColourAttr(colour), attr);
    }
}

TEST_F(ScreenTest, PaintAttributeAndFlashKeepCharacters) {
    WriteText("abc", 10, 5, 2);
    // The run covers two cells, so the "c" at column 12 keeps the 0x70 that role 2 gave it.
    PaintAttribute(10, 5, 2, -0x1E);
    EXPECT_EQ(dev->At(10, 5), (platform::Cell{'a', 0x1E}));
    EXPECT_EQ(dev->At(11, 5), (platform::Cell{'b', 0x1E}));
    EXPECT_EQ(dev->At(12, 5).attr, 0x70);
    WriteText("ab", 0, 1, -0x9E);  // both intensity bits set
    FlashRun(0, 1, 2);
    EXPECT_EQ(dev->At(0, 1), (platform::Cell{'a', 0x9E}));  // back as it was
}

TEST_F(ScreenTest, ReadBackAndScroll) {
    WriteText("top", 0, 2, -0x12);
    WriteText("mid", 0, 3, 0);
    EXPECT_EQ(ReadChar(1, 2), 'o');
    EXPECT_EQ(ReadAttribute(1, 2), 0x12);
    // Arguments are left, right, top, bottom, distance, colour and direction. With true, row 3
    // moves up to row 2 and the vacated row 4 is filled with blanks in colour 2. With false below,
    // the text returns to row 3 and row 2 is blanked in colour 0.
    ScrollArea(0, 9, 2, 4, 1, 2, true);
    EXPECT_EQ(dev->Text(0, 2, 3), "mid");
    EXPECT_EQ(dev->At(0, 4), (platform::Cell{' ', 0x70}));
    ScrollArea(0, 9, 2, 4, 1, 0, false);
    EXPECT_EQ(dev->Text(0, 3, 3), "mid");
    EXPECT_EQ(dev->At(0, 2), (platform::Cell{' ', 0x07}));
}

TEST_F(ScreenTest, FramesIncludingDegenerateOnes) {
    DrawFrame(2, 6, 1, 3, 0);
    EXPECT_EQ(dev->Text(2, 1, 5), "┌───┐"_cp.str());
    EXPECT_EQ(dev->Text(2, 2, 5), "│   │"_cp.str());
    EXPECT_EQ(dev->Text(2, 3, 5), "└───┘"_cp.str());

    dev->Fill('.', 0x07);
    DrawFrame(10, 10, 2, 6, 0);  // width 1: only the vertical part
    // Rows 2 and 6 would hold the horizontal edges, which a frame of width 1 lacks, so the bar
    // runs from row 3 to row 5.
    for (int r = 0; r < 25; ++r) EXPECT_EQ(dev->At(10, r).ch, (r >= 3 && r <= 5) ? 0xB3 : '.') << r;
    EXPECT_EQ(dev->Text(9, 3, 3), ".\xB3.");

    dev->Fill('.', 0x07);
    DrawFrame(10, 20, 5, 5, 0);  // one row: a plain line
    EXPECT_EQ(dev->Text(9, 5, 13), "." + std::string(11, '\xC4') + ".");
    EXPECT_EQ(dev->Row(4), std::string(80, '.'));
    EXPECT_EQ(dev->Row(6), std::string(80, '.'));
}

TEST_F(ScreenTest, FillBoxWithBottomAboveTopDrawsNothing) {
    dev->TakeCounts();
    // Order is left, right, top, bottom: top 6 lies below bottom 5, so the box is empty and causes
    // no device write.
    FillBox('x', 0, 5, 6, 5, 0);
    EXPECT_EQ(dev->TakeCounts().writes, 0);
    FillBox('x', 1, 2, 3, 4, 2);
    EXPECT_EQ(dev->At(2, 4), (platform::Cell{'x', 0x70}));
    EXPECT_EQ(dev->At(3, 4).ch, ' ');
}

TEST_F(ScreenTest, ShadowCellsByCharacterAndColourSettings) {
    struct Case {
        std::uint8_t ch, colour;
        platform::Cell expect;  // a shadow cell over 'x' with attribute 0x1E
    };
    // A zero shadow character keeps the characters underneath, and a zero shadow colour keeps
    // their attributes. The two settings work independently of each other.
    const Case cases[] = {
        {0xB0, 1, {0xB0, 0x07}},
        {0, 1, {'x', 0x07}},      // only the attributes change
        {0xB0, 0, {0xB0, 0x1E}},  // only the characters change
        {0, 0, {'x', 0x1E}},      // nothing drawn
    };
    for (const auto& c : cases) {
        dev->Fill('x', 0x1E);
        Sys().SetByte(sysoff::kShadowChar, c.ch);
        Sys().SetByte(sysoff::kShadowColour, c.colour);
        // The box covers columns 10 to 19 and rows 5 to 8. Its shadow starts two columns in and
        // one row down: row 9 from column 12 to 21, and columns 20 and 21 from row 6.
        DrawShadow(10, 19, 5, 8);
        EXPECT_EQ(dev->At(12, 9), c.expect);  // row under the box
        EXPECT_EQ(dev->At(21, 9), c.expect);
        EXPECT_EQ(dev->At(20, 6), c.expect);  // columns right of the box
        EXPECT_EQ(dev->At(21, 8), c.expect);
        EXPECT_EQ(dev->At(11, 9), (platform::Cell{'x', 0x1E}));
        EXPECT_EQ(dev->At(22, 9), (platform::Cell{'x', 0x1E}));
        EXPECT_EQ(dev->At(20, 5), (platform::Cell{'x', 0x1E}));
    }
    // At the screen's edge the cells beyond it are left out.
    dev->Fill('x', 0x1E);
    Sys().SetByte(sysoff::kShadowChar, 0xB0);
    // The shadow would cover columns 79 and 80 and reach row 25. What remains is column 79 from
    // row 21 down, so row 20 keeps its "x".
    DrawShadow(70, 78, 20, 24);
    EXPECT_EQ(dev->At(79, 24).ch, 0xB0);
    EXPECT_EQ(dev->At(79, 20).ch, 'x');
}

TEST_F(ScreenTest, DesktopAndBanner) {
    PaintDesktop();
    EXPECT_EQ(dev->Row(0), std::string(80, ' '));
    EXPECT_EQ(dev->At(0, 0).attr, 0x70);
    EXPECT_EQ(dev->Row(1), std::string(80, '\xB1'));
    EXPECT_EQ(dev->Row(23), std::string(80, '\xB1'));
    EXPECT_EQ(dev->At(40, 12).attr, 0x07);

    DrawBanner("ABCD");
    EXPECT_EQ(dev->Text(4, 3, 72), "▒┌"_cp.str() + std::string(68, '\xC4') + "┐▒"_cp.str());
    EXPECT_EQ(dev->Text(37, 4, 6), " ABCD ");
    EXPECT_EQ(dev->At(38, 4), (platform::Cell{'A', 0x70}));  // from (78 - 4) div 2
    EXPECT_EQ(dev->Text(5, 5, 70), "├"_cp.str() + std::string(68, '\xC4') + "┤"_cp.str());
    EXPECT_EQ(dev->Text(5, 21, 70), "└"_cp.str() + std::string(68, '\xC4') + "┘"_cp.str());
    EXPECT_EQ(dev->Text(6, 12, 68), std::string(68, ' '));
    EXPECT_EQ(dev->At(75, 12).ch, 0xB1);

    // An empty banner text falls back to the application title. (78 - 3) div 2 is 37 again, so the
    // three-letter title begins in the same column as ABCD.
    Con().applicationTitle = "APP";
    DrawBanner("");
    EXPECT_EQ(dev->Text(37, 4, 5), " APP ");
}

TEST_F(ScreenTest, IndicatorCellAndSounds) {
    // Gives the corner cell an attribute of its own, which must survive every change of the
    // indicator character.
    WriteText(" ", 79, 24, -0x4F);
    struct Case {
        int depth, macro;
        bool pause;
        std::uint8_t ch;
    };
    // An active raw read and a paused macro show the same character. The pause outranks mode 2,
    // which shows E when not paused.
    const Case cases[] = {
        {0, 0, false, ' '}, {1, 0, false, 0x8F}, {0, 2, true, 0x8F}, {0, 1, false, 'K'}, {0, 2, false, 'E'}};
    for (const auto& c : cases) {
        Con().rawReadDepth = c.depth;
        Con().macroMode = c.macro;
        Con().macroPause = c.pause;
        ShowIndicator();
        EXPECT_EQ(dev->At(79, 24), (platform::Cell{c.ch, 0x4F})) << c.depth << c.macro;
    }
    ResetIndicators();
    EXPECT_EQ(dev->At(79, 24).ch, ' ');
    EXPECT_EQ(Con().macroMode, 0);

    ErrorSound();
    AlarmSound();
    RefusalSound();
    // Three calls give four tones: the error sound has two, 600 and 900, while the alarm and the
    // refusal have one each. The last two match the values the built-in record holds from offset
    // 1002.
    EXPECT_EQ(dev->Tones(), (std::vector<std::pair<int, int>>{{600, 200}, {900, 400}, {1000, 400}, {100, 100}}));
    Sys().SetByte(sysoff::kErrorIsAlarm, 1);
    ErrorSound();
    Sys().SetByte(sysoff::kSoundOff, 1);
    ErrorSound();
    AlarmSound();
    RefusalSound();
    // The tone list keeps growing: four from before, plus the single alarm tone that the error
    // sound now plays. The three calls made with sound off add nothing.
    EXPECT_EQ(dev->Tones().size(), 5u);
    EXPECT_EQ(dev->Tones().back(), (std::pair<int, int>{1000, 400}));
}

TEST_F(ScreenTest, SaveAreasRestoreTheScreenAndReleaseTheirMarks) {
    // Every row gets its own letter and attribute, so a restored cell shows which row it came
    // from: row 6 is "g", and row 9 has attribute 10.
    for (int r = 0; r < 25; ++r) WriteText(std::string(80, static_cast<char>('a' + r)), 0, r, -(r + 1));
    SavedArea* outer = SaveAreaMarked(-3, 20, 5, 9);  // clamped to column 0
    EXPECT_EQ(outer->left, 0);
    void* inner = vc::TrackedAlloc(100);  // belongs to the outer area's mark
    (void)inner;
    FillBox('#', 0, 79, 0, 24, 0);
    // Allocated after the outer mark was opened, so restoring the outer area releases this one
    // too. The pointer must not be used or freed after that.
    SavedArea* plain = SaveArea(0, 3, 0, 0);
    RestoreAreaMarked(outer);
    EXPECT_EQ(outer, nullptr);
    EXPECT_EQ(dev->Text(0, 6, 21), std::string(21, 'g'));
    EXPECT_EQ(dev->At(21, 6).ch, '#');
    EXPECT_EQ(dev->At(5, 9).attr, 10);
    EXPECT_EQ(vc::TrackedBlockCount(), 0u);  // the area, the block and the plain area after it
    EXPECT_EQ(vc::OpenMarkCount(), 0u);
    RestoreAreaMarked(outer);  // an empty variable does nothing
    (void)plain;
}

TEST_F(ScreenTest, PlainSaveAreaRestoresAndFrees) {
    WriteText("hello", 3, 3, -0x21);
    SavedArea* a = SaveArea(3, 7, 3, 3);
    WriteText("xxxxx", 3, 3, 0);
    // Restoring copies the cells back but keeps the block, as the count of 1 shows. FreeArea
    // releases it and sets the caller's pointer to null.
    RestoreArea(a);
    EXPECT_EQ(dev->Text(3, 3, 5), "hello");
    EXPECT_EQ(dev->At(7, 3).attr, 0x21);
    EXPECT_EQ(vc::TrackedBlockCount(), 1u);
    FreeArea(a);
    EXPECT_EQ(a, nullptr);
    EXPECT_EQ(vc::TrackedBlockCount(), 0u);
}

}  // namespace
}  // namespace vc::console::test

namespace vc::console::test {
namespace {

// Every run of text, every attribute run and every row of a save or a
// restore is one device call; nothing redraws more than it changes.
TEST_F(ScreenTest, EachRunIsOneDeviceWrite) {
    struct Case {
        const char* what;
        std::function<void()> op;
        int writes, cells;
    };
    // The frame costs two edge writes of 20 cells plus two single cells in each of 8 middle rows:
    // 18 writes and 56 cells. The desktop is one write for row 0 and one for rows 1 to 23, leaving
    // the status row alone.
    const Case cases[] = {
        {"text run", [] { WriteText("0123456789", 5, 5, 2); }, 1, 10},
        {"attribute run", [] { PaintAttribute(5, 5, 10, 3); }, 1, 10},
        {"frame 20x10", [] { DrawFrame(10, 29, 5, 14, 2); }, 2 + 2 * 8, 2 * 20 + 2 * 8},
        {"desktop", [] { PaintDesktop(); }, 2, 80 * 24},
    };
    for (const auto& c : cases) {
        dev->TakeCounts();
        c.op();
        const auto counts = dev->TakeCounts();
        EXPECT_EQ(counts.writes, c.writes) << c.what;
        EXPECT_EQ(counts.cellsWritten, c.cells) << c.what;
    }
}

}  // namespace
}  // namespace vc::console::test

namespace vc::console::test {
namespace {

TEST_F(ScreenTest, CursorShapesAndPositions) {
    // Mode 0 hides the cursor but still sets its size to 25.
    const std::tuple<int, int, bool> shapes[] = {{0, 25, false}, {1, 25, true}, {2, 50, true}, {7, 50, true}};
    for (auto [mode, size, visible] : shapes) {
        SetCursorShape(mode);
        EXPECT_EQ(dev->cursorSize, size) << mode;
        EXPECT_EQ(dev->cursorVisible, visible) << mode;
        EXPECT_EQ(Con().cursorShape, mode);
    }
    GotoXY(90, -3);
    int col = -1, row = -1;
    WhereXY(col, row);
    EXPECT_EQ(col, 79);
    EXPECT_EQ(row, 0);
    WriteText("x", 3, 3, 0);
    Con().textAttr = 0x1E;
    ClearRow(3);
    EXPECT_EQ(dev->At(3, 3), (platform::Cell{' ', 0x1E}));
    WriteText("y", 5, 9, 0);
    // Puts the cursor away from the origin, so the checks below prove that clearing the screen
    // also homes it.
    GotoXY(5, 5);
    ClearScreen();
    EXPECT_EQ(dev->At(5, 9), (platform::Cell{' ', 0x1E}));
    EXPECT_EQ(dev->cursorCol, 0);
    EXPECT_EQ(dev->cursorRow, 0);
}

}  // namespace
}  // namespace vc::console::test
