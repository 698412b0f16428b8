// The operator's login: the key, at most three attempts, the greeting and
// the working date.
#pragma once

#include <cstdint>
#include <string>

namespace vc::shell {

// The greeting of the status line for a login at this minute of the day.
std::string Greeting(int minuteOfDay, bool dateUsable);

// Years from 1970 to 2027 can be worked with.
bool UsableYear(int fullYear);

struct LoginScreens;

// In the windows of the registry opening: true when an operator logged in and the working date is set; false on
// Esc, after three refused keys, or when the computer's date is unusable
// and may not be changed.
bool Login(LoginScreens& screens);

// The Alt-F1 key of a service operator: the level the key gives (0 or a
// service level), or a positive value when it names nobody else.
int CheckAccessCode(std::string_view key);

}  // namespace vc::shell
