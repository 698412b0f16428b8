#include "platform/terminal_output.h"

#include "core/cp737.h"

namespace vc::platform {

namespace {

// PC colour bits (1 blue, 2 green, 4 red) in ANSI order (1 red, 2 green, 4 blue).
int AnsiColour(int pc) { return ((pc & 1) << 2) | (pc & 2) | ((pc & 4) >> 2); }

void AppendNumber(std::string& out, int n) { out += std::to_string(n); }

}  // namespace

int AnsiForeground(std::uint8_t attr) {
    return ((attr & 0x08) ? 90 : 30) + AnsiColour(attr & 7);
}

int AnsiBackground(std::uint8_t attr) {
    return ((attr & 0x80) ? 100 : 40) + AnsiColour((attr >> 4) & 7);
}

void TerminalRenderer::SetAttr(std::uint8_t attr, std::string& out) {
    if (attr_ == attr) return;
    const bool fg = attr_ < 0 || AnsiForeground(static_cast<std::uint8_t>(attr_)) != AnsiForeground(attr);
    const bool bg = attr_ < 0 || AnsiBackground(static_cast<std::uint8_t>(attr_)) != AnsiBackground(attr);
    out += "\x1b[";
    if (attr_ < 0) out += "0;";
    if (fg) AppendNumber(out, AnsiForeground(attr));
    if (fg && bg) out += ';';
    if (bg) AppendNumber(out, AnsiBackground(attr));
    out += 'm';
    attr_ = attr;
}

void TerminalRenderer::Put(const Cell& c, std::string& out) {
    SetAttr(c.attr, out);
    out += Cp737CharToUtf8(c.ch);
    // The terminal does not wrap (DECAWM off), so the last column keeps the
    // cursor where it is; say nothing about it.
    col_ = col_ + 1 < kScreenCols ? col_ + 1 : -1;
}

void TerminalRenderer::MoveTo(int col, int row, std::string& out) {
    if (col == col_ && row == row_) return;
    std::string move = "\x1b[";
    if (row == row_ && col_ >= 0) {
        if (col > col_) {
            if (col - col_ > 1) AppendNumber(move, col - col_);
            move += 'C';
        } else {
            AppendNumber(move, col + 1);
            move += 'G';
        }
    } else if (row == 0 && col == 0) {
        move += 'H';
    } else {
        AppendNumber(move, row + 1);
        if (col > 0) {
            move += ';';
            AppendNumber(move, col + 1);
        }
        move += 'H';
    }
    out += move;
    col_ = col;
    row_ = row;
}

void TerminalRenderer::Row(int col, int row, const Cell* was, const Cell* now, int n, bool all,
                           std::string& out) {
    for (int i = 0; i < n; ++i) {
        if (!all && was[i] == now[i]) continue;
        const int target = col + i;
        if (row == row_ && col_ >= col && col_ < target) {
            // Rewriting the unchanged cells in between may be shorter than a move.
            std::string gap;
            TerminalRenderer probe = *this;
            for (int k = col_ - col; k < i; ++k) probe.Put(now[k], gap);
            std::string move;
            TerminalRenderer mover = *this;
            mover.MoveTo(target, row, move);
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
    out += "\x1b[0m\x1b[2J";
    Forget();
    for (int r = 0; r < kScreenRows; ++r) Row(0, r, image.Row(r), image.Row(r), kScreenCols, true, out);
}

}  // namespace vc::platform
