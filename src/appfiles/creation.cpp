#include "appfiles/creation.h"

#include "console/status_line.h"
#include "core/cp737.h"

namespace vc::appfiles {

void CreateApplicationFiles() {
    // The sizing form needs the forms and the file creation of the record
    // files; until then nothing is created and the opening reports the
    // missing files.
    console::StatusLine(console::kStatusWait, "Τα αρχεία της εφαρμογής δεν υπάρχουν"_cp, 0);
}

}  // namespace vc::appfiles
