// The maker's service keys. They are no part of the program and never come
// from the environment of the person who starts it: the file SERVICE.KEY of
// the system directory holds them as slow salted hashes (yescrypt), and it
// is read only when nobody but the administrator can have written it (a
// plain file of root or of the installation's owner that neither its group
// nor others may write; platform::ReadAdminFile). `vatconv-admin
// service-key` writes it. Without the file there are no service keys.
//
// The file is text, one key a line: "SET KEY HASH", SET 1 or 2 (the set the
// installation record's switch chooses: 1 when the switch is clear), KEY 1
// to 3 (service operator -1 to -3), HASH the hash of the key's capitals.
// Blank lines and lines that start with "#" are skipped.
#pragma once

#include <array>
#include <string>
#include <string_view>

namespace vc::shell {

// The hashes of the two sets; "" is no key.
using ServiceKeySets = std::array<std::array<std::string, 3>, 2>;

inline constexpr std::string_view kServiceKeyFileName = "SERVICE.KEY";
// The file in the system directory (suite path).
std::string ServiceKeyPath();

// The hash of a key (code page 737) as the file holds it, with a new salt;
// "" when the system could not make one.
std::string HashServiceKey(std::string_view key);
// Whether a typed key (code page 737) is the key of a hash; its letters
// count in either case.
bool ServiceKeyMatches(std::string_view key, const std::string& hash);

// The sets of a file's text; false, with the number of the first bad line,
// when a line is not of the form.
bool ParseServiceKeyFile(std::string_view text, ServiceKeySets& out, int* badLine = nullptr);
std::string FormatServiceKeyFile(const ServiceKeySets& sets);

// The keys of the file, read once per run (ResetShell reads them again).
const ServiceKeySets& ServiceKeys();
// Why a file that is there was not taken, as the operator is told (code
// page 737, a message box text); "" when it was taken or is not there.
const std::string& ServiceKeyRefusal();
// Shows that text in a message box, once per run (the registry opening).
void ReportServiceKeyRefusal();

}  // namespace vc::shell
