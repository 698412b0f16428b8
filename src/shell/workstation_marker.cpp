#include "shell/workstation_marker.h"

#include <cctype>
#include <cstdio>

#include "console/state.h"
#include "core/bytes.h"
#include "core/environment.h"
#include "dialogs/dates.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "shell/shell_files.h"
#include "shell/shell_settings.h"
#include "shell/shell_state.h"

namespace vc::shell {

std::array<std::uint8_t, kMarkerSize> EncodeMarker(const WorkstationMarker& m) {
    std::array<std::uint8_t, kMarkerSize> b{};
    PutU16(b.data(), 0, m.date);
    PutU16(b.data(), 2, m.time);
    PutI16(b.data(), 4, m.company);
    PutPStr(b.data(), 6, 80, m.text);
    b[87] = m.workstation;
    PutI16(b.data(), 88, m.accessLevel);
    return b;
}

WorkstationMarker DecodeMarker(const std::uint8_t* raw) {
    WorkstationMarker m;
    m.date = GetU16(raw, 0);
    m.time = GetU16(raw, 2);
    m.company = GetI16(raw, 4);
    m.text = std::string(GetPStr(raw, 6, 80));
    m.workstation = raw[87];
    m.accessLevel = GetI16(raw, 88);
    return m;
}

std::string MarkerFileName(std::string_view appCode, int workstation) {
    char num[8];
    std::snprintf(num, sizeof num, "%03d", workstation < 0 ? 0 : workstation % 1000);
    return std::string(appCode) + "." + num;
}

bool IsMarkerName(std::string_view name, std::string_view appCode) {
    if (name.size() != appCode.size() + 4) return false;
    for (std::size_t i = 0; i < appCode.size(); ++i)
        if (std::toupper(static_cast<unsigned char>(name[i])) != std::toupper(static_cast<unsigned char>(appCode[i])))
            return false;
    return name.substr(appCode.size(), 2) == ".0";
}

namespace {
std::string OwnMarkerPath() { return SystemFile(MarkerFileName(Shell().appCode, WorkstationNumber())); }

// A run holds its marker open, sharing it with every reader, from writing it
// to deleting it: a marker nobody holds is one a run left when it ended
// without leaving, and one held belongs to a run still going at the same
// workstation (two programs started with the same TASK, or none).
void HoldMarker() {
    platform::FileHandle h = 0;
    if (platform::OsOpen(h, OwnMarkerPath(), platform::kAccessRead + platform::kShareDenyNone, false) == 0)
        Shell().markerHeld = h;
}

void ReleaseMarker() {
    auto& held = Shell().markerHeld;
    if (held == 0) return;
    platform::FileHandle h = held;
    platform::OsClose(h);
    held = 0;
}
}  // namespace

void WriteMarker() {
    if (MarkersSwitchedOff()) return;
    const auto& sys = console::Sys();
    const auto now = platform::LocalNow();
    WorkstationMarker m;
    m.date = dialogs::PackDate(now.day, now.month, now.year - 1900);
    m.time = static_cast<std::uint16_t>(now.hour * 60 + now.minute);
    m.company = sys.CompanyNumber();
    m.text = Shell().appTitle + " " + Shell().programVersion;
    m.workstation = static_cast<std::uint8_t>(WorkstationNumber());
    m.accessLevel = sys.AccessLevel();
    const auto bytes = EncodeMarker(m);
    // Another run of this workstation that holds the marker keeps its own.
    ReleaseMarker();
    WriteWholeFile(OwnMarkerPath(), bytes.data(), bytes.size());
    HoldMarker();
}

void DeleteMarker() {
    if (MarkersSwitchedOff()) return;
    ReleaseMarker();
    // Not while another run of this workstation holds it.
    platform::OsDelete(OwnMarkerPath());
}

bool TakeOwnMarker(WorkstationMarker& out) {
    const std::string path = OwnMarkerPath();
    if (!platform::OsExists(path)) return false;
    // Held by a run still going at this workstation: no run was interrupted.
    platform::FileHandle h = 0;
    if (platform::OsOpen(h, path, platform::kAccessRead + platform::kShareExclusive, false) != 0) return false;
    const auto raw = ReadUpTo(h, kMarkerSize);
    platform::OsClose(h);
    platform::OsDelete(path);
    std::array<std::uint8_t, kMarkerSize> full{};
    std::copy(raw.begin(), raw.end(), full.begin());
    out = DecodeMarker(full.data());
    return true;
}

std::vector<WorkstationMarker> ReadMarkers(std::size_t limit) {
    std::vector<WorkstationMarker> found;
    const std::string code = Shell().appCode;
    platform::OsWalkFiles(SystemFile(code + ".0??"), 0, false,
                          [&](std::string_view dir, std::string_view name, std::int32_t, bool isDir) {
                              if (found.size() >= limit) return false;
                              if (isDir || !IsMarkerName(name, code)) return true;
                              platform::FileHandle h = 0;
                              const std::string path = std::string(dir) + std::string(name);
                              if (platform::OsOpen(h, path, SharedOpenMode(), false) != 0) return true;
                              const auto raw = ReadUpTo(h, kMarkerSize);
                              platform::OsClose(h);
                              if (raw.size() == kMarkerSize) found.push_back(DecodeMarker(raw.data()));
                              return true;
                          });
    return found;
}

}  // namespace vc::shell
