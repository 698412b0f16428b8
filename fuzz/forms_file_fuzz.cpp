// A forms file (".FRM") of any bytes read from disk: opening it, loading its
// forms, showing them over a record of the caller and running the key loop
// of one must end with the form shown or a message, never a crash, a leak
// or a hang, and a form may touch no byte outside the record it is given.
// The first byte picks raw bytes (bit 0) or changes to a small sound file
// whose forms have fields of every type.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "console/state.h"
#include "core/core_state.h"
#include "core/cp737.h"
#include "core/heap.h"
#include "dialogs/forms.h"
#include "dialogs/state.h"
#include "fuzz_support.h"
#include "platform/platform_state.h"
#include "platform/term_options.h"

namespace {

using namespace vc;
using namespace vc::dialogs;

constexpr std::size_t kRecordSize = 64;

FormDefinition Definition(std::int16_t number, std::int16_t item) {
    FormDefinition f;
    f.form = number;
    f.item = item;
    f.header.frameLeft = 5;
    f.header.frameRight = 70;
    f.header.frameTop = 3;
    f.header.frameBottom = 20;
    f.header.frameOn = 1;
    f.header.windowLeft = 6;
    f.header.windowRight = 69;
    f.header.windowTop = 4;
    f.header.windowBottom = 19;
    f.texts.resize(2);
    f.texts[0].col = 2;
    f.texts[0].row = 1;
    f.texts[0].text = "Κωδικός"_cp;
    f.labels.resize(1);
    f.labels[0].col = 30;
    f.labels[0].row = 2;
    f.labels[0].text = "Ετικέτα"_cp;
    const std::uint8_t sizes[kFieldTypeCount] = {2, 2, 8, 9, 4, 3, 1, 1, 8, 2, 4, 8};
    std::uint16_t offset = 0;
    for (std::uint8_t t = 0; t < kFieldTypeCount; ++t) {
        FormField fl{};
        fl.number = static_cast<std::uint8_t>(t + 1);
        fl.col = 20;
        fl.row = static_cast<std::uint8_t>(1 + t);
        fl.type = t;
        fl.size = sizes[t];
        fl.width = static_cast<std::uint8_t>(t == kFieldNumber || t == kFieldAmount ? 12 : 9);
        fl.decimals = static_cast<std::uint8_t>(t == kFieldNumber ? 2 : 0);
        fl.offset = offset;
        fl.options = static_cast<std::uint16_t>(t % 3 == 0 ? kOptThousands : kOptKeep);
        fl.look = static_cast<std::uint16_t>(t == kFieldBits || t == kFieldYesNo ? (t << 4) : 0);
        f.fields.push_back(fl);
        offset = static_cast<std::uint16_t>(offset + (t == kFieldBits || t == kFieldYesNo ? 2 : sizes[t]));
    }
    return f;
}

const std::vector<std::uint8_t>& Template() {
    static const std::vector<std::uint8_t> bytes =
        WriteFormsFile({Definition(9901, 1), Definition(9902, 1), Definition(9903, 1)}).bytes;
    return bytes;
}

const std::string& FormsDir() {
    static const std::string dir = [] {
        const std::string d = fuzz::Scratch("forms_file") + "FORMS/";
        std::filesystem::create_directories(d);
        return d;
    }();
    return dir;
}

void LoadAndShow() {
    if (!OpenFormsFile("") || !OpenFormsFile("FUZZ")) return;
    std::vector<std::uint8_t> record(kRecordSize, 0x31);  // exactly the record, for the sanitizer
    const struct { int form, item; } wanted[] = {{9901, 1}, {-9902, 1}, {9903, 1}, {9904, 1}};
    bool ran = false;
    for (const auto& w : wanted) {
        Form* f = nullptr;
        if (!LoadForm(w.form, w.item, f)) continue;
        ShowForm(f, record, true, false);
        if (!ran) {
            ran = true;
            (void)RunForm(f, record);
        }
    }
    ReleaseForms();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    std::string bytes;
    if (data[0] & 1) {
        bytes.assign(reinterpret_cast<const char*>(data) + 1, size - 1);
    } else {
        bytes.assign(Template().begin(), Template().end());
        fuzz::ApplyChanges(bytes, data + 1, size - 1);
    }
    fuzz::WriteAll(FormsDir() + "FUZZ.FRM", bytes);

    ResetCore();
    platform::ResetPlatform();
    console::ResetConsoleState();
    ResetDialogsState();
    platform::InstallHeadlessConsole("12{Enter}ab{Tab}{Del}{BS}3{Down}{Up}{Home}{End}7{PgDn}{Enter}{Esc}{Esc}{Esc}");
    console::Sys().SetFormsDirectory(fuzz::SuitePath(FormsDir()));
    fuzz::Expected(LoadAndShow);
    ResetDialogsState();
    return 0;
}
