// Screen forms: loading forms from the open forms file, drawing them,
// showing the values of their fields from the caller's record, editing one
// field with the typed editors, and the key loop that moves between fields
// until the operator presses a key that the caller handles.
//
//   OpenFormsFile("");            // a forms mark
//   OpenFormsFile("FL00");
//   Form* f = nullptr;
//   if (LoadForm(9901, 4, f)) { ShowForm(f, rec, true, false); RunForm(f, rec); }
//   ReleaseForms();               // frees every form loaded since the mark
//
// The record is the caller's memory; a form reads and writes only the bytes
// its fields name, and never outside the record it is given.
#pragma once

#include "dialogs/frm_format.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>

namespace vc::dialogs {

// A loaded form: the header followed by its labels, texts and fields, in
// one block of the tracked heap. The header's link slots hold the current
// field (index + 1).
struct Form {
    FormHeader header;

    int LabelCount() const { return header.labelCount; }
    int TextCount() const { return header.textCount; }
    int FieldCount() const { return header.fieldCount; }
    FormLabel* Labels() { return reinterpret_cast<FormLabel*>(reinterpret_cast<std::uint8_t*>(this) + kFrmHeaderSize); }
    FormText* Texts() {
        return reinterpret_cast<FormText*>(reinterpret_cast<std::uint8_t*>(Labels()) + kFrmLabelSize * LabelCount());
    }
    FormField* Fields() {
        return reinterpret_cast<FormField*>(reinterpret_cast<std::uint8_t*>(Texts()) + kFrmTextSize * TextCount());
    }
    FormField* Field(int i) {
        return FieldCount() > 0 ? Fields() + ((i % FieldCount()) + FieldCount()) % FieldCount() : nullptr;
    }
    int IndexOf(const FormField* f) { return static_cast<int>(f - Fields()); }
    // The current field, or none for a form without fields.
    FormField* Current();
    void SetCurrent(const FormField* f);
};

using Record = std::span<std::uint8_t>;
// Any plain record as the bytes a form edits.
template <typename T>
Record RecordOf(T& r) {
    static_assert(std::is_trivially_copyable_v<T>);
    return {reinterpret_cast<std::uint8_t*>(&r), sizeof(T)};
}

// An empty name pushes a forms mark (at most 16). Otherwise opens
// FormsDirectory + name + ".FRM" (a name holding "\" is a path) and reads
// its directory; the file already open gives true at once.
bool OpenFormsFile(std::string_view name);
// Releases the heap to the last forms mark; none held is run-time error 254.
void ReleaseForms();
// The name of the open forms file ("" for none).
const std::string& OpenFormsName();
// A negative form number looks up its absolute value and shows no message
// when the form is missing.
bool LoadForm(int form, int item, Form*& out);

void DrawForm(Form* form);
void ShowForm(Form* form, Record record, bool drawBackground, bool keepShown);
// The key that ended the loop: Esc, F10, PgUp ... as the caller handles
// them, 31 when a field with the "ends" option was completed, 0 for a click.
std::uint8_t RunForm(Form* form, Record record);
std::uint8_t EditFormField(Form* form, FormField* field, Record record);
void ClearField(FormField* field, Record record);
void ClearFields(Form* form, Record record, bool all, bool redraw, bool clearSpared);
void SetFieldShown(Form* form, Record record, int number, bool redraw, bool shown);
// The first field with the number; the last field when none has it.
FormField* FindField(Form* form, int number);
// Marks the field (negative number: the current one), shows the text on
// the status line and waits for a key.
void FieldMessage(Record record, std::string_view text, Form* form, int number);
void RedisplayField(FormField* field, Record record);
struct FieldShown {
    std::string text;
    int col = 0;
};
FieldShown FieldText(FormField* field, Record record);
void AllowFormMenus(bool yes);

// The value of a field as the editors see it: read from the record into
// the value buffer, and written back (bits of types 5 and 6 only).
void ReadFieldValue(const FormField& f, Record record);
void WriteFieldValue(const FormField& f, Record record);
// The numeric value of a field (types 0, 4, 5, 7, 8, 11), for the
// calculator; false for other types.
bool FieldNumber(const FormField& f, Record record, double& value);

}  // namespace vc::dialogs
