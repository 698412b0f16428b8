// Helpers of the fault tests: bounded waits for child processes, sanitizer
// reports told apart from the program's own exit codes, file damage with
// fixed seeds, installation copies.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vc::reliability {

// Exit code the sanitizers give in children (set by SetSanitizerExitCode).
inline constexpr int kSanitizerExit = 86;
// Makes AddressSanitizer and UndefinedBehaviorSanitizer end child processes
// with kSanitizerExit, so that a report is never mistaken for exit code 1.
void SetSanitizerExitCode();

struct ChildEnd {
    bool finished = false;  // false: still running at the deadline, then killed
    bool signalled = false;
    int code = -1;  // exit code, or the signal number when signalled
    std::string Describe() const;
};
// Waits for pid at most seconds; a child still running then is killed.
// The screens of a run started by ConvRun::Start are then kept
// (KeepScreensOf, e2e/screens_support.h).
ChildEnd WaitWithin(int pid, double seconds);

enum class Damage { Empty, OneByte, Half, LastByteCut, OverLong, Zeros, Random, RandomHead };
const char* DamageName(Damage d);
inline const std::vector<Damage> kAllDamage = {Damage::Empty,    Damage::OneByte, Damage::Half,   Damage::LastByteCut,
                                               Damage::OverLong, Damage::Zeros,   Damage::Random, Damage::RandomHead};
// The bytes damaged as d says, random bytes from seed.
std::string Damaged(const std::string& bytes, Damage d, std::uint32_t seed);

// The key script with the screen dumped before every key, so that whatever
// the program waits on can be seen even when it is stopped at a deadline.
std::string WithDumps(const std::string& keys);
// The last screen of a file of dumped screens.
std::string LastScreen(const std::string& screens);

std::string ReadAll(const std::string& path);
void WriteAll(const std::string& path, const std::string& bytes);
// Replaces the tree at to by a copy of the tree at from.
void CopyTree(const std::string& from, const std::string& to);

}  // namespace vc::reliability
