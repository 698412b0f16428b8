/*
 * Puts the record files' program-wide values back to their defaults, replaced hooks included.
 */
#include "records/records_state.h"

namespace vc::records {

void ResetRecords() { Records() = RecordsState{}; }

}  // namespace vc::records
