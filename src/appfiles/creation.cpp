/*
 * Lets the user size the missing files of the year on a three-page form, then creates them.
 * CreateApplicationFiles builds the catalogue, has the plan examined and runs a SizingForm over
 * it. The plan holds the true counts and space; the page records are copies rebuilt from it before
 * each display, and a typed count goes back through SetCreationCount. The same form then shows
 * progress while the files are made. The screen and the previously open forms file are restored at
 * the end.
 */
#include "appfiles/creation.h"

#include <array>
#include <cstring>

#include "appfiles/catalogue.h"
#include "appfiles/creation_files.h"
#include "appfiles/creation_plan.h"
#include "appfiles/periods_form.h"
#include "appfiles/state.h"
#include "appfiles/table_params.h"
#include "console/keys.h"
#include "console/message_box.h"
#include "console/save_area.h"
#include "console/screen.h"
#include "console/status_line.h"
#include "core/bytes.h"
#include "core/cp737.h"
#include "dialogs/forms.h"
#include "dialogs/line_editor.h"
#include "shell/company_data.h"
#include "shell/shell_state.h"

namespace vc::appfiles {

namespace {

// One line of a page record: the name at 0, the count at 32, the space at 36 and the state at 44.
constexpr std::size_t kLineSize = 48;
// The fullest page, the first, has 17 entries; the others have 16 and 12 and leave the rest of
// their record zero.
constexpr int kPageLines = 17;
using PageRecord = std::array<std::uint8_t, kLineSize * kPageLines>;

int FirstEntry(int page) { return page == 1 ? 1 : page == 2 ? 18 : 34; }
int LastEntry(int page) { return page == 1 ? 17 : page == 2 ? 33 : 45; }
// Each line has three fields, the count being the middle one. Entry 20 is the third line of page
// 2, so its count is field 3 * 2 + 2 = 8.
int CountField(int entry) { return 3 * (entry - FirstEntry(CreationPage(entry))) + 2; }

// Holds references to the catalogue and the plan, so both must outlive it. Pages are numbered 1 to
// 3, while the arrays start at 0.
struct SizingForm {
    const FileCatalogue& cat;
    CreationPlan& plan;
    std::array<dialogs::Form*, 3> page{};
    dialogs::Form* totals = nullptr;
    std::array<PageRecord, 3> rec{};
    std::array<std::uint8_t, 32> totalsRec{};

    dialogs::Record PageRec(int p) { return {rec[static_cast<std::size_t>(p - 1)].data(), kLineSize * kPageLines}; }
    dialogs::Record TotalsRec() { return {totalsRec.data(), totalsRec.size()}; }

    void FillPage(int p) {
        PageRecord& r = rec[static_cast<std::size_t>(p - 1)];
        r.fill(0);
        for (int e = FirstEntry(p); e <= LastEntry(p); ++e) {
            const std::size_t off = kLineSize * static_cast<std::size_t>(e - FirstEntry(p));
            const CreationLine& l = plan.line[static_cast<std::size_t>(e)];
            PutPStr(r.data(), off, 31, FileSubject(e));
            PutI32(r.data(), off + 32, static_cast<std::int32_t>(l.count));
            PutF64(r.data(), off + 36, l.space);
            r[off + 44] = static_cast<std::uint8_t>(l.state);
        }
    }

    // Hides the three fields of an unwanted entry. The count can be typed only for a missing file
    // whose count isn't forced; otherwise the cursor passes over it.
    void MarkFields(int p) {
        dialogs::Form* f = page[static_cast<std::size_t>(p - 1)];
        for (int e = FirstEntry(p); e <= LastEntry(p); ++e) {
            const CreationLine& l = plan.line[static_cast<std::size_t>(e)];
            const int base = CountField(e) - 1;
            const bool shown = l.state != LineState::NotWanted;
            for (int k = 0; k < 3; ++k) {
                dialogs::FormField* fld = dialogs::FindField(f, base + k);
                if (!fld) continue;
                fld->shown = shown ? 1 : 0;
                if (k == 1) fld->skip = (l.state != LineState::Missing || ForcedCount(e) != 0) ? 1 : 0;
            }
        }
    }

    void FillTotals() {
        PutF64(totalsRec.data(), 0, plan.freeSpace);
        // The amount shown as needed includes the reserve, which also has its own figure after it.
        PutF64(totalsRec.data(), 8, plan.Needed() + plan.Reserved());
        PutF64(totalsRec.data(), 16, plan.Reserved());
        PutF64(totalsRec.data(), 24, plan.Remaining());
    }

    // The record and the field marks must be renewed before the form is drawn, as both follow the
    // plan.
    void Show(int p) {
        FillPage(p);
        MarkFields(p);
        dialogs::ShowForm(page[static_cast<std::size_t>(p - 1)], PageRec(p), true, true);
        ShowTotals();
    }

    void ShowTotals() {
        FillTotals();
        dialogs::ShowForm(totals, TotalsRec(), false, false);
    }

    // The entry of the current field of the page.
    int CurrentEntry(int p) {
        dialogs::Form* f = page[static_cast<std::size_t>(p - 1)];
        const dialogs::FormField* fld = f->Current();
        // The reverse of CountField: field 8 on page 2 gives 18 + 7 / 3 = 20. Without a current
        // field the result is 0.
        return fld ? FirstEntry(p) + (fld->number - 1) / 3 : 0;
    }

    // Carries the typed count from the page record into the plan, which works out the space again.
    // If nothing would remain free, the count goes back to 0.
    void CountChanged(int p) {
        const int e = CurrentEntry(p);
        if (e == 0) return;
        const std::size_t off = kLineSize * static_cast<std::size_t>(e - FirstEntry(p));
        PageRecord& r = rec[static_cast<std::size_t>(p - 1)];
        SetCreationCount(plan, cat, e, GetI32(r.data(), off + 32));
        if (plan.Remaining() > 0) {
            Show(p);
            // Queued for the form, which Run starts again next.
            console::PushKeyCode(dialogs::keycode::kEnter);
            return;
        }
        console::MessageBox("Προσοχή : Δεν Υπάρχει Διαθέσιμος Χώρος"_cp);
        SetCreationCount(plan, cat, e, 0);
        Show(p);
    }

    int NextPage(int p, int step) {
        for (int i = 0; i < 3; ++i) {
            // Goes round the pages 1 to 3: from 3 forward (3 + 1 + 2) % 3 + 1 = 1, from 1 back (1
            // - 1 + 2) % 3 + 1 = 3. The third try is the starting page itself, so a lone page with
            // entries is found again.
            p = (p + step + 2) % 3 + 1;
            if (plan.PageHasEntries(p)) return p;
        }
        return p;
    }

    // True when the counts may be created.
    bool Accept(int& p) {
        // Turns to the page of the incomplete entry, changing the caller's page too, so that Run
        // goes on from there.
        if (const int e = IncompletePair(plan); e != 0) {
            p = CreationPage(e);
            Show(p);
            dialogs::FieldMessage(PageRec(p), "Ο αριθμός εγγραφών του αρχείου είναι ασυμπλήρωτος"_cp,
                                  page[static_cast<std::size_t>(p - 1)], CountField(e));
            return false;
        }
        if (plan.Remaining() <= 0) {
            console::MessageBox("Προσοχή : Δεν Υπάρχει Διαθέσιμος Χώρος"_cp);
            return false;
        }
        return true;
    }

    // Runs the pages; true when accepted with F10.
    bool Run() {
        // Starts on the first page that has entries. An F10 that Accept refuses keeps the loop
        // going, and Esc leaves with nothing created.
        int p = plan.PageHasEntries(1) ? 1 : NextPage(1, 1);
        Show(p);
        for (;;) {
            const std::uint8_t key = dialogs::RunForm(page[static_cast<std::size_t>(p - 1)], PageRec(p));
            if (key == dialogs::keycode::kEditDone)
                CountChanged(p);
            else if (key == dialogs::keycode::kEsc)
                return false;
            else if (key == dialogs::keycode::kPgDn || key == dialogs::keycode::kPgUp) {
                p = NextPage(p, key == dialogs::keycode::kPgDn ? 1 : -1);
                Show(p);
            } else if (key == dialogs::keycode::kF10 && Accept(p)) {
                return true;
            }
        }
    }

    void ShowProgress(int e, bool done) {
        const int p = CreationPage(e);
        Show(p);
        // The field before the count is the name; its 31 columns are painted one way while the
        // file is being made and another when done.
        const dialogs::FormField* fld = dialogs::FindField(page[static_cast<std::size_t>(p - 1)], CountField(e) - 1);
        if (fld) console::PaintAttribute(fld->col, fld->row, 31, done ? 3 : 4);
    }
};

bool LoadSizingForms(SizingForm& s) {
    // All three pages and the totals must load; the first failure ends it, and the caller then
    // skips the form.
    const int items[3] = {1, 12, 16};
    for (int i = 0; i < 3; ++i)
        if (!dialogs::LoadForm(5108, items[i], s.page[static_cast<std::size_t>(i)])) return false;
    return dialogs::LoadForm(5108, 13, s.totals);
}

}  // namespace

void CreateApplicationFiles() {
    console::SavedArea* screen = console::SaveArea(0, 79, 0, 23);
    if (!screen) return;
    FileCatalogue cat;
    BuildFileCatalogue(cat, App().yearNumber);
    // A faulty path stops the work before any file is examined or made.
    if (!cat.fault.empty()) {
        console::MessageBox(cat.fault);
        console::RestoreArea(screen);
        console::FreeArea(screen);
        return;
    }
    shell::OpenCompanyParameters("KVT001");
    // A copy, since loading KVT000 next overwrites the shared parameters.
    const shell::CompanyRecord kvt001 = shell::Shell().parameters;
    shell::OpenCompanyParameters("KVT000");
    ProgressStart("Παρακαλώ περιμένετε..."_cp, 41);
    CreationPlan plan;
    const PlanOutcome outcome = ExaminePlan(cat, kvt001.data(), plan);
    if (outcome == PlanOutcome::AllExist) console::StatusLine(console::kStatusWait, "Ολα τα Αρχεία υπάρχουν"_cp, 0);
    if (outcome != PlanOutcome::Ready) {
        console::RestoreArea(screen);
        console::FreeArea(screen);
        return;
    }
    // Remembered because the sizing form needs its own forms file open; the earlier one is opened
    // again at the end.
    const std::string previous = dialogs::OpenFormsName();
    dialogs::OpenFormsFile("");
    SizingForm form{cat, plan};
    // Evaluated left to right: the forms load only from an opened file, and the form runs only
    // when all have loaded.
    if (dialogs::OpenFormsFile("FL00") && LoadSizingForms(form) && form.Run()) {
        StatusClear();
        // The creation calls back for the periods and for progress; the second callback refers to
        // form, which lives until this block is over.
        const bool made = CreatePlannedFiles(
            cat, plan, [](PeriodTable& t) { return EnterPeriods(t); },
            [&form](int e, bool done) { form.ShowProgress(e, done); });
        if (made) {
            console::AlarmSound();
            console::StatusLine(console::kStatusWait, "Η Δημιουργία των Αρχείων έγινε"_cp, 0);
        }
    }
    // Reached whether the files were made, refused or cancelled, so the forms and the screen are
    // given back in each case.
    dialogs::ReleaseForms();
    if (!previous.empty()) dialogs::OpenFormsFile(previous);
    StatusClear();
    console::RestoreArea(screen);
    console::FreeArea(screen);
}

}  // namespace vc::appfiles
