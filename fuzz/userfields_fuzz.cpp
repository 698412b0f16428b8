// The user-defined field files of any bytes: the loader of the company start
// (FNAMES.DAT and FADDER.DAT, the rebuild of files of an older size from
// DEFNAMES.DAT / DEFADDER.DAT, the field-parameter files that the formulas
// of accumulators are checked against) and the writing of the given names
// into the field-parameter files must end with a result or a message,
// never a crash, a leak, a hang or a file left open.
// The first byte picks the file that takes the changes (bits 0-2), the names
// update after the load (bit 3), serial numbers (bit 4) and, when bits 5-7
// are all set and bit 3 is clear, FNAMES.DAT / FADDER.DAT of the older size
// (their rebuild writes every entry through to the disk, so it gets one
// input in sixteen); the rest are changes to that file.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "console/state.h"
#include "core/bytes.h"
#include "core/core_state.h"
#include "dialogs/state.h"
#include "expr/expr_state.h"
#include "expr/functions.h"
#include "fuzz_support.h"
#include "platform/files.h"
#include "platform/platform_state.h"
#include "platform/term_options.h"
#include "records/records_state.h"
#include "records/userfields_files.h"

namespace {

using namespace vc;
using namespace vc::records;

struct Field {
    const char* name;
    std::int16_t code;
    std::uint8_t type;
};

std::string FieldParams(const std::vector<Field>& fields) {
    std::string b((3 + fields.size()) * kFieldParamItemSize, '\0');
    auto* p = reinterpret_cast<std::uint8_t*>(b.data());
    PutI16(p, 2 * kFieldParamItemSize + 16, static_cast<std::int16_t>(fields.size()));
    for (std::size_t i = 0; i < fields.size(); ++i) {
        std::uint8_t* item = p + (3 + i) * kFieldParamItemSize;
        PutPStr(item, 0, 15, fields[i].name);
        PutI16(item, 16, fields[i].code);
        item[18] = fields[i].type;
        PutI16(item, 24, static_cast<std::int16_t>(i));
    }
    return b;
}

std::string Names(std::size_t entries, const std::string& prefix) {
    std::string b(entries * kFieldNameSize, '\0');
    for (std::size_t i = 0; i < entries; ++i) PutPStr(b.data(), i * kFieldNameSize, 15, prefix + std::to_string(i + 1));
    return b;
}

// Accumulators of every file type, with formulas on the fields of the
// template's field-parameter files.
std::string Accumulators(std::size_t entries, std::size_t size) {
    const bool old = size == kOldAccumulatorSize;
    const char* formulas[] = {"QTY*PRICE", "QTY+1", "ROUND(PRICE;2)", "QTY-NOSUCH", "(QTY", "PRICE/QTY"};
    std::string b(entries * size, '\0');
    for (std::size_t i = 0; i < 12 && i < entries; ++i) {
        auto* e = reinterpret_cast<std::uint8_t*>(b.data()) + i * size;
        PutPStr(e, 0, 15, "ACC" + std::to_string(i));
        PutPStr(e, 32, old ? 69 : 255, formulas[i % 6]);
        e[old ? 102 : 288] = static_cast<std::uint8_t>(i % 6 + 1);
        e[old ? 103 : 289] = static_cast<std::uint8_t>(i % 4);
        PutPStr(e, old ? 104 : 290, 49, "1-5,7");
        PutPStr(e, old ? 154 : 340, 49, "10,90-99");
    }
    return b;
}

using FileSet = std::vector<std::pair<std::string, std::string>>;  // name, bytes

// The sound files, in the order the first byte picks them; FNAMES.DAT and
// FADDER.DAT of the current or the older size.
FileSet MakeTemplate(bool old) {
    FileSet f;
    f.emplace_back("FNAMES.DAT", Names(old ? kOldFieldNameCount : kFieldNameCount, "N"));
    f.emplace_back("FADDER.DAT", old ? Accumulators(kOldAccumulatorCount, kOldAccumulatorSize)
                                     : Accumulators(kAccumulatorCount, kAccumulatorSize));
    f.emplace_back("FORMS/FDSKINPE.FDS", FieldParams({{"QTY", 1010, 8}, {"PRICE", 1020, 8}}));
    f.emplace_back("FORMS/FDSKINPR.FDS", FieldParams({{"QTY", 2010, 8}, {"PRICE", -2510, 8}}));
    f.emplace_back("FORMS/FDSKINLO.FDS", FieldParams({{"QTY", 6010, 2}, {"PRICE", 7020, 8}}));
    f.emplace_back("FORMS/FDSTSER.FDS", FieldParams({{"QTY", 8010, 8}, {"PRICE", 3560, 8}}));
    f.emplace_back("DEFNAMES.DAT", Names(kFieldNameCount, "D"));
    f.emplace_back("DEFADDER.DAT", Accumulators(kAccumulatorCount, kAccumulatorSize));
    return f;
}

const FileSet& Template(bool old) {
    static const FileSet sets[2] = {MakeTemplate(false), MakeTemplate(true)};
    return sets[old ? 1 : 0];
}

void QuietUi() {
    RecordUi& ui = Records().ui;
    ui.warning = [](std::string_view) {};
    ui.message = [](int, std::string_view, bool) {};
    ui.messageClear = [] {};
    ui.spinner = [] {};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::string& dir = fuzz::Scratch("userfields");
    std::filesystem::remove_all(dir);  // rebuilt files and their leftovers
    std::filesystem::create_directories(dir + "FORMS");
    FileSet files = Template((data[0] & 0xE8) == 0xE0);
    std::string& target = files[(data[0] & 7) % files.size()].second;
    fuzz::ApplyChanges(target, data + 1, size - 1);
    for (const auto& [name, bytes] : files) fuzz::WriteAll(dir + name, bytes);

    ResetCore();
    platform::ResetPlatform();
    console::ResetConsoleState();
    dialogs::ResetDialogsState();
    platform::InstallHeadlessConsole("");
    static const bool library = [] {
        expr::ResetExprState();
        expr::RegisterLibrary();
        return true;
    }();
    (void)library;
    ResetRecords();
    ResetUserFields();
    QuietUi();
    console::Sys().SetBaseDirectory(fuzz::SuitePath(dir));
    console::Sys().SetFormsDirectory(fuzz::SuitePath(dir + "FORMS/"));
    const bool serial = data[0] & 16;
    UserFields().hooks.keepsSerialNumbers = [serial] { return serial; };
    fuzz::Expected([&] {
        LoadDefinedFields();
        if (data[0] & 8) UpdateFieldParamNames();
    });
    if (platform::OpenHandleCount() != 0) std::abort();  // every file is closed again
    return 0;
}
