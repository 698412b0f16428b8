/*
 * Turns the program's arguments into a CommandLine that either says how to exit at once or carries
 * the console options to run with. ParseCommandLine looks for --help and --version first, then
 * hands the rest to platform::ParseConsoleOptions, and treats what that leaves over as an error.
 * The caller has to look at exitNow first: when it is set, out or err holds the text to print, and
 * console is not meant for use.
 */
#include "program/command_line.h"

#include "platform/host_locale.h"
#include "program/program_state.h"

namespace vc::program {

using platform::Words;

// Picks one of two complete texts by the language of the messages. Options and exit codes are
// written out in both, so a change to an option, or to a value such as kUsageExit, has to be made
// in each by hand.
std::string UsageText() {
    if (platform::MessagesInGreek())
        return "χρήση: vatconv [--headless] [--keys ΑΡΧΕΙΟ] [--dump-screen ΑΡΧΕΙΟ]\n"
               "       vatconv --help | --version\n"
               "\n"
               "  --headless            χωρίς τερματικό: η οθόνη στη μνήμη· πλήκτρα μόνο από το --keys\n"
               "  --keys ΑΡΧΕΙΟ         πλήκτρα από αρχείο πλήκτρων, μετά από το πληκτρολόγιο· με το\n"
               "                        --headless το πρόγραμμα τελειώνει με κωδικό 2 όταν τα πλήκτρα\n"
               "                        τελειώσουν ενώ περιμένει πλήκτρο\n"
               "  --dump-screen ΑΡΧΕΙΟ  οι οθόνες του {Dump} και η οθόνη στο τέλος προστίθενται στο\n"
               "                        ΑΡΧΕΙΟ (με --headless χωρίς ΑΡΧΕΙΟ: στην έξοδο)\n"
               "\n"
               "Εκτελείται στον κατάλογο της εγκατάστασης, εκεί που βρίσκεται το SYSTEM.UIO.\n"
               "\n"
               "Κωδικοί εξόδου: 0 ο χειριστής βγήκε από την είσοδο· 1 σοβαρό σφάλμα, ή το τερματικό\n"
               "έκλεισε· 2 λάθος γραμμή εντολών, αρχείο πλήκτρων ή αρχείο οθονών, τερματικό που δεν\n"
               "δείχνει οθόνες, ή (με --headless) πλήκτρα που τελείωσαν· 3 μια εταιρία που διαλέχτηκε\n"
               "δεν μπορούσε να δουλευτεί (αρχεία της λείπουν, είναι κατεστραμμένα ή σε χρήση αλλού),\n"
               "οπότε δεν μετατράπηκε· 4 η είσοδος απορρίφθηκε (λάθος κλειδί τρεις φορές, ή λάθος\n"
               "ημερομηνία υπολογιστή εκεί που δεν ερωτάται): δεν έγινε τίποτα μετά από αυτήν· άλλος:\n"
               "σφάλμα εκτέλεσης. Μηνύματα που φάνηκαν χωρίς να περιμένουν τα πλήκτρα του --keys\n"
               "γράφονται και στο τέλος, στο standard error. Σελίδα οδηγιών: man vatconv.\n";
    return "usage: vatconv [--headless] [--keys FILE] [--dump-screen FILE]\n"
           "       vatconv --help | --version\n"
           "\n"
           "  --headless          no terminal: the in-memory console; keys only from --keys\n"
           "  --keys FILE         keys typed from a key script, then from the keyboard; with\n"
           "                      --headless the program ends with exit code 2 when the\n"
           "                      script runs out while it waits for a key\n"
           "  --dump-screen FILE  screens of {Dump} and the screen at exit appended to FILE\n"
           "                      (with --headless and no FILE: standard output)\n"
           "\n"
           "Run it in the installation directory, where SYSTEM.UIO lies.\n"
           "\n"
           "Exit codes: 0 the login was left; 1 a fatal error, or the terminal closed; 2 a bad\n"
           "command line, key script or dump file, a terminal that cannot show the screens,\n"
           "or (with --headless) keys that ran out; 3 a company chosen could not be worked\n"
           "on (its files missing, damaged or in use elsewhere), so it was not converted;\n"
           "4 the login was refused (a wrong key three times, or a wrong computer date where\n"
           "it is not asked): nothing after it was done; others: a run-time error. Notices\n"
           "shown without waiting for the keys of --keys are also written at the end, on\n"
           "standard error. Manual: man vatconv.\n";
}

CommandLine ParseCommandLine(std::vector<std::string> args) {
    CommandLine c;
    // This scan covers the whole line before anything else is parsed, so --help wins even after a
    // bad option, and also where a file name would stand, as in "--keys --help". When both words
    // are given, the earlier one decides.
    for (const auto& a : args) {
        if (a == "--help") {
            c.out = UsageText();
            c.exitNow = 0;
            return c;
        }
        if (a == "--version") {
            c.out = "vatconv " + std::string(kVersionTag) + "\n";
            c.exitNow = 0;
            return c;
        }
    }
    try {
        // Takes the options it knows out of args, which is why args is held by value and why
        // anything still in it afterwards is unknown.
        c.console = platform::ParseConsoleOptions(args);
    } catch (const std::exception& e) {
        // A failed parse becomes a message and an exit code here, so that a std::exception from
        // the option parser does not reach the caller.
        c.err = "vatconv: " + std::string(e.what()) + "\n" + UsageText();
        c.exitNow = kUsageExit;
        return c;
    }
    if (!args.empty()) {
        // Names just the first leftover: with "--headless --foo --bar" the message speaks of
        // --foo, and the usage text follows it.
        c.err = "vatconv: " + Words("άγνωστη επιλογή ", "unknown option ") + args.front() + "\n" + UsageText();
        c.exitNow = kUsageExit;
    }
    // With no error exitNow is still empty, which tells the caller to run with console.
    return c;
}

}  // namespace vc::program
