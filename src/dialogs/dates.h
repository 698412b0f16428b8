// The conversions of dates and times are those of convert/dates.h; they are
// named here too for the code that takes them from the dialogs.
#pragma once

#include "convert/dates.h"

namespace vc::dialogs {

using convert::CivilDate;
using convert::CivilFromDayNumber;
using convert::DateDay;
using convert::DateFromDayNumber;
using convert::DateMonth;
using convert::DateTimeNow;
using convert::DateToText;
using convert::DateYear;
using convert::DayNumber;
using convert::DayNumberOf;
using convert::DaysInMonth;
using convert::DurationToText;
using convert::IsLeapYear;
using convert::IsValidDate;
using convert::MinutesBetween;
using convert::PackDate;
using convert::PackedDate;
using convert::TextToDate;
using convert::TextToTime;
using convert::TimeToText;
using convert::Today;
using convert::WeekdayName;

}  // namespace vc::dialogs
