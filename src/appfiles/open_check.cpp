/*
 * Checks the open parts of an application file against its catalogue entry, data part first and
 * then the indexes, and stops at the first fault.
 */
#include "appfiles/open_check.h"

#include "appfiles/catalogue.h"
#include "records/open_check.h"

namespace vc::appfiles {

std::string CheckAppFileAtOpen(AppFile& f, int entry, int indexes, AtOpen what) {
    for (int part = 0; part <= indexes && part <= kMaxAppIndexes; ++part) {
        const auto p = static_cast<std::size_t>(part);
        // A part that is not open is passed over and is no fault.
        if (!f.d[p].open) continue;
        records::OpenCheck expect;
        if (part == 0)
            expect.recordSize = what.catalogueRecordSize ? EntryRecordSize(entry) : 0;
        else
            expect.keyLength = EntryKeyLength(entry, part);
        expect.leaves = what.leaves;
        std::string fault = records::CheckOpenedFile(f.h[p], f.d[p], expect);
        if (!fault.empty()) return fault;
    }
    return {};
}

}  // namespace vc::appfiles
