/*
 * Takes the year's book currency and decimals from the operator or the header, and sees that the
 * euro and national currencies are defined. Year data travels in two steps: EnterYearData fills
 * the caller's header in memory, then StoreYearData puts it into the accounts file and into the
 * shared Currency().year. The currency choice relies on the euro and national codes in
 * Currency().state, which DefineCurrencies loads again after the editor has saved. Screens drawn
 * over existing ones are saved first and put back afterwards.
 */
#include "appfiles/year_data.h"

#include <cstring>

#include "appfiles/catalogue.h"
#include "appfiles/currency_editor.h"
#include "appfiles/currency_file.h"
#include "appfiles/indicative_prices.h"
#include "appfiles/messages.h"
#include "appfiles/state.h"
#include "appfiles/table_params.h"
#include "console/save_area.h"
#include "console/screen.h"
#include "console/status_line.h"
#include "core/cp737.h"
#include "core/heap.h"
#include "dialogs/fields.h"
#include "dialogs/pick_list.h"
#include "dialogs/state.h"
#include "dialogs/text_pad.h"
#include "records/records_state.h"
#include "shell/euro_data.h"
#include "shell/shell_state.h"

namespace vc::appfiles {

namespace {

// Decimals of a year whose data were never defined.
YearData DefaultYearData(int book) {
    YearData y;
    y.bookCurrency = book;
    y.priceDecimals = 2;
    y.valueDecimals = 2;
    y.qtyADecimals = 2;
    y.qtyBDecimals = 2;
    y.specDecimals = 2;
    y.intermediate = false;
    return y;
}

}  // namespace

namespace {

// The book currency from the list of the euro and the national currency;
// shown again until one is chosen.
int ChooseBookCurrency(int current) {
    const CurrencyState& st = Currency().state;
    for (;;) {
        std::int32_t mark = 0;
        // Each pass builds its list anew and gives its heap back at ReleaseHeap, so repeated
        // refusals don't use up memory. The list must not be touched after that; the chosen text
        // survives because it is a separate string.
        MarkHeap(mark);
        dialogs::List* list = dialogs::ListNew(0);
        for (int code : {st.euroCode, st.nationalCode}) {
            CurrencyRecord r;
            // A code outside 1 to 99 stands for no currency and is left out of the list.
            if (code < 1 || code > 99) continue;
            ReadCurrency(r, code, false);
            char num[8];
            std::snprintf(num, sizeof num, "%02d", code);
            dialogs::ListAdd(list, std::string(num) + " : " + r.TrimmedName(), code);
        }
        std::string chosen;
        const std::int32_t v = dialogs::PickFromList(list, "Επιλογή Νομίσματος"_cp, current, 45, 6, 11, chosen);
        ReleaseHeap(mark);
        // Any result outside 1 to 99 counts as no choice and brings the list up again.
        if (v >= 1 && v <= 99) {
            std::string shown = chosen;
            // The colon is blanked for display, so "01 : EUR" shows as "01   EUR". Padding to 12
            // characters also covers what a longer earlier choice left on the screen.
            if (const auto c = shown.find(':'); c != std::string::npos) shown[c] = ' ';
            console::WriteText(dialogs::PadRight(shown, ' ', 12).substr(0, 12), 26, 7, 3);
            return v;
        }
    }
}

void AskDecimals(YearData& y) {
    struct Item {
        const char* prompt;
        int* value;
        int max, col, row;
    };
    const std::string texts[5] = {"Δεκαδικά Ποσοτήτων Α  : "_cp, "Δεκαδικά Ποσοτήτων B  : "_cp,
                                  "Δεκαδικά Τιμών        : "_cp, "Δεκαδικά Αξιών        : "_cp,
                                  "Δεκαδικά Προδιαγραφών : "_cp};
    // The arrays here and below run in parallel with the prompts: entry i of each describes the
    // same field. A change of order in one must be made in all of them.
    int* values[5] = {&y.qtyADecimals, &y.qtyBDecimals, &y.priceDecimals, &y.valueDecimals, &y.specDecimals};
    const int max[5] = {4, 4, 6, 5, 7}, col[5] = {7, 35, 7, 35, 7}, row[5] = {8, 8, 9, 9, 10};
    // This is a setting shared by the dialogs, and it is not set back here when the five fields
    // are done.
    dialogs::Dialogs().escEndsInput = false;
    for (int i = 0; i < 5; ++i) {
        // The field edits a 16-bit value while YearData holds int, hence the copy in and out.
        std::int16_t v = static_cast<std::int16_t>(*values[i]);
        dialogs::SmallIntField(texts[i], v, col[i], row[i], 1, 0, max[i], true);
        *values[i] = v;
    }
}

}  // namespace

void EnterYearData(bool ask, std::uint8_t* header) {
    const YearData stored = ReadYearData(header);
    // Without stored data the entry starts from book currency 1 and 2 decimals throughout.
    YearData y = stored.defined ? stored : DefaultYearData(1);
    if (ask) {
        for (;;) {
            console::DrawBanner("Εισαγωγή Στοιχείων Χρήσης"_cp);
            console::WriteText("Νόμισμα Βιβλίων : "_cp, 7, 7, 1);
            // The list is offered with the stored currency on each pass, not with the one just
            // picked, whereas the decimals keep what was typed in the previous pass. With nothing
            // stored, 0 is passed, which matches no code in the list.
            y.bookCurrency = ChooseBookCurrency(stored.defined ? stored.bookCurrency : 0);
            AskDecimals(y);
            // Key 13 is Enter and accepts; another key starts the entry again.
            if (console::StatusLine(console::kStatusWait, " (Space Bar για επαναπροσδιορισμό στοιχείων)"_cp, 0) == 13)
                break;
        }
    }
    // Only the header area in memory changes here; StoreYearData carries it to the file.
    WriteYearData(header, y);
}

bool StoreYearData(std::uint8_t* header) {
    AppFile& acc = Files().accounts;
    // Remembers who opened the file, so that a file already open on entry stays open on return.
    const bool here = !acc.IsOpen();
    if (here) {
        const std::string path =
            AppFilePath(DefinitionSlot(shell::Shell().parameters.data(), 1), App().yearNumber, true);
        if (const AppFileOpening opened = OpenAppFile(acc, records::OpenMode::kExclusive, path, 0); !opened.ok()) {
            ReportAppError(1, opened.status().status());
            return false;
        }
    }
    std::array<std::uint8_t, 1312> area{};
    // The file's own header is read first and only the year data in it is replaced. Writing the
    // caller's header instead would overwrite the other header fields with whatever that copy
    // holds.
    AppHeader(acc, area.data(), area.size(), false);
    YearData y = ReadYearData(header);
    WriteYearData(area.data(), y);
    // The 13 bytes from offset 580 go back to the caller, so its copy agrees with the area about
    // to be written.
    std::memcpy(header + 580, area.data() + 580, 13);
    AppHeader(acc, area.data(), area.size(), true);
    if (here) CloseAppFile(acc);
    // The defined flag is set by hand because y was read before the data was stored.
    y.defined = true;
    Currency().year = y;
    return true;
}

void CheckEuroData() {
    // The company data is fetched again at each call, so the loop below sees what the form has
    // just changed. A rate or a date of 0 counts as not entered.
    auto complete = [] {
        const EuroData e = CompanyEuroData();
        return e.euroRate != 0 && e.euroDate != 0;
    };
    // With complete data the method ends here, without touching the screen or running the
    // synchronisation.
    if (complete()) return;
    // The screen is saved once, outside the loop, so restoring it removes the form however often
    // it was shown.
    console::SavedArea* screen = console::SaveArea(0, 79, 0, 23);
    while (!complete()) shell::EditEuroData("KVT000");
    SyncEuroData(EuroSync::FromCompany);
    console::RestoreArea(screen);
    console::FreeArea(screen);
}

namespace {

void DrawCurrencyNotice(bool upgradeForm) {
    console::FillBox(' ', 7, 72, 2, 22, 2);
    console::DrawFrame(7, 72, 2, 22, 2);
    const std::string title = "ΠΡΟΣΟΧΗ : Ορισμός Εθνικού Νομίσματος και Νομίσματος ΕΥΡΩ"_cp;
    // In code page 737 a character takes one byte, so the size equals the width on screen. The
    // title has 56 characters and starts at column 40 - 28 = 12.
    console::WriteText(title, 40 - static_cast<int>(title.size()) / 2, 4, 2);
    const std::string intro[3] = {"Σε αυτή την φάση είναι υποχρεωτικό να ορίσετε ποιό είναι το"_cp,
                                  "Εθνικό Νόμισμα της εταιρίας σας και ποιό είναι το νόμισμα"_cp, "ΕΥΡΩ."_cp};
    for (int i = 0; i < 3; ++i) console::WriteText(intro[i], 11, 6 + i, 2);
    const std::string how[4] = {"Θα εμφανισθεί η εργασία καταχώρησης του αρχείου Νομισμάτων"_cp,
                                "κατά την οποία μπορείτε να ορίσετε τα παραπάνω. Το Εθνικό"_cp,
                                "Νόμισμα το ορίζετε δίνοντας Ν)αι στο πεδίο \"ΕΘΝ\", ενώ το"_cp,
                                "Νόμισμα ΕΥΡΩ το ορίζετε δίνοντας Ν)αι στο πεδίο \"EUR\"."_cp};
    // The instructions take four rows: 9 to 12 in the opening form, 10 to 13 in the upgrade form.
    // Either way they end above the remarks, which start at row 14.
    const int first = upgradeForm ? 10 : 9;
    for (int i = 0; i < 4; ++i) console::WriteText(how[i], 11, first + i, 2);
    const std::string opening[7] = {"ΠΡΟΣΟΧΗ : 1. Το νόμισμα βιβλίων τηρείται πλέον ανά χρήση"_cp,
                                    "───────      και ορίζεται στις Γενικές Παραμέτρους!"_cp,
                                    "",
                                    "          2. Εφόσον το νόμισμα βιβλίων σας είναι εντός ΟΝΕ,"_cp,
                                    "             οι ισοτιμίες των εκτός ΟΝΕ νομισμάτων αφορούν"_cp,
                                    "             στη σχέση τους με το ΕΥΡΩ λόγω τριγωνικών"_cp,
                                    "             μετατροπών (πχ. USD --> ΕΥΡΩ --> Δρχ.)"_cp};
    const std::string upgrade[7] = {"ΠΡΟΣΟΧΗ : 1. Το νόμισμα με κωδικό 1 πρέπει να είναι πάντοτε"_cp,
                                    "───────      το νόμισμα των βιβλίων σας!"_cp,
                                    "          2. Εφόσον οριστεί το νόμισμα βιβλίων σας (δηλαδή"_cp,
                                    "             αυτό με κωδικό 1) ως νόμισμα ΟΝΕ, οι ισοτιμίες"_cp,
                                    "             των εκτός ΟΝΕ νομισμάτων αφορούν στη σχέση τους"_cp,
                                    "             με το ΕΥΡΩ λόγω τριγωνικών μετατροπών."_cp,
                                    "             (πχ. USD --> ΕΥΡΩ --> Δρχ.)"_cp};
    // Both texts must keep seven entries, because the loop below counts to 7 for either; the empty
    // entry in the opening text holds a blank row. They fill rows 14 to 20, inside the frame that
    // closes at row 22.
    const std::string* remarks = upgradeForm ? upgrade : opening;
    for (int i = 0; i < 7; ++i) console::WriteText(remarks[i], 11, 14 + i, 3);
}

}  // namespace

bool DefineCurrencies(bool upgradeForm) {
    console::AlarmSound();
    // The saved area has the same bounds as the box of the notice, so restoring it uncovers
    // exactly what the notice hid.
    console::SavedArea* under = console::SaveArea(7, 72, 2, 22);
    DrawCurrencyNotice(upgradeForm);
    const std::uint8_t key = console::StatusLine(console::kStatusWait, " (Esc για Εξοδο)"_cp, 0);
    console::RestoreArea(under);
    console::FreeArea(under);
    // Only Enter leads on to the editor; another key leaves the currencies as they are.
    if (key != 13) return false;
    console::SavedArea* screen = console::SaveArea(0, 79, 0, 23);
    const bool saved = EditCurrencies();
    console::RestoreArea(screen);
    console::FreeArea(screen);
    if (!saved) return false;
    // After a save the values held in memory are refreshed, with the euro data now following the
    // currency table. The result is read last, so that it comes after these reloads.
    LoadCurrencyParameters();
    SyncEuroData(EuroSync::FromTable);
    LoadTableParameters();
    return Currency().state.twoCurrencies;
}

}  // namespace vc::appfiles
