// The entry of a year's fiscal periods with form 5108-2.
#pragma once

#include "appfiles/periods.h"

namespace vc::appfiles {

// Ends only when the operator accepts a valid table with F10; the table is
// then written back. False only when the form can't be loaded.
bool EnterPeriods(PeriodTable& table);

// The "Κατανομή" list: arbitrary, monthly or 4-4-5 weeks (Esc: arbitrary).
PeriodKind ChooseDistribution(PeriodKind current);

}  // namespace vc::appfiles
