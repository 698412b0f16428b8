// User-defined fields of the installation: the field names (FNAMES.DAT),
// the accumulators with their formulas (FADDER.DAT), their default files,
// and the field-parameter files that list the fields a formula may use.
#pragma once

#include <array>
#include <bitset>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "expr/value.h"
#include "platform/files.h"

namespace vc::records {

inline constexpr std::size_t kFieldNameCount = 168;
inline constexpr std::size_t kFieldNameSize = 32;
inline constexpr std::uint32_t kFieldNamesFileSize = 5376;
inline constexpr std::size_t kOldFieldNameCount = 120;
inline constexpr std::size_t kAccumulatorCount = 112;
inline constexpr std::size_t kAccumulatorSize = 390;
inline constexpr std::uint32_t kAccumulatorsFileSize = 43680;
inline constexpr std::size_t kOldAccumulatorCount = 96;
inline constexpr std::size_t kOldAccumulatorSize = 204;
inline constexpr std::uint32_t kOldAccumulatorsFileSize = 19584;
inline constexpr std::size_t kFieldParamItemSize = 30;
inline constexpr std::size_t kMaxFieldList = 600;

// One field of a field-parameter file as the formulas of accumulators see it.
struct FieldListEntry {
    std::string name;  // at most 15 characters
    std::uint8_t type = 0;
    std::int16_t value = 0;  // bytes 24-25 of the item
    std::uint8_t byte26 = 0, byte27 = 0;
    // The five bytes a field reference of a formula receives.
    std::array<std::uint8_t, 5> Bytes() const;
};

struct Accumulator {
    std::array<std::uint8_t, 16> name{};   // as stored
    std::uint8_t fileType = 0;             // 1 to 6: the movement file
    std::uint8_t option = 0;               // passed to the formula compiler
    std::bitset<100> set1, set2;           // numbers 0 to 99
    std::optional<expr::Formula> formula;  // none when empty, wrong or not checkable
    std::string Name() const;              // the counted text of the name
};

// What the field files need of the libraries above the record files.
struct UserFieldsHooks {
    // The wait for the in-use lock of an open guarded file; false (Esc)
    // ends the operation. The application files wire their wait in here.
    std::function<bool(platform::FileHandle& h)> waitGuardedLock;
    // Whether the application keeps serial numbers (option byte 1, 0x02).
    std::function<bool()> keepsSerialNumbers;
    // The title of a catalogue entry of the application files.
    std::function<std::string(int entry)> catalogueTitle;
    // The operator's Esc test.
    std::function<bool()> escPressed;
};

// The hooks a fresh program starts with: the guarded-lock wait of the file
// layer, no serial numbers, no catalogue titles, the default stop test.
UserFieldsHooks DefaultUserFieldsHooks();

struct UserFieldsState {
    bool definedFieldsOk = false;
    std::array<std::string, kFieldNameCount> fieldNames;  // at most 15 characters each
    std::array<Accumulator, kAccumulatorCount> accumulators;
    // The field list in memory and the file code it was loaded for (0: none).
    int fieldListCode = 0;
    std::vector<FieldListEntry> fieldList;
    UserFieldsHooks hooks = DefaultUserFieldsHooks();
};

UserFieldsState& UserFields();
void ResetUserFields();

// Loads the names and the accumulators (converting files of an older size
// first) and checks every accumulator's formula. Sets and gives
// definedFieldsOk.
bool LoadDefinedFields();
// Rebuilds FNAMES.DAT or FADDER.DAT, open in h, at the current size; true
// when it was rebuilt and is open in h again.
bool ConvertFieldNames(platform::FileHandle& h);
bool ConvertAccumulators(platform::FileHandle& h);
// Decodes one 390-byte FADDER.DAT entry into acc, compiling its formula
// against the field list of its file type.
void CompileAccumulator(const std::uint8_t* entry, int slot, Accumulator& acc);
// The fields of one field-parameter file (name without directory; ".FDS"
// appended when it has no "."): the fields not hidden and, unless all, only
// ordinary ones. Gives the count.
int LoadFieldParams(std::string_view name, bool all, bool progress, std::vector<FieldListEntry>& list);
// Writes the names users gave into the 31 field-parameter files.
bool UpdateFieldParamNames();

// The field-parameter file of a file code 1 to 31 and the catalogue entry
// whose title names it.
struct FieldParamFile {
    const char* name;
    int catalogueEntry;
};
const FieldParamFile& FieldParamFileOf(int code);
// The file code of an accumulator's file type 1 to 6.
int FieldFileCodeOfType(int fileType);

}  // namespace vc::records
