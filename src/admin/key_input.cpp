/*
 * Takes a key from the command line, from the first line of standard input, or from a terminal
 * prompt with echo off, in that order of preference. The prompt saves the terminal's settings in a
 * file-wide variable that the signal handler shares, so that an interrupted prompt also puts echo
 * back. Failures to get a key leave as AdminError, once the terminal is restored.
 */
#include "admin/key_input.h"

#include <termios.h>
#include <unistd.h>
#include <csignal>
#include <cstdio>
#include <iostream>

#include "admin/session.h"
#include "platform/host_locale.h"

namespace vc::admin {

namespace {

using platform::Words;

// The terminal's settings while echo is off, put back on every way out.
struct termios gSaved;
// Set only after gSaved is filled, so the handler never applies settings that were not read.
volatile std::sig_atomic_t gEchoOff = 0;

void RestoreEcho() {
    if (gEchoOff) ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &gSaved);
    gEchoOff = 0;
}

// Signal dispositions go back to the default before the raise, so the process still ends by the
// same signal once the terminal is restored.
extern "C" void RestoreAndStop(int sig) {
    RestoreEcho();
    std::signal(sig, SIG_DFL);
    std::raise(sig);
}

// getline has already dropped the newline; a line ending in CR LF still carries the CR, so "abc\r"
// becomes "abc".
std::string WithoutEol(std::string line) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return line;
}

std::string AskWithoutEcho(const char* prompt) {
    struct termios quiet;
    if (::tcgetattr(STDIN_FILENO, &gSaved) != 0)
        throw AdminError(Words("δεν ρυθμίζεται το τερματικό για το κλειδί", "the terminal cannot be set for the key"));
    quiet = gSaved;
    quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    // Enter still moves the cursor to a new line, though the typed characters stay hidden.
    quiet.c_lflag |= ECHONL;
    struct sigaction on {
    }, oldInt{}, oldTerm{}, oldHup{};
    on.sa_handler = RestoreAndStop;
    ::sigaction(SIGINT, &on, &oldInt);
    ::sigaction(SIGTERM, &on, &oldTerm);
    ::sigaction(SIGHUP, &on, &oldHup);
    // Raised before echo goes off: a signal between the two steps merely reapplies the saved
    // settings.
    gEchoOff = 1;
    ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
    // The prompt comes once echo is off and what was typed ahead is gone.
    std::fputs(platform::LocaleText(prompt).c_str(), stderr);
    std::fflush(stderr);
    std::string line;
    const bool got = static_cast<bool>(std::getline(std::cin, line));
    RestoreEcho();
    ::sigaction(SIGINT, &oldInt, nullptr);
    ::sigaction(SIGTERM, &oldTerm, nullptr);
    ::sigaction(SIGHUP, &oldHup, nullptr);
    // Tested after the restore, so the throw leaves echo on. An empty line counts as given and
    // yields an empty key.
    if (!got) throw AdminError(Words("δεν δόθηκε κλειδί", "no key was given"));
    return platform::Utf8FromLocale(WithoutEol(line));
}

}  // namespace

std::string KeyFromOption(const std::optional<std::string>& option, std::string_view command, bool confirm) {
    if (option && *option == "-") {
        std::string line;
        if (!std::getline(std::cin, line))
            throw AdminError(Words("δεν δόθηκε κλειδί στην είσοδο", "no key was given on standard input"));
        return WithoutEol(line);
    }
    if (option) {
        std::fputs(
            platform::LocaleText(
                Words(
                    "vatconv-admin: προσοχή: ένα κλειδί στη γραμμή εντολών το βλέπουν όλοι οι χρήστες του μηχανήματος "
                    "(ps)· δώστε --key - για να διαβαστεί από την είσοδο, ή κανένα --key για να ερωτηθεί χωρίς ηχώ\n",
                    "vatconv-admin: warning: a key on the command line is seen by every user of the machine (ps); "
                    "give --key - to read it from standard input, or no --key to be asked without echo\n"))
                .c_str(),
            stderr);
        return *option;
    }
    if (!::isatty(STDIN_FILENO))
        throw AdminError(
            Words("το " + std::string(command) +
                      " θέλει κλειδί: --key - (η πρώτη γραμμή της εισόδου) ή τερματικό, όπου ερωτάται χωρίς ηχώ",
                  std::string(command) +
                      " needs a key: --key - (the first line of standard input) or a terminal, where it is "
                      "asked without echo"));
    const std::string key = AskWithoutEcho(Words("Κλειδί: ", "Key: ").c_str());
    // The second prompt comes only with confirm, and saves and restores the terminal afresh.
    if (confirm && AskWithoutEcho(Words("Ξανά το κλειδί: ", "The key again: ").c_str()) != key)
        throw AdminError(
            Words("τα δύο κλειδιά διαφέρουν· τίποτα δεν άλλαξε", "the two keys differ; nothing was changed"));
    return key;
}

}  // namespace vc::admin
