/*
 * Runs a one-line calculator in its own window, with everything for one opening held in a Calc
 * that the helpers share. RunCalculator places and opens the window, clears the state, takes the
 * field's number and then calls ReadEntry in a loop. ReadEntry collects digits and returns at an
 * operator key; Apply then joins accumulator and value with the operator left from an earlier
 * round. Operators are thus worked strictly left to right: 2 + 3 * 4 = gives 20. Open must come
 * before the first Show, because the display line is written onto the box it draws.
 */
#include "accessories/calculator.h"

#include "console/keys.h"
#include "console/screen.h"
#include "console/state.h"
#include "console/window.h"
#include "core/cp737.h"
#include "dialogs/line_editor.h"
#include "dialogs/numbers.h"
#include "dialogs/state.h"
#include "dialogs/text_pad.h"

#include <algorithm>
#include <cmath>

namespace vc::accessories {

namespace {

using dialogs::keycode::kDown;
using dialogs::keycode::kEnd;
using dialogs::keycode::kEnter;
using dialogs::keycode::kEsc;
using dialogs::keycode::kUp;

// The state of one opening.
struct Calc {
    // The number shown and the right operand of Apply, which leaves its result here; the left
    // operand is accumulator.
    double value = 0;
    double accumulator = 0;
    double memory = 0;
    // A blank means that no operator waits, as after '=' or a full clear.
    char pendingOp = ' ';
    char key = ' ';
    std::string entry;
    // Kept equal to entry.size() at each change; zero means that value itself is the operand.
    int entryLength = 0;
    bool entryFull = false;

    console::WindowRecord window;
    int left = 0, top = 0;
    int displayColour = 2;
    dialogs::Form* form = nullptr;
    dialogs::Record record;
};

char DecimalSep() { return static_cast<char>(console::Sys().Byte(console::sysoff::kDecimalSep)); }

// A value as the display shows it, without the blanks in front.
std::string DisplayText(double x) {
    const char sep = DecimalSep();
    std::string t;
    // Gives up decimals one by one until the text fits 12 cells: 12345678.123456 starts with 15
    // characters and fits at three decimals as 12345678.123. A whole number stops the loop at
    // once, and ends as Error when it is longer than 12.
    for (int d = 6; d >= 0; --d) {
        t = dialogs::FormatNumber(x, d, false);
        if (t.find(sep) != std::string::npos) {
            while (t.back() == '0') t.pop_back();
            if (t.back() == sep) t.pop_back();
        }
        if (t.find(sep) == std::string::npos || t.size() <= 12) break;
    }
    return t.size() > 12 ? "Error" : t;
}

void Show(const Calc& c, std::string text) {
    if (text.size() > 12) text = "Error";
    text = dialogs::PadLeft(text, ' ', 14);
    // The text fills at most 12 of the 14 cells, so the mark does not cover a digit.
    if (c.memory != 0) text[0] = 'M';
    console::WriteText(text, c.left + 2, c.top, c.displayColour);
}

void ShowValue(const Calc& c) { Show(c, DisplayText(c.value)); }
void ShowEntry(const Calc& c) { Show(c, c.entry); }

void ClearEntry(Calc& c) {
    c.entry.clear();
    c.entryLength = 0;
    c.entryFull = false;
}

void AllClear(Calc& c) {
    c.value = c.accumulator = c.memory = 0;
    // key is blanked too because RunCalculator copies it to pendingOp after Apply; otherwise 8 / 0
    // + would leave the '+' waiting.
    c.key = c.pendingOp = ' ';
    ClearEntry(c);
    ShowValue(c);
}

void TakeFieldValue(Calc& c) {
    dialogs::FormField* f = c.form ? c.form->Current() : nullptr;
    double v = 0;
    if (f && dialogs::FieldNumber(*f, c.record, v)) c.value = v;
    ShowValue(c);
}

void TypeIntoField(const Calc& c) {
    const dialogs::FormField* f = c.form ? c.form->Current() : nullptr;
    const int decimals = f ? f->decimals : 0;
    const std::string text = dialogs::FormatNumber(c.value, decimals, false);
    // The key pushed last is read first, so the order is reversed: for 12.5 the pushes are Enter,
    // 5, point, 2, 1, End.
    console::PushKeyCode(kEnter);
    for (auto it = text.rbegin(); it != text.rend(); ++it) console::PushKeyCode(static_cast<std::uint8_t>(*it));
    // The field starts empty, so that the value does not overwrite only the
    // start of a longer one.
    console::PushKeyCode(kEnd);
}

constexpr std::uint8_t Cp(const auto& lit) { return static_cast<std::uint8_t>(lit.data[0]); }

// Folds the letters of the keys, Latin or Greek on the same key.
char FoldKey(std::uint8_t code) {
    // Latin letters are raised first, so the table needs only the capital X; Greek letters are not
    // touched here and are listed in both cases.
    if (code >= 'a' && code <= 'z') code = static_cast<std::uint8_t>(code - 'a' + 'A');
    struct Fold {
        std::uint8_t from;
        char to;
    };
    static constexpr Fold folds[] = {
        {':', '/'},        {'X', '*'},        {Cp("Χ"_cp), '*'}, {Cp("χ"_cp), '*'}, {Cp("Α"_cp), 'A'},
        {Cp("α"_cp), 'A'}, {Cp("Ψ"_cp), 'C'}, {Cp("ψ"_cp), 'C'}, {Cp("Μ"_cp), 'M'}, {Cp("μ"_cp), 'M'},
        {Cp("Ρ"_cp), 'R'}, {Cp("ρ"_cp), 'R'}, {Cp("Σ"_cp), 'S'}, {Cp("σ"_cp), 'S'}, {Cp("ς"_cp), 'S'},
    };
    for (const Fold& f : folds)
        if (f.from == code) return f.to;
    return static_cast<char>(code);
}

enum class Leave { No, Yes };

// Reads keys until an operator ends the entry (in c.key) or the
// calculator is left.
Leave ReadEntry(Calc& c) {
    ClearEntry(c);
    for (;;) {
        console::GotoXY(c.left + 15, c.top);
        const console::Key k = console::ReadKey();
        char ch = FoldKey(k.code);
        if (k.control) {
            if (k.code == kUp) {
                TypeIntoField(c);
                return Leave::Yes;
            }
            if (k.code == kEsc) return Leave::Yes;
            if (k.code == kDown) {
                TakeFieldValue(c);
                continue;
            }
            // Enter counts as '+'. Other control keys are dropped, so that their codes are not
            // read as characters below.
            if (k.code != kEnter) continue;
            ch = '+';
        }
        // Typing stops at 11 characters, which leaves room for the sign that S may add within the
        // 12 that Show accepts.
        c.entryFull = c.entryFull || c.entryLength > 10;
        const char sep = DecimalSep();
        if ((ch >= '0' && ch <= '9') || ch == sep) {
            if (c.entryFull || (ch == sep && c.entry.find(sep) != std::string::npos)) {
                console::RefusalSound();
            } else {
                c.entry += ch;
                ++c.entryLength;
                ShowEntry(c);
            }
            continue;
        }
        switch (ch) {
            case '%':
            case '*':
            case '+':
            case '-':
            case '/':
            case '=':
                // With nothing typed, value stays as the operand: 5 + + gives 10.
                if (c.entryLength != 0) c.value = dialogs::ParseNumber(c.entry, -1).value;
                c.key = ch;
                return Leave::No;
            case 'A':
                AllClear(c);
                break;
            case 'C':
                // The accumulator and the waiting operator stay: 5 + 3 C 4 = gives 9.
                c.value = 0;
                ClearEntry(c);
                ShowValue(c);
                break;
            case 'M':
                if (c.entryLength == 0) {
                    // Storing 0, as with C and then M, also removes the M mark.
                    c.memory = c.value;
                    ShowValue(c);
                } else {
                    c.memory = dialogs::ParseNumber(c.entry, -1).value;
                    ShowEntry(c);
                }
                break;
            case 'R':
                c.entry = DisplayText(c.memory);
                c.entryLength = static_cast<int>(c.entry.size());
                // A recalled number is complete: further digits are refused, so a recalled 5
                // cannot become 57.
                c.entryFull = true;
                ShowEntry(c);
                break;
            case 'S':
                if (c.entryLength == 0) {
                    c.value = -c.value;
                    ShowValue(c);
                    break;
                }
                // A recalled number of 12 characters gets no sign, since 13 would show as Error.
                if (c.entry.find('-') == std::string::npos && c.entryLength <= 11) {
                    c.entry.insert(0, 1, '-');
                    ++c.entryLength;
                } else if (const auto minus = c.entry.find('-'); minus != std::string::npos) {
                    c.entry.erase(minus, 1);
                    --c.entryLength;
                }
                ShowEntry(c);
                break;
            default:
                break;
        }
    }
}

void Apply(Calc& c) {
    const double a = c.accumulator;
    switch (c.pendingOp) {
        case '*':
            c.value *= a;
            // A product beyond the limit is cut to it and keeps its sign.
            if (std::fabs(c.value) > dialogs::kAmountLimit) c.value = std::copysign(dialogs::kAmountLimit, c.value);
            break;
        case '+':
            c.value += a;
            break;
        case '-':
            c.value = a - c.value;
            break;
        case '/':
            if (c.value == 0) {
                AllClear(c);
                console::AlarmSound();
            } else {
                c.value = a / c.value;
            }
            break;
        default:
            break;
    }
}

void Place(Calc& c, int col, int row) {
    if (!c.form) {
        c.left = std::max(col, 3);
        c.top = std::max(row, 3);
        return;
    }
    // The box goes beside the field: column 10 puts its left edge at 26, and so does column 60.
    c.left = col < 40 ? col + 16 : col - 34;
    // The box covers rows 3 to 10 for a field below row 11, otherwise rows 14 to 21, so it stays
    // off the field's row.
    c.top = std::max(row > 11 ? 3 : 14, 3);
}

void Open(Calc& c) {
    console::OpenTitledBox("", c.left, c.left + 17, c.top, c.top + 7, c.window);
    const int wc = c.window.colour;
    c.displayColour = wc == 2 ? 1 : 2;
    static const char* lines[4] = {" 7 8 9  + C A ", " 4 5 6  -     ", " 1 2 3  X % S ", " 0 . =  : M R "};
    for (int i = 0; i < 4; ++i) {
        std::string l = lines[i];
        if (i == 3) l[3] = DecimalSep();
        console::WriteText(l, c.left + 2, c.top + 2 + i, wc);
    }
    console::WriteText("  Calculator  ", c.left + 2, c.top + 7, wc);
}

}  // namespace

void RunCalculator(int col, int row, dialogs::Form* form, dialogs::Record record) {
    Calc c;
    // A form without a current field counts as no form, and the caller's column and row are used.
    c.form = form && form->Current() ? form : nullptr;
    c.record = record;
    const dialogs::FormField* f = c.form ? c.form->Current() : nullptr;
    Place(c, f ? f->col : col, f ? f->row : row);
    Open(c);
    AllClear(c);
    TakeFieldValue(c);
    while (ReadEntry(c) == Leave::No) {
        if (c.key == '%') {
            const bool pending = c.pendingOp == '+' || c.pendingOp == '-' || c.pendingOp == '*' || c.pendingOp == '/';
            if (pending && !c.entry.empty()) {
                // The percentage replaces the operand while the operator keeps waiting: 200 + 10 %
                // shows 20, and '=' then gives 220.
                c.value = c.accumulator * c.value / 100;
                ShowValue(c);
            } else {
                console::AlarmSound();
                AllClear(c);
            }
            continue;
        }
        // Must run before pendingOp takes the new key, since it needs the earlier operator and the
        // old accumulator.
        if (c.pendingOp != ' ') Apply(c);
        c.accumulator = c.value;
        ShowValue(c);
        c.pendingOp = c.key == '=' ? ' ' : c.key;
    }
    console::CloseWindow(c.window);
}

void InstallCalculator() { dialogs::Dialogs().hooks.runCalculator = RunCalculator; }

}  // namespace vc::accessories
