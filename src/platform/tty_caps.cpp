#include "platform/tty_caps.h"

#include <curses.h>
#include <term.h>

namespace vc::platform {

namespace {

// A string capability without its padding ("$<2>": delays for terminals
// of old, which emulators do not need).
std::string StringCap(const char* name) {
    char* s = tigetstr(const_cast<char*>(name));
    if (s == nullptr || s == reinterpret_cast<char*>(-1)) return {};
    std::string v;
    for (const char* p = s; *p != '\0'; ++p) {
        if (p[0] == '$' && p[1] == '<') {
            const char* end = p + 2;
            while (*end != '\0' && *end != '>') ++end;
            if (*end == '>') {
                p = end;
                continue;
            }
        }
        v += *p;
    }
    return v;
}

bool HasStringCap(const char* name) { return !StringCap(name).empty(); }

}  // namespace

std::optional<TerminalCaps> QueryTerminalCaps(const std::string& term, TerminalProblem& problem) {
    problem = TerminalProblem::None;
    if (term.empty()) {
        problem = TerminalProblem::NoTermSetting;
        return std::nullopt;
    }
    int err = 0;
    // Reads the description without touching the terminal; -1 as the
    // descriptor keeps ncurses from asking it for its size.
    if (setupterm(term.c_str(), -1, &err) != OK) {
        problem = TerminalProblem::UnknownTerm;
        return std::nullopt;
    }
    TERMINAL* const description = cur_term;
    TerminalCaps caps;
    const bool cursor = HasStringCap("cup");
    const int colours = tigetnum(const_cast<char*>("colors"));
    caps.colours = colours >= 16 ? ColourDepth::Sixteen : colours >= 8 ? ColourDepth::Eight : ColourDepth::None;
    caps.mouse = HasStringCap("kmous");
    // Terminals that describe the paste marks say so; the xterm family
    // (mouse reports of the SGR form) has them too.
    caps.bracketedPaste = HasStringCap("BE") || StringCap("kmous") == "\x1b[<";
    caps.acsPairs = StringCap("acsc");
    caps.enterAcs = StringCap("smacs");
    caps.leaveAcs = StringCap("rmacs");
    if (caps.enterAcs.empty() || caps.leaveAcs.empty()) caps.acsPairs.clear();
    // A terminal that needs its line drawing set enabled first is given
    // none (the enabling string would have to be sent and undone too).
    if (HasStringCap("enacs")) caps.acsPairs.clear();
    set_curterm(nullptr);
    del_curterm(description);
    if (!cursor) {
        problem = TerminalProblem::CannotPlaceCursor;
        return std::nullopt;
    }
    return caps;
}

}  // namespace vc::platform
