/*
 * Lets the operator edit the periods on a form that works directly on the bytes of a private copy
 * of the table. EnterPeriods prepares the copy, then loops over the keys that RunForm returns.
 * Leaving the inventory date goes through InventoryDateLeft, which may refill the table; F10 goes
 * through ValidatePeriods. The caller's table changes only after that check succeeds.
 */
#include "appfiles/periods_form.h"

#include "console/keys.h"
#include "console/state.h"
#include "console/status_line.h"
#include "core/cp737.h"
#include "core/heap.h"
#include "dialogs/forms.h"
#include "dialogs/line_editor.h"
#include "dialogs/pick_list.h"

namespace vc::appfiles {

namespace {

constexpr int kInventoryDate = 2;  // field of the date of entry 0

// Fields are numbered in pairs from 1: row 0 has 1 and 2, row 12 has 25 and 26.
int NameField(int row) { return 2 * row + 1; }
int DateField(int row) { return 2 * row + 2; }

// The inventory date was left: an empty one resets entry 0, a date asks
// for the distribution and fills the periods.
void InventoryDateLeft(dialogs::Form* form, PeriodTable& t) {
    dialogs::Record rec{t.bytes.data(), t.bytes.size()};
    if (t.Date(0) == 0) {
        t.SetName(0, "Απογραφή"_cp);
        dialogs::RedisplayField(dialogs::FindField(form, NameField(0)), rec);
        dialogs::RedisplayField(dialogs::FindField(form, DateField(0)), rec);
        form->SetCurrent(dialogs::FindField(form, NameField(0)));
        return;
    }
    const PeriodKind kind = ChooseDistribution(t.Kind());
    t.SetKind(kind);
    // An arbitrary distribution leaves the period rows as they stand. The other kinds overwrite
    // rows 1 to 12, so the form is shown again from the record.
    if (kind != PeriodKind::Arbitrary) {
        FillPeriods(kind, t);
        dialogs::ShowForm(form, rec, false, false);
    }
    // Queues Enter as EnterPeriods does for the other fields. The empty-date branch leaves this
    // out because it has set the current field itself.
    console::PushKeyCode(dialogs::keycode::kEnter);
}

}  // namespace

PeriodKind ChooseDistribution(PeriodKind current) {
    std::int32_t mark = 0;
    // The list lives between the mark and the release and must not be used after ReleaseHeap; the
    // picked value is held outside it.
    MarkHeap(mark);
    dialogs::List* list = dialogs::ListNew(0);
    dialogs::ListAdd(list, "Τυχαία"_cp, 1);
    dialogs::ListAdd(list, "Μηνιαία"_cp, 2);
    dialogs::ListAdd(list, "(4-4-5) Εβδομάδες"_cp, 3);
    std::string chosen;
    const std::int32_t v = dialogs::PickFromList(list, "Κατανομή"_cp, static_cast<int>(current) + 1, 50, 8, 12, chosen);
    ReleaseHeap(mark);
    // List values are the kinds plus 1, so the third line, value 3, gives Weeks445 (2). A value
    // outside 1 to 3 means nothing was picked.
    return v >= 1 && v <= 3 ? static_cast<PeriodKind>(v - 1) : PeriodKind::Arbitrary;
}

bool EnterPeriods(PeriodTable& table) {
    PeriodTable work = table;
    PreparePeriods(work, console::Sys().WorkDate());
    // Read before the calls below change the open forms file, so that it can be reopened at the
    // end, also when the form fails to load.
    const std::string previous = dialogs::OpenFormsName();
    dialogs::OpenFormsFile("");
    dialogs::Form* form = nullptr;
    bool accepted = false;
    if (dialogs::OpenFormsFile("FL00") && dialogs::LoadForm(5108, 2, form)) {
        // The record points into the working copy, so what FillPeriods writes there is what the
        // form shows next.
        dialogs::Record rec{work.bytes.data(), work.bytes.size()};
        dialogs::ShowForm(form, rec, true, false);
        form->SetCurrent(dialogs::FindField(form, NameField(0)));
        while (!accepted) {
            console::StatusLine(console::kStatusMessage, "Καθορισμός Περιόδων Χρήσης (F10 για αποδοχή)"_cp, 0);
            const std::uint8_t key = dialogs::RunForm(form, rec);
            if (key == dialogs::keycode::kEditDone) {
                const dialogs::FormField* f = form->Current();
                if (f && f->number == kInventoryDate)
                    InventoryDateLeft(form, work);
                else
                    console::PushKeyCode(dialogs::keycode::kEnter);
            } else if (key == dialogs::keycode::kF10) {
                const PeriodCheck check = ValidatePeriods(work);
                if (check.ok) {
                    accepted = true;
                } else {
                    // The faulty row and column become a field number: a wrong date in row 3 is
                    // field 8. The loop then goes on with the entries kept.
                    const int field = check.field == PeriodField::Name ? NameField(check.row) : DateField(check.row);
                    dialogs::FieldMessage(rec, check.message, form, field);
                }
            }
        }
        table = work;
    }
    dialogs::ReleaseForms();
    if (!previous.empty()) dialogs::OpenFormsFile(previous);
    console::StatusLine(console::kStatusClear, {}, 0);
    return accepted;
}

}  // namespace vc::appfiles
