// The program-wide values of the user-defined field files.
#include <algorithm>

#include "records/range.h"
#include "records/userfields_files.h"

namespace vc::records {

namespace {

// Built at first use, so the default hooks are in place before anyone reads the state.
UserFieldsState& Instance() {
    static UserFieldsState s;
    return s;
}

}  // namespace

UserFieldsHooks DefaultUserFieldsHooks() {
    UserFieldsHooks h;
    // A handle of 0 fails at once, without a call to the file layer.
    h.waitGuardedLock = [](platform::FileHandle& f) { return f != 0 && platform::OsRelockGuarded(f) == 0; };
    h.keepsSerialNumbers = [] { return false; };
    h.catalogueTitle = [](int) { return std::string(); };
    h.escPressed = [] { return DefaultStopCallback()(); };
    return h;
}

std::array<std::uint8_t, 5> FieldListEntry::Bytes() const {
    // The value goes low byte first, as it lies in the item: 300 gives 0x2C, 0x01.
    return {type, static_cast<std::uint8_t>(value & 0xFF), static_cast<std::uint8_t>((value >> 8) & 0xFF), byte26,
            byte27};
}

std::string Accumulator::Name() const {
    // The stored length is capped at 15, so a damaged length byte cannot lead past the 16 bytes.
    const std::size_t n = std::min<std::size_t>(name[0], 15);
    return std::string(reinterpret_cast<const char*>(name.data()) + 1, n);
}

UserFieldsState& UserFields() { return Instance(); }

// This also puts the default hooks back, so an application must wire its own in again afterwards.
void ResetUserFields() { Instance() = UserFieldsState{}; }

const FieldParamFile& FieldParamFileOf(int code) {
    static const FieldParamFile files[31] = {
        {"FDSKINPE", 4},     {"FDSKINPR", 4},   {"FDSKINLO", 4},    {"FDSKINAG", 5},    {"FDSKINPO", 5},
        {"FDSPEL", 1},       {"FDSPRO", 1},     {"FDSLLOG", 1},     {"FDSAPO", 2},      {"FDSEPIT", 6},
        {"FDSAGOR", 9},      {"FDSADET", 10},   {"FDSTIM", 7},      {"FDSTDET", 8},     {"FDSTAM", 22},
        {"FDSEPR", 11},      {"FDSPEKPT", 12},  {"FDSPOL", 3},      {"FDSKINPA", 5},    {"FDSKINAP", 5},
        {"CLDPEL.CLD", 1},   {"CLDPRO.CLD", 1}, {"CLDLLOG.CLD", 1}, {"CLDAPO.CLD", 2},  {"FDSSER", 30},
        {"FDSTSER", 31},     {"FDSPART", 28},   {"FDSTPART", 29},   {"CLDAXM.CLD", 33}, {"CLDAXK.CLD", 34},
        {"CLDBRCD.CLD", 38},
    };
    // Codes out of range take the nearest entry: 0 gives the first file, 40 the last.
    return files[std::clamp(code, 1, 31) - 1];
}

// Types 1 to 5 are their own file codes; type 6 uses code 26, FDSTSER.
int FieldFileCodeOfType(int fileType) { return fileType == 6 ? 26 : fileType; }

}  // namespace vc::records
