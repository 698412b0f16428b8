/*
 * Ties the take-back of interrupted imports to the current company's item file and prints its
 * outcome as UTF-8 on standard error, still handing that outcome to the caller.
 */
#include "admin/import_undo.h"

#include <cstdio>

#include "admin/items.h"
#include "admin/session.h"

namespace vc::admin {

void PrintRecovery(const appfiles::ImportRecovery& r) {
    for (const std::string& line : appfiles::RecoveryLines(r))
        std::fprintf(stderr, "vatconv-admin: %s\n", Utf8(line).c_str());
}

appfiles::ImportRecovery RecoverInterruptedImport() {
    const appfiles::ImportRecovery r = appfiles::RecoverInterruptedImports(ItemFilePath());
    PrintRecovery(r);
    return r;
}

bool ImportRunning() { return appfiles::ImportUnderWay(ItemFilePath()); }

}  // namespace vc::admin
