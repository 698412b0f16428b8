// Structural check of record files: headers, sizes, the free chain, the
// tree of every index (page links both ways, levels, key order, separators
// equal to the child's highest key) and index pointers to live records.
// Nothing is changed; each fault is one line of text.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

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

// base without extension. facts (optional) receives the header values.
std::vector<std::string> CheckDataFile(std::string_view base, DataFileFacts* facts = nullptr);
// Index k of base. With data facts, leaf pointers must name live records of
// the data file. live (optional) receives the live entries in key order.
std::vector<std::string> CheckIndexFile(std::string_view base, int index, const DataFileFacts* data = nullptr,
                                        std::vector<IndexEntry>* live = nullptr);
// The data file and its indexes 1 to indexCount.
std::vector<std::string> CheckRecordFile(std::string_view base, int indexCount);

}  // namespace vc::records
