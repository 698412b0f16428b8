// Editing the fields of a form and the key loop between them.
#include "dialogs/form_services.h"
#include "dialogs/forms.h"

#include "console/keys.h"
#include "console/screen.h"
#include "convert/text_pad.h"
#include "core/bytes.h"
#include "dialogs/fields.h"
#include "dialogs/line_editor.h"
#include "dialogs/state.h"

#include <cmath>
#include <cstring>

namespace vc::dialogs {

using namespace keycode;

namespace {

// Runs the editor of the field's type on the value buffer.
void RunFieldEditor(const FormField& f) {
    // The editors work on a value at the start of the shared value buffer: most cases take it out
    // as a typed value, edit it and put it back in the same encoding. The buffer must hold the
    // field's value before this runs.
    std::uint8_t* v = Dialogs().valueBuffer.data();
    const bool opt0 = f.Has(kOptKeep), opt6 = f.Has(kOptTypeFlag);
    const int col = f.col, row = f.row, w = f.width;
    switch (f.type) {
        case kFieldInt16: {
            std::int16_t x = GetI16(v, 0);
            // The type flag moves the lower limit from 0 to -32767, so the range is symmetric. The
            // keep option is passed on only for a value other than 0; dates, times and the other
            // numbers follow the same rule.
            SmallIntField("", x, col, row, w, opt6 ? -32767 : 0, 32767, opt0 && x != 0);
            PutI16(v, 0, x);
            break;
        }
        case kFieldDate: {
            convert::PackedDate d = GetU16(v, 0);
            DateField("", d, col, row, opt6, opt0 && d != 0);
            PutU16(v, 0, d);
            break;
        }
        case kFieldText:
            // This editor changes the buffer in place, so nothing is put back afterwards.
            ScrollingTextField("", v, col, row, w, f.size, convert::PrintableChars(), convert::CharSet{}, opt6, opt0,
                               f.Has(kOptResume));
            break;
        case kFieldCounted: {
            // The first byte of a counted text is its length, so a field of size 20 holds at most
            // 19 characters.
            std::string t(GetPStr(v, 0, f.size - 1u));
            EditScrollingLine("", t, col, row, w, f.size - 1, convert::PrintableChars(), convert::CharSet{},
                              opt0 && !t.empty(), f.Has(kOptResume));
            // Pads to the field's width but never shortens: a text already longer than the width
            // keeps its own length.
            if (opt6) t = convert::PadRight(t, ' ', std::max<int>(w, static_cast<int>(t.size())));
            PutPStr(v, 0, f.size - 1u, t);
            break;
        }
        case kFieldInt32: {
            std::int32_t x = GetI32(v, 0);
            LongIntField("", x, col, row, w, opt6 ? -2147483647 : 0, 2147483647, opt0 && x != 0);
            PutI32(v, 0, x);
            break;
        }
        case kFieldBits:
        case kFieldByte: {
            std::int16_t x = static_cast<std::int16_t>(GetU16(v, 0));
            // For a bit field the size counts bits: size 3 gives (1 << 3) - 1 = 7 as the highest
            // value.
            const int max = f.type == kFieldByte ? 255 : (1 << f.size) - 1;
            SmallIntField("", x, col, row, w, 0, max, opt0 && x != 0);
            PutU16(v, 0, static_cast<std::uint16_t>(x));
            break;
        }
        case kFieldYesNo: {
            // Any word other than 0 counts as yes, but what goes back is exactly 1 or 0.
            bool a = GetU16(v, 0) != 0;
            YesNoField("", a, col, row, opt0);
            PutU16(v, 0, a ? 1 : 0);
            break;
        }
        case kFieldNumber:
        case kFieldAmount: {
            double x = GetF64(v, 0);
            NumberField("", x, col, row, w, f.decimals, opt6 ? -1e15 : 0, 1e15, f.Has(kOptThousands), opt0 && x != 0);
            PutF64(v, 0, x);
            break;
        }
        case kFieldTime: {
            int m = GetU16(v, 0);
            TimeField("", m, col, row, opt0 && m != 0);
            PutU16(v, 0, static_cast<std::uint16_t>(m));
            break;
        }
        default:
            break;
    }
}

// True for a field the cursor must not rest on: one marked skip or one of type none.
bool Passes(const FormField* f) { return f->skip != 0 || f->type == kFieldNone; }

// From the field, steps fields forward (or back), then on in the same
// direction past the fields the cursor does not stop at, at most a full
// circle.
FormField* Step(Form* form, FormField* from, int steps, bool forward) {
    // The index is not wrapped here, so Form::Field has to take indexes below 0 and past the last
    // field. Fields passed over count as steps of the first jump: 3 steps from field 2 lead to
    // field 5, and only if 5 is passed over is 6 tried.
    const int n = form->FieldCount();
    int i = form->IndexOf(from);
    const int d = forward ? 1 : -1;
    // A count of 0, which a field has when its source gives no up= or down=, still moves one
    // field.
    i += d * std::max(steps, 1);
    for (int k = 0; k < n && Passes(form->Field(i)); ++k) i += d;
    FormField* to = form->Field(i);
    // When no field can hold the cursor, it stays where it was.
    return Passes(to) ? from : to;
}

void Move(Form* form, std::uint8_t code) {
    FormField* f = form->Current();
    if (!f) return;
    switch (code) {
        case kLeft:
        case kBackspace:
            form->SetCurrent(Step(form, f, 1, false));
            break;
        case kRight:
            form->SetCurrent(Step(form, f, 1, true));
            break;
        case kUp:
            form->SetCurrent(Step(form, f, f->UpCount(), false));
            break;
        case kDown:
            form->SetCurrent(Step(form, f, f->DownCount(), true));
            break;
        default:
            break;
    }
}

void EnterMove(Form* form) {
    const FormField* f = form->Current();
    if (!f) return;
    // Indexed by the field's enter setting, 0 to 3. The order must stay that of the words next,
    // previous, down and up in the form source.
    static constexpr std::uint8_t kMoves[4] = {kRight, kLeft, kDown, kUp};
    Move(form, kMoves[f->EnterMove()]);
}

bool IsService(std::uint8_t code) { return code == kF1 || code == kF2 || code == kF9; }

// The edit that RunForm and EditFormField share: the key goes back for the
// editor to read first (Home starts it without a key).
void EditWithKey(FormField* f, std::uint8_t code, Record record) {
    if (code != kHome) console::PushKeyCode(code);
    EditField(f, record);
}

// A left click in the window: the field under it becomes current.
void ClickField(Form* form) {
    const int mc = console::MouseCol(), mr = console::MouseRow();
    for (int i = 0; i < form->FieldCount(); ++i) {
        FormField* f = form->Fields() + i;
        // The search ends at the first field below the mouse row, so it counts on the fields being
        // stored in order of their rows.
        if (f->row > mr) break;
        // The hit area takes in one column on either side, where the brackets stand: a field at
        // column 10 with width 5 answers to columns 9 to 15.
        if (f->row == mr && mc >= f->col - 1 && mc <= f->col + f->width) {
            if (Passes(f))
                console::RefusalSound();
            else
                form->SetCurrent(f);
            return;
        }
    }
}

bool InWindow(const Form* form, int col, int row) {
    const FormHeader& h = form->header;
    return col >= h.windowLeft && col <= h.windowRight && row >= h.windowTop && row <= h.windowBottom;
}

}  // namespace

// The order of the calls is fixed: reading fills the shared value buffer, the editor changes it,
// and writing takes the result from it into the record before the field is shown again.
void EditField(FormField* f, Record record) {
    if (f->type == kFieldNone) return;
    f->shown = 1;
    ReadFieldValue(*f, record);
    RunFieldEditor(*f);
    WriteFieldValue(*f, record);
    RedisplayField(f, record);
}

console::Key FormReadKey([[maybe_unused]] Form* form, const FormField* f) {
    int col = 0, row = 0;
    if (f) {
        // In a date with the weekday flag the cursor goes 4 columns further right, so a field at
        // column 10 gets it at column 14.
        col = f->col + (f->type == kFieldDate && f->Has(kOptTypeFlag) ? 4 : 0);
        row = f->row;
    }
    for (;;) {
        // Set again on every pass, because the menu hook may have left the cursor elsewhere.
        console::GotoXY(col, row);
        const console::Key k = console::ReadKeyWithMouseMode(9);
        const std::uint16_t word = console::LastKeyWord();
        if (!console::IsAltKey(word)) return k;
        DialogsState& s = Dialogs();
        // The key word is put back in the queue as well as passed to the hook. After the hook or
        // the refusal the loop waits for another key, so an Alt key is never returned.
        if (s.hooks.formMenuKey && s.menuCounter > 128) {
            console::PushKey(word);
            s.hooks.formMenuKey(word);
        } else {
            console::RefusalSound();
        }
    }
}

// Returns 0 after a click inside the window, kEditDone after editing a field with the ends option,
// and otherwise the control key that the form does not handle itself.
std::uint8_t RunForm(Form* form, Record record) {
    if (form->Current() && Passes(form->Current())) Move(form, kRight);
    for (;;) {
        FormField* f = form->Current();
        console::Key k = FormReadKey(form, f);
        // Tested before the key is looked at. The click only changes the current field and ends
        // the call, so the caller has to call again to go on with the form.
        if (console::MouseAction() == 1 && InWindow(form, console::MouseCol(), console::MouseRow())) {
            ClickField(form);
            return 0;
        }
        if (k.control && k.code == kEnter) {
            EnterMove(form);
            continue;
        }
        if (k.control) {
            if (IsService(k.code)) {
                RunFieldService(k.code, form, f, record);
                continue;
            }
            if (k.code == kLeft || k.code == kBackspace || k.code == kUp || k.code == kRight || k.code == kDown) {
                Move(form, k.code);
                continue;
            }
            // Home and End fall through to the edit below, while other control keys left at this
            // point go to the caller. Characters outside the printable set are dropped without a
            // sound.
            if (k.code != kEnd && k.code != kHome) return k.code;
        } else if (!convert::PrintableChars().Has(k.code)) {
            continue;
        }
        if (!f || Passes(f)) {
            console::RefusalSound();
            continue;
        }
        EditWithKey(f, k.code, record);
        if (f->Has(kOptEnds)) return kEditDone;
        // A finished edit moves on just as Enter without an edit does.
        EnterMove(form);
    }
}

// Edits one field once. Unlike RunForm it hands arrows and Enter back to the caller unhandled;
// only the service keys keep it waiting. The field is cleared first unless it has the no-clear
// option, and a null field gives 0.
std::uint8_t EditFormField(Form* form, FormField* field, Record record) {
    if (!field) return 0;
    if (!field->Has(kOptNoClear)) ClearField(field, record);
    form->SetCurrent(field);
    for (;;) {
        const console::Key k = FormReadKey(form, field);
        if (k.control && IsService(k.code)) {
            RunFieldService(k.code, form, field, record);
            continue;
        }
        if (k.control && k.code != kHome && k.code != kEnd) return k.code;
        EditWithKey(field, k.code, record);
        return kEditDone;
    }
}

}  // namespace vc::dialogs
