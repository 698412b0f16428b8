// Workstation markers: <code>.<nnn> in the system directory, written when a
// company is chosen and deleted when the operator leaves the shell, so that a
// marker found at start-up tells of a run that ended without leaving.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vc::shell {

inline constexpr std::size_t kMarkerSize = 128;

struct WorkstationMarker {
    std::uint16_t date = 0;  // packed
    std::uint16_t time = 0;  // minutes since midnight
    std::int16_t company = 0;
    std::string text;  // application title, blank, version
    std::uint8_t workstation = 0;
    std::int16_t accessLevel = 0;
};

std::array<std::uint8_t, kMarkerSize> EncodeMarker(const WorkstationMarker& m);
WorkstationMarker DecodeMarker(const std::uint8_t* raw);

// "KVT.007" for workstation 7 of application KVT.
std::string MarkerFileName(std::string_view appCode, int workstation);

// Whether a file name is a marker of the application: the code, ".0" and
// two more characters.
bool IsMarkerName(std::string_view name, std::string_view appCode);

// This workstation's marker, from the current values, in the system
// directory, held open (shared with every reader) until it is deleted; one
// another run of the workstation holds is neither written over nor
// deleted. Markers switched off in the console configuration are neither
// written nor deleted.
void WriteMarker();
void DeleteMarker();
// Reads and deletes this workstation's marker; false when there is none or
// another run of the workstation holds it (it is not of an interrupted run).
bool TakeOwnMarker(WorkstationMarker& out);

// The markers of the application in the system directory, as read (a
// marker that can't be read is left out), at most `limit`.
std::vector<WorkstationMarker> ReadMarkers(std::size_t limit);

}  // namespace vc::shell
