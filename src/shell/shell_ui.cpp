// The shell's screens over the dialogs' forms and field editors.
#include "shell/shell_ui.h"

#include <algorithm>
#include <tuple>
#include <utility>

#include "core/heap.h"
#include "dialogs/char_sets.h"
#include "dialogs/fields.h"
#include "dialogs/line_editor.h"
#include "dialogs/pick_list.h"
#include "dialogs/state.h"

namespace vc::shell::ui {

namespace {
// Runs an editing step with Esc ending the field.
template <class F>
auto WithEscEnding(F&& step) {
    // The switch belongs to the dialogs as a whole, so the caller's value is put back after the
    // step. The result is held in a variable because the switch must be restored before returning.
    auto& ds = dialogs::Dialogs();
    const bool was = ds.escEndsInput;
    ds.escEndsInput = true;
    auto result = step();
    ds.escEndsInput = was;
    return result;
}
}  // namespace

// The name of the open file is taken before anything else is opened, as the destructor needs it.
// The two flags are separate because a mark that was set must be released even when the named file
// then fails to open.
FormsFile::FormsFile(std::string_view name) : previous_(dialogs::OpenFormsName()) {
    if (!dialogs::OpenFormsFile("")) return;
    marked_ = true;
    ok_ = dialogs::OpenFormsFile(name);
}

FormsFile::~FormsFile() {
    // The forms are released before the earlier file comes back; that file is reopened only when
    // it isn't the open one already.
    if (marked_) dialogs::ReleaseForms();
    if (!previous_.empty() && previous_ != dialogs::OpenFormsName()) dialogs::OpenFormsFile(previous_);
}

LoadedForm* FormsFile::Load(int form, int item) {
    dialogs::Form* f = nullptr;
    // Null also stands for a file that didn't open, so a caller can test the pointer alone.
    return ok_ && dialogs::LoadForm(form, item, f) ? f : nullptr;
}

void ShowForm(LoadedForm* form, std::span<std::uint8_t> record) { dialogs::ShowForm(form, record, true, false); }

FieldSpot SpotOf(LoadedForm* form, int field) {
    const dialogs::FormField* f = dialogs::FindField(form, field);
    // An unknown field gives column, row and width 0.
    return f ? FieldSpot{f->col, f->row, f->width} : FieldSpot{};
}

void Redisplay(LoadedForm* form, int field, std::span<std::uint8_t> record) {
    if (dialogs::FormField* f = dialogs::FindField(form, field)) dialogs::RedisplayField(f, record);
}

int CurrentField(LoadedForm* form) {
    const dialogs::FormField* f = form->Current();
    return f ? f->number : 0;
}

std::uint8_t EditField(LoadedForm* form, int field, std::span<std::uint8_t> record) {
    dialogs::FormField* f = dialogs::FindField(form, field);
    // 0 means the field is missing; it is none of the key codes in the header.
    if (f == nullptr) return 0;
    return WithEscEnding([&] { return dialogs::EditFormField(form, f, record); });
}

std::uint8_t RunForm(LoadedForm* form, std::span<std::uint8_t> record) {
    return WithEscEnding([&] { return dialogs::RunForm(form, record); });
}

TextInput ReadHidden(std::string_view prompt, int col, int row, int max) {
    auto& ds = dialogs::Dialogs();
    const auto saved = std::make_pair(ds.echoInput, ds.escEndsInput);
    ds.echoInput = false;
    ds.escEndsInput = true;
    TextInput in;
    dialogs::EditLine(prompt, in.text, col, row, max, dialogs::PrintableChars(), false);
    std::tie(ds.echoInput, ds.escEndsInput) = saved;
    in.key = ds.lastInputKey;
    // Only Esc counts as an abort here; for another ending key the flag stays false and key tells
    // which it was.
    in.aborted = ds.inputAborted && in.key == kEsc;
    return in;
}

NumberInput AskNumber(std::string_view prompt, int col, int row, int width, int max, int current) {
    auto& ds = dialogs::Dialogs();
    const auto saved = std::make_pair(ds.escEndsInput, ds.listKeyEndsInput);
    ds.escEndsInput = true;
    ds.listKeyEndsInput = true;
    // The field edits a 16-bit number, so current must fit into one.
    std::int16_t v = static_cast<std::int16_t>(current);
    dialogs::SmallIntField(prompt, v, col, row, width, 0, max, current != 0);
    std::tie(ds.escEndsInput, ds.listKeyEndsInput) = saved;
    // F7 ends the field without counting as an abort, so the caller tells it apart by key.
    return {v, ds.inputAborted && ds.lastInputKey == kEsc, ds.lastInputKey};
}

bool InputAborted() { return dialogs::Dialogs().inputAborted; }
std::uint8_t LastInputKey() { return dialogs::Dialogs().lastInputKey; }

int PickLine(std::string_view title, const std::vector<ListLine>& lines, int left, int top, int bottom, int current) {
    // The list and its lines are made after this mark and given back together by ReleaseHeap, so
    // list must not be used after that. The chosen value is a plain number and survives.
    std::int32_t mark = 0;
    MarkHeap(mark);
    dialogs::List* list = dialogs::ListNew(0);
    for (const auto& l : lines) dialogs::ListAdd(list, l.text, l.value);
    std::string chosen;
    // The frame takes the rows top and bottom, and the lines lie between them: 5 and 15 leave rows
    // 6 to 14.
    const std::int32_t value = dialogs::PickFromList(list, title, current, left, top + 1, bottom - 1, chosen);
    ReleaseHeap(mark);
    // A negative result becomes 0, so a line whose value is 0 can't be told from no choice.
    return value < 0 ? 0 : value;
}

}  // namespace vc::shell::ui
