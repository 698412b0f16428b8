// Writing checked item rows into the open item file.
//
// Records go in runs: up to 29 records at the end of the file in one write
// with one header update (UfAppendRecs), one at a time where the free
// chain gives the slot. With a journal, each run is noted before a byte of
// it is written (kAdding: the numbers the records get, their check values,
// the slots' first bytes) and once it and the header are written (kAdded);
// the header is written after every run, so that a stop anywhere leaves a
// file its journal tells.
//
// Keys go one of two ways:
// - inserted, run by run: one descent a key, and a code the index holds
//   already is found on that descent (the index's unique insertion), not by
//   a look-up before;
// - loaded (an item file held alone that holds few items): every key is
//   put in key order with bounded memory (EntrySorter), together with the
//   keys the indexes hold, and each index is written anew once every record
//   is in (records/index_build.h), the same tree format and page fill a
//   rebuild gives.
//
// Among other workstations (the file shared) the records of a batch of up
// to kBatch records and then their keys are written while this workstation
// holds the data file's update lock and each index (UfHold): each index's
// pages are kept in memory while it is held and written back once, and
// what was written is made durable once per file as each hold ends, instead
// of at every write. The journal notes kKeyed for the batch once its index
// pages are written back.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "admin/item_rows.h"
#include "appfiles/app_file.h"
#include "appfiles/import_journal.h"

namespace vc::admin {

class EntrySorter;

class ItemLoad {
public:
    enum class Keys { kInsert, kLoad };
    static constexpr std::size_t kBatch = 2048;  // records a batch holds
    static constexpr std::int32_t kRun = 29;     // records a run writes at once (64 960 bytes)

    // zerosFrom: the offset of the data file from which every slot is known
    // to hold zeros (TakeImportCopies), or -1.
    ItemLoad(appfiles::AppFile& items, appfiles::ImportJournal* journal, Keys keys, std::int64_t zerosFrom);
    ~ItemLoad();
    ItemLoad(const ItemLoad&) = delete;
    ItemLoad& operator=(const ItemLoad&) = delete;

    // The records of a row (one for each of perItem: the main record and
    // one a warehouse). False once the load has failed.
    bool Add(const ItemRow& row, int perItem);
    // Writes what is held and, loading, both indexes. False when it failed.
    bool Finish();

    // After a failure: the problems of rows whose codes the item file holds
    // (empty for a failure of another kind, which Finish and Add throw as
    // AdminError), and the rows that were in hand and not looked at yet.
    const std::vector<RowProblem>& Problems() const { return problems_; }
    const std::vector<ItemRow>& Unchecked() const { return unchecked_; }
    bool Failed() const { return failed_; }
    std::size_t Rows() const { return rowsWritten_; }

    // Whether n more entries fit the index as a load builds it.
    static bool LoadFits(const records::UfDescriptor& index, std::size_t entries);

private:
    void WriteBatch();
    void WriteRecords(std::vector<std::int32_t>& numbers);
    std::int32_t AddOne(std::size_t i);
    void Before(std::int32_t first, std::int32_t count, std::vector<std::uint8_t>& out);
    void InsertKeys(const std::vector<std::int32_t>& numbers);
    void SortKeys(const std::vector<std::int32_t>& numbers);
    void LoadIndexes();
    void Note(appfiles::JournalEvent event, const std::vector<std::int32_t>& numbers, std::size_t from, std::size_t to,
              const std::vector<std::uint8_t>* before = nullptr);
    void Noted();
    void HeaderNow();
    [[noreturn]] void NotAdded(std::size_t line, int status);

    appfiles::AppFile& items_;
    appfiles::ImportJournal* journal_;
    Keys keys_;
    std::int64_t zerosFrom_;
    bool shared_;
    std::vector<ItemRow> rows_;                  // the rows of the batch
    std::vector<appfiles::ItemRecord> records_;  // their records, one after the other (the first rowOf_.size())
    std::vector<std::size_t> rowOf_;             // the row of each record
    const std::uint8_t* Record(std::size_t j) const { return records_[j].data(); }
    std::unique_ptr<EntrySorter> keys1_, keys2_;
    std::vector<RowProblem> problems_;
    std::vector<ItemRow> unchecked_;
    bool failed_ = false;
    std::size_t rowsWritten_ = 0;
};

}  // namespace vc::admin
