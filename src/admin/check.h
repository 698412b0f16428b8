// `check DIR [N]`: the structural check of every record file and index of
// the installation or of one company, and of the item keys.
#pragma once

#include <string>
#include <vector>

#include "records/file_check.h"

namespace vc::admin {

// Faults of the item file's indexes against its records: every live record
// must have exactly the keys it builds, no more and no fewer. live1 and
// live2 are the live entries of indexes 1 and 2 in key order.
std::vector<std::string> CheckItemKeys(const std::string& base, const std::vector<records::IndexEntry>& live1,
                                       const std::vector<records::IndexEntry>& live2);

// Gives the exit code; the faults go to standard error.
int CheckInstallation(const std::string& dir, int company);  // company -1: the installation and every company

}  // namespace vc::admin
