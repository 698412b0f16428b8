// The state of one vatconv-admin run: the installation directory it works
// in (made the current directory, as the program runs there), the headless
// console the libraries draw on, the system record and the current company.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

namespace vc::admin {

// A command that can't go on; the text (UTF-8) is shown to the user.
class AdminError : public std::runtime_error {
public:
    explicit AdminError(const std::string& utf8) : std::runtime_error(utf8) {}
};

// Directories of an installation, as the system record holds them (relative
// to the installation directory, each with its trailing "\").
inline constexpr std::string_view kSystemDirectory = "SYS\\";
inline constexpr std::string_view kFormsDirectory = "FORMS\\";
inline constexpr std::string_view kDataDirectory = "DATA\\";
// The application and its installation record.
inline constexpr std::string_view kAppCode = "KVT";
inline constexpr std::string_view kDefinitionName = "KVT000";
inline constexpr std::string_view kSecondDefinitionName = "KVT001";

// Makes dir (created when create is set) the current directory, gives the
// libraries a headless console and a fresh state, and the shell the
// application. Without create, SYSTEM.UIO must be there and is loaded, and
// the installation's paths must fit where they are held
// (appfiles::InstallationPathsFault).
void EnterInstallation(const std::string& dir, bool create);

// The current company for file specifications ("@"), 0 to 999.
void SelectCompany(int company);

// Today as a packed date, from the platform clock.
std::uint16_t Today();

// The host path of a suite path (after ResolveFileSpec).
std::string HostPathOf(std::string_view suitePath);

// Creates a directory of the installation (suite path) with its parents.
void MakeDirectory(std::string_view suitePath);

// UTF-8 of a code page 737 text, for messages; the UTF-8 of host paths in
// it (Greek letters of a directory's name) is kept.
std::string Utf8(std::string_view cp737);
// A code page 737 message of the libraries ("|" between its lines) as one
// line of UTF-8.
std::string FaultText(std::string_view cp737);
// The cause of a file error in words, UTF-8 ("ο δίσκος γέμισε").
std::string ErrorCause(std::uint16_t error);
// The same for an errno value.
std::string ErrnoCause(int err);

// A count with its noun, in the locale's words, singular for one:
// Counted(1, "είδος", "είδη", "item", "items") is "1 είδος".
std::string Counted(long long n, const char* one, const char* many, const char* oneEnglish, const char* manyEnglish);

// The screen's non-blank lines, for a message when a library asked a
// question the tool cannot answer.
std::string ScreenLines();

}  // namespace vc::admin
