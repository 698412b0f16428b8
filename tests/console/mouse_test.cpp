#include "console_fixture.h"

#include "console/keys.h"
#include "console/screen.h"
#include "core/cp737.h"
#include "core/heap.h"
#include "platform/key_mouse.h"

namespace vc::console::test {
namespace {

using platform::kLeftButton;
using platform::kMiddleButton;
using platform::kMouseMoved;
using platform::kRightButton;

using MouseTest = ConsoleTest;

void Click(FakeConsole& d, int col, int row, std::uint32_t buttons) {
    d.Queue(MouseAt(col, row, buttons));
    d.Queue(MouseAt(col, row, 0));
}

TEST_F(MouseTest, ClicksGiveEnterEscAndF7) {
    struct Case {
        std::uint32_t buttons;
        std::uint16_t keyWord;
        std::uint8_t action;
    };
    const Case cases[] = {{kLeftButton, 0x1C0D, 1}, {kRightButton, 0x011B, 2}, {kMiddleButton, 0x4100, 4}};
    for (const auto& c : cases) {
        Click(*dev, 3, 4, c.buttons);
        ReadKey();
        EXPECT_EQ(LastKeyWord(), c.keyWord);
        EXPECT_EQ(MouseAction(), c.action);
        EXPECT_EQ(MouseCol(), 3);
        EXPECT_EQ(MouseRow(), 4);
    }
    dev->Queue(KeyDown(65, 0x1E, 'a', 0));
    ReadKey();
    EXPECT_EQ(MouseAction(), 0);
}

TEST_F(MouseTest, ClicksOnGlyphsAndCornersWithModeOne) {
    const std::pair<std::uint8_t, std::uint16_t> cases[] = {
        {0x10, 0x4D00}, {0x1A, 0x4D00}, {0x11, 0x4B00}, {0x1B, 0x4B00}, {0x18, 0x4800}, {0x19, 0x5000}, {0x1E, 0x4900},
        {0xBF, 0x4900}, {0xDA, 0x4900}, {0x1F, 0x5100}, {0xC0, 0x5100}, {0xD9, 0x5100}, {'x', 0x1C0D},
    };
    for (auto [ch, kw] : cases) {
        WriteText(std::string(1, static_cast<char>(ch)), 40, 10, 0);
        Click(*dev, 40, 10, kLeftButton);
        const Key k = ReadKeyWithMouseMode(1);
        EXPECT_EQ(LastKeyWord(), kw) << int(ch);
        EXPECT_EQ(MouseAction(), kw == 0x1C0D ? 1 : 0);
        EXPECT_EQ(Con().mouse.mode, 0);  // restored after the read
        (void)k;
    }
    // A ┐ with mode 1 is PgUp; with mode 0 the click stays Enter.
    WriteText("┐"_cp, 40, 10, 0);
    Click(*dev, 40, 10, kLeftButton);
    EXPECT_EQ(ReadKeyWithMouseMode(1), (Key{14, true}));
    Click(*dev, 40, 10, kLeftButton);
    EXPECT_EQ(ReadKey(), (Key{13, true}));
}

TEST_F(MouseTest, MovementGivesArrowsByMode) {
    struct Case {
        std::uint8_t mode;
        int col, row;
        std::uint16_t keyWord;  // 0: no key
    };
    const Case cases[] = {
        {4, 10, 11, 0x5000}, {4, 10, 9, 0x4800}, {4, 11, 10, 0},      {2, 11, 10, 0x4D00},
        {2, 9, 10, 0x4B00},  {2, 10, 11, 0},     {6, 11, 11, 0x5000},  // vertical first
        {0, 10, 11, 0},
    };
    for (const auto& c : cases) {
        Con().mouse.mode = c.mode;
        Con().mouse.col = 10;
        Con().mouse.row = 10;
        dev->Queue(MouseAt(c.col, c.row, 0, kMouseMoved));
        dev->Queue(KeyDown(65, 0x1E, 'a', 0));
        ReadKey();
        EXPECT_EQ(LastKeyWord(), c.keyWord ? c.keyWord : 0x1E61) << int(c.mode) << " " << c.col << "," << c.row;
        if (c.keyWord) {
            EXPECT_EQ(MouseAction(), 8);
            ReadKey();
        }
        EXPECT_EQ(MouseRow(), c.row);
    }
    // The first movement has no previous position to compare with.
    ResetConsoleState();
    Con().mouse.mode = 6;
    dev->Queue(MouseAt(10, 10, 0, kMouseMoved));
    dev->Queue(KeyDown(65, 0x1E, 'a', 0));
    ReadKey();
    EXPECT_EQ(LastKeyWord(), 0x1E61);
}

// The wheel scrolls where vertical movement makes keys (lists and browsers,
// mode 7): a notch up is Up, down is Down, and neither sounds at the end of
// a list. Elsewhere it gives nothing.
TEST_F(MouseTest, WheelGivesUpAndDownWhereMovementDoes) {
    struct Case {
        std::uint8_t mode;
        std::uint32_t delta;
        std::uint16_t keyWord;  // 0: no key
    } cases[] = {
        {7, platform::kWheelUp, 0x4800}, {7, platform::kWheelDown, 0x5000}, {4, platform::kWheelDown, 0x5000},
        {9, platform::kWheelDown, 0},    {1, platform::kWheelUp, 0},        {0, platform::kWheelUp, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.mode));
        Con().mouse.mode = c.mode;
        dev->Queue(MouseAt(20, 12, c.delta, platform::kMouseWheeled));
        dev->Queue(KeyDown(65, 0x1E, 'a', 0));
        ReadKey();
        EXPECT_EQ(LastKeyWord(), c.keyWord ? c.keyWord : 0x1E61);
        if (c.keyWord) {
            EXPECT_EQ(MouseAction(), kWheelAction);
            const std::size_t tones = dev->Tones().size();
            RefusalSound();
            EXPECT_EQ(dev->Tones().size(), tones);
            ReadKey();
        }
    }
}

TEST_F(MouseTest, MenuBarClicksWithModesOneAndEight) {
    MenuBar bar;
    bar.left = 0;
    bar.top = 0;
    bar.right = 79;
    bar.bottom = 0;
    bar.items = {{1, "File", true}, {8, "Edit", false}, {15, "View", true}};
    Con().mouse.menuBar = &bar;
    const std::pair<int, std::uint16_t> cases[] = {{2, 0x8100}, {9, 0x1C0D}, {16, 0x7900}, {40, 0x1C0D}};
    for (auto [col, kw] : cases) {
        Click(*dev, col, 0, kLeftButton);
        ReadKeyWithMouseMode(9);
        EXPECT_EQ(LastKeyWord(), kw) << col;
    }
}

TEST_F(MouseTest, BothButtonsShowTheKeyPad) {
    dev->Fill('.', 0x07);
    // Both buttons at (60, 15): the pad stands at (50, 10). A left click on
    // its "F9" key chooses 0x4300.
    dev->Queue(MouseAt(60, 15, kLeftButton));
    dev->Queue(MouseAt(60, 15, kLeftButton | kRightButton));
    dev->Queue(MouseAt(60, 15, 0));
    dev->Queue(KeyDown(65, 0x1E, 'a', 0));  // ignored by the pad
    Click(*dev, 50 + 1 + 13, 10 + 1 + 10, kLeftButton);
    struct Seen {
        std::string row1, row5;
    } seen;
    // Look at the pad while it waits: a raw reader that peeks first.
    Con().keys.rawReader = [&] {
        if (Con().mouse.padShown && seen.row1.empty()) {
            seen.row1 = dev->Text(50, 11, 26);
            seen.row5 = dev->Text(50, 15, 26);
        }
        ConsoleReader();
    };
    const Key k = ReadKey();
    EXPECT_EQ(LastKeyWord(), 0x4300);
    EXPECT_EQ(k, (Key{16, true}));
    EXPECT_EQ(MouseAction(), 0);
    EXPECT_EQ(seen.row1, "█┌────┐┌────┐┌────┐┌────┐█"_cp.str());
    EXPECT_EQ(seen.row5, "█│Home││ End││ Ναί││ Οχι│█"_cp.str());
    EXPECT_EQ(dev->Row(15), std::string(80, '.'));  // restored
    EXPECT_EQ(vc::TrackedBlockCount(), 0u);
}

TEST_F(MouseTest, RightClickClosesTheKeyPadAndReadingGoesOn) {
    Click(*dev, 5, 5, kLeftButton | kRightButton);
    Click(*dev, 10, 10, kRightButton);                  // closes the pad
    Click(*dev, 30 + 1 + 18, 10 + 1 + 4, kLeftButton);  // no pad now: Enter
    ReadKey();
    EXPECT_EQ(LastKeyWord(), 0x1C0D);
    EXPECT_FALSE(Con().mouse.padShown);
}

TEST_F(MouseTest, KeyPadKeysByPosition) {
    // (column, row) inside the pad's inner area, pad at (0, 0).
    const std::tuple<int, int, std::uint16_t> cases[] = {
        {1, 0, 0x4900}, {23, 1, 0x5300}, {12, 4, 0x314E}, {20, 5, 0x184F}, {6, 7, 0x3C00}, {22, 11, 0x4400},
    };
    for (auto [c, r, kw] : cases) {
        Con().mouse.col = 0;
        Con().mouse.row = 0;
        Click(*dev, 1 + c, 1 + r, kLeftButton);
        ASSERT_TRUE(ShowKeyPad()) << c << "," << r;
        EXPECT_EQ(LastKeyWord(), kw) << c << "," << r;
    }
    // A click on a key's corner reads as a cursor key and is passed over,
    // so is a click outside the keys; a right click then closes the pad.
    Con().mouse.col = 0;
    Con().mouse.row = 0;
    Click(*dev, 1, 1, kLeftButton);
    Click(*dev, 25, 13, kLeftButton);
    Click(*dev, 3, 3, kRightButton);
    EXPECT_FALSE(ShowKeyPad());
    EXPECT_EQ(dev->PendingEvents(), 0);
}

TEST_F(MouseTest, MouseIsIgnoredWhileAMacroIsRecorded) {
    Con().macroMode = 1;
    Click(*dev, 5, 5, kLeftButton);
    dev->Queue(KeyDown(65, 0x1E, 'a', 0));
    ReadKey();
    EXPECT_EQ(LastKeyWord(), 0x1E61);
    EXPECT_EQ(MouseCol(), -1);
}

}  // namespace
}  // namespace vc::console::test
