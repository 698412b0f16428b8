/*
 * Prompts for typed values on the screen: the caller's value becomes a starting text, a line
 * editor changes it, and the result is converted, checked and written back into the caller's
 * variable. Numbers, dates, times and sets loop with an alarm until the text is accepted, each
 * round starting again from the same text. Flags shared through Dialogs() steer this: popupFields
 * suppresses the final redraw, and inputAborted lets the number and yes/no fields tell an
 * abandoned input from an empty one. The integer fields run through NumberField and Confirm
 * through YesNoField, so a change there reaches them too.
 */
#include "dialogs/fields.h"

#include "console/keys.h"
#include "console/screen.h"
#include "convert/numbers.h"
#include "convert/system_link.h"
#include "convert/text_pad.h"
#include "core/greek.h"
#include "dialogs/line_editor.h"
#include "dialogs/state.h"

#include <cmath>
#include <cstring>

namespace vc::dialogs {

namespace {

// The text ends at the first zero byte or after length bytes, so the field needs no terminator. A
// text of blanks only skips the trimming and keeps its length.
std::string FieldString(const void* field, int length) {
    const auto* p = static_cast<const char*>(field);
    std::string s(p, static_cast<std::size_t>(length));
    const auto nul = s.find('\0');
    if (nul != std::string::npos) s.resize(nul);
    if (s.find_first_not_of(' ') != std::string::npos) s = convert::Trim(s, ' ', false, true);
    return s;
}

// A non-empty text padded into the field (zeros on the left for digits,
// blanks on the right otherwise); an empty one makes every byte 0.
std::string StoreFieldText(const std::string& text, void* field, int length, bool digitsOnly) {
    std::string v;
    if (!text.empty()) v = digitsOnly ? convert::PadLeft(text, '0', length) : convert::PadRight(text, ' ', length);
    auto* p = static_cast<char*>(field);
    // Clearing first leaves an empty text as all zero bytes, which the keep test of the text
    // fields later reads as no value. With digitsOnly, "42" in a field of 5 is stored as "00042".
    std::memset(p, 0, static_cast<std::size_t>(length));
    std::memcpy(p, v.data(), std::min<std::size_t>(v.size(), static_cast<std::size_t>(length)));
    return v;
}

// The cap of 80 matches the cut made where prompts are written, so the value starts right after
// the visible prompt.
int PromptWidth(std::string_view prompt) { return static_cast<int>(std::min<std::size_t>(prompt.size(), 80)); }

void ShowFinal(std::string_view text, int col, int row) {
    if (!Dialogs().popupFields) console::WriteText(text, col, row, 0);
}

}  // namespace

void TextField(std::string_view prompt, void* field, int col, int row, int length, const convert::CharSet& allowed,
               bool digitsOnly, bool keep) {
    length = std::clamp(length, 1, 255);
    // A first byte below 32 counts as an empty field, so a zeroed field starts blank even when
    // keep is asked.
    const bool k = keep && static_cast<const std::uint8_t*>(field)[0] >= 32;
    std::string text = k ? FieldString(field, length) : std::string();
    EditLine(prompt, text, col, row, length, digitsOnly ? convert::DigitChars() : allowed, k);
    const std::string v = StoreFieldText(text, field, length, digitsOnly);
    if (!v.empty()) ShowFinal(v, col + PromptWidth(prompt), row);
}

void ScrollingTextField(std::string_view prompt, void* field, int col, int row, int visible, int length,
                        const convert::CharSet& allowed, const convert::CharSet& exitKeys, bool digitsOnly, bool keep,
                        bool resume) {
    length = std::clamp(length, 1, 255);
    const bool k = keep && static_cast<const std::uint8_t*>(field)[0] >= 32;
    std::string text = k ? FieldString(field, length) : std::string();
    EditScrollingLine(prompt, text, col, row, visible, length, digitsOnly ? convert::DigitChars() : allowed, exitKeys,
                      k, resume);
    const std::string v = StoreFieldText(text, field, length, digitsOnly);
    // Only the first visible characters are redrawn although the whole text is stored. The max
    // stops a negative width from becoming a huge unsigned count.
    if (!v.empty())
        ShowFinal(v.substr(0, static_cast<std::size_t>(std::max(visible, 0))), col + PromptWidth(prompt), row);
}

std::string FitNumber(double x, int decimals, bool thousands, int width) {
    std::string t = convert::FormatNumber(x, decimals, thousands);
    // Separators are given up before any digit: 1234.50 with two decimals in width 6 goes from 8
    // characters to "1234.50", then loses a zero and fits as "1234.5".
    if (static_cast<int>(t.size()) > width && thousands) t = convert::FormatNumber(x, decimals, false);
    // Only decimals may lose zeros; without this test 1000 in width 3 would turn into "1".
    if (decimals > 0 && static_cast<int>(t.size()) > width) {
        while (static_cast<int>(t.size()) > width && t.back() == '0') t.pop_back();
        // 5.00 in width 2 stops at "5.", which already fits, so the bare separator is removed
        // here.
        if (t.back() == convert::DecimalSeparator()) t.pop_back();
    }
    return static_cast<int>(t.size()) <= width ? t : std::string();
}

void NumberField(std::string_view prompt, double& number, int col, int row, int width, int decimals, double minimum,
                 double maximum, bool thousands, bool keep) {
    width = std::clamp(width, 1, 255);
    const std::string start = keep ? convert::FormatNumber(number, decimals, false) : std::string();
    const convert::CharSet allowed = convert::NumberChars(decimals != 0);
    PopupFieldWindow(col, row, PromptWidth(prompt) + width, true);
    std::string shown;
    double value = 0;
    for (;;) {
        std::string t = start;
        EditLine(prompt, t, col, row, width, allowed, keep);
        // An aborted input gives 0 even when 0 lies outside minimum..maximum, and leaves before
        // anything is redrawn.
        if (Dialogs().inputAborted) {
            number = 0;
            PopupFieldWindow(col, row, 0, false);
            return;
        }
        // An empty text means 0 but still has to pass the range check, so with a minimum of 1 it
        // is refused.
        if (t.empty()) t.push_back('0');
        const convert::ParsedNumber p = convert::ParseNumber(t, decimals);
        if (p.valid && p.value >= minimum && p.value <= maximum) {
            // A value in range is also refused when it cannot be shown in width, so an accepted
            // number can always be displayed.
            shown = FitNumber(p.value, decimals, thousands, width);
            if (!shown.empty()) {
                value = p.value;
                break;
            }
        }
        console::AlarmSound();
    }
    number = value;
    ShowFinal(convert::PadLeft(shown, ' ', width), col + PromptWidth(prompt), row);
    PopupFieldWindow(col, row, 0, false);
}

void SmallIntField(std::string_view prompt, std::int16_t& value, int col, int row, int width, int minimum, int maximum,
                   bool keep) {
    // A double holds every 16-bit integer exactly, so the trip through NumberField loses nothing.
    // The limits must themselves fit 16 bits, as the cast back does not check.
    double x = value;
    NumberField(prompt, x, col, row, width, 0, minimum, maximum, false, keep);
    value = static_cast<std::int16_t>(std::lround(x));
}

void LongIntField(std::string_view prompt, std::int32_t& value, int col, int row, int width, std::int32_t minimum,
                  std::int32_t maximum, bool keep) {
    // Every 32-bit integer is exact in a double, and the limits are 32-bit too, so the rounded
    // result fits.
    double x = value;
    NumberField(prompt, x, col, row, width, 0, minimum, maximum, false, keep);
    value = static_cast<std::int32_t>(std::llround(x));
}

bool YesNoField(std::string_view prompt, bool& answer, int col, int row, bool keep) {
    std::string t;
    do {
        // The count of 1 or 0 makes either a one-letter text with the kept answer or an empty
        // text.
        t.assign(keep ? 1 : 0, answer ? 'N' : 'O');
        EditLine(prompt, t, col, row, 1, convert::YesNoChars(), keep);
    } while (t.empty() && !Dialogs().inputAborted);
    // An abort counts as no, whatever letter was left in the text.
    answer = !Dialogs().inputAborted && !t.empty() && IsYesLetter(t[0]);
    return answer;
}

bool Confirm(std::string_view question) {
    // Keys typed before the question appeared must not answer it.
    console::FlushKeys();
    const std::string prompt = (std::string(question) + " (N/O) : ").substr(0, 80);
    DialogsState& s = Dialogs();
    s.popupFields = true;
    // YesNoField repeats on an empty text until inputAborted is set, so Esc has to be able to end
    // the input here.
    s.escEndsInput = true;
    bool answer = false;
    YesNoField(prompt, answer, 3, 22, false);
    s.popupFields = false;
    s.escEndsInput = false;
    return answer && !s.inputAborted;
}

void DateField(std::string_view prompt, convert::PackedDate& date, int col, int row, bool weekday, bool keep) {
    const int pw = PromptWidth(prompt);
    PopupFieldWindow(col, row, pw + (weekday ? 4 : 0) + 8, true);
    console::WriteText(prompt.substr(0, 80), col, row, 0);
    const int f = col + pw;
    std::string start = keep ? convert::DateToText(date, weekday) : std::string();
    // The editor handles only the 8 characters of the date, so the 4 of the weekday are written
    // separately and taken off the starting text.
    if (weekday && keep) {
        console::WriteText(start.substr(0, 4), f, row, 0);
        start.erase(0, 4);
    }
    for (;;) {
        std::string t = start;
        {
            // The flag holds only while the editor runs; the destructor clears it however the
            // block is left.
            struct DateEdit {
                DateEdit() { Dialogs().dateEdit = true; }
                ~DateEdit() { Dialogs().dateEdit = false; }
            } dateEdit;
            EditLine("", t, f + (weekday ? 4 : 0), row, 8, convert::DateChars(), keep);
        }
        // An unchanged text leaves the stored date as it is, without parsing it again.
        if (keep && t == start) break;
        if (t.empty()) {
            date = 0;
            break;
        }
        // Digits typed over a kept date leave the old text's last characters
        // after them (311214 over 31/12/14 reads 31121414): they belong to
        // the old date, not to the year typed.
        const std::size_t typed = static_cast<std::size_t>(Dialogs().lastTypedTo);
        // The tail is dropped only if it equals the old text at the same positions: in 31121414
        // with 6 characters typed, "14" matches the end of 31/12/14, leaving 311214. Any "/" in
        // the text skips this.
        if (keep && typed > 0 && typed < t.size() && t.find('/') == std::string::npos && start.size() >= t.size() &&
            t.compare(typed, std::string::npos, start, typed, t.size() - typed) == 0)
            t.resize(typed);
        convert::PackedDate d = 0;
        if (convert::TextToDate(t, d)) {
            date = d;
            break;
        }
        console::AlarmSound();
    }
    // The text is made again from the stored date, so the weekday shown belongs to the new date
    // and not to the one edited.
    ShowFinal(convert::DateToText(date, weekday), f, row);
    PopupFieldWindow(col, row, 0, false);
}

void TimeField(std::string_view prompt, int& minutes, int col, int row, bool keep) {
    const int pw = PromptWidth(prompt);
    PopupFieldWindow(col, row, pw + 5, true);
    console::WriteText(prompt.substr(0, 80), col, row, 0);
    const int f = col + pw;
    const std::string start = keep ? convert::TimeToText(minutes) : std::string();
    for (;;) {
        std::string t = start;
        EditLine("", t, f, row, 5, convert::TimeChars(), keep);
        // A kept time that was not changed is left alone; an emptied one becomes 0 below.
        if (keep && t == start) break;
        if (t.empty()) {
            minutes = 0;
            break;
        }
        // 930 is 9:30. A text that has its ":" already is left as it is.
        if ((t.size() == 3 || t.size() == 4) && t.find(':') == std::string::npos) t.insert(t.end() - 2, ':');
        int m = 0;
        if (convert::TextToTime(t, m)) {
            minutes = m;
            break;
        }
        console::AlarmSound();
    }
    ShowFinal(convert::TimeToText(minutes), f, row);
    PopupFieldWindow(col, row, 0, false);
}

int SetField(std::string_view prompt, convert::CharSet& set, int col, int row, int width, int lowest, int highest,
             std::string_view initialText) {
    for (;;) {
        std::string t(initialText);
        // A non-empty initialText is offered as a kept value, and it comes back after each refusal
        // in place of what was typed.
        EditLine(prompt, t, col, row, width, convert::SetFieldChars(), !initialText.empty());
        const convert::SetParse r = convert::TextToSet(t, lowest, highest, set);
        if (r.valid) return r.count;
        console::AlarmSound();
    }
}

}  // namespace vc::dialogs
