// The shared memory record of a company's year (record 1 of "@FFMEM" + year,
// 7,168 bytes) and the diagnostic log of its accesses.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "appfiles/state.h"

namespace vc::appfiles {

namespace mem {
inline constexpr std::size_t kIsotRev = 7054;
inline constexpr std::size_t kFactor = 7071;
inline constexpr std::size_t kVersion = 7158;  // counted text of 8 characters
}  // namespace mem

inline constexpr std::string_view kSystemVersion = "(V.9.75)";

// The record of a newly created shared memory file: "00" first and the tag.
void InitMemoryRecord(std::uint8_t* record, std::string_view version = kSystemVersion);

std::string MemoryVersion(const std::uint8_t* record);
void SetMemoryVersion(std::uint8_t* record, std::string_view version);

// Fixes the image after a read: a factor of 0 becomes 1.0.
void NormaliseMemoryImage(std::uint8_t* record);

// The lines LogMemoryAccess appends (each ending in CR LF).
std::string MemoryLogLines(std::string_view text, int isotRev, bool networkMode, int workstation,
                           std::uint16_t workDate);

// Counted texts compared by their characters byte by byte, then by length.
int CompareVersionTags(std::string_view a, std::string_view b);

}  // namespace vc::appfiles

namespace vc::appfiles {

// Record 1 of the open shared memory file into the image, and back.
// ReadMem gives false (UfStatus telling why: 245 no record 1, 250 freed)
// when the record could not be read; the image is then cleared.
bool ReadMem();
void WriteMem();
// Appends the diagnostic lines when ELFTEST is set.
void LogMemoryAccess(std::string_view text);
// Names the operation for the next log line.
void SetOperationLabel(std::string_view label);

}  // namespace vc::appfiles
