// Signals while the terminal is in raw mode. SIGWINCH and SIGCONT mark the
// screen for a redraw; SIGHUP and SIGTERM mark the console closed (the next
// read ends the program through ConsoleClosed; a second one ends it at
// once); SIGINT is ignored (Ctrl-C is a key in raw mode); SIGQUIT, SIGSEGV,
// SIGBUS, SIGFPE, SIGILL and SIGABRT restore the terminal and then take
// their default action. Each handler wakes the reader through a pipe.
#pragma once

#include <termios.h>

namespace vc::platform {

// The bytes that take the terminal out of the program's modes: mouse and
// paste marks off, colours reset, cursor shape default and shown, wrapping
// on, main screen.
inline constexpr char kTerminalRestoreSequence[] =
    "\x1b[?2004l\x1b[?1006l\x1b[?1003l\x1b[?1000l\x1b[0m\x1b[0 q\x1b[?25h\x1b[?7h\x1b[?1049l";

// Arms the handlers for the terminal read on inFd and written on outFd,
// whose cooked settings are saved; wakeFd is the write end of the reader's wake pipe. Also arms an
// exit and std::terminate hook that restore the terminal.
void ArmTerminalSignals(int inFd, int outFd, const termios& saved, int wakeFd);
// Puts the previous handlers back (after a normal restore).
void DisarmTerminalSignals();
// Restores the terminal once (async-signal-safe); later calls do nothing.
void RestoreTerminalNow();

// What the handlers saw since the last call.
bool TakeRedrawRequest();
bool TakeContinueRequest();
// The signal that closed the console, 0 if none.
int ClosingSignal();

}  // namespace vc::platform
