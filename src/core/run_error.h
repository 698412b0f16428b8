// Run-time errors and the other ways of ending the program. Both unwind
// every frame to RunMain (never exit() deep inside):
// - RunError(n) throws RunTimeError: exit code n, after the standard line
//   "Runtime error N";
// - EndProgram(n) throws ProgramExit: exit code n and nothing more, for the
//   end after a fatal-error box that has already told the operator.
// Neither derives from std::exception, so that no error handler that takes
// std::exception (or a class handler of labelled exits) stops them on the
// way out.
#pragma once

#include <string>

namespace vc {

class RunTimeError {
public:
    explicit RunTimeError(int code) : code_(code), text_("Runtime error " + std::to_string(code)) {}
    int code() const noexcept { return code_; }
    const char* what() const noexcept { return text_.c_str(); }

private:
    int code_;
    std::string text_;
};

class ProgramExit {
public:
    explicit ProgramExit(int code) : code_(code) {}
    int code() const noexcept { return code_; }

private:
    int code_;
};

// Codes raised by the program's own code.
inline constexpr int kRunErrorBlockTooLarge = 203;
inline constexpr int kRunErrorWorkstationNumber = 240;
inline constexpr int kRunErrorRecordTooShort = 250;
inline constexpr int kRunErrorMarkStackEmpty = 254;

[[noreturn]] void RunError(int code);
[[noreturn]] void EndProgram(int code);

}  // namespace vc
