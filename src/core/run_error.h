// Run-time errors: numbered stops of the program. RunError throws; the
// exception unwinds every frame to RunMain, which ends the program with the
// number as exit code after the standard line "Runtime error N".
#pragma once

#include <exception>
#include <string>

namespace vc {

class RunTimeError : public std::exception {
public:
    explicit RunTimeError(int code) : code_(code), text_("Runtime error " + std::to_string(code)) {}
    int code() const noexcept { return code_; }
    const char* what() const noexcept override { return text_.c_str(); }

private:
    int code_;
    std::string text_;
};

// Codes raised by the program's own code.
inline constexpr int kRunErrorBlockTooLarge = 203;
inline constexpr int kRunErrorWorkstationNumber = 240;
inline constexpr int kRunErrorRecordTooShort = 250;
inline constexpr int kRunErrorMarkStackEmpty = 254;

[[noreturn]] void RunError(int code);

}  // namespace vc
