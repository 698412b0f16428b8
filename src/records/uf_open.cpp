// The open of a record file: the file itself (uf_file.cpp), then, under its
// access lock, the header read again and, for an index, its pages
// (uf_index.cpp).
#include "records/uf_file.h"
#include "records/uf_index.h"

namespace vc::records {

UfResult UfOpen(UfHandle& h, UfDescriptor& d, OpenMode mode, std::string_view base, int index, int keyLength) {
    if (const UfResult s = UfOpenFile(h, d, mode, base, index, keyLength); !s.ok()) return UfPublish(s);
    UfTakeLocks(h, d, false, true);
    UfReadHeader(h, d);
    if ((d.Flags() & kFormatMask) != kFormatBits) UfProblem(d, UfProblemNo::kDamagedHeader);
    if (d.isIndex) UfIndexOpened(h, d);
    UfReleaseLocks(h, d, false, true);
    return UfPublish(UfResult::Ok());
}

}  // namespace vc::records
