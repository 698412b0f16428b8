/*
 * Walks the ordered list of versions and runs the registered step of each one that lies above the
 * stored tag. The steps and the field-names update sit in the state behind App(), so they have to
 * be registered before RunUpgradeChain is called. One success flag runs through the walk, and the
 * first refusal or failure ends it.
 */
#include "appfiles/upgrade_chain.h"

#include "appfiles/memory.h"
#include "appfiles/state.h"
#include "console/message_box.h"
#include "console/state.h"
#include "console/status_line.h"
#include "core/cp737.h"
#include "dialogs/fields.h"

namespace vc::appfiles {

namespace {

VersionSteps& Registered() { return App().versionSteps; }

bool RunStep(std::string_view version, records::OpenMode mode) {
    // A needed step that is absent, or registered as an empty function, counts as a failure, so
    // the caller never stamps files that were not converted.
    auto it = Registered().byVersion.find(version);
    if (it == Registered().byVersion.end() || !it->second) {
        console::MessageBox(std::string("ΠΡΟΣΟΧΗ : Η μετατροπή των Αρχείων σε "_cp) + std::string(version) +
                            std::string(" δεν είναι διαθέσιμη|───────   σε αυτή την εφαρμογή."_cp));
        return false;
    }
    return it->second(mode);
}

}  // namespace

const std::array<UpgradeChainEntry, 13>& UpgradeChain() {
    static const std::array<UpgradeChainEntry, 13> chain = {{
        {"(V.9.00)", true},
        {"(V.9.04)", true},
        {"(V.9.08)", true},
        {"(V.9.20)", true},
        {"(V.9.30)", true},
        {"(V.9.45)", true},
        {"(V.9.59)", false},
        {"(V.9.60)", false},
        {"(V.9.65)", false},
        {"(V.9.70)", true},
        {"(V.9.71)", true},
        {"(V.9.74)", false},
        {"(V.9.75)", true},
    }};
    return chain;
}

void RegisterVersionStep(std::string_view version, VersionStepFn step) {
    Registered().byVersion[std::string(version)] = std::move(step);
}

void RegisterFieldNamesUpdate(std::function<bool()> update) { Registered().fieldNames = std::move(update); }

void ResetVersionSteps() { Registered() = VersionSteps{}; }

bool RunUpgradeChain(std::string_view stored, records::OpenMode mode) {
    bool ok = Registered().fieldNames ? Registered().fieldNames() : true;
    console::StatusLine(0, {}, 0);
    for (const UpgradeChainEntry& e : UpgradeChain()) {
        if (!ok) break;
        // With "(V.9.65)" stored, the entries up to 9.65 are passed over; 9.70, 9.71 and 9.75 ask
        // first, while 9.74 runs unasked.
        const bool needed = CompareVersionTags(stored, e.version) < 0;
        ok = true;
        if (needed && e.asks)
            ok = dialogs::Confirm(std::string("Θα γίνει μια χρονοβόρα μετατροπή Αρχείων σε "_cp) +
                                  std::string(e.version) + std::string(" Επιβεβαίωση"_cp));
        if (needed && ok) ok = RunStep(e.version, mode);
    }
    // This check leaves the flag alone: below access level 0 the message is shown and the caller
    // still gets the result of the walk.
    if (CompareVersionTags(kSystemVersion, stored) < 0) {
        // .str(), not std::string(...): clang 14 crashes on the conversion here.
        const std::string text = ("Εκδοση εφαρμογής (V.9.75) ασύμβατη με αρχεία "_cp).str() + std::string(stored);
        if (console::Sys().AccessLevel() >= 0) console::FatalError(text, 0);
        console::MessageBox(text);
    }
    return ok;
}

}  // namespace vc::appfiles
