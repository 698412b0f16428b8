// LoadDefinedFields and CompileAccumulator: the names and accumulators of
// the installation, loaded at every company start.
#include <algorithm>
#include <vector>

#include "core/bytes.h"
#include "core/cp737.h"
#include "core/environment.h"
#include "core/labels.h"
#include "dialogs/char_sets.h"
#include "dialogs/text_pad.h"
#include "expr/formula.h"
#include "records/records_state.h"
#include "records/userfields_files.h"
#include "records/userfields_io.h"

namespace vc::records {

namespace {

using platform::FileHandle;
using userfields::ReadResult;

constexpr std::string_view kLoadLabel = "xlbf";
constexpr std::size_t kGroupSize = 24;
constexpr std::size_t kBlockEntries = 16;

// Leaves the load from any depth; LoadDefinedFields catches the label, closes the file and gives
// false.
[[noreturn]] void Fail() { RaiseLabel(kLoadLabel); }

void FailWithMessage(int code, std::string_view arg) {
    Records().ui.message(code, arg, true);
    Fail();
}

// The Esc test before each entry, with the spinner.
void StepOrStop() {
    if (UserFields().hooks.escPressed()) Fail();
    Records().ui.spinner();
}

bool KeepsSerialNumbers() { return UserFields().hooks.keepsSerialNumbers(); }

// Opens a definition file; false when it does not exist. Gives its size.
bool OpenDefinition(FileHandle& h, std::string_view file, std::string_view title, std::uint32_t& size) {
    const std::uint16_t err = platform::OsOpen(h, userfields::DefinitionPath(file), SharedOpenMode(), false);
    if (err == platform::kErrFileNotFound) return false;
    if (err != 0) FailWithMessage(3, title);
    if (platform::OsSize(h, size) != 0) FailWithMessage(16, title);
    return true;
}

// The handle belongs to LoadDefinedFields, so a Fail part way through still gets the file closed
// there. A missing file is no error: the names stay empty.
void LoadFieldNames(FileHandle& h) {
    std::uint32_t size = 0;
    if (!OpenDefinition(h, "FNAMES.DAT", "Ονομάτων Πεδίων"_cp, size)) return;
    if (size != kFieldNamesFileSize && !ConvertFieldNames(h)) Fail();
    std::vector<std::uint8_t> buffer(kFieldNamesFileSize);
    const ReadResult r = userfields::GuardedRead(h, buffer.data(), 0, kFieldNamesFileSize);
    if (r == ReadResult::WaitFailed) Fail();
    if (r == ReadResult::Ok) {
        // Seven groups of 24 are all 168 names, five are the first 120. Names past the limit stay
        // empty.
        const std::size_t groups = KeepsSerialNumbers() ? 7 : 5;
        for (std::size_t i = 0; i < groups * kGroupSize; ++i) {
            StepOrStop();
            UserFields().fieldNames[i] = std::string(GetPStr(buffer.data(), i * kFieldNameSize, 15));
        }
    }
    platform::OsClose(h);
}

void LoadAccumulators(FileHandle& h) {
    std::uint32_t size = 0;
    if (!OpenDefinition(h, "FADDER.DAT", "Στοιχείων Πεδίων"_cp, size)) return;
    if (size != kAccumulatorsFileSize && !ConvertAccumulators(h)) Fail();
    // Seven blocks of 16 are all 112 accumulators, six are the first 96. A block is 16 * 390 =
    // 6240 bytes, so block 2 starts at offset 12480.
    const std::size_t blocks = KeepsSerialNumbers() ? 7 : 6;
    std::vector<std::uint8_t> buffer(kBlockEntries * kAccumulatorSize);
    for (std::size_t b = 0; b < blocks; ++b) {
        const auto offset = static_cast<std::int32_t>(b * buffer.size());
        const ReadResult r =
            userfields::GuardedRead(h, buffer.data(), offset, static_cast<std::uint16_t>(buffer.size()));
        if (r == ReadResult::WaitFailed) Fail();
        // An unreadable block leaves its 16 accumulators empty, and the load goes on and can still
        // succeed. Only a failed lock wait ends it.
        if (r == ReadResult::ReadFailed) continue;
        for (std::size_t e = 0; e < kBlockEntries; ++e) {
            const std::size_t slot = b * kBlockEntries + e;
            CompileAccumulator(buffer.data() + e * kAccumulatorSize, static_cast<int>(slot),
                               UserFields().accumulators[slot]);
        }
    }
    platform::OsClose(h);
}

std::bitset<100> NumberSet(std::string_view text) {
    dialogs::CharSet set;
    std::bitset<100> out;
    // Text that is no valid set gives an empty set, without a message.
    if (!dialogs::TextToSet(text, 1, 99, set).valid) return out;
    for (int i = 0; i < 100; ++i)
        if (set.Has(static_cast<std::uint8_t>(i))) out.set(static_cast<std::size_t>(i));
    return out;
}

// Every name of the formula must be a field of the list; each gets the
// field's bytes.
bool AttachFields(expr::Formula& f, const std::vector<FieldListEntry>& list) {
    // The list name is upper-cased for the comparison, while the token text is taken as it stands.
    // On false, earlier tokens may already hold field bytes, so the formula must be dropped.
    for (expr::Value& token : f.tokens) {
        if (token.type != expr::VType::Name) continue;
        const auto it = std::find_if(list.begin(), list.end(),
                                     [&](const FieldListEntry& e) { return expr::UpperName(e.name) == token.text; });
        if (it == list.end()) return false;
        token.field = it->Bytes();
    }
    return true;
}

}  // namespace

// Layout of the entry: name at 0, counted formula text at 32, file type at 288, option at 289, and
// the two counted number sets at 290 and 340. The name, type, option and sets are kept even when
// no formula results.
void CompileAccumulator(const std::uint8_t* entry, int slot, Accumulator& acc) {
    (void)slot;
    StepOrStop();
    std::copy(entry, entry + 16, acc.name.begin());
    acc.fileType = entry[288];
    acc.option = entry[289];
    acc.set1 = NumberSet(GetPStr(entry, 290, 49));
    acc.set2 = NumberSet(GetPStr(entry, 340, 49));
    acc.formula.reset();
    const std::string_view text = GetPStr(entry, 32, 255);
    if (text.empty() || acc.fileType < 1 || acc.fileType > 6) return;

    UserFieldsState& st = UserFields();
    const int code = FieldFileCodeOfType(acc.fileType);
    // The list is reloaded only when the file type differs from that of the formula before, so a
    // run of accumulators of one type reads its parameter file once. The code is stored even when
    // the load gave nothing, so an empty list is not tried again for the next entry of that type.
    if (st.fieldListCode != code) {
        LoadFieldParams(FieldParamFileOf(code).name, false, false, st.fieldList);
        st.fieldListCode = code;
    }
    if (st.fieldList.empty()) {
        Records().ui.message(18, "- Φόρτωμα παραμέτρων οριζόμενων πεδίων/αθροιστών"_cp, false);
        return;
    }
    // A text of blanks alone counts as no formula and gives no warning.
    const std::string formula = dialogs::Trim(text, ' ', true, true);
    if (formula.empty()) return;
    expr::Formula f;
    // The formula is stored only when it compiles and all its names are found; otherwise
    // acc.formula stays empty and the operator is warned.
    if (expr::CompileFormula(formula, acc.option, f) == 0 && AttachFields(f, st.fieldList)) {
        acc.formula = std::move(f);
        return;
    }
    Records().ui.warning(std::string("ΠΡΟΣΟΧΗ : Ο αθροιστής "_cp) + acc.Name() + "|" +
                         std::string("───────   έχει λανθασμένο τύπο υπολογισμού"_cp));
}

bool LoadDefinedFields() {
    UserFieldsState& st = UserFields();
    st.definedFieldsOk = false;
    Records().ui.message(18, "- Φόρτωμα Παραμέτρων οριζόμενων Πεδίων/Αθροιστών..."_cp, false);
    st.fieldNames = {};
    st.accumulators = {};
    // Code 0 matches no file type, so the first formula loads its list afresh instead of using one
    // from an earlier load.
    st.fieldListCode = 0;
    st.fieldList.clear();
    FileHandle h = 0;
    try {
        LoadFieldNames(h);
        LoadAccumulators(h);
        st.definedFieldsOk = true;
    } catch (...) {
        // Names and accumulators loaded before the failure stay in the state, so users must look
        // at definedFieldsOk.
        CatchLabel(kLoadLabel);
    }
    if (h != 0) platform::OsClose(h);
    Records().ui.messageClear();
    return st.definedFieldsOk;
}

}  // namespace vc::records
