/*
 * Turns signals into flags that ordinary code polls, and puts the terminal back when the process
 * is about to die. ArmTerminalSignals stores the descriptors and saved settings and installs the
 * handlers; these set atomics and write to the wake pipe, and the Take functions and ClosingSignal
 * read the result. The handlers, the exit hook and the terminate hook share RestoreTerminalNow,
 * which g_armed limits to one run per arming.
 */
#include "platform/tty_signals.h"

#include <unistd.h>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <exception>

namespace vc::platform {

namespace {

// Everything the handlers touch: plain values and lock-free atomics only.
std::atomic<bool> g_armed{false};
std::atomic<int> g_closing{0};
std::atomic<bool> g_redraw{false};
std::atomic<bool> g_continue{false};
int g_inFd = -1;
int g_outFd = -1;
int g_wakeFd = -1;
termios g_saved{};

constexpr int kAllSignals[] = {SIGWINCH, SIGCONT, SIGHUP, SIGTERM, SIGINT, SIGQUIT,
                               SIGSEGV,  SIGBUS,  SIGFPE, SIGILL,  SIGABRT};
struct sigaction g_previous[sizeof(kAllSignals) / sizeof(kAllSignals[0])];
bool g_hooksInstalled = false;
std::terminate_handler g_previousTerminate = nullptr;

void Wake() {
    // A handler can interrupt code that is about to read errno, so the value is put back before
    // returning.
    const int saved = errno;
    if (g_wakeFd >= 0) {
        const char b = 1;
        [[maybe_unused]] const auto n = write(g_wakeFd, &b, 1);
    }
    errno = saved;
}

void OnRedraw(int sig) {
    if (sig == SIGCONT) g_continue = true;
    g_redraw = true;
    Wake();
}

void OnClose(int sig) {
    int none = 0;
    if (!g_closing.compare_exchange_strong(none, sig)) {
        // The second request: no more waiting for the program to read.
        RestoreTerminalNow();
        signal(sig, SIG_DFL);
        // The signal is blocked while its own handler runs, so the default action takes effect
        // once this handler returns.
        raise(sig);
        return;
    }
    Wake();
}

// An empty handler differs from SIG_IGN across exec: a caught signal returns to its default there,
// while an ignored one stays ignored.
void OnInterrupt(int) {}

void OnFatal(int sig) {
    RestoreTerminalNow();
    signal(sig, SIG_DFL);
    raise(sig);
}

void Install(int sig, void (*handler)(int), struct sigaction* previous) {
    struct sigaction sa {};
    sa.sa_handler = handler;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    sigaction(sig, &sa, previous);
}

void RestoreAtExit() { RestoreTerminalNow(); }

void RestoreOnTerminate() {
    RestoreTerminalNow();
    if (g_previousTerminate != nullptr) g_previousTerminate();
    std::abort();
}

}  // namespace

void RestoreTerminalNow() {
    // The exchange lets just one caller through, even if a signal arrives in the middle of a
    // restore.
    if (!g_armed.exchange(false)) return;
    const int saved = errno;
    const char* p = kTerminalRestoreSequence;
    std::size_t left = sizeof(kTerminalRestoreSequence) - 1;
    while (left > 0) {
        const ssize_t n = write(g_outFd, p, left);
        if (n < 0 && errno == EINTR) continue;
        // Any other write error ends the loop, so that the terminal settings are still put back
        // below.
        if (n <= 0) break;
        p += n;
        left -= static_cast<std::size_t>(n);
    }
    tcsetattr(g_inFd, TCSANOW, &g_saved);
    errno = saved;
}

void ArmTerminalSignals(int inFd, int outFd, const termios& saved, int wakeFd) {
    g_inFd = inFd;
    g_outFd = outFd;
    g_saved = saved;
    g_wakeFd = wakeFd;
    g_closing = 0;
    g_redraw = false;
    g_continue = false;
    // Set before the handlers go in, so that the first signal caught already finds the descriptors
    // and settings in place.
    g_armed = true;
    std::size_t i = 0;
    for (int sig : kAllSignals) {
        void (*handler)(int) = OnFatal;
        if (sig == SIGWINCH || sig == SIGCONT)
            handler = OnRedraw;
        else if (sig == SIGHUP || sig == SIGTERM)
            handler = OnClose;
        else if (sig == SIGINT)
            handler = OnInterrupt;
        Install(sig, handler, &g_previous[i++]);
    }
    // An exit hook can't be taken back, so both are installed once; after a disarm they find
    // g_armed false and restore nothing.
    if (!g_hooksInstalled) {
        g_hooksInstalled = true;
        std::atexit(RestoreAtExit);
        g_previousTerminate = std::set_terminate(RestoreOnTerminate);
    }
}

void DisarmTerminalSignals() {
    std::size_t i = 0;
    // Walks kAllSignals in the order used when arming, which pairs each signal with its saved
    // action.
    for (int sig : kAllSignals) sigaction(sig, &g_previous[i++], nullptr);
    g_armed = false;
    g_wakeFd = -1;
}

bool TakeRedrawRequest() { return g_redraw.exchange(false); }
bool TakeContinueRequest() { return g_continue.exchange(false); }
// Reading does not clear it: the first closing signal stays until the next arming.
int ClosingSignal() { return g_closing.load(); }

}  // namespace vc::platform
