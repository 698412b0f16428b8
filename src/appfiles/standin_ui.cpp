/*
 * Asks a question on the status line, waits for one key and clears the line before judging the
 * answer.
 */
#include "appfiles/standin_ui.h"

#include <string>

#include "console/keys.h"
#include "console/status_line.h"
#include "core/cp737.h"

namespace vc::appfiles::standin {

bool Confirm(std::string_view q) {
    console::StatusLine(console::kStatusMessage, std::string(q) + std::string(" (Ν/Ο) ;"_cp), 0);
    const console::Key k = console::ReadKey();
    console::StatusLine(console::kStatusClear, {}, 0);
    const auto c = static_cast<unsigned char>(k.code);
    // A control key counts as no, even when its code matches a letter.
    return !k.control && (c == 'N' || c == 'n' || c == 0x8C || c == 0xA4);
}

}  // namespace vc::appfiles::standin
