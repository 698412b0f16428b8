// The steps of the versions, one routine each (open mode in, success out).
#pragma once

namespace vc::appfiles {

bool UpgradeStep900(int mode);
bool UpgradeStep904(int mode);
bool UpgradeStep908(int mode);
bool UpgradeStep920(int mode);
bool UpgradeStep930(int mode);
bool UpgradeStep945(int mode);
bool UpgradeStep959(int mode);
bool UpgradeStep960(int mode);
bool UpgradeStep965(int mode);
bool UpgradeStep970(int mode);
bool UpgradeStep971(int mode);
bool UpgradeStep974(int mode);
bool UpgradeStep975(int mode);

}  // namespace vc::appfiles
