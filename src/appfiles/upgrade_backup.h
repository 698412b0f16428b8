// Copies of a company's files taken before the upgrade chain first writes,
// so that a step that fails, a refused question or a process that dies
// half-way never leaves the files half upgraded.
//
// Each file the chain will write is copied beside itself under its name
// + ".UPG". The list "@UPGRADE.NEW" names the copies while they are made;
// once every copy is whole it is renamed "@UPGRADE.LST", and from then on
// the copies are the company's files as they were before the chain. The
// list goes when the files are put back or when the system's tag has been
// stored.
#pragma once

#include <string>
#include <string_view>
#include <vector>
#include "records/open_mode.h"

namespace vc::appfiles {

struct UpgradeFile {
    std::string path;  // suite path of the file
    bool existed = true;
};

// The files that the steps above the stored tag write (data and index
// files), the shared memory file included.
std::vector<UpgradeFile> UpgradeFilesFrom(std::string_view storedTag);

// The copies for the chain that runs now: taken on the first call (true
// when they are whole), kept on later calls. A failure to copy has been
// shown and leaves no copy behind.
bool EnsureUpgradeBackup();

// Whether a complete set of copies is there.
bool UpgradeBackupExists();

// Closes the application files and the tables file, puts every file back
// from its copy (a file that did not exist is deleted), removes the copies
// and opens the tables file again as it was. False after its message when
// a file could not be put back (the copies then stay).
bool RestoreUpgradeBackup();

// Removes the copies (once the files carry the system's tag).
void DiscardUpgradeBackup();

// For the start of a company's opening, before its files are used: copies
// left by an upgrade that did not end are put back, or removed when the
// files carry the system's tag already; an unfinished set of copies is
// removed. True when files were put back (the operator has been told).
bool RecoverInterruptedUpgrade();

// The step of the version with its copies: when a step fails after the
// copies were made, the files are put back and the operator is told.
bool GuardedVersionStep(std::string_view version, records::OpenMode mode);

}  // namespace vc::appfiles
