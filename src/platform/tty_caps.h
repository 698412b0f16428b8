// What the terminal can do, as terminfo describes the terminal named by
// TERM: its colours, whether it reports the mouse and pasted text, its line
// drawing set. A terminal that cannot place the cursor (TERM=dumb, a
// printing terminal) or that terminfo does not know cannot show the
// screens at all.
#pragma once

#include <optional>
#include <string>

namespace vc::platform {

enum class ColourDepth {
    None,     // monochrome: reverse, bold and underline stand for the colours
    Eight,    // 30-37 and 40-47; the bright half as bold
    Sixteen,  // 30-37, 90-97 and 40-47, 100-107
};

struct TerminalCaps {
    ColourDepth colours = ColourDepth::Sixteen;
    bool mouse = true;           // SGR mouse reports with motion
    bool bracketedPaste = true;  // pasted text marked as such
    std::string acsPairs;        // terminfo acsc
    std::string enterAcs, leaveAcs;
};

// Why a terminal cannot be used.
enum class TerminalProblem { None, NoTermSetting, UnknownTerm, CannotPlaceCursor };

// The capabilities of the terminal named term (the TERM setting; empty
// when it is not set). When it cannot be used, nothing, and problem says
// why.
std::optional<TerminalCaps> QueryTerminalCaps(const std::string& term, TerminalProblem& problem);

}  // namespace vc::platform
