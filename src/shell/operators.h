// Operator keys: which operator, or which service operator, a typed key
// names.
#pragma once

#include <string>
#include <string_view>

#include "shell/installation.h"

namespace vc::shell {

inline constexpr int kNoOperator = 8;

// Capitals of a code page 737 text: Latin and Greek letters, the accented
// small Greek letters becoming plain capitals.
std::string UpperCaseKey(std::string_view key);

// The operator of a key in the given record: -1 to -3 for a service key of
// the record's set, 0 to 7 for the first operator whose key matches through
// the collating table (both padded with blanks to 7 characters), else 8. An
// operator whose stored key is empty is unused and never matches.
int MatchOperatorKey(std::string_view key, const InstallationRecord& record);
// The first operator other than `except` whose key matches as in
// MatchOperatorKey (service keys aside), else kNoOperator: a key that one
// operator has already would log the second in as the first.
int OperatorWithKey(std::string_view key, const InstallationRecord& record, int except = kNoOperator);

// As MatchOperatorKey over the given record, or over the installation record
// read now when none is given (8 when it can't be read or its check sum
// fails).
int KeyToOperator(std::string_view key, const InstallationRecord* record = nullptr);

}  // namespace vc::shell
