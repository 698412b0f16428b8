/*
 * Fills the hooks of the user-defined field files with small captureless functions over this
 * folder's own, then registers the upgrade steps and the field-name update, so the lower library
 * calls up through pointers alone.
 */
#include "appfiles/app_hooks.h"

#include "appfiles/catalogue.h"
#include "appfiles/guarded.h"
#include "appfiles/state.h"
#include "appfiles/upgrade_chain.h"
#include "appfiles/upgrade_steps.h"
#include "records/userfields_files.h"

namespace vc::appfiles {

void InstallAppFilesHooks() {
    records::UserFieldsHooks& h = records::UserFields().hooks;
    h.waitGuardedLock = [](platform::FileHandle& f) { return WaitGuardedLock(f); };
    h.keepsSerialNumbers = [] { return Option(opt::kSerials); };
    h.catalogueTitle = [](int entry) { return FileTitle(entry); };
    RegisterUpgradeSteps();
    RegisterFieldNamesUpdate([] { return records::UpdateFieldParamNames(); });
}

}  // namespace vc::appfiles
