#include "records/records_state.h"

namespace vc::records {

RecordsState& Records() {
    static RecordsState state;
    return state;
}

void ResetRecords() { Records() = RecordsState{}; }

}  // namespace vc::records
