// The conversions of dates and times are those of convert/dates.h; they are
// named here too for the code that takes them from the dialogs.
#pragma once

#include "convert/dates.h"

namespace vc::dialogs {

using convert::PackedDate;
using convert::PackDate;
using convert::DateDay;
using convert::DateMonth;
using convert::DateYear;
using convert::IsLeapYear;
using convert::DaysInMonth;
using convert::IsValidDate;
using convert::DayNumber;
using convert::DayNumberOf;
using convert::DateFromDayNumber;
using convert::CivilDate;
using convert::CivilFromDayNumber;
using convert::WeekdayName;
using convert::DateToText;
using convert::TextToDate;
using convert::TimeToText;
using convert::DurationToText;
using convert::TextToTime;
using convert::DateTimeNow;
using convert::Today;
using convert::MinutesBetween;

}  // namespace vc::dialogs
