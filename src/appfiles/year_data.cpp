#include "appfiles/year_data.h"

#include <cstring>

#include "appfiles/catalogue.h"
#include "console/screen.h"
#include "console/status_line.h"
#include "core/cp737.h"
#include "core/heap.h"
#include "dialogs/fields.h"
#include "dialogs/pick_list.h"
#include "dialogs/state.h"
#include "dialogs/text_pad.h"
#include "appfiles/currency_file.h"
#include "appfiles/messages.h"
#include "appfiles/state.h"
#include "records/records_state.h"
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
        MarkHeap(mark);
        dialogs::List* list = dialogs::ListNew(0);
        for (int code : {st.euroCode, st.nationalCode}) {
            CurrencyRecord r;
            if (code < 1 || code > 99) continue;
            ReadCurrency(r, code, false);
            char num[8];
            std::snprintf(num, sizeof num, "%02d", code);
            dialogs::ListAdd(list, std::string(num) + " : " + r.TrimmedName(), code);
        }
        std::string chosen;
        const std::int32_t v = dialogs::PickFromList(list, "Επιλογή Νομίσματος"_cp, current, 45, 6, 11, chosen);
        ReleaseHeap(mark);
        if (v >= 1 && v <= 99) {
            std::string shown = chosen;
            if (const auto c = shown.find(':'); c != std::string::npos) shown[c] = ' ';
            console::WriteText(dialogs::PadRight(shown, ' ', 12).substr(0, 12), 26, 7, 3);
            return v;
        }
    }
}

void AskDecimals(YearData& y) {
    struct Item { const char* prompt; int* value; int max, col, row; };
    const std::string texts[5] = {"Δεκαδικά Ποσοτήτων Α  : "_cp, "Δεκαδικά Ποσοτήτων B  : "_cp,
                                  "Δεκαδικά Τιμών        : "_cp, "Δεκαδικά Αξιών        : "_cp,
                                  "Δεκαδικά Προδιαγραφών : "_cp};
    int* values[5] = {&y.qtyADecimals, &y.qtyBDecimals, &y.priceDecimals, &y.valueDecimals, &y.specDecimals};
    const int max[5] = {4, 4, 6, 5, 7}, col[5] = {7, 35, 7, 35, 7}, row[5] = {8, 8, 9, 9, 10};
    dialogs::State().escEndsInput = false;
    for (int i = 0; i < 5; ++i) {
        std::int16_t v = static_cast<std::int16_t>(*values[i]);
        dialogs::SmallIntField(texts[i], v, col[i], row[i], 1, 0, max[i], true);
        *values[i] = v;
    }
}

}  // namespace

void EnterYearData(bool ask, std::uint8_t* header) {
    const YearData stored = ReadYearData(header);
    YearData y = stored.defined ? stored : DefaultYearData(1);
    if (ask) {
        for (;;) {
            console::DrawBanner("Εισαγωγή Στοιχείων Χρήσης"_cp);
            console::WriteText("Νόμισμα Βιβλίων : "_cp, 7, 7, 1);
            y.bookCurrency = ChooseBookCurrency(stored.defined ? stored.bookCurrency : 0);
            AskDecimals(y);
            if (console::StatusLine(console::kStatusWait, " (Space Bar για επαναπροσδιορισμό στοιχείων)"_cp, 0) == 13)
                break;
        }
    }
    WriteYearData(header, y);
}

bool StoreYearData(std::uint8_t* header) {
    AppFile& acc = Files().accounts;
    const bool here = !acc.IsOpen();
    if (here && OpenAppFile(acc, 0, AppFilePath(DefinitionSlot(shell::Shell().parameters.data(), 1),
                                                App().yearNumber, true), 0) >= 0) {
        ReportAppError(1, records::UfStatus());
        return false;
    }
    std::array<std::uint8_t, 1312> area{};
    AppHeader(acc, area.data(), area.size(), false);
    YearData y = ReadYearData(header);
    WriteYearData(area.data(), y);
    std::memcpy(header + 580, area.data() + 580, 13);
    AppHeader(acc, area.data(), area.size(), true);
    if (here) CloseAppFile(acc);
    y.defined = true;
    Currency().year = y;
    return true;
}

void CheckEuroData() {
    // The euro data form belongs to the company data of the shell; until it
    // is there a company without euro data keeps its values.
}

bool DefineCurrencies(bool upgradeForm) {
    (void)upgradeForm;
    return false;
}

}  // namespace vc::appfiles
