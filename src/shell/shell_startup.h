// The shell's start-up (the key translation table SYSTEM.TAB, the default
// call-backs) and the workstation information file of a company.
#pragma once

#include <cstdint>
#include <exception>

namespace vc::shell {

// The default call-backs: the stop test of file walks, the record filter and
// the per-record action.
bool NeverStop();
bool AcceptAll(const void* record);
void DoNothing(const void* record);

// Once before the entry point: SYSTEM.TAB (when present) into the keyboard's
// character translation, the current parameter record cleared.
void ShellStartup();

// The program ends here with this exit code, unwinding to main.
class ProgramEnd : public std::exception {
public:
    explicit ProgramEnd(int code) : code_(code) {}
    int code() const noexcept { return code_; }
    const char* what() const noexcept override { return "program end"; }

private:
    int code_;
};

// @USERDATA.<nnn> of the current company: opened (created with byte 0 = 1
// when missing) and kept open; its byte 0 is the workstation's setting. No
// room for the file: a message, then ProgramEnd(0).
void OpenWorkstationInfo();
void CloseWorkstationInfo();
std::uint8_t WorkstationInfoSetting();

}  // namespace vc::shell
