/*
 * Asks for a file pattern on row 22 and turns it into one file name with its directory. A single
 * match is returned at once, and several go through PickFromList. When nothing matches or the list
 * is left with Esc, the question comes back with the pattern as last edited; Esc at the question
 * returns an empty string.
 */
#include "dialogs/pick_list.h"

#include "console/keys.h"
#include "console/screen.h"
#include "console/state.h"
#include "console/status_line.h"
#include "console/window.h"
#include "core/cp737.h"
#include "core/heap.h"
#include "dialogs/line_editor.h"
#include "dialogs/state.h"
#include "platform/files.h"

#include <algorithm>
#include <vector>

namespace vc::dialogs {

namespace {

std::vector<std::string> MatchingFiles(const std::string& pattern) {
    std::vector<std::string> names;
    platform::OsWalkFiles(pattern, 0, false, [&](std::string_view, std::string_view name, std::int32_t, bool isDir) {
        if (!isDir) names.emplace_back(name);
        return true;
    });
    std::sort(names.begin(), names.end());
    return names;
}

std::string DirectoryOf(const std::string& pattern) {
    // "C:\DATA\*.TXT" gives "C:\DATA\", "C:*.TXT" gives "C:" and "*.TXT" gives nothing.
    const auto slash = pattern.find_last_of("\\/:");
    return slash == std::string::npos ? std::string() : pattern.substr(0, slash + 1);
}

}  // namespace

std::string PickFile(std::string_view prompt, std::string_view patternIn) {
    std::string pattern(patternIn.substr(0, 50));
    const std::string pr(prompt.substr(0, 80));
    // With a prompt of 10 characters the field starts at column 13 and the window ends at 62,
    // exactly 50 columns.
    const int col = 3 + static_cast<int>(pr.size());
    convert::CharSet typed = convert::CharSet::Range(' ', '~');
    auto& sys = console::Sys();
    for (;;) {
        console::WindowRecord w;
        const std::uint8_t role = sys.Byte(console::sysoff::kWindowColour);
        sys.SetByte(console::sysoff::kWindowColour, 0);
        console::OpenWindow(3, static_cast<int>(pr.size()) + 52, 22, 22, w);
        sys.SetByte(console::sysoff::kWindowColour, role);
        console::WindowWrite(pr + pattern, w, 0, 0);
        console::GotoXY(col, 22);
        const console::Key k = console::ReadKey();
        bool leave = false;
        if (k.control && k.code == keycode::kEsc) {
            leave = true;
        } else if (!(k.control && k.code == keycode::kEnter)) {
            // The key was read only to see what it is, so it goes back for EditLine to read. A
            // control key edits the present pattern, while a character starts a new one.
            console::PushKey(console::LastKeyWord());
            EditLine("", pattern, col, 22, 50, typed, k.control);
            leave = Dialogs().inputAborted && Dialogs().lastInputKey == keycode::kEsc;
        }
        console::CloseWindow(w);
        if (leave) return {};
        const std::vector<std::string> names = MatchingFiles(pattern);
        if (names.empty()) {
            console::StatusLine(console::kStatusWait, "Δεν υπάρχουν τέτοια αρχεία"_cp, 0);
            continue;
        }
        if (names.size() == 1) return DirectoryOf(pattern) + names[0];
        // The list and its items are heap blocks that ReleaseHeap gives back together, so list
        // must not be used after it. The name survives in chosen.
        std::int32_t mark = 0;
        MarkHeap(mark);
        List* list = ListNew(0);
        for (const std::string& n : names) ListAdd(list, n, 0);
        std::string chosen;
        const std::int32_t r = PickFromList(list, "Διαθέσιμα Αρχεία"_cp, 0, 50, 4, 21, chosen);
        ReleaseHeap(mark);
        if (r >= 0) return DirectoryOf(pattern) + chosen;
    }
}

}  // namespace vc::dialogs
