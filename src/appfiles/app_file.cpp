/*
 * Opens and closes a keyed file part by part, part 0 being the data and the later ones its
 * indexes. OpenAppFile goes through OpenIfNeeded, so calling it again in the same mode leaves open
 * parts as they are.
 */
#include "appfiles/app_file.h"

#include "records/records_state.h"

namespace vc::appfiles {

using namespace records;

UfResult OpenIfNeeded(UfHandle& h, UfDescriptor& d, OpenMode mode, std::string_view path, int part, int keyLength) {
    if (d.open && h != 0) {
        if (d.Mode() == mode) return UfPublish(UfResult::Ok());
        UfClose(h, d);
    }
    return UfOpen(h, d, mode, path, part, keyLength);
}

AppFileOpening OpenAppFile(AppFile& f, OpenMode mode, std::string_view path, int indexes, KeyLengthOf keyLength) {
    for (int part = 0; part <= indexes && part <= kMaxAppIndexes; ++part) {
        const int k = part > 0 && keyLength != nullptr ? static_cast<int>(keyLength(part)) : 0;
        const UfResult s =
            OpenIfNeeded(f.h[static_cast<std::size_t>(part)], f.d[static_cast<std::size_t>(part)], mode, path, part, k);
        // Parts opened before the failing one stay open; CloseAppFile releases them.
        if (!s.ok()) return {part, s};
    }
    return {};
}

void CloseAppFile(AppFile& f) {
    // Either sign of use is enough, a set flag or a nonzero handle.
    for (std::size_t part = 0; part < f.h.size(); ++part)
        if (f.d[part].open || f.h[part] != 0) UfClose(f.h[part], f.d[part]);
}

void AppHeader(AppFile& f, void* buf, std::size_t size, bool write) {
    UfUserArea(f.DataH(), f.Data(), size, buf, write);
}

}  // namespace vc::appfiles
