// The screens the shell builds on: forms, the few typed fields it asks and
// the pick list, each in the one form the shell needs.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "dialogs/forms.h"

namespace vc::shell::ui {

// Key codes of the screens.
inline constexpr std::uint8_t kEnter = 13, kEsc = 27, kF10 = 3, kF7 = 19, kF6 = 24;
inline constexpr std::uint8_t kPgUp = 14, kPgDn = 2, kFieldDone = 31;

struct FieldSpot {
    int col = 0, row = 0, width = 0;
};

using LoadedForm = dialogs::Form;

// A forms file opened inside a forms mark of its own; the forms loaded from
// it are released, and the file open before reopened, when it goes.
class FormsFile {
public:
    explicit FormsFile(std::string_view name);
    ~FormsFile();
    FormsFile(const FormsFile&) = delete;
    FormsFile& operator=(const FormsFile&) = delete;

    bool ok() const { return ok_; }
    // The form, or null when it is missing (the message shown).
    LoadedForm* Load(int form, int item);

private:
    std::string previous_;
    bool marked_ = false;
    bool ok_ = false;
};

// Background, texts and every field of the record.
void ShowForm(LoadedForm* form, std::span<std::uint8_t> record);
FieldSpot SpotOf(LoadedForm* form, int field);
// One field: the key that ended it (kFieldDone after an edit).
std::uint8_t EditField(LoadedForm* form, int field, std::span<std::uint8_t> record);
// The key loop of the form: the key it ended with.
std::uint8_t RunForm(LoadedForm* form, std::span<std::uint8_t> record);
int CurrentField(LoadedForm* form);
void Redisplay(LoadedForm* form, int field, std::span<std::uint8_t> record);

struct TextInput {
    std::string text;
    bool aborted = false;
    std::uint8_t key = 0;
};
// A line of up to max printable characters that shows nothing of what is
// typed; Esc ends it.
TextInput ReadHidden(std::string_view prompt, int col, int row, int max);

struct NumberInput {
    int value = 0;
    bool aborted = false;
    std::uint8_t key = 0;
};
// A whole number of `width` digits from 0 to max; Esc and F7 end it. The
// current value is shown when it is not 0.
NumberInput AskNumber(std::string_view prompt, int col, int row, int width, int max, int current);

// The last field ended by Esc, and its key.
bool InputAborted();
std::uint8_t LastInputKey();

struct ListLine {
    std::string text;
    int value = 0;
};
// A pick list in a titled box from column `left`, frame rows top to bottom,
// the bar on the line of value `current`; the chosen value, 0 on Esc.
int PickLine(std::string_view title, const std::vector<ListLine>& lines, int left, int top, int bottom, int current);

}  // namespace vc::shell::ui
