// `demo DIR`: an installation with a company 1 that holds sample items.
#pragma once

#include <string>
#include <vector>

#include "admin/item_rows.h"

namespace vc::admin {

inline constexpr int kDemoItems = 2000;

// A new operator key of 6 letters and digits from the system's random source.
std::string NewOperatorKey();

// count sample items: codes, Greek descriptions, categories 1 to 10, VAT
// categories 1 to 3, prices.
std::vector<ItemRow> SampleItems(int count);

// Creates the installation and company 1, imports the samples and prints
// the operator key. The exit code.
int MakeDemo(const std::string& dir);

}  // namespace vc::admin
