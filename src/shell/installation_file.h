// The installation record file <name>.SYS of the system directory.
#pragma once

#include <string>
#include <string_view>

#include "shell/installation.h"

namespace vc::shell {

// The path of the installation record of the current application.
std::string InstallationPath();

// Reads and unscrambles the record; false when it can't be read whole or its
// check sum fails. Shows nothing.
bool ReadInstallationFile(InstallationRecord& out);

// The read of the registry opening: a file that can't be opened stops the
// program with a fatal error. Gives whether the check sum holds.
bool ReadInstallationRecord(InstallationRecord& out);

// Writes the record (balanced, scrambled) to a path, creating the file.
// 0 or an error number.
int WriteInstallationFile(std::string_view path, const InstallationRecord& record);

}  // namespace vc::shell
