// The shell's start-up (the key translation table SYSTEM.TAB, the default
// call-backs) and the workstation information file of a company.
#pragma once

#include <cstdint>

namespace vc::shell {

// The default call-backs: the stop test of file walks, the record filter and
// the per-record action.
bool NeverStop();
bool AcceptAll(const void* record);
void DoNothing(const void* record);

// Once before the entry point (and before the console start-up, which puts
// the Esc test in place of NeverStop): the default stop test of file walks,
// the event log and the active workstations of the record files, the Alt-F1 key of service operators,
// SYSTEM.TAB (when present) into the keyboard's character translation, the
// current parameter record cleared.
void ShellStartup();

// @USERDATA.<nnn> of the current company: opened (created with byte 0 = 1
// when missing) and kept open; its byte 0 is the workstation's setting. No
// room for the file: a message, then the program ends with exit code 0.
void OpenWorkstationInfo();
void CloseWorkstationInfo();
std::uint8_t WorkstationInfoSetting();

}  // namespace vc::shell
