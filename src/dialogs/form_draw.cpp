// Drawing forms and the values of their fields.
#include "dialogs/forms.h"

#include "console/screen.h"
#include "console/state.h"
#include "console/status_line.h"
#include "convert/dates.h"
#include "convert/numbers.h"
#include "convert/text_pad.h"
#include "core/bytes.h"
#include "dialogs/fields.h"
#include "dialogs/state.h"

#include <cstring>

namespace vc::dialogs {

namespace {

bool IsBitField(const FormField& f) { return f.type == kFieldBits || f.type == kFieldYesNo; }
// For a bit field size counts bits, while for the other types it counts bytes.
int BitCount(const FormField& f) { return f.type == kFieldYesNo ? 1 : f.size; }
// Bit fields are read and written through a whole 16-bit word, so both of its bytes must lie in
// the record.
std::size_t ValueBytes(const FormField& f) { return IsBitField(f) ? 2 : f.size; }
// The sum is made in size_t so that it cannot wrap in the narrower types of the form.
bool InRecord(const FormField& f, Record r) { return std::size_t{f.offset} + ValueBytes(f) <= r.size(); }

// Moves col one to the left when brackets are added, so the value itself stays at f.col: a field
// at column 10 of width 5 has its brackets at 9 and 15. Callers must write at the returned col.
std::string Brackets(const FormField& f, std::string text, int& col) {
    col = f.col;
    if (f.Has(kOptNoBrackets)) return text;
    const auto& sys = console::Sys();
    col = f.col - 1;
    return std::string(1, static_cast<char>(sys.Byte(console::sysoff::kFieldOpen))) + text +
           static_cast<char>(sys.Byte(console::sysoff::kFieldClose));
}

std::string Placeholder(const FormField& f) {
    std::string p(f.width, static_cast<char>(console::Sys().FormFill()));
    // In a date of width 12 the first 4 positions belong to the weekday, which is not typed, so
    // only the other 8 show the fill character.
    if (f.type == kFieldDate && f.Has(kOptTypeFlag) && f.width == 12) p.replace(0, 4, "    ");
    return p;
}

std::string RightAligned(const std::string& t, int width) {
    // A number too wide is replaced by stars, since a cut one would read as another value: 12345
    // in width 3 gives "***".
    if (static_cast<int>(t.size()) > width) return std::string(static_cast<std::size_t>(width), '*');
    return convert::PadLeft(t, ' ', width);
}

// Formats whatever is in the shared valueBuffer, so ReadFieldValue must have run for the same
// field just before.
std::string ValueText(const FormField& f) {
    const std::uint8_t* v = Dialogs().valueBuffer.data();
    const int w = f.width;
    switch (f.type) {
        case kFieldInt16:
            return RightAligned(convert::IntToText(GetI16(v, 0)), w);
        case kFieldDate:
            return convert::DateToText(GetU16(v, 0), f.Has(kOptTypeFlag));
        case kFieldText: {
            std::string t(reinterpret_cast<const char*>(v), f.size);
            // Unused bytes of a text are zero, and are shown as blanks.
            for (char& c : t)
                if (c == '\0') c = ' ';
            return convert::PadRight(t, ' ', w);
        }
        case kFieldCounted:
            // size includes the length byte, leaving size - 1 for the text; the test keeps a size
            // of 0 from wrapping round.
            return convert::PadRight(GetPStr(v, 0, f.size > 0 ? f.size - 1u : 0u), ' ', w);
        case kFieldInt32:
            return RightAligned(convert::IntToText(GetI32(v, 0)), w);
        case kFieldBits:
        case kFieldByte:
            // Reading 16 bits works for a single byte too, because ReadFieldValue clears both
            // bytes of the buffer first.
            return RightAligned(convert::IntToText(GetU16(v, 0)), w);
        case kFieldYesNo:
            return GetU16(v, 0) ? "N" : "O";
        case kFieldNumber:
        case kFieldAmount: {
            double x = GetF64(v, 0);
            int dec = f.decimals;
            if (f.type == kFieldAmount && Dialogs().hooks.secondCurrency) x = Dialogs().hooks.secondCurrency(x, dec);
            const std::string t = FitNumber(x, dec, f.Has(kOptThousands), w);
            // FitNumber returns an empty text when the number has no room, which becomes stars
            // here.
            return t.empty() ? std::string(static_cast<std::size_t>(w), '*') : convert::PadLeft(t, ' ', w);
        }
        case kFieldTime:
            return convert::TimeToText(GetU16(v, 0));
        default:
            return {};
    }
}

// Hidden when the field's level and the user's add up to more than 7: a field of level 5 shows for
// access levels up to 2 and is blank from 3.
bool HiddenByAccess(const FormField& f) { return 7 - f.AccessLevel() < console::Sys().AccessLevel(); }

}  // namespace

void ReadFieldValue(const FormField& f, Record record) {
    auto& buf = Dialogs().valueBuffer;
    // The copy below fills only the first byte, while the value is later read as 16 bits.
    if (f.type == kFieldByte) buf[0] = buf[1] = 0;
    if (!InRecord(f, record)) {
        // A field reaching past the end of the record reads as zero, so a short record is
        // accepted.
        std::memset(buf.data(), 0, ValueBytes(f));
        return;
    }
    if (IsBitField(f)) {
        const unsigned word = GetU16(record.data(), f.offset);
        const unsigned mask = (1u << BitCount(f)) - 1;
        // Three bits starting at bit 4 of 0x0050 give 0x50 >> 4 = 5, and the mask of 7 removes the
        // neighbours above them.
        PutU16(buf.data(), 0, static_cast<std::uint16_t>((word >> f.FirstBit()) & mask));
        return;
    }
    std::memcpy(buf.data(), record.data() + f.offset, f.size);
}

void WriteFieldValue(const FormField& f, Record record) {
    const auto& buf = Dialogs().valueBuffer;
    // The counterpart of the zero read: a field outside the record is not written.
    if (!InRecord(f, record)) return;
    if (IsBitField(f)) {
        const unsigned mask = ((1u << BitCount(f)) - 1) << f.FirstBit();
        const unsigned word = GetU16(record.data(), f.offset);
        // Bits that do not fit are dropped, so they cannot spill into neighbouring fields: 9 in
        // three bits at bit 4 is 0x90 & 0x70 = 0x10, stored as 1.
        const unsigned v = (static_cast<unsigned>(GetU16(buf.data(), 0)) << f.FirstBit()) & mask;
        PutU16(record.data(), f.offset, static_cast<std::uint16_t>((word & ~mask) | v));
        return;
    }
    std::memcpy(record.data() + f.offset, buf.data(), f.size);
}

// Gives false and leaves value untouched for types that are not plain numbers, among them dates,
// times and yes/no. The shared valueBuffer is overwritten in either case.
bool FieldNumber(const FormField& f, Record record, double& value) {
    ReadFieldValue(f, record);
    const std::uint8_t* v = Dialogs().valueBuffer.data();
    switch (f.type) {
        case kFieldInt16:
            value = GetI16(v, 0);
            return true;
        case kFieldBits:
        case kFieldByte:
            value = GetU16(v, 0);
            return true;
        case kFieldInt32:
            value = GetI32(v, 0);
            return true;
        case kFieldNumber:
        case kFieldAmount:
            value = GetF64(v, 0);
            return true;
        default:
            return false;
    }
}

FieldShown FieldText(FormField* field, Record record) {
    FieldShown r;
    // A field not shown gives its placeholder whatever the record holds, and the record is not
    // read.
    if (!field->shown) {
        r.text = Brackets(*field, Placeholder(*field), r.col);
        return r;
    }
    ReadFieldValue(*field, record);
    r.text = Brackets(*field, ValueText(*field), r.col);
    return r;
}

void RedisplayField(FormField* field, Record record) {
    if (field->type == kFieldNone) return;
    FieldShown t = FieldText(field, record);
    // Blanks of the same length cover the brackets as well, so nothing of an earlier display stays
    // behind.
    if (HiddenByAccess(*field)) t.text.assign(t.text.size(), ' ');
    console::WriteText(t.text, t.col, field->row, field->Colour());
}

// Paints from back to front: background, frame, texts, labels, then empty placeholders. The
// record's values are not drawn here but by ShowForm afterwards.
void DrawForm(Form* form) {
    const FormHeader& h = form->header;
    if (h.windowOn)
        console::FillBox(' ', h.windowLeft, h.windowRight, h.windowTop, h.windowBottom, h.colour);
    else
        console::FillBox(' ', 0, 79, 1, 23, 0);
    if (h.frameOn) console::DrawFrame(h.frameLeft, h.frameRight, h.frameTop, h.frameBottom, h.colour);
    for (int i = 0; i < form->TextCount(); ++i) {
        const FormText& t = form->Texts()[i];
        console::WriteText(t.text.view(), t.col, t.row, h.colour);
    }
    for (int i = 0; i < form->LabelCount(); ++i) {
        const FormLabel& l = form->Labels()[i];
        console::WriteText(l.text.view(), l.col, l.row, h.colour);
    }
    for (int i = 0; i < form->FieldCount(); ++i) {
        const FormField& f = form->Fields()[i];
        if (f.type == kFieldNone) continue;
        int col = 0;
        const std::string p = Brackets(f, Placeholder(f), col);
        console::WriteText(p, col, f.row, f.Colour());
    }
    if (!Dialogs().scrollMarks) return;
    // The scroll marks go on the right frame line, found by reading the screen for its top right
    // corner, either in the window's own corner or one cell diagonally outside it. With the corner
    // inside a window of rows 3 to 20, the marks land on rows 4 and 19; with it outside, on 3 and
    // 20.
    const std::uint8_t corner = console::Sys().Frame(console::kTopRight);
    int col = -1, top = 0, bottom = 0;
    if (console::ReadChar(h.windowRight, h.windowTop) == corner) {
        col = h.windowRight;
        top = h.windowTop + 1;
        bottom = h.windowBottom - 1;
    } else if (h.windowTop > 0 && console::ReadChar(h.windowRight + 1, h.windowTop - 1) == corner) {
        col = h.windowRight + 1;
        top = h.windowTop;
        bottom = h.windowBottom;
    }
    // Without a corner in either place there is no frame line to carry the marks.
    if (col < 0) return;
    console::WriteText("\x1E", col, top, h.colour);
    console::WriteText("\x1F", col, bottom, h.colour);
}

void ShowForm(Form* form, Record record, bool drawBackground, bool keepShown) {
    if (drawBackground) DrawForm(form);
    for (int i = 0; i < form->FieldCount(); ++i) {
        FormField* f = form->Fields() + i;
        // With keepShown, fields that were not shown stay placeholders; otherwise each field now
        // shows its value.
        if (!keepShown) f->shown = 1;
        RedisplayField(f, record);
    }
}

void ClearField(FormField* field, Record record) {
    if (field->type == kFieldNone) return;
    if (field->shown) {
        // Must come before the redraw, which then paints the placeholder instead of the old value.
        // A field already not shown needs no repaint.
        field->shown = 0;
        RedisplayField(field, record);
    }
    Dialogs().valueBuffer.fill(0);
    // Going through WriteFieldValue clears only the field's own bits when it shares a word with
    // others.
    WriteFieldValue(*field, record);
}

void ClearFields(Form* form, Record record, bool all, bool redraw, bool clearSpared) {
    if (form->FieldCount() == 0) return;
    form->SetCurrent(form->Fields());
    for (int i = 0; i < form->FieldCount(); ++i) {
        FormField* f = form->Fields() + i;
        // all overrides both options. Without it, kOptNeverClear always protects a field, and
        // kOptNoClear does so unless clearSpared is set.
        const bool clear = all || (!f->Has(kOptNeverClear) && (clearSpared || !f->Has(kOptNoClear)));
        if (clear) {
            // Dropping the mark beforehand makes ClearField skip its repaint while still zeroing
            // the record.
            if (!redraw) f->shown = 0;
            ClearField(f, record);
        } else if (redraw) {
            RedisplayField(f, record);
        }
    }
}

FormField* FindField(Form* form, int number) {
    if (form->FieldCount() == 0) return nullptr;
    for (int i = 0; i < form->FieldCount(); ++i)
        if (form->Fields()[i].number == number) return form->Fields() + i;
    // An unknown number gives the last field, so null means only that the form has no fields.
    return form->Fields() + form->FieldCount() - 1;
}

void SetFieldShown(Form* form, Record record, int number, bool redraw, bool shown) {
    FormField* f = FindField(form, number);
    if (!f) return;
    f->shown = shown ? 1 : 0;
    // Hiding a field also erases its value in the record. As shown is already 0, ClearField paints
    // nothing, and the screen changes only if redraw is set.
    if (!shown) ClearField(f, record);
    if (redraw) RedisplayField(f, record);
}

void FieldMessage(Record record, std::string_view text, Form* form, int number) {
    // A negative number leaves the current field as it is; any other makes the field found
    // current, and it stays so after the message.
    if (number >= 0) form->SetCurrent(FindField(form, number));
    FormField* f = form->Current();
    if (!f) {
        console::StatusLine(console::kStatusWait, text, 0);
        return;
    }
    const FieldShown t = FieldText(f, record);
    const int len = static_cast<int>(t.text.size());
    // The highlight is attribute 2, or 1 for a field already in colour 2, so that it always
    // differs. The field's own colour returns once StatusLine is done.
    console::PaintAttribute(t.col, f->row, len, f->Colour() == 2 ? 1 : 2);
    console::StatusLine(console::kStatusWait, text, 0);
    console::PaintAttribute(t.col, f->row, len, f->Colour());
}

// Calls add up, so each false has to be matched by a true to bring the counter back.
void AllowFormMenus(bool yes) { Dialogs().menuCounter += yes ? 1 : -1; }

}  // namespace vc::dialogs
