// The steps of the versions, one routine each (open mode in, success out).
#pragma once

#include "records/open_mode.h"

namespace vc::appfiles {

bool UpgradeStep900(records::OpenMode mode);
bool UpgradeStep904(records::OpenMode mode);
bool UpgradeStep908(records::OpenMode mode);
bool UpgradeStep920(records::OpenMode mode);
bool UpgradeStep930(records::OpenMode mode);
bool UpgradeStep945(records::OpenMode mode);
bool UpgradeStep959(records::OpenMode mode);
bool UpgradeStep960(records::OpenMode mode);
bool UpgradeStep965(records::OpenMode mode);
bool UpgradeStep970(records::OpenMode mode);
bool UpgradeStep971(records::OpenMode mode);
bool UpgradeStep974(records::OpenMode mode);
bool UpgradeStep975(records::OpenMode mode);

}  // namespace vc::appfiles
