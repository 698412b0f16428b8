// The application's error reports and its status-line indicator.
#pragma once

#include <string>

namespace vc::appfiles {

// The standard message that a keyed-file status chooses for a file subject
// (0: the subject's text alone).
int AppErrorMessageCode(int status);

// Subjects 1..45 name a catalogue entry and go to the status line with the
// message the status chooses; 90, 94 and 95 are message boxes.
void ReportAppError(int subject, int status);

// The box that asks for the rebuilding of an entry's index.
std::string RebuildIndexText(int entry);
void RebuildIndexMessage(int entry);

// "Χρ:Τρέχ. " or "Χρ:Προηγ." and " ΑΧ:" with the warehouse in two digits.
std::string YearAndWarehouseText(int year, int warehouse);
void ShowYearAndWarehouse();

}  // namespace vc::appfiles
