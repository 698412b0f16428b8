#include "shell/workstation_marker.h"

#include <cctype>
#include <cstdio>

#include "core/bytes.h"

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

}  // namespace vc::shell
