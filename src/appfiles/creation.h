// The first-time creation of a year's application files.
#pragma once

namespace vc::appfiles {

// Offers the sizing form for the files of the current year that are missing
// and creates them with their first contents.
void CreateApplicationFiles();

}  // namespace vc::appfiles
