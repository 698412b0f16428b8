// Passes over the records of a file: the key-range test with its wildcard
// mask, the pass in record-number order and the pass in key order.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

#include "records/uf_file.h"

namespace vc::records {

inline constexpr std::uint8_t kMaskWildcard = '*';

// True when key (k bytes from offset) lies between from and to and matches
// the mask. mayContinue: the key is in range and, when the mask begins with
// literal bytes, the key begins with them too.
bool UfRangeTest(const void* key, const void* mask, const void* from, const void* to, int k, int offset,
                 bool& mayContinue);
// The key at which a forward pass begins: the mask with 0x00 for every "*",
// or from when that is greater.
void UfRangeStart(void* start, const void* from, const void* to, const void* mask, int k);

using StopCallback = std::function<bool()>;
using RecordCallback = std::function<void()>;

// The stop call-back of passes with nothing else to check: true when the
// operator pressed Esc (false while there is no console). Replaceable.
StopCallback& DefaultStopCallback();

// The labelled exit of a pass in record-number order: a step that raises it
// (UfLeavePass), however deep, ends the pass, which gives false.
inline constexpr std::string_view kUfPassExit = "range.x";
[[noreturn]] void UfLeavePass();

// Every record 1 to count in record-number order; perRecord sees each one in
// use (in buffer, its number in rec). False when stop ended the pass or
// perRecord left through UfLeavePass.
bool UfScanRecords(UfHandle& h, UfDescriptor& d, void* buffer, std::size_t size, std::int32_t& rec,
                   const RecordCallback& perRecord, const StopCallback& stop);
// The step of a pass that works on each record where it lies: the record
// (the file's record size) and its number; true when it changed the record,
// which the pass then writes back as UfWriteRec(h, d, n, record, size,
// false) would. A step that gives false leaves the record as it was.
using RecordInPlace = std::function<bool(std::uint8_t* record, std::int32_t n)>;

// UfScanRecords for a step that works in place: every record 1 to count, or
// only the records of chosen (ascending, each once; those beyond the count
// at the start are passed over), in record-number order. In a file held
// alone the records are handed over where they lie in the pass's block;
// otherwise, or with a buffer of another size than the record, each is read
// into buffer. Stop is asked after each record is read; false when it ended
// the pass or the step left through UfLeavePass.
bool UfScanRecordsInPlace(UfHandle& h, UfDescriptor& d, void* buffer, std::size_t size,
                          const std::vector<std::int32_t>* chosen, const RecordInPlace& perRecord,
                          const StopCallback& stop);
// The same with the step of any callable type, which the compiler can work
// into the loop: a pass over every record of a large file calls it hundreds
// of thousands of times.
template <class Step>
bool UfScanRecordsInPlaceWith(UfHandle& h, UfDescriptor& d, void* buffer, std::size_t size,
                              const std::vector<std::int32_t>* chosen, Step&& perRecord, const StopCallback& stop);

// Where the part of an index's keys that a range applies to lies: after
// prefixLength bytes equal to prefix and groupLength bytes of any value,
// the k bytes a range of k-byte keys is tested on.
struct UfRangedKeys {
    const std::uint8_t* prefix = nullptr;
    int prefixLength = 0;
    int groupLength = 0;
    int k = 0;
};

// The records of the entries of an index whose ranged part lies between
// from and to and matches the mask, as UfRangeTest has it, ascending and
// each once. Each group (the bytes after the prefix) is entered at the
// range's start key and left where its keys leave the range or the mask's
// literal prefix, so that only the entries of the range are walked.
struct UfKeyRangeRecords {
    bool complete = false;  // false: more than the limit, or the index could not be walked
    std::vector<std::int32_t> records;
    std::int64_t entriesWalked = 0;  // entries read, the groups' first ones included
    std::int64_t descents = 0;       // finds from the root
};
// An index that shows itself damaged on the way gives an incomplete result
// and no warning: the caller goes another way.
UfKeyRangeRecords UfCollectKeyRange(UfHandle& ih, UfDescriptor& id, const UfRangedKeys& keys, const void* from,
                                    const void* to, const void* mask, std::size_t limit);

// The 4096-byte pages of the data file that the records (ascending) lie in.
std::int64_t UfRecordPages(const UfDescriptor& d, const std::vector<std::int32_t>& records);

// The records whose keys lie in the range and match the mask, in key order.
bool UfScanKeyRange(UfHandle& dh, UfHandle& ih, UfDescriptor& dd, UfDescriptor& id, void* buffer, std::size_t size,
                    const void* from, const void* to, const void* mask, const StopCallback& stop,
                    const RecordCallback& perRecord, std::int32_t& rec);
// The same for a caller whose from, to and mask hold keyLength bytes: an
// index whose header gives another key length is damaged; it gets the
// rebuild warning, status kUfUnavailable and false, and no key byte beyond
// keyLength is read.
bool UfScanKeyRange(UfHandle& dh, UfHandle& ih, UfDescriptor& dd, UfDescriptor& id, void* buffer, std::size_t size,
                    const void* from, const void* to, const void* mask, int keyLength, const StopCallback& stop,
                    const RecordCallback& perRecord, std::int32_t& rec);

// --- the pass in place, for every step type ---------------------------------

// Called in the catch block of a pass: its labelled exit ends the pass
// (false); any other exception is thrown on.
bool UfPassLeft();

template <class Step>
bool UfScanRecordsInPlaceWith(UfHandle& h, UfDescriptor& d, void* buffer, std::size_t size,
                              const std::vector<std::int32_t>* chosen, Step&& perRecord, const StopCallback& stop) {
    const std::int32_t count = d.Count();
    const std::size_t r = d.RecordSize();
    // Records a block may hold: the pass asks for the chosen ones within it.
    const std::int32_t fit = UfPassBlockRecords(r);
    const std::size_t total = chosen != nullptr ? chosen->size() : static_cast<std::size_t>(count > 0 ? count : 0);
    auto* own = static_cast<std::uint8_t*>(buffer);
    UfPassReader reader(h, d);
    std::size_t ahead = 0;  // the last chosen record a block from the current one may hold
    try {
        for (std::size_t i = 0; i < total; ++i) {
            const std::int32_t n = chosen != nullptr ? (*chosen)[i] : static_cast<std::int32_t>(i + 1);
            if (n > count) break;
            std::int32_t upTo = count;
            if (chosen != nullptr) {
                if (ahead < i) ahead = i;
                while (ahead + 1 < total && (*chosen)[ahead + 1] <= count && (*chosen)[ahead + 1] - n < fit) ++ahead;
                upTo = (*chosen)[ahead];
            }
            UfResult s;
            std::uint8_t* at = size == r ? reader.ReadInPlace(n, upTo, s) : nullptr;
            if (at == nullptr) {
                s = reader.Read(n, buffer, size);
                at = own;
            }
            if (stop()) {
                reader.Finish();
                return false;
            }
            if (!s.ok() || !perRecord(at, n)) continue;
            // A record of the pass is always in the file: the write gives 0.
            if (at == own)
                (void)UfWriteRec(h, d, n, buffer, size, false);
            else
                (void)reader.WriteInPlace(n, at);
        }
        reader.Finish();
    } catch (...) {
        return UfPassLeft();
    }
    return true;
}

}  // namespace vc::records
