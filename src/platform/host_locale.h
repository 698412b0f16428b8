// What the host's locale says: the language of the programs' own words on
// the command line (Greek or English) and the character encoding of the
// terminal.
#pragma once

#include <string>
#include <string_view>

namespace vc::platform {

// True when the locale of messages (LC_ALL, else LC_MESSAGES, else LANG)
// is Greek ("el", "el_GR.UTF-8", "el_CY"...). Anything else is English.
bool MessagesInGreek();

// greek or english, by MessagesInGreek().
std::string Words(std::string_view greek, std::string_view english);
// The cause of a failed system call (an errno value) in the words of
// Words(): "ο δίσκος γέμισε" / "the disk is full", never the C library's
// English text.
std::string ErrnoWords(int err);

// The character encoding of the locale's character type (LC_ALL, else
// LC_CTYPE, else LANG), as the C library names it ("UTF-8", "ISO-8859-7",
// "CP737"), without changing the program's own locale. A locale that is
// not installed gives the encoding its name carries ("el_GR.ISO-8859-7"
// gives "ISO-8859-7"); none at all gives "".
std::string LocaleCodeset();

// Text for the user's terminal: UTF-8 text in the locale's encoding when
// that is another one iconv knows (what it lacks becomes its nearest or
// "?"), else as it is. For messages, help and prompts; data the programs
// write (CSV, forms sources, screen dumps) stays UTF-8.
std::string LocaleText(std::string_view utf8);
// What the user typed on the terminal, in UTF-8.
std::string Utf8FromLocale(std::string_view text);

}  // namespace vc::platform
