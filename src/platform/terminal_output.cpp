/*
 * Appends escape sequences and characters to a caller's string; nothing is written to a terminal
 * here. Row picks the cells to send, MoveTo places the cursor, and Put adds the colours through
 * SetAttr and then the character. They share the remembered column, row, attribute and line
 * drawing state, which has to match what the terminal will have received, so whatever is appended
 * must also be sent. Finish has to come before other text, since a run of line characters leaves
 * the line drawing set switched on.
 */
#include "platform/terminal_output.h"

#include "core/cp737.h"

namespace vc::platform {

namespace {

// PC colour bits (1 blue, 2 green, 4 red) in ANSI order (1 red, 2 green, 4 blue).
int AnsiColour(int pc) { return ((pc & 1) << 2) | (pc & 2) | ((pc & 4) >> 2); }

void AppendNumber(std::string& out, int n) { out += std::to_string(n); }

// How light a PC colour (0-15) looks, 0 to 1000.
int Lightness(int pc) {
    // Weighted sum of the colour bits: grey (7) gives 670 and brown (6) 593, so MonoAttr's limit
    // of 600 falls between them.
    const int level = (pc & 8) ? 1000 : 670;
    const int r = (pc & 4) ? 299 : 0, g = (pc & 2) ? 587 : 0, b = (pc & 1) ? 114 : 0;
    if ((pc & 7) == 0) return (pc & 8) ? 330 : 0;  // dark grey, black
    return (r + g + b) * level / 1000;
}

const TerminalCharset& DefaultCharset() {
    static const TerminalCharset utf8 = TerminalCharset::Utf8();
    return utf8;
}

}  // namespace

// For 0x1E the low half is 14: bright, and PC 6 becomes ANSI 3, so the result is 93;
// AnsiBackground gives 44 for the same byte.
int AnsiForeground(std::uint8_t attr) { return ((attr & 0x08) ? 90 : 30) + AnsiColour(attr & 7); }

int AnsiBackground(std::uint8_t attr) { return ((attr & 0x80) ? 100 : 40) + AnsiColour((attr >> 4) & 7); }

EightColours EightColourAttr(std::uint8_t attr) {
    return {30 + AnsiColour(attr & 7), 40 + AnsiColour((attr >> 4) & 7), (attr & 0x08) != 0};
}

MonoLook MonoAttr(std::uint8_t attr) {
    const int fg = attr & 0x0F, bg = attr >> 4;
    MonoLook m;
    m.hidden = fg == bg;
    // A light ground (grey and the bright colours) is the terminal's
    // reverse whatever the text; so is a ground lighter than its text.
    m.reverse = Lightness(bg) >= 600 || Lightness(bg) > Lightness(fg);
    if (!m.reverse && !m.hidden) {
        m.bold = (fg & 8) != 0 && (fg & 7) != 0;  // dark grey is not brighter than grey
        // Reached only for a dark ground: 0x1F becomes bold and underlined, while 0x70 was already
        // settled as reverse.
        m.underline = (bg & 7) != 0 || (fg & 7) == 1;
    }
    return m;
}

void TerminalRenderer::SetAttr(std::uint8_t attr, std::string& out) {
    if (attr_ == attr) return;
    const bool known = attr_ >= 0;
    // Meaningless while attr_ is -1, so each use below depends on known.
    const auto was = static_cast<std::uint8_t>(attr_);
    switch (style_.colours) {
        case ColourDepth::Sixteen: {
            // Two different attributes always differ in at least one half here, so the sequence is
            // never left without parameters, which would reset everything.
            const bool fg = !known || AnsiForeground(was) != AnsiForeground(attr);
            const bool bg = !known || AnsiBackground(was) != AnsiBackground(attr);
            out += "\x1b[";
            if (!known) out += "0;";
            if (fg) AppendNumber(out, AnsiForeground(attr));
            if (fg && bg) out += ';';
            if (bg) AppendNumber(out, AnsiBackground(attr));
            out += 'm';
            break;
        }
        case ColourDepth::Eight: {
            const EightColours now = EightColourAttr(attr);
            const EightColours before = known ? EightColourAttr(was) : EightColours{-1, -1, false};
            std::string params = known ? "" : "0;";
            // 22 ends bold; after an unknown state the leading 0 has already done so.
            if (now.bold != before.bold || !known) params += now.bold ? "1;" : (known ? "22;" : "");
            if (now.foreground != before.foreground) params += std::to_string(now.foreground) + ';';
            if (now.background != before.background) params += std::to_string(now.background) + ';';
            // Attributes that differ only in the bright background, such as 0x17 and 0x97, look
            // the same here and need no bytes.
            if (!params.empty()) {
                // Drops the last semicolon; an empty parameter after it would count as 0 and reset
                // the colours just set.
                params.pop_back();
                out += "\x1b[" + params + 'm';
            }
            break;
        }
        case ColourDepth::None: {
            const MonoLook now = MonoAttr(attr);
            if (known && MonoAttr(was) == now) break;
            // Starts from a reset because the looks add up: going from bold to underline must also
            // end bold.
            out += "\x1b[0";
            if (now.reverse) out += ";7";
            if (now.bold) out += ";1";
            if (now.underline) out += ";4";
            out += 'm';
            break;
        }
    }
    attr_ = attr;
}

void TerminalRenderer::Put(const Cell& c, std::string& out) {
    const TerminalCharset& cs = style_.charset ? *style_.charset : DefaultCharset();
    std::uint8_t ch = c.ch;
    if (style_.colours == ColourDepth::None && MonoAttr(c.attr).hidden) ch = ' ';
    const char line = cs.LineDrawing(ch);
    if ((line != 0) != lineDrawing_) out += line != 0 ? style_.enterAcs : style_.leaveAcs;
    lineDrawing_ = line != 0;
    SetAttr(c.attr, out);
    if (line != 0)
        out += line;
    else
        out += cs.Out(ch);
    // The terminal does not wrap (DECAWM off), so the last column keeps the
    // cursor where it is; say nothing about it.
    col_ = col_ + 1 < kScreenCols ? col_ + 1 : -1;
}

void TerminalRenderer::Finish(std::string& out) {
    if (lineDrawing_) out += style_.leaveAcs;
    lineDrawing_ = false;
}

void TerminalRenderer::MoveTo(int col, int row, std::string& out) {
    if (col == col_ && row == row_) return;
    const int termCol = col + originCol_, termRow = row + originRow_;
    std::string move = "\x1b[";
    // Relative moves need a known column; after the last column col_ is -1 and the full position
    // is sent.
    if (row == row_ && col_ >= 0) {
        if (col > col_) {
            if (col - col_ > 1) AppendNumber(move, col - col_);
            move += 'C';
        } else {
            // Counts from the terminal's edge, not the screen's: column 5 with an origin of 20 is
            // sent as 26.
            AppendNumber(move, termCol + 1);
            move += 'G';
        }
    } else if (termRow == 0 && termCol == 0) {
        move += 'H';
    } else {
        AppendNumber(move, termRow + 1);
        if (termCol > 0) {
            move += ';';
            AppendNumber(move, termCol + 1);
        }
        move += 'H';
    }
    out += move;
    col_ = col;
    row_ = row;
}

void TerminalRenderer::Row(int col, int row, const Cell* was, const Cell* now, int n, bool all, std::string& out) {
    for (int i = 0; i < n; ++i) {
        if (!all && was[i] == now[i]) continue;
        const int target = col + i;
        // The cursor must stand inside this span, as only its cells are at hand in now.
        if (row == row_ && col_ >= col && col_ < target) {
            // Rewriting the unchanged cells in between may be shorter than a move.
            std::string gap;
            // Both ways are tried on copies, because Put and MoveTo change the remembered state
            // and colour switches count towards the length.
            TerminalRenderer probe = *this;
            for (int k = col_ - col; k < i; ++k) probe.Put(now[k], gap);
            std::string move;
            TerminalRenderer mover = *this;
            mover.MoveTo(target, row, move);
            // From column 10 to 12, two ASCII cells in the current colours take 2 bytes against 4
            // for the move. Taking over probe puts col_ at the target, so the MoveTo below adds
            // nothing.
            if (gap.size() <= move.size()) {
                out += gap;
                *this = probe;
            }
        }
        MoveTo(target, row, out);
        Put(now[i], out);
    }
}

void TerminalRenderer::Redraw(const ScreenImage& image, std::string& out) {
    Finish(out);
    // The reset goes before the clear, since many terminals fill cleared cells with the current
    // background.
    out += "\x1b[0m\x1b[2J";
    Forget();
    for (int r = 0; r < kScreenRows; ++r) Row(0, r, image.Row(r), image.Row(r), kScreenCols, true, out);
}

}  // namespace vc::platform
