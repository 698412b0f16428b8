// The tables file of a company: numbered tables of 84 bytes keyed by the
// number as four decimal digits, grouped by hundreds; tables 1 to 99
// describe the layout of the groups.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "records/uf_file.h"

namespace vc::records {

inline constexpr int kTableRecordSize = 84;
inline constexpr int kTableDataAt = 4;
inline constexpr int kTableKeyLength = 4;
inline constexpr std::size_t kTablesVersionTagSize = 10;  // counted text of 9
// Record offsets of the field descriptors a group definition names.
inline constexpr int kMainFieldDescriptorAt = 44;
inline constexpr int kSecondVatFieldDescriptorAt = 56;

using TableRecord = std::array<std::uint8_t, kTableRecordSize>;

struct TablesFile {
    UfHandle dataHandle = 0;
    UfHandle indexHandle = 0;
    UfDescriptor data;
    UfDescriptor index;
};

// Opens data file and index 1 of the file at path (resolved, without
// extension). 0, or 254/255 with both closed and the message shown (UfStatus
// too).
UfResult TabOpen(TablesFile& t, std::string_view path, OpenMode mode);
void TabClose(TablesFile& t);

std::array<char, 4> TabCodeKey(int number);
std::int16_t TabKeyCode(const void* key);

// True when table number exists; rec then holds it.
bool TabLookup(TablesFile& t, TableRecord& rec, int number);

struct TabFieldDescriptor {
    std::uint8_t type = 0;    // 0 integer, 1 real, 2 yes/no, 3 text
    std::uint8_t offset = 0;  // within the data area
    std::uint8_t length = 0;  // 0: no field
    std::uint8_t decimals = 0;
};
TabFieldDescriptor TabDescriptorAt(const TableRecord& rec, int recordOffset);

struct TabFieldValue {
    int type = 0;
    std::int16_t integer = 0;
    double real = 0;
    bool yes = false;
    std::string text;
};
TabFieldValue TabValue(const TableRecord& rec, const TabFieldDescriptor& field);

// Brings the master's version of group g into the company file: tables g
// and g × 100, and unless definitionsOnly the tables g × 100 + 1 to + 99.
void TabCopyGroup(TablesFile& company, TablesFile& master, bool definitionsOnly, int group);

// The version tag at the start of the user area.
std::string TabVersionTag(TablesFile& t);
void SetTabVersionTag(TablesFile& t, std::string_view tag);

}  // namespace vc::records
