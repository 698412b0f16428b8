// STAND-IN: the shell's screen layer over the console and the forms file
// reader until the field editors, pick lists and forms of the dialogs
// library are merged; then this file gives way to calls of theirs.
#include <algorithm>
#include <tuple>
#include <utility>
#include <cstdio>

#include "console/keys.h"
#include "console/message_box.h"
#include "console/screen.h"
#include "console/state.h"
#include "console/window.h"
#include "core/bytes.h"
#include "core/cp737.h"
#include "core/environment.h"
#include "dialogs/char_sets.h"
#include "dialogs/dates.h"
#include "dialogs/fields.h"
#include "dialogs/frm_format.h"
#include "dialogs/line_editor.h"
#include "dialogs/numbers.h"
#include "dialogs/state.h"
#include "platform/files.h"
#include "shell/shell_files.h"
#include "shell/shell_ui.h"

namespace vc::shell::ui {

// A form with its cursor. current is an index into def.fields, not a field number: CurrentField
// turns it into one, and RunForm alone moves it, modulo the count, so it stays in range.
class LoadedForm {
public:
    dialogs::FormDefinition def;
    int current = 0;
};

namespace {
// Falls back to the last field when no field has the number: with fields 1, 2 and 5, asking for 3
// gives 5. Null therefore means a form without fields, and the callers here test for just that.
const dialogs::FormField* FieldOf(LoadedForm* f, int number) {
    if (f->def.fields.empty()) return nullptr;
    for (const auto& fd : f->def.fields)
        if (fd.number == number) return &fd;
    return &f->def.fields.back();
}

// A field colour of 0 stands for the colour set in the system record.
int FieldColour(const dialogs::FormField& f) {
    return f.Colour() == 0 ? console::Sys().Byte(console::sysoff::kFormFieldColour) : f.Colour();
}

std::string ValueText(const dialogs::FormField& f, std::span<const std::uint8_t> rec) {
    // Eight bytes, the size of the double read below, are asked for whatever the field's own size,
    // so a two-byte date close to the end of the record also comes back as an empty text.
    if (f.offset + 8u > rec.size() && f.type != dialogs::kFieldCounted) return {};
    const std::uint8_t* v = rec.data() + f.offset;
    std::string t;
    switch (f.type) {
        case dialogs::kFieldInt16: t = std::to_string(GetI16(v, 0)); break;
        case dialogs::kFieldDate: t = dialogs::DateToText(GetU16(v, 0), false); break;
        // The field's size counts the length byte: a size of 31 holds up to 30 characters.
        case dialogs::kFieldCounted: t = std::string(GetPStr(v, 0, f.size - 1)); break;
        case dialogs::kFieldByte: t = std::to_string(v[0]); break;
        case dialogs::kFieldTime: t = dialogs::TimeToText(GetU16(v, 0)); break;
        case dialogs::kFieldNumber: t = dialogs::FormatNumber(GetF64(v, 0), f.decimals, false); break;
        default: break;
    }
    // Numbers are padded on the left, so 42 in a width of 6 gets four leading blanks; texts, dates
    // and times are padded on the right.
    const bool right = f.type != dialogs::kFieldCounted && f.type != dialogs::kFieldDate && f.type != dialogs::kFieldTime;
    if (t.size() < f.width) t = right ? std::string(f.width - t.size(), ' ') + t : t + std::string(f.width - t.size(), ' ');
    return t.substr(0, f.width);
}

void DrawField(const dialogs::FormField& f, std::span<const std::uint8_t> rec) {
    if (f.type == dialogs::kFieldNone) return;
    std::string t = ValueText(f, rec);
    // The field's column is that of its value, so the opening bracket goes one column before it:
    // at column 20 with width 8 the brackets stand in 19 and 28.
    if (!f.Has(dialogs::kOptNoBrackets)) t = "[" + t + "]";
    console::WriteText(t, f.col - (f.Has(dialogs::kOptNoBrackets) ? 0 : 1), f.row, FieldColour(f));
}

}  // namespace

// Reads the whole file into memory and parses it at once. ok_ is set at the very end, so callers
// must test ok() first; a file that fails to parse gives no message, unlike one that can't be
// opened.
FormsFile::FormsFile(std::string_view name) {
    const std::string path = WithSeparator(console::Sys().FormsDirectory()) + std::string(name) + ".FRM";
    platform::FileHandle h = 0;
    if (platform::OsOpen(h, path, SharedOpenMode(), false) != 0) {
        console::MessageBox("Το αρχείο Φορμών "_cp.str() + path + " δεν υπάρχει."_cp.str());
        return;
    }
    std::uint32_t size = 0;
    platform::OsSize(h, size);
    std::vector<std::uint8_t> bytes(size);
    std::uint16_t done = 0;
    for (std::uint32_t at = 0; at < size; at += done) {
        // The count of a read is 16 bits wide, hence the blocks: 130000 bytes are read as 60000,
        // 60000 and 10000.
        const auto n = static_cast<std::uint16_t>(std::min<std::uint32_t>(size - at, 60000));
        // A read of no bytes must end the loop too, since at would no longer advance.
        if (platform::OsRead(h, bytes.data() + at, static_cast<std::int32_t>(at), done, n) != 0 || done == 0) break;
    }
    platform::OsClose(h);
    auto contents = dialogs::ReadFormsFile(bytes);
    if (!contents.error.empty()) return;
    for (auto& d : contents.forms) {
        auto f = std::make_unique<LoadedForm>();
        f->def = std::move(d);
        forms_.push_back(std::move(f));
    }
    ok_ = true;
}

// Defined here, where LoadedForm is complete, because unique_ptr must see the whole type to delete
// it.
FormsFile::~FormsFile() = default;

// The form remains owned by this object, so the pointer must not outlive it. Loading the same form
// twice gives the same LoadedForm, its current field included.
LoadedForm* FormsFile::Load(int form, int item) {
    for (auto& f : forms_)
        if (f->def.form == form && f->def.item == item) return f.get();
    console::MessageBox("Ανύπαρκτη φόρμα : "_cp.str() + std::to_string(form) + "-" + std::to_string(item));
    return nullptr;
}

// Paints from back to front: background, frame, texts, labels, fields, so a later item covers an
// earlier one. Without a window of its own the form clears the full width of rows 1 to 23 and
// leaves row 0 as it was.
void ShowForm(LoadedForm* form, std::span<std::uint8_t> record) {
    const auto& h = form->def.header;
    if (h.windowOn) console::FillBox(' ', h.windowLeft, h.windowRight, h.windowTop, h.windowBottom, h.colour);
    else console::FillBox(' ', 0, 79, 1, 23, 0);
    if (h.frameOn) console::DrawFrame(h.frameLeft, h.frameRight, h.frameTop, h.frameBottom, h.colour);
    for (const auto& t : form->def.texts) console::WriteText(t.text.view(), t.col, t.row, h.colour);
    for (const auto& l : form->def.labels) console::WriteText(l.text.view(), l.col, l.row, h.colour);
    for (const auto& f : form->def.fields) DrawField(f, record);
}

FieldSpot SpotOf(LoadedForm* form, int field) {
    const auto* f = FieldOf(form, field);
    return f ? FieldSpot{f->col, f->row, f->width} : FieldSpot{};
}

void Redisplay(LoadedForm* form, int field, std::span<std::uint8_t> record) {
    if (const auto* f = FieldOf(form, field)) DrawField(*f, record);
}

int CurrentField(LoadedForm* form) {
    return form->def.fields.empty() ? 0 : form->def.fields[form->current].number;
}

// Reads the first key itself: a control key other than 26 and 30 leaves the field untouched and
// goes back to the caller, which decides where to move. Other keys start the edit, and the record
// is changed in place. The result is then kFieldDone, whichever key ended the editor.
std::uint8_t EditField(LoadedForm* form, int field, std::span<std::uint8_t> record) {
    const auto* f = FieldOf(form, field);
    if (!f) return 0;
    console::GotoXY(f->col, f->row);
    const console::Key first = console::ReadKey();
    if (first.control && first.code != 26 && first.code != 30) return first.code;
    // Pushed back so that the field editor receives it as its own first key; 30 merely opens the
    // editor and is dropped.
    if (first.code != 30) console::PushKeyCode(first.code);
    std::uint8_t* v = record.data() + f->offset;
    auto& ds = dialogs::State();
    // The dialogs state is shared by the whole program, so the flag is put back as found after the
    // edit.
    const bool escWas = ds.escEndsInput;
    ds.escEndsInput = true;
    const bool keep = f->Has(dialogs::kOptKeep);
    if (f->type == dialogs::kFieldDate) {
        dialogs::PackedDate d = GetU16(v, 0);
        // The keep option counts only when a date is stored; a zero date is passed with keep off,
        // as zero is for the numbers below.
        dialogs::DateField("", d, f->col, f->row, false, keep && d != 0);
        PutU16(v, 0, d);
    } else if (f->type == dialogs::kFieldNumber) {
        double x = GetF64(v, 0);
        dialogs::NumberField("", x, f->col, f->row, f->width, f->decimals, 0, 1e15, false, keep && x != 0);
        PutF64(v, 0, x);
    } else if (f->type == dialogs::kFieldByte) {
        // The editor works on a 16-bit number; the limits 0 and 255 are those of the byte it is
        // stored back into.
        std::int16_t b = v[0];
        dialogs::SmallIntField("", b, f->col, f->row, f->width, 0, 255, keep && b != 0);
        v[0] = static_cast<std::uint8_t>(b);
    } else if (f->type == dialogs::kFieldCounted) {
        std::string t(GetPStr(v, 0, f->size - 1));
        dialogs::EditLine("", t, f->col, f->row, f->width, dialogs::PrintableChars(), keep);
        PutPStr(v, 0, f->size - 1, t);
    }
    ds.escEndsInput = escWas;
    // Drawn again from the record, so that padding, brackets and colour are the form's and not the
    // editor's.
    DrawField(*f, record);
    return kFieldDone;
}

// Runs EditField on one field after another until a field marked kOptEnds has been edited or a key
// comes that doesn't move between fields; that key is the result. current is kept, so a later call
// resumes at the same field. A form without fields answers as if Esc had been pressed.
std::uint8_t RunForm(LoadedForm* form, std::span<std::uint8_t> record) {
    auto& fields = form->def.fields;
    if (fields.empty()) return kEsc;
    for (;;) {
        const auto& f = fields[form->current];
        const std::uint8_t key = EditField(form, f.number, record);
        if (key == kFieldDone && f.Has(dialogs::kOptEnds)) return kFieldDone;
        if (key == kFieldDone || key == kEnter || key == 22 || key == 12) {
            form->current = (form->current + 1) % static_cast<int>(fields.size());
        } else if (key == 11 || key == 8) {
            // The count is added before taking 1 away because % of a negative number is negative:
            // with 3 fields, going back from 0 gives (0 + 3 - 1) % 3 = 2.
            form->current = (form->current + static_cast<int>(fields.size()) - 1) % static_cast<int>(fields.size());
        } else {
            return key;
        }
    }
}

TextInput ReadHidden(std::string_view prompt, int col, int row, int max) {
    auto& ds = dialogs::State();
    const auto saved = std::make_pair(ds.echoInput, ds.escEndsInput);
    ds.echoInput = false;
    ds.escEndsInput = true;
    TextInput in;
    dialogs::EditLine(prompt, in.text, col, row, max, dialogs::PrintableChars(), false);
    std::tie(ds.echoInput, ds.escEndsInput) = saved;
    in.key = ds.lastInputKey;
    // An input counts as aborted only when Esc ended it; for another ending key the caller looks
    // at key.
    in.aborted = ds.inputAborted && in.key == kEsc;
    return in;
}

// A current value of 0 is passed on as nothing to keep. The value is held in 16 bits, so current
// and max must fit there.
NumberInput AskNumber(std::string_view prompt, int col, int row, int width, int max, int current) {
    auto& ds = dialogs::State();
    const auto saved = std::make_pair(ds.escEndsInput, ds.listKeyEndsInput);
    ds.escEndsInput = true;
    ds.listKeyEndsInput = true;
    std::int16_t v = static_cast<std::int16_t>(current);
    dialogs::SmallIntField(prompt, v, col, row, width, 0, max, current != 0);
    std::tie(ds.escEndsInput, ds.listKeyEndsInput) = saved;
    return {v, ds.inputAborted && ds.lastInputKey == kEsc, ds.lastInputKey};
}

bool InputAborted() { return dialogs::State().inputAborted; }
std::uint8_t LastInputKey() { return dialogs::State().lastInputKey; }

// Gives the value of the line chosen with Enter, or 0 after Esc, so a line whose own value is 0
// can't be told from a refusal.
int PickLine(std::string_view title, const std::vector<ListLine>& lines, int left, int top, int bottom, int current) {
    std::size_t longest = title.size() + 2;
    for (const auto& l : lines) longest = std::max(longest, l.text.size());
    // The box is as wide as the longest line, or the title with two more columns, but ends at
    // column 78 at the latest: left 10 and longest 20 give 29.
    const int right = std::min(78, left + static_cast<int>(longest) - 1);
    console::WindowRecord w;
    const console::TitledBoxSize box = console::OpenTitledBox(title, left, right, top + 1, bottom - 1, w);
    int at = 0;
    // With several lines of the current value the last one is marked; with none, the first line.
    for (std::size_t i = 0; i < lines.size(); ++i)
        if (lines[i].value == current) at = static_cast<int>(i);
    int result = 0;
    for (;;) {
        const int first = std::max(0, at - box.bodyRows + 1);
        for (int r = 0; r < box.bodyRows; ++r) {
            // Cleared even past the end of the list, so that no text of the previous position
            // stays behind.
            console::WindowClearRow(w, 2 + r);
            const int i = first + r;
            if (i < static_cast<int>(lines.size())) console::WindowWrite(lines[i].text, w, 0, 2 + r);
            console::WindowMarkRow(w, 2 + r, box.width, i == at);
        }
        const console::Key k = console::ReadKey();
        if (k.control && k.code == 13) {
            result = lines[at].value;
            break;
        }
        if (k.control && k.code == 27) break;
        if (k.control && k.code == 22 && at + 1 < static_cast<int>(lines.size())) ++at;
        if (k.control && k.code == 11 && at > 0) --at;
    }
    console::CloseWindow(w);
    return result;
}

}  // namespace vc::shell::ui
