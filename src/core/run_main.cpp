/*
 * Runs the program body under one set of handlers that turns whatever it throws into an exit code.
 * The hooks and the message hook are kept in CoreState, so they can be registered from anywhere
 * before or during the body. Each way out runs the exit hooks, and only the moment of the message
 * differs.
 */
#include "core/run_main.h"

#include <cstdio>
#include <string>

#include "core/core_state.h"
#include "core/environment.h"
#include "core/labels.h"
#include "core/run_error.h"

namespace vc {

int AddExitHook(ExitHook hook) {
    auto& s = Core();
    const int id = s.nextExitHookId++;
    s.exitHooks.emplace_back(id, std::move(hook));
    return id;
}

void RemoveExitHook(int id) {
    auto& hooks = Core().exitHooks;
    for (auto it = hooks.begin(); it != hooks.end(); ++it)
        if (it->first == id) {
            hooks.erase(it);
            return;
        }
}

void RunExitHooks() {
    auto& hooks = Core().exitHooks;
    while (!hooks.empty()) {
        // The hook is taken off the list before it is called, so one that throws is not run twice,
        // and one that adds or removes hooks does not disturb the loop; a hook added meanwhile
        // still runs.
        auto hook = std::move(hooks.back().second);
        hooks.pop_back();
        try {
            if (hook) hook();
        } catch (...) {
        }
    }
}

void SetUnhandledMessageHook(MessageHook hook) { Core().unhandledMessageHook = std::move(hook); }

void ShowUnhandledMessage(std::string_view message) {
    const auto& hook = Core().unhandledMessageHook;
    if (hook) {
        try {
            hook(message);
            return;
        } catch (...) {
        }
    }
    // The length is passed because a string_view need not end in a NUL.
    std::fprintf(stderr, "%.*s\n", static_cast<int>(message.size()), message.data());
}

namespace {

// A message hook shows the message while the console is still up; the
// default line on stderr waits until the hooks have restored the terminal,
// or leaving the alternate screen would take it away.
int EndUnhandled(std::string_view message) {
    if (Core().unhandledMessageHook) {
        ShowUnhandledMessage(message);
        RunExitHooks();
    } else {
        RunExitHooks();
        ShowUnhandledMessage(message);
    }
    return 1;
}

}  // namespace

int RunMain(const std::function<int()>& body, bool readEnvironment) {
    int code = 0;
    try {
        if (readEnvironment) StartupEnvironment();
        code = body();
    } catch (const RunTimeError& e) {
        RunExitHooks();
        std::fprintf(stderr, "Runtime error %d\n", e.code());
        return e.code();
    } catch (const ProgramExit& e) {
        // Only takes over the code; the hooks run below, as after a normal return.
        code = e.code();
    } catch (const std::exception& e) {
        return EndUnhandled(e.what());
    } catch (...) {
        return EndUnhandled("unknown exception");
    }
    RunExitHooks();
    return code;
}

}  // namespace vc
