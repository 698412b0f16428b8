// The way into and out of the program. RunMain reads the workstation
// environment, runs the program body and turns every way out into an exit
// code: the body's result; N for a run-time error (the line
// "Runtime error N" on stderr once the exit hooks have run); N for
// EndProgram(N), silently; 1 for an
// unmatched labelled exit or any other exception (its message shown through
// the message hook before the exit hooks run, or on stderr after them). The exit hooks (terminal restore, clock thread
// stop) run on every way out, newest first.
#pragma once

#include <functional>
#include <string_view>

namespace vc {

using ExitHook = std::function<void()>;
using MessageHook = std::function<void(std::string_view message)>;

// Registers a hook; the id removes it again.
int AddExitHook(ExitHook hook);
void RemoveExitHook(int id);
// Runs every registered hook once, newest first, and forgets them. An
// exception from a hook is swallowed.
void RunExitHooks();

// How the message of an exception no handler took is shown; the default
// writes it on stderr. An empty hook restores the default.
void SetUnhandledMessageHook(MessageHook hook);
void ShowUnhandledMessage(std::string_view message);

int RunMain(const std::function<int()>& body, bool readEnvironment = true);

}  // namespace vc
