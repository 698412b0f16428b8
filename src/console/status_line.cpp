/*
 * Draws row 24 through StatusLine, which picks a helper by mode: fields at fixed columns, a
 * centred message, a progress display or a spinner. The helpers share StatusState: ProgressStart
 * sets the total and start minute, ProgressStep counts and decides when DrawBar repaints, and
 * ClearLine resets the counters but keeps the two texts. Code that overwrites the whole row turns
 * the clock off first, and drawing the clock field turns it on again.
 */
#include "console/status_line.h"

#include "console/clock.h"
#include "console/file_spec.h"
#include "console/keys.h"
#include "console/screen.h"
#include "console/state.h"
#include "convert/dates.h"
#include "core/cp737.h"
#include "core/environment.h"
#include "platform/clock.h"

#include <algorithm>
#include <array>
#include <cstdio>

namespace vc::console {

namespace {

// The index is the message code, also used by number in ShowMessage and MessageText, so entries
// must keep their places. '#' marks where the argument goes.
const std::array<std::string, 25> kMessages = {
    ""_cp,
    "Προσοχή : Το Αρχείο # δεν υπάρχει"_cp,
    ""_cp,
    "Το αρχείο # δεν είναι διαθέσιμο"_cp,
    "Η εγγραφή # χρησιμοποιείται"_cp,
    "Δεν υπάρχει χώρος στο αρχείο #"_cp,
    "Ο κωδικός # δεν υπάρχει"_cp,
    "Ο κωδικός # υπάρχει ήδη"_cp,
    "Δεν υπάρχουν εγγραφές"_cp,
    "Η διαγραφή δεν επιτρέπεται"_cp,
    "Απαγορευμένος κωδικός"_cp,
    "Νέα εγγραφή"_cp,
    "Η εγγραφή έγινε"_cp,
    "Η μεταβολή έγινε"_cp,
    "Η διαγραφή έγινε"_cp,
    "Τα στοιχεία της εγγραφής είναι λανθασμένα"_cp,
    "Το αρχείο # είναι κατεστραμμένο"_cp,
    "Ανοίξτε τον εκτυπωτή (Esc για έξοδο)"_cp,
    "Παρακαλώ περιμένετε #"_cp,
    "Fatal IO Error #"_cp,
    "Απαγορευμένη προσπέλαση"_cp,
    "Ο εκτυπωτής δεν είναι διαθέσιμος"_cp,
    "Δεν υπάρχουν εγγραφές με αυτά τα στοιχεία"_cp,
    "Υπέρβαση ορίου πίνακα. Δώστε μικρότερα όρια"_cp,
    "Η εγγραφή # έχει διαγραφεί"_cp,
};

constexpr auto kContinue = " (\x11─┘ για Συνέχεια)"_cp;

std::string Trim(std::string_view s) {
    const auto b = s.find_first_not_of(' ');
    if (b == std::string_view::npos) return {};
    const auto e = s.find_last_not_of(' ');
    return std::string(s.substr(b, e - b + 1));
}

// Gives exactly width bytes, cutting or filling, so a new field covers the old one. Code page 737
// has one byte per character, so bytes count as columns.
std::string PadTo(std::string_view s, std::size_t width) {
    std::string out(s.substr(0, width));
    out.resize(width, ' ');
    return out;
}

// The width is a minimum: a nine-digit number in width 8 takes nine columns.
std::string RightAligned(long long v, int width) {
    char b[32];
    std::snprintf(b, sizeof b, "%*lld", width, v);
    return b;
}

int StatusColour() { return Sys().Byte(sysoff::kStatusColour); }
std::string Bar() { return std::string(1, static_cast<char>(Sys().Frame(kVertical))); }

void Put(std::string_view text, int col) { WriteText(text, col, kStatusRow, StatusColour()); }

void ClearLine() {
    ClockEnable(false);
    Put(std::string(kCols, ' '), 0);
    StatusState& s = Con().status;
    s.total = 0;
    s.counter = 0;
    s.counterAtBar = 0;
    // -1 matches no bar position, as those run from 0 to 19.
    s.lastBarPos = -1;
    s.estimateShown = false;
    s.spinner = 0;
}

// Empty text redraws the stored one, which is how StatusLine restores the fields after a message.
// Each field ends in a bar just before the next: the first text fills columns 1-31, its bar 32,
// and the second starts at 33. The clock ends at 78, leaving column 0 to the spinner and 79 to the
// cursor.
void DrawField(int mode, std::string_view text) {
    ConsoleState& st = Con();
    char b[32];
    switch (mode) {
        case kStatusFirstText:
            if (!text.empty()) st.status.firstText = std::string(text.substr(0, 31));
            Put(PadTo(st.status.firstText, 31) + Bar(), 1);
            break;
        case kStatusSecondText:
            if (!text.empty()) st.status.secondText = std::string(text.substr(0, 15));
            Put(PadTo(st.status.secondText, 15) + Bar(), 33);
            break;
        case kStatusCompany:
            std::snprintf(b, sizeof b, "%03d", st.sys.CompanyNumber());
            Put(PadTo("Ετ:"_cp.str() + b, 6) + Bar(), 49);
            break;
        case kStatusWorkstation: {
            const int level = st.sys.AccessLevel();
            char lv[16];
            std::snprintf(lv, sizeof lv, level >= 0 ? "%02d" : "%d", level);
            std::snprintf(b, sizeof b, "%02d/%s", vc::WorkstationNumber(), lv);
            Put(PadTo("Στ:"_cp.str() + b, 8) + Bar(), 56);
            break;
        }
        case kStatusDate:
            Put(PadTo(DateText(st.sys.WorkDate()), 8) + Bar(), 65);
            break;
        case kStatusClock:
            Put(ClockText(CurrentMinute()), 74);
            ClockEnable(true);
            break;
        default:
            break;
    }
}

void ShowMessage(int mode, std::string_view text, std::int32_t code) {
    ClockEnable(false);
    std::string msg = MessageText(code, text);
    if (mode == kStatusWait) msg += kContinue.str();
    msg = Trim(msg);
    if (msg.size() > kCols) msg.resize(kCols);
    // A message of 21 characters gets 29 blanks before it and 30 after. The prompt is added before
    // the cut to 80, so a long message loses the end of its prompt.
    const std::size_t margin = (kCols - msg.size()) / 2;
    WriteText(PadTo(std::string(margin, ' ') + msg, kCols), 0, kStatusRow, Sys().Byte(sysoff::kMessageColour));
    // These codes also reset the indicators; others, such as 11 to 14 for a new or completed
    // entry, leave them alone.
    switch (code) {
        case 1:
        case 2:
        case 3:
        case 4:
        case 5:
        case 6:
        case 7:
        case 9:
        case 10:
        case 15:
        case 16:
        case 19:
        case 20:
        case 23:
        case 24:
            ResetIndicators();
            break;
        default:
            break;
    }
}

// p must be 0 to 19, since it indexes the 20-character bar; ProgressStep ensures this with its
// modulo.
void DrawBar(int p) {
    StatusState& s = Con().status;
    std::string bar(20, '.');
    bar[p] = '\x1F';
    int elapsed = CurrentMinute() - s.startMinute;
    // Past midnight the difference is negative: from 1435 to 5 gives -1430, corrected to 10
    // minutes.
    if (elapsed < 0) elapsed += 1440;
    if (elapsed > 1 && s.counter != 0) {
        // Remaining minutes at the average speed so far, plus one: 2000 of 6000 done in 10 minutes
        // gives 10 * 4000 / 2000 + 1 = 21. The estimate first appears above 5 minutes, then stays
        // so that it doesn't flicker away near the end.
        const long long r = static_cast<long long>(elapsed) * (s.total - s.counter) / s.counter + 1;
        if (r > 5 || s.estimateShown) {
            const std::string t = "Λήξη:"_cp.str() + DurationText(static_cast<int>(r), 5);
            const std::size_t n = std::min<std::size_t>(t.size(), 20);
            // The estimate goes to the end of the bar away from the marker.
            if (p < 10)
                bar.replace(20 - n, n, t.substr(0, n));
            else
                bar.replace(0, n, t.substr(0, n));
            s.estimateShown = true;
        }
    }
    Put(bar, 39);
    s.lastBarPos = p;
    s.counterAtBar = s.counter;
}

// Mode 21; false on the early return.
bool ProgressStep(std::int32_t step) {
    StatusState& s = Con().status;
    s.counter += step;
    // Only counts divisible by 100 are drawn, which keeps screen writes few; steps of 30 first
    // show at 300.
    if (s.counter % 100 != 0) return false;
    if (s.total != 0) {
        // 3000 of 6000 gives 57000 / 6000 = 9. A count above the total wraps round, 6400 giving
        // position 0, and the added 20 keeps negative counts in range. The 64-bit product avoids
        // overflow for large counts.
        const int p = static_cast<int>(((static_cast<long long>(s.counter) * 19 / s.total) % 20 + 20) % 20);
        // With an estimate on show the bar is also redrawn while the marker stands still, so that
        // the remaining time stays current.
        if (p != s.lastBarPos || (s.estimateShown && s.counter - s.counterAtBar > 99)) DrawBar(p);
        Put(RightAligned(s.counter, 8), 61);
    } else {
        Put(RightAligned(s.counter, 8), 70);
    }
    return true;
}

void ProgressStart(std::string_view text, std::int32_t total) {
    // Must come before the total is set, because it zeroes it. A total of 0 means the length is
    // unknown: the text gets 58 columns instead of 37, and only the count is shown.
    ClearLine();
    StatusState& s = Con().status;
    s.total = total;
    if (total != 0) {
        Put(PadTo(text, 37) + Bar(), 1);
        Put(Bar(), 59);
        s.startMinute = CurrentMinute();
        DrawBar(0);
        Put("/", 69);
        Put(RightAligned(total, 8), 70);
    } else {
        Put(PadTo(text, 58) + Bar(), 1);
    }
    ProgressStep(0);
}

void SpinnerCell(bool spin) {
    static constexpr char kSpin[4] = {'\xC4', '\\', '|', '/'};
    StatusState& s = Con().status;
    // Reuses the attribute already in the cell, so only the character changes.
    const platform::Cell c{static_cast<std::uint8_t>(spin ? kSpin[s.spinner] : ' '), ReadAttribute(0, kStatusRow)};
    if (spin) s.spinner = (s.spinner + 1) % 4;
    Dev().WriteCells(0, kStatusRow, &c, 1);
}

}  // namespace

std::string_view ContinuePrompt() { return kContinue; }

std::string MessageText(int code, std::string_view argument) {
    if (code == 0) return std::string(argument);
    if (code < 0 || code >= static_cast<int>(kMessages.size())) return {};
    std::string text = Trim(kMessages[code]);
    // Searched once, before the insertion, so a '#' inside the argument stays as it is.
    const auto at = text.find('#');
    if (at == std::string::npos) return text;
    text.erase(at, 1);
    if (!argument.empty()) {
        std::string arg(argument);
        if ((code == 1 || code == 3 || code == 16) && arg.find('\\') != std::string::npos) arg = FileNamePart(arg);
        text.insert(at, arg);
    } else {
        // Without an argument one of the two blanks around '#' goes too, so code 6 keeps single
        // spacing.
        if (at < text.size() && text[at] == ' ') text.erase(at, 1);
        text = Trim(text);
    }
    return text;
}

std::uint8_t StatusLine(int mode, std::string_view text, std::int32_t code) {
    std::uint8_t result = 0;
    switch (mode) {
        case kStatusClear:
            ClearLine();
            // Relies on modes 1 to 6 being consecutive. The clock comes last and turns the ticking
            // back on.
            for (int m = kStatusFirstText; m <= kStatusClock; ++m) DrawField(m, "");
            ShowIndicator();
            break;
        case kStatusFirstText:
        case kStatusSecondText:
        case kStatusCompany:
        case kStatusWorkstation:
        case kStatusDate:
        case kStatusClock:
            DrawField(mode, text);
            break;
        case kStatusWait:
            ShowMessage(mode, text, code);
            // Keys typed before the message appeared must not dismiss it.
            FlushKeys();
            GotoXY(79, kStatusRow);
            result = ReadKeyWithMouseMode(1).code;
            StatusLine(kStatusClear, "", 0);
            break;
        case kStatusMessage:
            ShowMessage(mode, text, code);
            break;
        case kStatusUntilKey:
            ShowMessage(mode, text, code);
            Con().status.redrawAtNextKey = true;
            break;
        case kStatusBlank:
            ClockEnable(false);
            WriteText(std::string(kCols, ' '), 0, kStatusRow, 0);
            // Returns before the cursor move below, as does a progress step that draws nothing.
            return 0;
        case kStatusProgressStart:
            ProgressStart(text, code);
            break;
        case kStatusProgressStep:
            if (!ProgressStep(code)) return 0;
            break;
        case kStatusSpinner:
            SpinnerCell(true);
            break;
        case kStatusSpinnerOff:
            SpinnerCell(false);
            break;
        default:
            break;
    }
    GotoXY(79, kStatusRow);
    return result;
}

std::string DateText(std::uint16_t d) { return convert::DateToText(d, false); }

std::string ClockText(int minute) {
    char b[16];
    std::snprintf(b, sizeof b, "%02d:%02d", (minute / 60) % 100, minute % 60);
    return b;
}

std::string DurationText(int minutes, int width) { return convert::DurationToText(minutes, width); }

// Expected range is 0 to 1439; DrawBar corrects for one midnight only.
int CurrentMinute() {
    const auto& hook = Con().hooks.minuteOfDay;
    if (hook) return hook();
    const platform::LocalDateTime now = platform::LocalNow();
    return now.hour * 60 + now.minute;
}

}  // namespace vc::console
