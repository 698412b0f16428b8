// The version steps that bring a company's application files from the
// layout of one version to the next, the one-time reformat of the charge
// tables and the rewrite of every table of a group.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>
#include "records/open_mode.h"

namespace vc::appfiles {

// Runs the step of the version ("(V.9.00)" to "(V.9.75)") in the open mode
// (0 exclusive, 1 shared); true when it succeeded. False for a version
// without a step.
bool VersionStep(std::string_view version, records::OpenMode mode);

// Plugs every step into the upgrade chain, each guarded by the copies of
// the files that the chain writes (upgrade_backup.h).
void RegisterUpgradeSteps();

// Rewrites the 7-character number at record offset 47 of the charge tables
// with 4 decimals, once (the marker is byte 59 of group definition 43).
void ReformatChargeTables();

// Hands every table g × 100 + 1 to g × 100 + 99 of the company's tables
// file, in key order, to the routine and rewrites it; the walk's result.
bool TabRewriteGroup(int group, const std::function<void(std::uint8_t* record)>& routine);

// u × a ÷ b rounded to 6 decimals (u = 0 counts as 1); 0 when |b| is
// below 10^-10 or a value goes beyond 15 digits (after its message).
double UpgradeRate(std::int16_t u, double a, double b);

}  // namespace vc::appfiles
