// Structural check of record files: headers, sizes, the free chain, the
// tree of every index (page links both ways, levels, key order, separators
// equal to the child's highest key) and index pointers to live records.
// Nothing is changed; each fault is one line of text.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/files.h"
#include "records/uf_file.h"

namespace vc::records {

struct IndexEntry {
    std::string key;  // K bytes
    std::int32_t record = 0;
};

struct DataFileFacts {
    bool readable = false;
    std::int32_t count = 0, capacity = 0;
    std::uint16_t recordSize = 0;
};

// How a check holds the file it reads, so that what it reads is one state
// of the file and not a mix of the changes other workstations make.
enum class CheckHold {
    None,       // opened beside every other workstation, nothing held
    Exclusive,  // opened alone: the open fails with 32 while anybody has it open
    Locked,     // opened beside the others with the file's update lock held
                // (multi-user mode): others may read, nobody changes it
};

// A data or index file opened for reading by a check and held as asked
// while the object lives. Error() is 0, the file layer's error of the open
// (2 missing, 32 another workstation holds it alone), or 33 when the update
// lock could not be had within the wait (another workstation keeps
// changing the file). A file that cannot be locked as the suite locks it
// (no lock support, a damaged header) is read unheld.
class CheckedFile {
public:
    CheckedFile(std::string_view base, int index, CheckHold hold);
    ~CheckedFile();
    CheckedFile(const CheckedFile&) = delete;
    CheckedFile& operator=(const CheckedFile&) = delete;

    const std::string& Name() const { return name_; }
    std::uint16_t Error() const { return error_; }
    platform::FileOffset Size() const { return size_; }
    bool Held() const { return locked_ || hold_ == CheckHold::Exclusive; }
    // False when the bytes lie (partly) beyond the end or cannot be read.
    bool Read(void* buf, std::int64_t offset, std::size_t n);

private:
    void TakeUpdateLock(bool index);

    std::string name_;
    platform::FileHandle h_ = 0;
    CheckHold hold_;
    platform::FileOffset size_ = 0;
    std::uint16_t error_ = 0;
    bool locked_ = false;
    decltype(std::declval<UfDescriptor>().LockBaseOffset()) lockAt_ = 0;  // as the record files compute it
};

// How long a Locked hold waits for the update lock before it gives up.
inline constexpr std::uint32_t kCheckLockWaitMs = 10000;

// Error() of a file that another workstation was using (held alone, or
// changing it all through the lock wait): nothing to say about the file.
bool InUseElsewhere(std::uint16_t error);

// base without extension. facts (optional) receives the header values.
std::vector<std::string> CheckDataFile(std::string_view base, DataFileFacts* facts = nullptr);
// Index k of base. With data facts, leaf pointers must name live records of
// the data file. live (optional) receives the live entries in key order.
std::vector<std::string> CheckIndexFile(std::string_view base, int index, const DataFileFacts* data = nullptr,
                                        std::vector<IndexEntry>* live = nullptr);
// The data file and its indexes 1 to indexCount.
std::vector<std::string> CheckRecordFile(std::string_view base, int indexCount);

// The same checks on files already opened and held; the index check reads
// the records its leaves point at through dataFile.
// With recordSize (the size the file's records have in the catalogue), a
// header whose record size word differs from it while the file's length
// fits it is a damaged word, said so: the length and the records are then
// taken at the catalogue's size.
std::vector<std::string> CheckDataFile(CheckedFile& f, DataFileFacts* facts = nullptr, std::uint16_t recordSize = 0);
std::vector<std::string> CheckIndexFile(CheckedFile& f, const DataFileFacts* data, CheckedFile* dataFile,
                                        std::vector<IndexEntry>* live = nullptr);
// Every record in use of a checked data file, in record-number order (the
// bytes of the record, R of them); false when a record could not be read.
bool ForEachLiveRecord(CheckedFile& f, const DataFileFacts& facts,
                       const std::function<void(std::int32_t, const std::uint8_t*)>& visit);

}  // namespace vc::records
