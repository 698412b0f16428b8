/*
 * Edits one line of text on the screen, in a field drawn whole (EditLine) or through a window that
 * slides over a longer text (EditScrollingLine). Both keep a local Line and loop: place the
 * cursor, read a key, then store a character or pass a control code to SharedControl. What
 * outlives the call, such as the ending key, the resume position and the popup depth, stays in
 * Dialogs(). At the end the line is finished, drawn in colour 1 and copied to the caller's text.
 */
#include "dialogs/line_editor.h"

#include "console/keys.h"
#include "console/screen.h"
#include "console/state.h"
#include "console/system_record.h"
#include "console/window.h"
#include "dialogs/state.h"

#include <algorithm>
#include <string>
#include <vector>

namespace vc::dialogs {

using namespace keycode;

// Calls are counted and must come in pairs; the window opens with the first and closes with the
// last. Both kinds return at once when popupFields is off, so the switch must not change in
// between. Closing ignores position and width.
void PopupFieldWindow(int col, int row, int width, bool open) {
    DialogsState& s = Dialogs();
    if (!s.popupFields) return;
    if (open) {
        if (s.popupDepth == 0) {
            auto& sys = console::Sys();
            const std::uint8_t role = sys.Byte(console::sysoff::kWindowColour);
            sys.SetByte(console::sysoff::kWindowColour, 1);
            console::OpenWindow(col - 1, col + width, row, row, s.popupWindow);
            sys.SetByte(console::sysoff::kWindowColour, role);
        }
        ++s.popupDepth;
        return;
    }
    if (s.popupDepth > 0 && --s.popupDepth == 0) console::CloseWindow(s.popupWindow);
}

namespace {

std::string CutPrompt(std::string_view prompt) { return std::string(prompt.substr(0, 80)); }

// How a character of the field shows on the screen.
char Shown(char c) {
    const auto b = static_cast<std::uint8_t>(c);
    if (!Dialogs().echoInput) return 'X';
    if (b < 32) return static_cast<char>(b + 64);
    return static_cast<char>(console::TranslateEcho(b));
}

// The editing state both editors share: the buffer of maximum characters
// (fill characters after the text), the text length and the cursor (from 1).
struct Line {
    std::string buf;
    int len = 0;
    int p = 1;
    int maximum = 0;
    std::string startBuf;
    int startLen = 0;
    int typedTo = 0;  // the last position written by typing
    char fill = '_';

    // Expects a fresh Line, as p and typedTo are not reset. From here on buf stays exactly maximum
    // characters long, and the text is its first len characters.
    void Init(const std::string& text, int max, bool keep) {
        maximum = std::clamp(max, 1, 255);
        fill = static_cast<char>(console::Sys().FieldFill());
        len = keep ? std::min<int>(static_cast<int>(text.size()), maximum) : 0;
        buf = text.substr(0, static_cast<std::size_t>(len));
        buf.resize(static_cast<std::size_t>(maximum), fill);
        startBuf = buf;
        startLen = len;
    }
    std::string Text() const { return buf.substr(0, static_cast<std::size_t>(len)); }
    // Shown text of positions from..from+n-1 (from 1): typed characters as
    // they show, fill characters as they are.
    std::string Cells(int from, int n) const {
        std::string out;
        for (int i = from; i < from + n && i <= maximum; ++i) {
            const char c = buf[static_cast<std::size_t>(i - 1)];
            out += i <= len ? Shown(c) : c;
        }
        return out;
    }
    void DeleteAt(int at) {  // at from 1
        buf.erase(static_cast<std::size_t>(at - 1), 1);
        buf.push_back(fill);
        --len;
    }
    // With a full buffer the last character drops off: "ABCD" with maximum 4 and x inserted at 2
    // becomes "AxBC". EditLine refuses a full line beforehand, EditScrollingLine does not.
    void InsertAt(int at, char c) {
        buf.insert(static_cast<std::size_t>(at - 1), 1, c);
        buf.resize(static_cast<std::size_t>(maximum));
        len = std::min(len + 1, maximum);
    }
    void Clear() {
        buf.assign(static_cast<std::size_t>(maximum), fill);
        len = 0;
        p = 1;
        typedTo = 0;
    }
    void Restore() {
        buf = startBuf;
        len = startLen;
        p = 1;
        typedTo = 0;
    }
    // The end of an edit: the text emptied when aborted, zero bytes after it.
    void Finish(bool aborted) {
        if (aborted) len = 0;
        // Text() does not reach these zeros, but the closing draw writes them where the fill
        // characters stood.
        for (int i = len; i < maximum; ++i) buf[static_cast<std::size_t>(i)] = '\0';
    }
};

// A date typed with separators and a four-digit year does not fit the
// eight positions of its field: at the first digit past the end the
// separators go, the day and month becoming two digits each ("15/03/20"
// is "150320"), so that the year is read whole as when it is typed without
// them. False when there is nothing to drop or no room is made.
bool CompactDate(Line& l) {
    const std::string t = l.Text();
    std::vector<std::string> parts(1);
    for (char c : t) {
        if (c >= '0' && c <= '9')
            parts.back() += c;
        else
            parts.emplace_back();
    }
    // Two separators, of any non-digit kind, give three parts. The line stays untouched until the
    // checks have passed.
    if (parts.size() != 3) return false;
    for (int i = 0; i < 2; ++i) {
        std::string& part = parts[static_cast<std::size_t>(i)];
        if (part.empty() || part.size() > 2) return false;
        if (part.size() == 1) part.insert(part.begin(), '0');
    }
    const std::string digits = parts[0] + parts[1] + parts[2];
    // "1/2/2024" would become "01022024", again eight digits in a field of eight, so it is
    // refused. "15/3/202" gives "1503202" and leaves one place, which the caller fills with the
    // waiting digit.
    if (static_cast<int>(digits.size()) >= l.maximum) return false;
    l.buf = digits;
    l.buf.resize(static_cast<std::size_t>(l.maximum), l.fill);
    l.len = static_cast<int>(digits.size());
    l.p = l.len + 1;
    l.typedTo = l.len;
    return true;
}

// Shows a typed character at its column with the attribute already there.
void ShowTyped(char c, int col, int row) {
    const std::string s(1, Shown(c));
    console::WriteText(s, col, row, -static_cast<int>(console::ReadAttribute(col, row)));
}

// A key without a character that the key tables do not fold (F3, F4, F8,
// F11, F12, Alt-letters, Shift-Tab, Ctrl-arrows): its code is its bare scan
// code, which may equal a character (F3 is "=") or a control code (Alt-A
// and Home are both 30). Such a key types nothing and does nothing here.
bool BareScanKey(const console::Key& k) {
    // The word belongs to the latest key read, so this must be asked before another ReadKey. The
    // low byte is the character, the high byte the scan code.
    const std::uint16_t word = console::LastKeyWord();
    if (!k.control || (word & 0xFF) != 0) return false;
    const std::uint8_t scan = static_cast<std::uint8_t>(word >> 8);
    const console::SystemRecord& sys = console::Sys();
    for (std::size_t i = 0; i < console::sysoff::kKeyTableSize; ++i)
        if (sys.Byte(console::sysoff::kScanTable + i) == scan) return false;
    return true;
}

// The reaction of both editors to the control codes they share; false when
// the key was refused.
enum class Act { Done, Refused, Ends, Ignored };

// Ends leaves the editor's loop and Refused sounds; both callers treat Done and Ignored alike. The
// literal flag set here is used up by the next key.
Act SharedControl(Line& l, std::uint8_t code, bool& literal) {
    switch (code) {
        case kEnter:
            return Act::Ends;
        case kEsc:
            return Dialogs().escEndsInput ? Act::Ends : Act::Ignored;
        case kF7:
            return Dialogs().listKeyEndsInput ? Act::Ends : Act::Ignored;
        case kLiteralNext:
            literal = true;
            return Act::Done;
        case kDel:
            if (l.p > l.len) return Act::Refused;
            l.DeleteAt(l.p);
            return Act::Done;
        case kLeft:
            if (l.p <= 1) return Act::Refused;
            --l.p;
            return Act::Done;
        case kRight:
            if (l.p > l.len) return Act::Refused;
            ++l.p;
            return Act::Done;
        // Up goes to the place after the text and Down to its start. Further on, End empties the
        // line and Home brings back the text the edit began with.
        case kUp:
            l.p = l.len + 1;
            return Act::Done;
        case kDown:
            l.p = 1;
            return Act::Done;
        case kEnd:
            l.Clear();
            return Act::Done;
        case kHome:
            l.Restore();
            return Act::Done;
        case kBackspace:
            if (l.p <= 1) return Act::Refused;
            --l.p;
            l.DeleteAt(l.p);
            return Act::Done;
        default:
            return Act::Ignored;
    }
}

void EndInput(std::uint8_t code) {
    Dialogs().lastInputKey = code;
    // In EditLine an ending key other than Enter aborts, F7 included; EditScrollingLine aborts on
    // Esc alone and keeps the text on F7.
    Dialogs().inputAborted = code != kEnter;
}

}  // namespace

void EditLine(std::string_view prompt, std::string& text, int col, int row, int maximum,
              const convert::CharSet& allowed, bool keep) {
    const std::string pr = CutPrompt(prompt);
    Line l;
    l.Init(text, maximum, keep);
    PopupFieldWindow(col, row, static_cast<int>(pr.size()) + l.maximum, true);
    console::WriteText(pr, col, row, 1);
    const int f = col + static_cast<int>(pr.size());
    auto draw = [&](int colour) { console::WriteText(l.Cells(1, l.maximum), f, row, colour); };
    draw(2);
    bool literal = false;
    std::uint8_t code = 0;
    for (;;) {
        console::GotoXY(f + l.p - 1, row);
        const console::Key k = console::ReadKey();
        code = k.code;
        // Tested ahead of the literal branch, so that a key with no character is not stored; it
        // also cancels a waiting literal.
        if (BareScanKey(k)) {
            literal = false;
            continue;
        }
        // After kLiteralNext the code is stored whatever it is: even Enter goes in as 13 and does
        // not end the edit.
        if (literal || (!k.control && allowed.Has(code))) {
            literal = false;
            if (l.p > l.maximum) {
                const bool digit = code >= '0' && code <= '9';
                if (!digit || !Dialogs().dateEdit || !CompactDate(l)) {
                    console::RefusalSound();
                    continue;
                }
                draw(2);
            }
            l.buf[static_cast<std::size_t>(l.p - 1)] = static_cast<char>(code);
            l.len = std::max(l.len, l.p);
            l.typedTo = std::max(l.typedTo, l.p);
            ShowTyped(static_cast<char>(code), f + l.p - 1, row);
            ++l.p;
            continue;
        }
        if (!k.control) {
            console::RefusalSound();
            continue;
        }
        Act a;
        if (code == kIns) {
            // Ins makes room with a space here and does not switch a mode, so it is refused where
            // spaces are not allowed, past the text and in a full line.
            if (l.p > l.len || l.len >= l.maximum || !allowed.Has(' ')) {
                a = Act::Refused;
            } else {
                l.InsertAt(l.p, ' ');
                a = Act::Done;
            }
        } else {
            a = SharedControl(l, code, literal);
        }
        if (a == Act::Ends) break;
        if (a == Act::Refused) {
            console::RefusalSound();
            continue;
        }
        if (code != kLeft && code != kUp && code != kRight && code != kDown) draw(2);
    }
    // EndInput must run before Finish, which empties the text by the inputAborted it sets. After
    // deletions or an abort typedTo may lie past the text, hence the min below.
    EndInput(code);
    l.Finish(Dialogs().inputAborted);
    Dialogs().lastTypedTo = std::min(l.typedTo, l.len);
    draw(1);
    text = l.Text();
    PopupFieldWindow(col, row, 0, false);
}

void EditScrollingLine(std::string_view prompt, std::string& text, int col, int row, int visible, int maximum,
                       const convert::CharSet& allowed, const convert::CharSet& exitKeys, bool keep, bool resume) {
    DialogsState& s = Dialogs();
    const std::string pr = CutPrompt(prompt);
    Line l;
    l.Init(text, maximum, keep);
    int first = 1;
    bool insert = false;
    // Saved positions refer to the text of the last edit, so they are not used when the field
    // starts empty. The window may not begin to the right of the cursor.
    if (resume && keep) {
        l.p = std::clamp(s.resume.cursor, 1, l.maximum);
        first = std::clamp(s.resume.firstVisible, 1, l.p);
        insert = s.resume.insert;
    }
    console::SetCursorShape(1);
    visible = std::max(visible, 1);
    PopupFieldWindow(col, row, static_cast<int>(pr.size()) + visible, true);
    console::WriteText(pr, col, row, 1);
    const int f = col + static_cast<int>(pr.size());
    // The marks take the two outer columns: 20 visible columns at f leave 18 for text, starting at
    // f + 1.
    const bool marks = s.scrollMarks && visible < l.maximum;
    const int win = marks ? f + 1 : f;
    const int vis = marks ? std::max(1, visible - 2) : visible;

    // With 18 columns and first 1, moving to 19 gives first = 19 - 18 + 1 = 2. When p is maximum +
    // 1 the window stops at the last real position, and the min in GotoXY below holds the cursor
    // in the last column.
    auto follow = [&] {
        const int target = std::min(l.p, l.maximum);
        if (target > first + vis - 1) first = target - vis + 1;
        if (target < first) first = target;
        first = std::max(first, 1);
    };
    auto draw = [&](int colour) {
        console::WriteText(l.Cells(first, vis), win, row, colour);
        if (!marks) return;
        console::WriteText(first > 1 ? "\x11" : " ", f, row, 1);
        console::WriteText(l.len > first + vis - 1 ? "\x10" : " ", win + vis, row, 1);
    };
    follow();
    draw(2);
    bool literal = false;
    std::uint8_t code = 0;
    bool exitKey = false;
    for (;;) {
        console::GotoXY(win + std::min(l.p - first, vis - 1), row);
        console::Key k = console::ReadKey();
        // A click comes in as Enter. Above or below the field it turns into Up or Down, which
        // exitKeys may hold; inside the window it places the cursor, at most one past the text;
        // beside the window it stays Enter.
        if (console::MouseAction() == 1 && k.control && k.code == kEnter) {
            const int mr = console::MouseRow(), mc = console::MouseCol();
            if (mr < row)
                k.code = kUp;
            else if (mr > row)
                k.code = kDown;
            else if (mc >= win && mc < win + vis) {
                l.p = std::min(first + (mc - win), l.len + 1);
                continue;
            }
        }
        code = k.code;
        // Tested ahead of BareScanKey, so a key without a character can also end the edit if its
        // code is in the set. After kLiteralNext the code is text instead.
        if (!literal && exitKeys.Has(code)) {
            exitKey = true;
            break;
        }
        if (BareScanKey(k)) {
            literal = false;
            continue;
        }
        if (literal || (!k.control && allowed.Has(code))) {
            literal = false;
            if (l.p > l.maximum) {
                console::RefusalSound();
                continue;
            }
            if (insert && l.p <= l.len)
                l.InsertAt(l.p, static_cast<char>(code));
            else
                l.buf[static_cast<std::size_t>(l.p - 1)] = static_cast<char>(code);
            l.len = std::max(l.len, l.p);
            ++l.p;
            follow();
            draw(2);
            continue;
        }
        if (!k.control) {
            console::RefusalSound();
            continue;
        }
        Act a;
        if (code == kIns) {
            insert = !insert;
            console::SetCursorShape(insert ? 2 : 1);
            a = Act::Done;
        } else {
            a = SharedControl(l, code, literal);
        }
        if (a == Act::Ends) break;
        if (a == Act::Refused) {
            console::RefusalSound();
            continue;
        }
        // With 20 characters, p = 21 and 18 columns, first becomes 3 and follow() moves it to 4 to
        // show the cursor's place; with maximum 20 it stays 3.
        if (code == kUp) first = std::max(1, l.p - vis);
        if (code == kDown || code == kEnd || code == kHome) first = 1;
        follow();
        draw(2);
    }
    Dialogs().lastInputKey = code;
    if (!exitKey) {
        s.inputAborted = code == kEsc;
        l.Finish(s.inputAborted);
    } else {
        l.Finish(false);
    }
    // Saved before first goes back to 1: the closing draw shows the text from its start, while a
    // resumed edit needs the window where it was.
    s.resume = {first, l.p, insert};
    first = 1;
    draw(1);
    text = l.Text();
    PopupFieldWindow(col, row, 0, false);
}

}  // namespace vc::dialogs
