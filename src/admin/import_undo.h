// The take-back of interrupted imports as the commands run it: the work is
// appfiles' (import_recovery.h); here it is run for the current company
// and what it did is printed.
#pragma once

#include "appfiles/import_recovery.h"

namespace vc::admin {

// Prints the outcome of a take-back on standard error, one line a fact.
void PrintRecovery(const appfiles::ImportRecovery& r);

// Takes back the interrupted imports of the current company's item file
// (its parameters loaded) and prints what was done. The outcome: complete
// when nothing of an interrupted import is left; stayed records and a
// failure have been printed.
appfiles::ImportRecovery RecoverInterruptedImport();

// Whether an import into the current company's item file is under way (or
// being taken back): its journal is held.
bool ImportRunning();

}  // namespace vc::admin
