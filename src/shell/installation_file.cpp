// STAND-IN file access until the platform's file routines are merged.
#include "shell/installation_file.h"

#include <fstream>

#include "shell/shell_state.h"

namespace vc::shell {

std::string InstallationPath() { return Shell().installationName + ".SYS"; }

bool ReadInstallationFile(InstallationRecord& out) {
    std::ifstream in(InstallationPath(), std::ios::binary);
    if (!in) return false;
    std::uint8_t raw[kInstallationSize];
    in.read(reinterpret_cast<char*>(raw), sizeof raw);
    return DecodeInstallation(raw, static_cast<std::size_t>(in.gcount()), out);
}

bool ReadInstallationRecord(InstallationRecord& out) { return ReadInstallationFile(out); }

int WriteInstallationFile(std::string_view path, const InstallationRecord& record) {
    std::ofstream o{std::string(path), std::ios::binary};
    const auto b = EncodeInstallation(record);
    o.write(reinterpret_cast<const char*>(b.data()), b.size());
    return o ? 0 : 5;
}

}  // namespace vc::shell
