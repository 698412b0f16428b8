/*
 * Checks the bottom screen row, which StatusLine drives as a command interpreter: a code, a text
 * and a number. Field commands store values that later redraws use again, while messages and
 * progress displays cover the fields and switch the clock off until the line is redrawn. Keys
 * reach the waiting modes through the raw reader hook, and time comes from the minuteOfDay hook,
 * so the tests control both.
 */
#include "console_fixture.h"

#include "console/clock.h"
#include "console/keys.h"
#include "console/screen.h"
#include "console/status_line.h"
#include "core/core_state.h"
#include "core/cp737.h"

namespace vc::console::test {
namespace {

class StatusLineTest : public ConsoleTest {
protected:
    void SetUp() override {
        ConsoleTest::SetUp();
        // The hook reads the member at every call, so a test moves the clock simply by assigning
        // minute.
        Con().hooks.minuteOfDay = [this] { return minute; };
    }
    std::string Line() const { return dev->Row(24); }
    int minute = 9 * 60 + 5;
};

TEST_F(StatusLineTest, FieldsOfModeZero) {
    vc::Core().workstationNumber = 7;
    Sys().SetCompanyNumber(12);
    // Day in bits 0 to 4, month in bits 5 to 8, and above them the year counted from 1900: 115
    // stands for 2015 and is shown as 15.
    Sys().SetWorkDate(static_cast<std::uint16_t>(9 | (3 << 5) | (115 << 9)));  // 09/03/2015
    StatusLine(kStatusSecondText, "SECOND", 0);
    StatusLine(kStatusClear, "", 0);
    // The widths add up to the full row: fields of 31, 15, 6, 8, 8 and 5 cells, five separators
    // and a blank at either end make 80.
    const std::string expect = " " + std::string("Vornekastilon").append(18, ' ') + "\xB3" +
                               std::string("SECOND").append(9, ' ') + "\xB3" + "Ετ:012"_cp.str() + "\xB3" +
                               "Στ:07/-2"_cp.str() + "\xB3" + "09/03/15" + "\xB3" + "09:05" + " ";
    EXPECT_EQ(Line(), expect);
    EXPECT_EQ(dev->At(40, 24).attr, 0x70);
    EXPECT_TRUE(ClockEnabled());
    EXPECT_EQ(dev->cursorCol, 79);
    EXPECT_EQ(dev->cursorRow, 24);
}

TEST_F(StatusLineTest, AccessLevelAndTextsAreCutOrPadded) {
    // The level takes exactly two cells here: negative values show their sign, others are padded
    // with a zero. A wrong width would push the separator out of the nine cells compared.
    const std::pair<int, std::string> levels[] = {{-1, "-1"}, {-2, "-2"}, {0, "00"}, {5, "05"}, {42, "42"}};
    for (const auto& [level, text] : levels) {
        Sys().SetAccessLevel(static_cast<std::int16_t>(level));
        StatusLine(kStatusWorkstation, "", 0);
        EXPECT_EQ(dev->Text(56, 24, 9), "Στ:00/"_cp.str() + text + "\xB3");
    }
    StatusLine(kStatusFirstText, std::string(40, 'x'), 0);
    EXPECT_EQ(dev->Text(1, 24, 32), std::string(31, 'x') + "\xB3");
    StatusLine(kStatusFirstText, "", 0);  // an empty text keeps the stored one
    EXPECT_EQ(Con().status.firstText, std::string(31, 'x'));
    Sys().SetWorkDate(0);
    StatusLine(kStatusDate, "", 0);
    EXPECT_EQ(dev->Text(65, 24, 8), "00/00/00");
}

TEST_F(StatusLineTest, MessageTexts) {
    struct Case {
        int code;
        std::string arg, expect;
    };
    // Code 0 returns the argument untouched, blanks included. Code 18 appends it, code 22 ignores
    // it, and codes 2 and 25 yield an empty text whatever the argument.
    const Case cases[] = {
        {1, "C:\\DATA\\STOCK.DAT", "Προσοχή : Το Αρχείο STOCK.DAT δεν υπάρχει"_cp},
        {3, "", "Το αρχείο δεν είναι διαθέσιμο"_cp},
        {4, "C:\\X", "Η εγγραφή C:\\X χρησιμοποιείται"_cp},  // only 1, 3 and 16 cut paths
        {16, "D:\\A\\B.DAT", "Το αρχείο B.DAT είναι κατεστραμμένο"_cp},
        {18, "", "Παρακαλώ περιμένετε"_cp},
        {18, "5", "Παρακαλώ περιμένετε 5"_cp},
        {22, "x", "Δεν υπάρχουν εγγραφές με αυτά τα στοιχεία"_cp},
        {0, " as is ", " as is "},
        {2, "x", ""},
        {25, "x", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(MessageText(c.code, c.arg), c.expect) << c.code;
}

TEST_F(StatusLineTest, WaitingMessageIsCentredAndGivesTheKey) {
    dev->Queue(KeyDown(65, 0x1E, 'q', 0));  // typed ahead: flushed
    StatusLine(kStatusClear, "", 0);
    std::string shown;
    // Once the typed-ahead key is flushed, look at the line and press Esc.
    Con().keys.rawReader = [&] {
        if (dev->PendingEvents() == 0 && Con().keys.waiting.empty()) {
            shown = Line();
            dev->Queue(KeyDown(27, 0x01, 27, 0));
        }
        ConsoleReader();
    };
    const std::uint8_t key = StatusLine(kStatusWait, "  Hello  ", 0);
    EXPECT_EQ(key, 27);
    // Trimming happens after the prompt is appended, so the leading blanks go while the two after
    // Hello stay inside the text. That makes 7 + 19 = 26 characters and a margin of (80 - 26) / 2
    // = 27.
    const std::string text = "Hello  " + std::string(ContinuePrompt());  // trimmed after the prompt
    ASSERT_EQ(ContinuePrompt().size(), 19u);
    const std::size_t margin = (80 - text.size()) / 2;
    EXPECT_EQ(shown, std::string(margin, ' ') + text + std::string(80 - margin - text.size(), ' '));
    EXPECT_EQ(Line().substr(1, 13), "Vornekastilon");  // fields back
    EXPECT_TRUE(ClockEnabled());
}

TEST_F(StatusLineTest, MessageModesAndTheClock) {
    StatusLine(kStatusClear, "", 0);
    StatusLine(kStatusMessage, "note", 0);
    EXPECT_FALSE(ClockEnabled());
    // Four characters are centred from column (80 - 4) / 2 = 38.
    EXPECT_EQ(Line().substr(38, 4), "note");
    EXPECT_EQ(dev->At(38, 24).attr, 0x70);

    Con().macroMode = 2;
    StatusLine(kStatusUntilKey, "x.dat", 3);  // code 3 resets the indicators
    EXPECT_EQ(Con().macroMode, 0);
    dev->Queue(KeyDown(65, 0x1E, 'a', 0));
    // The message stays until this read, which redraws the fields and clears the redrawAtNextKey
    // flag.
    ReadKey();  // the next key redraws the line
    EXPECT_EQ(Line().substr(1, 13), "Vornekastilon");
    EXPECT_FALSE(Con().status.redrawAtNextKey);

    dev->cursorCol = 3;
    StatusLine(kStatusBlank, "", 0);
    EXPECT_EQ(Line(), std::string(80, ' '));
    EXPECT_EQ(dev->At(10, 24).attr, 0x07);
    EXPECT_FALSE(ClockEnabled());
    EXPECT_EQ(dev->cursorCol, 3);  // mode 12 leaves the cursor

    const std::string cut(100, 'y');
    StatusLine(kStatusMessage, cut, 0);
    EXPECT_EQ(Line(), std::string(80, 'y'));
}

TEST_F(StatusLineTest, SpinnerCycles) {
    WriteText(" ", 0, 24, -0x2E);
    std::string seen;
    // Five steps show the four shapes and the return to the first one.
    for (int i = 0; i < 5; ++i) {
        StatusLine(kStatusSpinner, "", 0);
        seen += static_cast<char>(dev->At(0, 24).ch);
    }
    EXPECT_EQ(seen, "\xC4\\|/\xC4");
    EXPECT_EQ(dev->At(0, 24).attr, 0x2E);
    StatusLine(kStatusSpinnerOff, "", 0);
    EXPECT_EQ(dev->At(0, 24), (platform::Cell{' ', 0x2E}));
}

TEST_F(StatusLineTest, ProgressWithATotal) {
    StatusLine(kStatusProgressStart, "- Items", 1000);
    EXPECT_EQ(dev->Text(1, 24, 38), std::string("- Items").append(30, ' ') + "\xB3");
    // The bar has 20 cells from column 39, with the marker in cell done * 20 / total, counted from
    // 1 and never before the first. 500 of 1000 gives the tenth cell, hence nine dots before it.
    EXPECT_EQ(dev->Text(39, 24, 21), '\x1F' + std::string(19, '.') + '\xB3');
    EXPECT_EQ(dev->Text(61, 24, 17), "       0/    1000");
    EXPECT_FALSE(ClockEnabled());
    // Steps are counted but not drawn until the count reaches 100. The cursor is moved before that
    // step to show that drawing parks it at column 79.
    for (int i = 0; i < 99; ++i) StatusLine(kStatusProgressStep, "", 1);
    EXPECT_EQ(dev->Text(61, 24, 8), "       0");
    dev->cursorCol = 5;
    StatusLine(kStatusProgressStep, "", 1);
    EXPECT_EQ(dev->Text(61, 24, 8), "     100");
    EXPECT_EQ(dev->cursorCol, 79);
    StatusLine(kStatusProgressStep, "", 400);
    EXPECT_EQ(dev->Text(39, 24, 20), std::string(9, '.') + "\x1F" + std::string(10, '.'));
    EXPECT_EQ(dev->Text(61, 24, 8), "     500");
}

TEST_F(StatusLineTest, RemainingTimeOnlyAfterAMinuteAndAboveFiveMinutes) {
    struct Case {
        int elapsed, counter;
        std::string bar;
    };
    const Case cases[] = {
        // One minute gone: no estimate yet.
        {1, 100, ".\x1F" + std::string(18, '.')},
        // Two minutes for 100 of 1000: 2 * 900 / 100 + 1 = 19 minutes; the
        // marker is in the first half, so the text stands at the end.
        {2, 100, ".\x1F" + std::string(8, '.') + "Λήξη: 0:19"_cp.str()},
        // Two minutes for 800: 2 * 200 / 800 + 1 = 1 minute, not shown.
        {2, 800, std::string(15, '.') + "\x1F" + std::string(4, '.')},
    };
    for (const auto& c : cases) {
        minute = 23 * 60 + 59;  // the elapsed time wraps at midnight
        StatusLine(kStatusProgressStart, "T", 1000);
        // Starting at 1439, two minutes later is minute 1, so a plain difference would be
        // negative.
        minute = (23 * 60 + 59 + c.elapsed) % 1440;
        StatusLine(kStatusProgressStep, "", c.counter);
        EXPECT_EQ(dev->Text(39, 24, 20), c.bar) << c.elapsed << " " << c.counter;
    }
    // Once shown, the estimate stays, and past the middle it moves to the front.
    minute = 0;
    StatusLine(kStatusProgressStart, "T", 1000);
    minute = 10;
    // 10 * 900 / 100 + 1 = 91 minutes, shown as 1:31 in the last ten cells of the bar.
    StatusLine(kStatusProgressStep, "", 100);
    EXPECT_EQ(dev->Text(49, 24, 10), "Λήξη: 1:31"_cp.str());
    StatusLine(kStatusProgressStep, "", 500);  // 10 * 400 / 600 + 1 = 7
    EXPECT_EQ(dev->Text(39, 24, 20), "Λήξη: 0:07"_cp.str() + ".\x1F" + std::string(8, '.'));
}

TEST_F(StatusLineTest, ProgressWithoutATotal) {
    StatusLine(kStatusProgressStart, "- Count", 0);
    // A total of 0 leaves out the bar, and the label field widens to 58 cells before its
    // separator.
    EXPECT_EQ(dev->Text(1, 24, 59), std::string("- Count").append(51, ' ') + "\xB3");
    for (int i = 0; i < 250; ++i) StatusLine(kStatusProgressStep, "", 1);
    // The display was last refreshed at step 200; the 50 steps after it are counted but not yet
    // shown.
    EXPECT_EQ(dev->Text(70, 24, 8), "     200");
}

}  // namespace
}  // namespace vc::console::test
