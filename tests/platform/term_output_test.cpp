// What goes out to the terminal for what it can do: colours for 8 colours
// and for none, characters in the terminal's encoding, the screen's place
// on a larger terminal.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/cp737.h"
#include "platform/terminal_output.h"
#include "platform/tty_charset.h"

namespace vc::platform {
namespace {

constexpr std::string_view kXtermLineDrawing = "``aaffggiijjkkllmmnnooppqqrrssttuuvvwwxxyyzz{{||}}~~";

TEST(TermOutput, EightColoursTakeTheBrightHalfAsBold) {
    struct Case {
        std::uint8_t attr;
        int fg, bg;
        bool bold;
    } cases[] = {
        {0x07, 37, 40, false}, {0x0F, 37, 40, true}, {0x70, 30, 47, false}, {0xF0, 30, 47, false},
        {0x1E, 33, 44, true},  {0x4F, 37, 41, true}, {0x08, 30, 40, true},  {0x2C, 31, 42, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.attr));
        const EightColours e = EightColourAttr(c.attr);
        EXPECT_EQ(e.foreground, c.fg);
        EXPECT_EQ(e.background, c.bg);
        EXPECT_EQ(e.bold, c.bold);
    }
    // Bold is taken back with 22 when the next cell is not bright.
    TerminalRenderer r(RenderStyle{ColourDepth::Eight, nullptr, "", ""});
    const Cell was[2] = {{' ', 0x07}, {' ', 0x07}};
    const Cell now[2] = {{'A', 0x1F}, {'B', 0x17}};
    std::string out;
    r.Row(0, 0, was, now, 2, false, out);
    EXPECT_EQ(out, "\x1b[H\x1b[0;1;37;44mA\x1b[22mB");
}

TEST(TermOutput, MonochromeShowsTheGroundsAsReverseBoldAndUnderline) {
    struct Case {
        std::uint8_t attr;
        MonoLook look;  // reverse, bold, underline, hidden
    } cases[] =
        {
            {0x07, {false, false, false, false}},  // plain text
            {0x70, {true, false, false, false}},   // windows, status line, fields being typed
            {0xF0, {true, false, false, false}},
            {0x0F, {false, true, false, false}},  // emphasis
            {0x1F, {false, true, true, false}},   // a bar of a coloured palette
            {0x17, {false, false, true, false}},
            {0x01, {false, false, true, false}},   // blue: underlined, as on the monochrome adapter
            {0x08, {false, false, false, false}},  // dark grey is not brighter
            {0x00, {false, false, false, true}},   // black on black stays hidden
            {0x3F, {false, true, true, false}},
            {0x3E, {false, true, true, false}},
            {0x71, {true, false, false, false}},
            {0x7F, {true, false, false, false}},  // white on grey: a light ground
            {0x40, {true, false, false, false}},  // black on red: a bar
            {0x4F, {false, true, true, false}},
        };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.attr));
        EXPECT_EQ(MonoAttr(c.attr), c.look);
    }
    TerminalRenderer r(RenderStyle{ColourDepth::None, nullptr, "", ""});
    const Cell was[4] = {};
    const Cell now[4] = {{'A', 0x70}, {'B', 0x7F}, {'C', 0x0F}, {'D', 0x00}};
    std::string out;
    r.Row(0, 0, was, now, 4, true, out);
    // No colour at all; the same look is not said twice; hidden text is a blank.
    EXPECT_EQ(out, "\x1b[H\x1b[0;7mAB\x1b[0;1mC\x1b[0m ");
}

TEST(TermOutput, CharactersInTheTerminalsEncoding) {
    const auto iso = TerminalCharset::ForCodeset("ISO-8859-7", kXtermLineDrawing);
    const auto isoPlain = TerminalCharset::ForCodeset("ISO-8859-7");
    const auto cp737 = TerminalCharset::ForCodeset("CP737");
    ASSERT_TRUE(iso && isoPlain && cp737);
    struct Case {
        std::uint8_t ch;
        std::string iso;       // with the terminal's line drawing set
        char line;             // the line drawing character, 0 if none
        std::string isoPlain;  // without it
    } cases[] = {
        {0x80, "\xC1", 0, "\xC1"},  // Α
        {0xE1, "\xDC", 0, "\xDC"},  // ά
        {0x98, "\xE1", 0, "\xE1"},  // α
        {0xF8, "\xB0", 0, "\xB0"},  // °
        {0xDA, "", 'l', "+"},       // ┌
        {0xC4, "", 'q', "-"},       // ─
        {0xB3, "", 'x', "|"},       // │
        {0xCD, "", 'q', "="},       // ═
        {0xC9, "", 'l', "+"},       // ╔
        {0xB1, "", 'a', "#"},       // ▒
        {0xDB, "#", 0, "#"},        // █: not in xterm's set
        {0x10, ">", 0, ">"},        // ►
        {0x1F, "v", 0, "v"},        // ▼
        {'A', "A", 0, "A"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.ch));
        EXPECT_EQ(iso->Out(c.ch), c.iso);
        EXPECT_EQ(iso->LineDrawing(c.ch), c.line);
        EXPECT_EQ(isoPlain->Out(c.ch), c.isoPlain);
        EXPECT_EQ(isoPlain->LineDrawing(c.ch), 0);
    }
    for (int b = 0x80; b < 0x100; ++b)
        EXPECT_EQ(cp737->Out(static_cast<std::uint8_t>(b)), std::string(1, static_cast<char>(b)));
    // UTF-8, and the "C" locale's ASCII, which says nothing of the terminal.
    for (const char* name : {"UTF-8", "utf8", "ANSI_X3.4-1968", ""}) {
        const auto cs = TerminalCharset::ForCodeset(name);
        ASSERT_TRUE(cs) << name;
        EXPECT_TRUE(cs->utf8()) << name;
        EXPECT_EQ(cs->Out(0x80), "Α") << name;
    }
    EXPECT_FALSE(TerminalCharset::ForCodeset("NO-SUCH-ENCODING"));

    // A run of line drawing goes out in the terminal's line drawing set,
    // which is left at the end of the batch.
    TerminalRenderer r(
        RenderStyle{ColourDepth::Sixteen, std::make_shared<const TerminalCharset>(*iso), "\x1b(0", "\x1b(B"});
    const Cell was[4] = {};
    const Cell now[4] = {{0xDA, 0x07}, {0xC4, 0x07}, {0x80, 0x07}, {0xBF, 0x07}};
    std::string out;
    r.Row(0, 0, was, now, 4, true, out);
    r.Finish(out);
    EXPECT_EQ(out, "\x1b[H\x1b(0\x1b[0;37;40mlq\x1b(B\xC1\x1b(0k\x1b(B");
}

TEST(TermOutput, TheScreenStandsAtItsPlaceOnALargerTerminal) {
    TerminalRenderer r;
    r.SetOrigin(10, 3);
    std::string out;
    r.MoveTo(0, 0, out);
    EXPECT_EQ(out, "\x1b[4;11H");
    out.clear();
    const Cell was[3] = {};
    const Cell now[3] = {{'a', 0x07}, {'b', 0x07}, {'c', 0x07}};
    r.Row(5, 2, was, now, 1, true, out);   // a
    r.Row(5, 2, was, now, 3, false, out);  // the move back along the row is absolute
    EXPECT_EQ(out, "\x1b[6;16H\x1b[0;37;40ma\x1b[16Gabc");
}

}  // namespace
}  // namespace vc::platform
