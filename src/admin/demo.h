// `demo DIR`: an installation with a company 1 that holds sample items.
#pragma once

#include <string>
#include <vector>

#include "admin/item_rows.h"

namespace vc::admin {

inline constexpr int kDemoItems = 2000;
// The file of the demo installation that holds operator 0's key, readable by
// its owner only.
inline constexpr const char* kDemoKeyFile = "DEMO-KEY.TXT";

// A new operator key of 6 letters and digits from the system's random source.
std::string NewOperatorKey();

// count sample items: codes, Greek descriptions, categories 1 to 10, VAT
// categories 1 to 3, prices.
std::vector<ItemRow> SampleItems(int count);

// Creates the installation and company 1, imports the samples, prints the
// operator key and writes it to kDemoKeyFile in dir. The exit code.
int MakeDemo(const std::string& dir);

}  // namespace vc::admin
