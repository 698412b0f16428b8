// The company's small parameter files: reminders per operator, "@FFGGPS.INI",
// the special VAT regime "@VT39.PRM", the remarks format "@EIDPRM.FMT", the
// analytical-accounting link parameters and "@STET.INI".
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "platform/files.h"

namespace vc::appfiles {

inline constexpr std::size_t kReminderSize = 7680;
inline constexpr std::size_t kVt39Size = 2048;
inline constexpr std::size_t kRemarksFormatSize = 512;
inline constexpr std::size_t kLinkRecordSize = 128;
inline constexpr int kLinkRecords = 100;

// "@RMNDPRM" resolved, "." and the operator's number (0 when not positive).
std::string ReminderPath();
// Reads the 7,680 bytes under the guarded open; the messages only when asked.
bool ReadReminderParameters(std::array<std::uint8_t, kReminderSize>& buf, bool messages);

// The two bytes of "@FFGGPS.INI" (0 when missing).
std::array<std::uint8_t, 2> ReadGgpsSettings();

// The three 32-byte blocks of "@VT39.PRM", which is created when missing;
// zero blocks when anything fails.
std::array<std::array<std::uint8_t, 32>, 3> ReadVt39Blocks();

// The two 140-byte blocks of "@EIDPRM.FMT" into the settings; false after
// its message.
bool LoadRemarksFormat();

// "@FFANAL" + year + ".PRM".
std::string LinkParametersPath();
// Record n of the link parameters; the file is created when missing.
bool ReadLinkParameters(platform::FileHandle& h, std::uint8_t* buf, int n, bool closeAfter);
// The contents of a new link parameters file (100 records of 128 bytes).
std::string NewLinkParameters();

bool StetExists();

}  // namespace vc::appfiles
