// Drives the terminal console for the pseudo-terminal tests.
//
//   term_probe keys LOG    draws a test picture, then writes one line per
//                          input event to LOG (and on the screen) until
//                          Ctrl-]; "CLOSED" when the console goes away
//   term_probe stress LOG  two threads write runs at once; then the screen
//                          image goes to LOG.txt (characters) and LOG.attr
//                          (attributes in hex), and it waits for Ctrl-]
//   term_probe throw LOG   the first key throws an exception out to main
#include <unistd.h>
#include <cstdio>
#include <fstream>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "core/cp737.h"
#include "platform/console_device.h"
#include "platform/key_codes.h"
#include "platform/term_options.h"

using namespace vc::platform;
using vc::operator""_cp;

namespace {

// Opens, appends and closes the file on every call, so a line has left the stream by the time this
// returns and a test can follow the log while the program still runs.
void Log(const std::string& path, const std::string& line) { std::ofstream(path, std::ios::app) << line << "\n"; }

// CP737 uses one byte per character, so each byte becomes one cell and the byte count is the width
// on the screen.
void Put(int col, int row, std::string_view cp737, std::uint8_t attr) {
    std::vector<Cell> cells;
    for (char c : cp737) cells.push_back({static_cast<std::uint8_t>(c), attr});
    Console().WriteCells(col, row, cells.data(), static_cast<int>(cells.size()));
}

std::string Hex(unsigned v) {
    char b[8];
    std::snprintf(b, sizeof b, "%02X", v);
    return b;
}

// Left and right keys give the same letter, in the fixed order S, C, A; Shift with right Ctrl
// gives "SC". The "-" for no modifier keeps the number of fields in a log line constant.
std::string Mods(std::uint32_t s) {
    std::string m;
    if (s & kShiftPressed) m += 'S';
    if (s & (kLeftCtrlPressed | kRightCtrlPressed)) m += 'C';
    if (s & (kLeftAltPressed | kRightAltPressed)) m += 'A';
    return m.empty() ? "-" : m;
}

// Mouse positions are decimal, all other numbers hex with at least two digits. An event that is
// not a mouse event is read as a key, so Ctrl-], character 29, shows 1D as its third number.
std::string Describe(const InputEvent& ev) {
    if (ev.type == InputEvent::Type::Mouse) {
        const auto& m = ev.mouse;
        return "M " + std::to_string(m.col) + " " + std::to_string(m.row) + " " + Hex(m.buttons) + " " + Hex(m.flags) +
               " " + Mods(m.controlState);
    }
    const auto& k = ev.key;
    return "K " + Hex(k.virtualKey) + " " + Hex(k.scanCode) + " " + Hex(k.ch) + " " + Mods(k.controlState);
}

void DrawPicture() {
    Console().FillRect(0, 0, 79, 24, {' ', 0x07});
    Put(0, 0, "Μεταβολή Κατηγοριών Φ.Π.Α."_cp, 0x70);
    Put(2, 2, "┌──────┐"_cp, 0x1F);
    Put(2, 3, "│ΑΒΓαβγ│"_cp, 0x1E);
    Put(2, 4, "└──────┘"_cp, 0x4F);
    Put(20, 3, "▒▒▒░░░"_cp, 0x17);
    Put(40, 3, "ώΆς"_cp, 0xF0);
    Console().SetCursorPos(5, 3);
}

int Keys(const std::string& log, bool throwOnKey) {
    DrawPicture();
    // Written after the picture is drawn, so a test that waits for READY finds the picture already
    // handed to the console.
    Log(log, "READY " + std::to_string(getpid()));
    for (;;) {
        InputEvent ev;
        if (!Console().ReadEvent(ev, -1)) continue;
        // Comes before the logging, so the event that sets it off leaves no line; main turns the
        // exception into an ERROR line and code 4.
        if (throwOnKey) throw std::runtime_error("thrown from the event loop");
        const std::string line = Describe(ev);
        Log(log, line);
        // Frees row 20 first, because Put covers only as many cells as the line has characters and
        // would leave the tail of a longer one.
        Console().ScrollRect(0, 10, 79, 20, 1, {' ', 0x07});
        Put(0, 20, line, 0x07);
        if (ev.type == InputEvent::Type::Key && ev.key.ch == 29) return 0;
    }
}

// The fixed seed makes the runs of one thread repeatable, but not the way two threads interleave.
// A run may pass the right edge: column 70 with 30 cells would end at column 99, which is left to
// WriteCells.
void Scribble(unsigned seed, int runs) {
    std::mt19937 rng(seed);
    const std::string glyphs = "ΑΒΓΔαβγδ▒░│─┌┐abc 123"_cp;
    for (int i = 0; i < runs; ++i) {
        const int row = static_cast<int>(rng() % 25);
        const int col = static_cast<int>(rng() % 80);
        const int n = 1 + static_cast<int>(rng() % 30);
        std::vector<Cell> cells(static_cast<std::size_t>(n));
        for (auto& c : cells) {
            c.ch = static_cast<std::uint8_t>(glyphs[rng() % glyphs.size()]);
            c.attr = static_cast<std::uint8_t>(rng() % 256);
        }
        Console().WriteCells(col, row, cells.data(), n);
    }
}

int Stress(const std::string& log) {
    std::thread other(Scribble, 7u, 4000);
    Scribble(11u, 4000);
    // The image is read only after both writers have finished; reading earlier could catch a
    // half-written state.
    other.join();
    std::string attrs;
    for (int r = 0; r < kScreenRows; ++r) {
        Cell row[kScreenCols];
        Console().ReadCells(0, r, row, kScreenCols);
        std::string text;
        for (const Cell& c : row) {
            text += static_cast<char>(c.ch);
            attrs += Hex(c.attr);
        }
        Log(log + ".txt", vc::Cp737ToUtf8(text));
        attrs += '\n';
    }
    std::ofstream(log + ".attr") << attrs;
    // Both image files are written and closed by now, so DONE tells a test that it may read them.
    Log(log, "DONE");
    for (;;) {
        InputEvent ev;
        if (Console().ReadEvent(ev, -1) && ev.type == InputEvent::Type::Key && ev.key.ch == 29) return 0;
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fputs("usage: term_probe keys|stress|throw LOG\n", stderr);
        return 64;
    }
    const std::string mode = argv[1], log = argv[2];
    int rc = 0;
    try {
        SetConsole(MakeTerminalConsole({}, ""));
        if (mode == "stress")
            rc = Stress(log);
        else
            rc = Keys(log, mode == "throw");
    } catch (const ConsoleClosed&) {
        Log(log, "CLOSED");
        rc = 3;
    } catch (const std::exception& e) {
        Log(log, std::string("ERROR ") + e.what());
        rc = 4;
    }
    // Reached after a normal return and after either handler, so END follows the closing of the
    // console and carries the exit code.
    CloseConsole();
    Log(log, "END " + std::to_string(rc));
    return rc;
}
