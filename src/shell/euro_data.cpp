/*
 * Runs the euro form on a copy of the company record, so that Esc can drop the edits. The
 * company's files are opened first to start the copy from what is stored. F10 moves the copy into
 * the shared shell state, writes it and opens the files again, which reads the written record
 * back.
 */
#include "shell/euro_data.h"

#include "console/keys.h"
#include "console/status_line.h"
#include "core/cp737.h"
#include "shell/company_data.h"
#include "shell/shell_state.h"
#include "shell/shell_ui.h"

namespace vc::shell {

bool EditEuroData(std::string_view definitionName) {
    auto& s = Shell();
    ui::FormsFile file("FL00");
    if (!file.ok()) return false;
    ui::LoadedForm* form = file.Load(kEuroForm, (s.appOptions & 0x8000) ? kEuroItemPound : kEuroItemDrachma);
    if (form == nullptr) return false;
    OpenCompanyParameters(definitionName);
    CompanyRecord rec = s.companyData;
    ui::ShowForm(form, rec);
    for (;;) {
        const std::uint8_t key = ui::RunForm(form, rec);
        if (key == ui::kEsc) return false;
        if (key == ui::kF10) break;
        if (key != ui::kFieldDone || ui::CurrentField(form) != kEuroDecimalsField) continue;
        if (rec[company::kEuroDecimals] > kMaxEuroDecimals) {
            console::StatusLine(console::kStatusWait, "Προσοχή : Λανθασμένα Δεκαδικά ΕΥΡΩ (Δυνατές τιμές : 0-5)"_cp, 0);
            // The copy gets back the decimals last read: with 2 stored, a typed 7 turns into 2
            // again.
            rec[company::kEuroDecimals] = s.companyData[company::kEuroDecimals];
            ui::Redisplay(form, kEuroDecimalsField, rec);
        } else {
            console::PushKeyCode(ui::kEnter);
        }
    }
    s.companyData = rec;
    WriteCompanyData();
    OpenCompanyParameters(definitionName);
    return true;
}

}  // namespace vc::shell
