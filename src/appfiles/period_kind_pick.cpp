// STAND-IN until the dialogs' pick lists are merged: the distribution stays
// as it was.
#include "appfiles/periods_form.h"

namespace vc::appfiles {

PeriodKind ChooseDistribution(PeriodKind current) { return current; }

}  // namespace vc::appfiles
