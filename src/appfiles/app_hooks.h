// What the application files plug into the libraries below them, in one
// call for the program's start-up.
#pragma once

namespace vc::appfiles {

// Once at start-up: the user-defined field files get the guarded-lock wait,
// the serial-number option (option byte 1, 0x02) and the catalogue titles
// of this folder; the upgrade chain gets every version step and the update
// of the field-parameter names that runs before them.
void InstallAppFilesHooks();

}  // namespace vc::appfiles
