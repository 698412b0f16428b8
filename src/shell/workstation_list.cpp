/*
 * Shows which workstations have the application open, as a table drawn over a form.
 * ListActiveWorkstations gathers the markers through Entries, which filters, cuts and sorts them,
 * and DrawPage paints the form and writes one WorkstationLine per marker below the place of the
 * form's field 1. Depending on wait the page stays, is shown for a time or is paged by keys; in
 * the last two cases the screen underneath is saved first and restored at the end.
 */
#include "shell/workstation_list.h"

#include <algorithm>
#include <cstdio>

#include "console/keys.h"
#include "console/save_area.h"
#include "console/screen.h"
#include "console/state.h"
#include "core/cp737.h"
#include "core/environment.h"
#include "dialogs/dates.h"
#include "shell/shell_settings.h"
#include "shell/shell_state.h"
#include "shell/shell_ui.h"

namespace vc::shell {

namespace {
// The cut comes before the sort: the entries kept are the first ones read that pass the company
// filter, and sorting merely orders those.
std::vector<WorkstationMarker> Entries(bool onlyThisCompany, int wait) {
    auto all = ReadMarkers(99);
    const int company = console::Sys().CompanyNumber();
    std::vector<WorkstationMarker> kept;
    for (const auto& m : all)
        if (!onlyThisCompany || m.company == company) kept.push_back(m);
    // Without keys there is no paging, so just one page of 16 is of use.
    const std::size_t limit = wait != 0 ? 16 : 99;
    if (kept.size() > limit) kept.resize(limit);
    // Oldest first; being stable, it leaves markers of the same minute in the order read.
    std::stable_sort(kept.begin(), kept.end(), [](const WorkstationMarker& a, const WorkstationMarker& b) {
        return std::make_pair(a.date, a.time) < std::make_pair(b.date, b.time);
    });
    return kept;
}

void DrawPage(ui::LoadedForm* form, const std::vector<WorkstationMarker>& list, int page) {
    // The form is painted with an empty record, as its field 1 serves only to place the lines.
    std::array<std::uint8_t, 16> none{};
    ui::ShowForm(form, none);
    const ui::FieldSpot spot = ui::SpotOf(form, 1);
    const int own = WorkstationNumber();
    const int company = console::Sys().CompanyNumber();
    for (int i = 0; i < kWorkstationsPerPage; ++i) {
        // With 20 entries, page 1 covers the indexes 16 to 19 and then stops.
        const std::size_t at = static_cast<std::size_t>(page * kWorkstationsPerPage + i);
        if (at >= list.size()) break;
        const WorkstationMarker& m = list[at];
        int colour = 1;
        // Tested before the company, so this workstation's own line keeps its colour though the
        // company matches as well.
        if (m.workstation == own)
            colour = 2;
        else if (m.company == company)
            colour = console::Sys().Byte(console::sysoff::kFormFieldColour);
        console::WriteText(WorkstationLine(m), spot.col, spot.row + i, colour);
    }
}
}  // namespace

std::string WorkstationLine(const WorkstationMarker& m) {
    const std::string name = m.accessLevel < 0                ? std::string(kMakerShortName)
                             : m.accessLevel < kOperatorCount ? Shell().operatorNames[m.accessLevel]
                                                              : std::string();
    char head[40];
    std::snprintf(head, sizeof head, "%3d      %2d ", m.workstation, m.accessLevel);
    std::string line = head + name.substr(0, 7);
    // The head takes 12 columns and the name up to 7; filling to 22 keeps the dates in line.
    line.resize(22, ' ');
    line += dialogs::DateToText(m.date, false) + "   " + dialogs::TimeToText(m.time) + "   ";
    char company[8];
    std::snprintf(company, sizeof company, "%03d", m.company % 1000);
    return line + company;
}

void ListActiveWorkstations(bool onlyThisCompany, int wait) {
    if (!MultiUser() || MarkersSwitchedOff()) return;
    ui::FormsFile file("FL00");
    if (!file.ok()) return;
    ui::LoadedForm* form = file.Load(kWorkstationsForm, kWorkstationsItem);
    if (form == nullptr) return;
    const auto list = Entries(onlyThisCompany, wait);
    if (list.empty()) return;
    // Returns before the screen is saved, since this page is meant to remain.
    if (wait < 0) {
        DrawPage(form, list, 0);
        return;
    }
    console::SavedArea* saved = console::SaveAreaMarked(0, 79, 0, 23);
    // Rounds up: 17 entries give (17 + 15) / 16 = 2 pages.
    const int pages = static_cast<int>((list.size() + kWorkstationsPerPage - 1) / kWorkstationsPerPage);
    int page = 0;
    DrawPage(form, list, page);
    if (wait > 0) {
        console::Pause(wait);
    } else if (pages == 1) {
        console::ReadKey();
    } else {
        const ui::FieldSpot spot = ui::SpotOf(form, 1);
        for (;;) {
            // Written again on each turn, because DrawPage paints the whole form anew.
            console::WriteText("(PgUp, PgDn για Προηγ., Επόμ. Σελίδα)"_cp, spot.col, spot.row + kWorkstationsPerPage,
                               2);
            const console::Key k = console::ReadKey();
            if (k.control && (k.code == ui::kEnter || k.code == ui::kEsc)) break;
            if (k.control && k.code == ui::kPgDn) page = (page + 1) % pages;
            if (k.control && k.code == ui::kPgUp) page = (page + pages - 1) % pages;
            DrawPage(form, list, page);
        }
    }
    console::RestoreAreaMarked(saved);
}

}  // namespace vc::shell
