// The walk over the version steps that bring older application files up to
// the system's version. The steps themselves plug in by version tag.
#pragma once

#include <array>
#include <functional>
#include <string>
#include <string_view>
#include "records/open_mode.h"

namespace vc::appfiles {

struct UpgradeChainEntry {
    std::string_view version;
    bool asks;  // a confirmation comes first
};

const std::array<UpgradeChainEntry, 13>& UpgradeChain();

// A version step: brings the files to its version in the open mode, true on
// success (it has shown its own messages otherwise).
using VersionStepFn = std::function<bool(records::OpenMode mode)>;

// Installs (or with an empty function removes) the step of a version.
void RegisterVersionStep(std::string_view version, VersionStepFn step);
// Installs the update of the user-defined field files that runs first.
void RegisterFieldNamesUpdate(std::function<bool()> update);
void ResetVersionSteps();

// Steps 1 to 4 of the upgrade: the field files, the steps that the stored
// tag needs (a refused question or a failed step stops the walk), and the
// check that the files are not newer than the system. Gives the success
// flag; the caller stamps the files with the system's tag when it holds.
// Newer files end the program for an ordinary operator.
bool RunUpgradeChain(std::string_view storedTag, records::OpenMode mode);

}  // namespace vc::appfiles
