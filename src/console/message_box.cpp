/*
 * Shows texts in a centred window with the error sound. BoxLines breaks the text into lines,
 * OpenMessageBox sizes and fills the window from them, and the callers close it, after a key or at
 * once. FatalError builds its text for the same box and throws once the operator has pressed a
 * key.
 */
#include "console/message_box.h"

#include "console/screen.h"
#include "console/state.h"
#include "console/status_line.h"
#include "console/window.h"
#include "core/cp737.h"

#include <algorithm>

namespace vc::console {

namespace {
constexpr std::size_t kMaxLine = 76;
constexpr std::size_t kMaxLines = 23;
}  // namespace

std::vector<std::string> BoxLines(std::string_view text) {
    text = text.substr(0, 253);
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (;;) {
        const auto bar = text.find('|', start);
        std::string_view line = text.substr(start, bar == std::string_view::npos ? text.npos : bar - start);
        while (line.size() > kMaxLine) {
            // The search includes the character after the 76th, so a blank there still allows a
            // full line. That blank is dropped at the break; with no blank, or just a leading one,
            // the line is cut hard at 76.
            const auto blank = line.substr(0, kMaxLine + 1).rfind(' ');
            if (blank == std::string_view::npos || blank == 0) {
                lines.emplace_back(line.substr(0, kMaxLine));
                line.remove_prefix(kMaxLine);
            } else {
                lines.emplace_back(line.substr(0, blank));
                line.remove_prefix(blank + 1);
            }
        }
        // Also adds empty pieces: "a||b" gives three lines, and an empty text gives one.
        lines.emplace_back(line);
        if (bar == std::string_view::npos) break;
        start = bar + 1;
    }
    if (lines.size() > kMaxLines) lines.resize(kMaxLines);
    return lines;
}

namespace {

// The box of a message, open; the caller closes it.
WindowRecord OpenMessageBox(std::string_view text) {
    const std::vector<std::string> lines = BoxLines(text);
    std::size_t longest = 0;
    for (const auto& l : lines) longest = std::max(longest, l.size());
    // One column of margin on each side, rounded up to an even width: a longest line of 9 gives
    // 11, then 12.
    int w = static_cast<int>(longest) + 2;
    if (w % 2 != 0) ++w;
    const int n = static_cast<int>(lines.size());
    const int left = (kCols - w) / 2, top = (kRows - n) / 2;
    WindowRecord win;
    OpenWindow(left, left + w - 1, top, top + n - 1, win);
    for (int i = 0; i < n; ++i) WindowWrite(lines[i], win, 1, i);
    ErrorSound();
    return win;
}

}  // namespace

std::uint8_t MessageBox(std::string_view text) {
    WindowRecord win = OpenMessageBox(text);
    const std::uint8_t key = StatusLine(kStatusWait, "", 0);
    CloseWindow(win);
    return key;
}

void Notice(std::string_view text) {
    if (!Con().scriptedKeys) {
        MessageBox(text);
        return;
    }
    WindowRecord win = OpenMessageBox(text);
    Con().passedNotices.emplace_back(text);
    CloseWindow(win);
}

void FatalError(std::string_view text, int code) {
    ResetIndicators();
    AlarmSound();
    AlarmSound();
    // The warning ends with one full stop, whether or not its text has one.
    std::string warning(text.substr(0, 80));
    if (warning.empty() || warning.back() != '.') warning += '.';
    std::string box = "ΠΡΟΣΟΧΗ : "_cp.str() + warning + "|" + "───────   Σημείο/Τύπος (Fatal) σφάλματος : "_cp.str() +
                      std::to_string(code) + ".|" +
                      "          Παρακαλούμε να επικοινωνήσετε με την Vornekastilon"_cp.str();
    if (box.size() > 255) box.resize(255);
    MessageBox(box);
    throw FatalErrorExit(std::string(text));
}

}  // namespace vc::console
