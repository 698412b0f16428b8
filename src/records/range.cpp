#include "records/range.h"

#include <cstring>

#include "console/keys.h"
#include "core/labels.h"
#include "platform/console_device.h"
#include "records/uf_index.h"

namespace vc::records {

namespace {
constexpr int kMaxKey = 255;
}

bool UfRangeTest(const void* keyArg, const void* maskArg, const void* fromArg, const void* toArg, int k,
                 int offset, bool& mayContinue) {
    const auto* key = static_cast<const std::uint8_t*>(keyArg) + offset;
    const auto* mask = static_cast<const std::uint8_t*>(maskArg) + offset;
    const auto* from = static_cast<const std::uint8_t*>(fromArg) + offset;
    const auto* to = static_cast<const std::uint8_t*>(toArg) + offset;
    const bool inRange = CompareKeys(key, from, k) >= 0 && CompareKeys(key, to, k) <= 0;
    bool match = inRange;
    for (int i = 0; match && i < k; ++i)
        if (mask[i] != kMaskWildcard && key[i] != mask[i]) match = false;
    mayContinue = inRange;
    int prefix = 0;
    while (prefix < k && mask[prefix] != kMaskWildcard) ++prefix;
    if (mayContinue && prefix >= 1) mayContinue = std::memcmp(key, mask, static_cast<std::size_t>(prefix)) == 0;
    return match;
}

void UfRangeStart(void* startArg, const void* from, const void* /*to*/, const void* maskArg, int k) {
    auto* start = static_cast<std::uint8_t*>(startArg);
    const auto* mask = static_cast<const std::uint8_t*>(maskArg);
    for (int i = 0; i < k; ++i) start[i] = mask[i] == kMaskWildcard ? 0 : mask[i];
    if (CompareKeys(static_cast<const std::uint8_t*>(from), start, k) > 0)
        std::memcpy(start, from, static_cast<std::size_t>(k));
}

StopCallback& DefaultStopCallback() {
    // The Esc test, once there is a console to read keys from.
    static StopCallback stop = [] { return platform::HasConsole() && console::BreakCheck(); };
    return stop;
}

bool UfScanRecords(UfHandle& h, UfDescriptor& d, void* buffer, std::size_t size, std::int32_t& rec,
                   const RecordCallback& perRecord, const StopCallback& stop) {
    const std::int32_t n = d.Count();
    UfPassReader reader(h, d);
    try {
        for (std::int32_t r = 1; r <= n; ++r) {
            rec = r;
            reader.Read(r, buffer, size);
            if (stop()) {
                reader.Finish();
                return false;
            }
            if (UfStatus() == kUfOk) perRecord();
        }
        reader.Finish();
    } catch (...) {
        CatchLabel("x");
        return false;
    }
    return true;
}

bool UfScanKeyRange(UfHandle& dh, UfHandle& ih, UfDescriptor& dd, UfDescriptor& id, void* buffer,
                    std::size_t size, const void* from, const void* to, const void* mask,
                    const StopCallback& stop, const RecordCallback& perRecord, std::int32_t& rec) {
    return UfScanKeyRange(dh, ih, dd, id, buffer, size, from, to, mask, IndexHeaderView{id.header}.KeyLength(),
                          stop, perRecord, rec);
}

bool UfScanKeyRange(UfHandle& dh, UfHandle& ih, UfDescriptor& dd, UfDescriptor& id, void* buffer,
                    std::size_t size, const void* from, const void* to, const void* mask, int keyLength,
                    const StopCallback& stop, const RecordCallback& perRecord, std::int32_t& rec) {
    const int k = IndexHeaderView{id.header}.KeyLength();
    if (k != keyLength || k < 1 || k > kMaxKey) {
        UfRebuildWarning(id.fileName);
        UfStatus() = kUfUnavailable;
        return false;
    }
    std::uint8_t key[kMaxKey] = {};
    UfRangeStart(key, from, to, mask, k);
    bool found = false;
    UfFindRead(dh, dd, ih, id, key, buffer, size, rec, false, found);
    bool more = false;
    bool match = UfRangeTest(key, mask, from, to, k, 0, more);
    more = more && UfStatus() == kUfOk;
    while (more) {
        if (stop()) return false;
        if (match) perRecord();
        UfNextRead(dh, dd, ih, id, key, found, rec, buffer, size, false);
        if (found) {
            match = UfRangeTest(key, mask, from, to, k, 0, more);
        } else {
            match = false;
            more = false;
        }
    }
    return true;
}

}  // namespace vc::records
