// Group definitions of the tables file and the check of a table line
// against them.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace vc::appfiles {

inline constexpr std::size_t kTableLineSize = 60;  // record bytes 4 to 63

struct FieldDescriptor {
    std::uint8_t type = 0;  // 0 integer, 1 real, 2 yes/no, 3 text
    std::uint8_t offset = 0;
    std::uint8_t length = 0;
    std::uint8_t decimals = 0;
};

// The descriptor at a record offset of a group definition (44, 48, ...).
FieldDescriptor DescriptorAt(const std::uint8_t* definition, std::size_t recordOffset);
// The descriptors from offset 44 up to the first one of length 0 (at most ten).
std::vector<FieldDescriptor> GroupFields(const std::uint8_t* definition);

// Flags of a group definition (byte 42).
inline bool NoOnlineInsert(const std::uint8_t* definition) { return (definition[42] & 0x05) != 0; }
inline bool KeepLeadingBlanks(const std::uint8_t* definition) { return (definition[42] & 0x02) != 0; }

// Normalises the 60-character line in place; true when every field is valid
// and nothing stands outside the fields. Faults get "?" at their place.
bool CheckTableLine(const std::uint8_t* definition, std::string& line);

}  // namespace vc::appfiles
