/*
 * Logs an operator in through two windows that share one LoginRecord, and leaves the result in the
 * shell state and the console's system area. Login settles the date to propose, shows the windows,
 * takes the key through AskKey, and asks for the date only when DateChangeRule is not 0. Keys are
 * matched against the installation record already held in Shell(), so that must be loaded first.
 * CheckAccessCode is a separate path that reads the record afresh.
 */
#include "shell/login.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "console/message_box.h"
#include "console/screen.h"
#include "console/state.h"
#include "console/status_line.h"
#include "core/bytes.h"
#include "core/cp737.h"
#include "core/environment.h"
#include "dialogs/dates.h"
#include "platform/clock.h"
#include "shell/company_data.h"
#include "shell/login_forms.h"
#include "shell/operators.h"
#include "shell/shell_settings.h"
#include "shell/shell_state.h"
#include "shell/shell_ui.h"

namespace vc::shell {

namespace {
constexpr int kAttempts = 3;

// Service operators have negative numbers and no entry in operatorNames, so the test of op < 0
// must come before the indexing; they appear under kMakerName.
std::string AccessText(int op) {
    const std::string who = op < 0 ? std::string(kMakerName) : Shell().operatorNames[op];
    return "Προσπέλαση Χρήστη : "_cp.str() + std::to_string(op) + " " + who;
}

// Asks for the key up to three times; the operator, or nothing.
bool AskKey(ui::LoadedForm* keyWindow, int& op) {
    const ui::FieldSpot spot = ui::SpotOf(keyWindow, kLoginKeyField);
    for (int attempt = 1; attempt <= kAttempts; ++attempt) {
        console::StatusLine(console::kStatusMessage,
                            "Παρακαλώ πληκτρολογείστε το κλειδί σας ("_cp.str() + std::to_string(attempt) +
                                "η προσπάθεια από 3)"_cp.str(),
                            0);
        const ui::TextInput typed = ui::ReadHidden("", spot.col, spot.row, static_cast<int>(kOperatorKeyLength));
        console::WriteText(std::string(kOperatorKeyLength, ' '), spot.col, spot.row, 2);
        if (typed.aborted) return false;
        op = KeyToOperator(typed.text, &Shell().installation);
        if (op != kNoOperator) {
            console::StatusLine(console::kStatusClear, "", 0);
            return true;
        }
        console::AlarmSound();
    }
    // Tells a refusal from an abort, which returns above without setting it.
    Shell().loginRefused = true;
    console::StatusLine(console::kStatusWait, "", 20);
    return false;
}

// Edits the working date in the key window; false on Esc.
bool AskWorkDate(ui::LoadedForm* keyWindow, LoginRecord& rec, dialogs::PackedDate today, bool dateUsable) {
    console::StatusLine(console::kStatusMessage, "(F6 για σημερινή)"_cp, 0);
    for (;;) {
        const std::uint8_t key = ui::EditField(keyWindow, kLoginDateField, rec.span());
        if (key == ui::kEsc || (key == ui::kFieldDone && ui::InputAborted() && ui::LastInputKey() == ui::kEsc))
            return false;
        // F6 puts in the computer's date and accepts it at once. With an unusable clock there is
        // no such date, so the key only sounds the alarm.
        if (key == ui::kF6 && dateUsable) {
            rec.SetDate(today);
            ui::Redisplay(keyWindow, kLoginDateField, rec.span());
            return true;
        }
        const bool ends = key == ui::kFieldDone || key == ui::kEnter || key == ui::kF10;
        // DateYear counts from 1900, so 95 is tested as 1995. Date 0 is refused by a test of its
        // own, and after a refusal the field is edited again.
        if (ends && UsableYear(dialogs::DateYear(rec.Date()) + 1900) && rec.Date() != 0) return true;
        console::AlarmSound();
    }
}
}  // namespace

bool UsableYear(int fullYear) { return fullYear >= 1970 && fullYear <= 2027; }

std::string Greeting(int minute, bool dateUsable) {
    if (!dateUsable) return "Καλημέρα.."_cp;
    // After the night test the hours run from the latest down, or minute 1100 would stop at the
    // noon test. The limits are exclusive: 720 (12:00) still gets the morning greeting, 721 the
    // noon one.
    if (minute < 5 * 60) return "Καλό ξενύχτι.."_cp;
    if (minute > 20 * 60) return "Καλό βράδυ.."_cp;
    if (minute > 17 * 60) return "Καλό απόγευμα.."_cp;
    if (minute > 12 * 60) return "Καλό μεσημέρι.."_cp;
    return "Καλημέρα.."_cp;
}

bool Login(LoginScreens& screens) {
    auto& s = Shell();
    auto& sys = console::Sys();
    const auto now = platform::LocalNow();
    const bool dateUsable = UsableYear(now.year);
    const dialogs::PackedDate today = dateUsable ? dialogs::PackDate(now.day, now.month, now.year - 1900) : 0;
    const int minute = now.hour * 60 + now.minute;

    LoginRecord rec;
    rec.SetTitle(s.appTitle + " " + Shell().programVersion + "-32");
    rec.SetSuite(kSuiteName);
    dialogs::PackedDate date = today;
    s.loginRefused = false;
    if (DateChangeRule() == 0) {
        if (!dateUsable) {
            s.loginRefused = true;
            console::MessageBox("Λανθασμένη Ημερομηνία Υπολογιστή"_cp);
            return false;
        }
    } else {
        // Where the date may be changed, the larger of the two dates is proposed, and today's only
        // when both are 0. If the clock is unusable too, the proposal stays 0, which AskWorkDate
        // won't accept.
        date = std::max(sys.WorkDate(), LastWorkingDate(false));
        if (date == 0) date = today;
    }
    rec.SetDate(date);

    ui::ShowForm(screens.appWindow, rec.span());
    ui::ShowForm(screens.keyWindow, rec.span());
    int op = kNoOperator;
    if (!AskKey(screens.keyWindow, op)) return false;

    sys.SetAccessLevel(static_cast<std::int16_t>(op));
    s.loggedIn = true;
    console::StatusLine(console::kStatusFirstText, AccessText(op), 0);
    console::StatusLine(console::kStatusWorkstation, "", 0);
    console::StatusLine(console::kStatusSecondText, Greeting(minute, dateUsable), 0);

    if (DateChangeRule() != 0 && !AskWorkDate(screens.keyWindow, rec, today, dateUsable)) return false;
    sys.SetWorkDate(rec.Date());
    s.loginTime = static_cast<std::uint16_t>(minute);
    console::StatusLine(console::kStatusDate, "", 0);
    return true;
}

int CheckAccessCode(std::string_view key) {
    const int op = KeyToOperator(key);
    // Operators 1 to 7 become kNoOperator: a key of operator 3 gives 8, while a service key giving
    // -2 passes unchanged.
    return op <= 0 ? op : kNoOperator;
}

}  // namespace vc::shell
