// Passes over the records of a file: the key-range test with its wildcard
// mask, the pass in record-number order and the pass in key order.
#pragma once

#include <cstdint>
#include <functional>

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

// Every record 1 to count in record-number order; perRecord sees each one in
// use (in buffer, its number in rec). False when stop ended the pass or
// perRecord left through the labelled exit "x".
bool UfScanRecords(UfHandle& h, UfDescriptor& d, void* buffer, std::size_t size, std::int32_t& rec,
                   const RecordCallback& perRecord, const StopCallback& stop);
// The records whose keys lie in the range and match the mask, in key order.
bool UfScanKeyRange(UfHandle& dh, UfHandle& ih, UfDescriptor& dd, UfDescriptor& id, void* buffer,
                    std::size_t size, const void* from, const void* to, const void* mask,
                    const StopCallback& stop, const RecordCallback& perRecord, std::int32_t& rec);
// The same for a caller whose from, to and mask hold keyLength bytes: an
// index whose header gives another key length is damaged; it gets the
// rebuild warning, status kUfUnavailable and false, and no key byte beyond
// keyLength is read.
bool UfScanKeyRange(UfHandle& dh, UfHandle& ih, UfDescriptor& dd, UfDescriptor& id, void* buffer,
                    std::size_t size, const void* from, const void* to, const void* mask, int keyLength,
                    const StopCallback& stop, const RecordCallback& perRecord, std::int32_t& rec);

}  // namespace vc::records
