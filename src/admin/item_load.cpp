#include "admin/item_load.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <optional>

#include "admin/entry_sort.h"
#include "admin/import_undo.h"
#include "admin/items.h"
#include "admin/session.h"
#include "appfiles/item_file.h"
#include "core/bytes.h"
#include "core/cp737.h"
#include "core/environment.h"
#include "platform/clock.h"
#include "platform/host_locale.h"
#include "records/index_build.h"
#include "records/records_state.h"
#include "records/uf_index.h"

namespace vc::admin {

namespace {

using appfiles::JournalEvent;
using appfiles::kItemRecordSize;
using platform::Words;
constexpr std::size_t kR = kItemRecordSize;

// Seconds a batch waits for the take-back of what a killed import, or a
// killed take-back, left.
constexpr double kTakeBackWait = 60;

// Entries of the keys loaded into index 1: the key, the record (big-endian,
// so that equal keys come by record), the row's line (0: a key the index
// held) and the code as typed, for a key found taken; of index 2: the key
// and the record.
constexpr std::size_t kKey1 = 16, kRecAt1 = 16, kLineAt1 = 20, kTextLenAt1 = 24, kTextAt1 = 25;
constexpr std::size_t kEntry1 = kTextAt1 + appfiles::item::kCodeLen;
constexpr std::size_t kKey2 = 24, kEntry2 = kKey2 + 4;

void PutBig32(std::uint8_t* p, std::int32_t v) {
    const auto u = static_cast<std::uint32_t>(v);
    for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(u >> (24 - 8 * i));
}
std::int32_t GetBig32(const std::uint8_t* p) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(p[0]) << 24 | static_cast<std::uint32_t>(p[1]) << 16 |
                                     static_cast<std::uint32_t>(p[2]) << 8 | p[3]);
}

// The keys a record has in the index (appfiles::ItemKeysOf), one at a time.
template <class Visit>
void EachKey(const std::uint8_t* rec, int index, Visit visit) {
    for (int kind = 1; kind <= appfiles::ItemKeyKinds(index); ++kind) {
        const appfiles::KeyBuffer key = appfiles::BuildItemKey(rec, index, kind);
        if (key != appfiles::KeyBuffer{}) visit(key);
    }
}

std::string Taken(std::size_t line, int kind, const std::string& text) {
    return Words("γραμμή ", "line ") + std::to_string(line) + ": " +
           (kind == 2 ? Words("ο εναλλακτικός κωδικός \"", "the alternative code \"")
                      : Words("ο κωδικός \"", "the code \"")) +
           Cp737ToUtf8(text) + Words("\" υπάρχει ήδη στο αρχείο ειδών", "\" is in the item file already");
}

}  // namespace

ItemLoad::ItemLoad(appfiles::AppFile& items, appfiles::ImportJournal* journal, Keys keys, std::int64_t zerosFrom)
    : items_(items), journal_(journal), keys_(keys), zerosFrom_(zerosFrom), shared_(items.Data().mode == 1) {
    static_assert(sizeof(appfiles::ItemRecord) == kR, "records lie one after the other");
    records_.resize(kBatch);
    if (keys_ == Keys::kLoad) {
        keys1_ = std::make_unique<EntrySorter>(kEntry1, kKey1 + 4);
        keys2_ = std::make_unique<EntrySorter>(kEntry2, kEntry2);
    }
}

ItemLoad::~ItemLoad() = default;

bool ItemLoad::LoadFits(const records::UfDescriptor& index, std::size_t entries) {
    records::IndexBlockWriter w;
    const bool fits = w.Start(index.header, entries, [](const records::IndexPage&) {});
    records::UfSetStatus(records::UfResult(records::kUfOk));
    return fits;
}

bool ItemLoad::Add(const ItemRow& row, int perItem) {
    if (failed_) return false;
    rows_.push_back(row);
    for (int w = 0; w < perItem; ++w) {
        // A slot of the batch holds zeros or another row's record: only
        // the bytes a row sets are written.
        if (rowOf_.size() >= records_.size()) records_.resize(rowOf_.size() + 1);
        ItemRecordFieldsInto(row, w, records_[rowOf_.size()]);
        rowOf_.push_back(rows_.size() - 1);
    }
    if (rowOf_.size() >= kBatch) WriteBatch();
    return !failed_;
}

bool ItemLoad::Finish() {
    if (!failed_) WriteBatch();
    if (!failed_ && keys_ == Keys::kLoad) LoadIndexes();
    return !failed_;
}

void ItemLoad::Noted() {
    if (journal_ == nullptr) return;
    if (const std::uint16_t e = journal_->Write(); e != 0)
        throw AdminError(Words("δεν γράφεται το ", "cannot write ") + Utf8(journal_->Path()) + ": " + ErrorCause(e));
}

void ItemLoad::Note(JournalEvent event, const std::vector<std::int32_t>& numbers, std::size_t from, std::size_t to,
                    const std::vector<std::uint8_t>* before) {
    if (journal_ == nullptr || from >= to) return;
    // The check of a record of a row is taken over the words a row writes.
    const bool fields = event == JournalEvent::kAdding && journal_->Version() == 2;
    for (std::size_t k = from; k < to; ++k) {
        const std::uint8_t* b = before != nullptr ? before->data() + (k - from) * 8 : nullptr;
        if (fields)
            journal_->QueueAdding(
                numbers[k], Record(k),
                appfiles::ItemCheckOfWords(Record(k), kItemRecordFieldWords.data(), kItemRecordFieldWords.size()), b);
        else
            journal_->Queue(event, numbers[k], event == JournalEvent::kAdding ? Record(k) : nullptr, b);
    }
    Noted();
}

void ItemLoad::HeaderNow() {
    // Held alone, the header is written at once all the same, so that the
    // file on disk always holds what the journal says was written.
    records::UfDescriptor& d = items_.Data();
    if (d.headerPending) records::UfWriteHeader(items_.DataH(), d);
}

void ItemLoad::NotAdded(std::size_t line, int status) {
    throw AdminError(Words("γραμμή ", "line ") + std::to_string(line) +
                     Words(": η εγγραφή δεν προστέθηκε (", ": the record was not added (") +
                     Words("κατάσταση ", "status ") + std::to_string(status) +
                     Words(")· δεν γράφτηκε τίποτα", "); nothing was written"));
}

// The first 8 bytes of count slots from first, as they are before the run
// is written over them.
void ItemLoad::Before(std::int32_t first, std::int32_t count, std::vector<std::uint8_t>& out) {
    out.assign(static_cast<std::size_t>(count) * 8, 0);
    const std::int64_t at = static_cast<std::int64_t>(first) * static_cast<std::int64_t>(kR);
    if (count <= 0 || (zerosFrom_ >= 0 && at >= zerosFrom_)) return;
    std::vector<std::uint8_t> slots(static_cast<std::size_t>(kRun - 1) * kR + 8);
    for (std::int32_t k = 0; k < count; k += kRun) {
        const std::int32_t m = std::min(kRun, count - k);
        const std::size_t n = static_cast<std::size_t>(m - 1) * kR + 8;
        records::UfReadAt(items_.DataH(), slots.data(),
                          at + static_cast<std::int64_t>(k) * static_cast<std::int64_t>(kR), n,
                          records::UfPoint::kAddRecord);
        for (std::int32_t j = 0; j < m; ++j)
            std::memcpy(out.data() + static_cast<std::size_t>(k + j) * 8,
                        slots.data() + static_cast<std::size_t>(j) * kR, 8);
    }
}

// One record where the free chain gives the slot, as the suite adds one.
std::int32_t ItemLoad::AddOne(std::size_t i) {
    const std::uint8_t* rec = Record(i);
    records::UfHandle& h = items_.DataH();
    records::UfDescriptor& d = items_.Data();
    const std::int32_t next = d.FreeHead();
    std::vector<std::uint8_t> before(8, 0);
    if (next >= 1 && next <= d.Capacity())
        records::UfReadAt(h, before.data(), static_cast<std::int64_t>(next) * d.RecordSize(), 8,
                          records::UfPoint::kAddRecord);
    if (journal_ != nullptr) {
        journal_->Queue(JournalEvent::kAdding, next, rec, before.data());
        Noted();
    }
    std::int32_t n = 0;
    if (const records::UfResult s = records::UfAddRec(h, d, n, rec, kR); !s.ok())
        NotAdded(rows_[rowOf_[i]].line, s.status());
    HeaderNow();
    if (journal_ != nullptr) {
        if (n != next) {  // a damaged free chain was passed by
            const std::uint8_t none[8] = {};
            journal_->Queue(JournalEvent::kAdding, n, rec, none);
        }
        journal_->Queue(JournalEvent::kAdded, n);
        Noted();
    }
    return n;
}

// Slots the free chain gives one at a time; then the rest at the end of
// the file, all noted at once before the first is written and once more
// when the last run and its header are (the header written after every
// run, the note that they were added coming late tells less than was done).
void ItemLoad::WriteRecords(std::vector<std::int32_t>& numbers) {
    records::UfHandle& h = items_.DataH();
    records::UfDescriptor& d = items_.Data();
    const std::size_t count = rowOf_.size();
    std::size_t i = 0;
    for (records::UfRefreshHeader(h, d); i < count && d.FreeHead() != 0; records::UfRefreshHeader(h, d)) {
        numbers[i] = AddOne(i);
        ++i;
    }
    if (i == count) return;
    const std::int32_t room = d.Full() ? 0 : d.Capacity() - d.Count();
    const std::size_t fit = std::min(count - i, static_cast<std::size_t>(std::max(room, 0)));
    const std::int32_t first = d.Count() + 1;
    for (std::size_t k = 0; k < fit; ++k) numbers[i + k] = first + static_cast<std::int32_t>(k);
    std::vector<std::uint8_t> before;
    Before(first, static_cast<std::int32_t>(fit), before);
    Note(JournalEvent::kAdding, numbers, i, i + fit, &before);
    for (std::size_t at = i; at < i + fit;) {
        const auto m = static_cast<std::int32_t>(std::min<std::size_t>(kRun, i + fit - at));
        if (!records::UfAppendRecs(h, d, m, Record(at))) NotAdded(rows_[rowOf_[at]].line, records::UfStatus());
        HeaderNow();
        at += static_cast<std::size_t>(m);
    }
    Note(JournalEvent::kAdded, numbers, i, i + fit);
    if (fit < count - i) NotAdded(rows_[rowOf_[i + fit]].line, records::kUfFileFull);
}

void ItemLoad::InsertKeys(const std::vector<std::int32_t>& numbers) {
    const std::size_t count = rowOf_.size();
    std::size_t failedAt = count;
    std::int16_t status = records::kUfOk;
    int failedKind = 0;
    {
        records::UfHold hold1(items_.IndexH(appfiles::itemkey::kByCode), items_.Index(appfiles::itemkey::kByCode)),
            hold2(items_.IndexH(appfiles::itemkey::kByText), items_.Index(appfiles::itemkey::kByText));
        const auto removeKeys = [&](std::size_t j, int uptoIndex, std::size_t uptoKey) {
            for (int index = 1; index <= uptoIndex; ++index) {
                const auto keys = appfiles::ItemKeysOf(Record(j), index);
                const std::size_t n = index == uptoIndex ? uptoKey : keys.size();
                for (std::size_t k = 0; k < n; ++k)
                    (void)records::UfDeleteKey(items_.IndexH(index), items_.Index(index), keys[k].data(), numbers[j]);
            }
        };
        for (std::size_t j = 0; j < count && failedAt == count; ++j) {
            const std::uint8_t* rec = Record(j);
            for (int index = 1; index <= 2 && failedAt == count; ++index) {
                const auto keys = appfiles::ItemKeysOf(rec, index);
                for (std::size_t k = 0; k < keys.size(); ++k) {
                    const records::UfResult s =
                        records::UfInsertKey(items_.IndexH(index), items_.Index(index), keys[k].data(), numbers[j],
                                             appfiles::UniqueItemIndex(index));
                    if (s.ok()) continue;
                    status = s.status();
                    failedKind = keys[k][1] - '0';
                    failedAt = j;
                    removeKeys(j, index, k);
                    break;
                }
            }
        }
        if (failedAt < count) {
            // The row that failed goes whole, and the rows after it with it:
            // keys of its records before the one that failed, then every
            // record from the end back to the row's first.
            std::size_t rowStart = failedAt;
            while (rowStart > 0 && rowOf_[rowStart - 1] == rowOf_[failedAt]) --rowStart;
            for (std::size_t j = rowStart; j < failedAt; ++j)
                removeKeys(j, appfiles::itemkey::kByText,
                           appfiles::ItemKeysOf(Record(j), appfiles::itemkey::kByText).size());
            for (std::size_t j = count; j-- > rowStart;)
                records::UfDeleteRec(items_.DataH(), items_.Data(), numbers[j]);
            failedAt = rowStart;
        }
        hold1.Release();
        hold2.Release();
    }
    // Their pages written back, the keys are in.
    if (shared_) Note(JournalEvent::kKeyed, numbers, 0, failedAt);
    if (failedAt == count) return;
    Note(JournalEvent::kRemoved, numbers, failedAt, count);
    const ItemRow& row = rows_[rowOf_[failedAt]];
    if (status != records::kUfDuplicate) NotAdded(row.line, status);
    failed_ = true;
    problems_.push_back({row.line, Taken(row.line, failedKind, failedKind == 2 ? row.altCode : row.code)});
    unchecked_.assign(rows_.begin() + static_cast<std::ptrdiff_t>(rowOf_[failedAt]) + 1, rows_.end());
    rowsWritten_ += rowOf_[failedAt];
}

void ItemLoad::SortKeys(const std::vector<std::int32_t>& numbers) {
    for (std::size_t j = 0; j < rowOf_.size(); ++j) {
        const std::uint8_t* rec = Record(j);
        const ItemRow& row = rows_[rowOf_[j]];
        EachKey(rec, 1, [&](const appfiles::KeyBuffer& key) {
            std::uint8_t e[kEntry1] = {};
            std::memcpy(e, key.data(), kKey1);
            PutBig32(e + kRecAt1, numbers[j]);
            PutU32(e, kLineAt1, static_cast<std::uint32_t>(row.line));
            const std::string& text = key[1] == '2' ? row.altCode : row.code;
            const std::size_t n = std::min(text.size(), appfiles::item::kCodeLen);
            e[kTextLenAt1] = static_cast<std::uint8_t>(n);
            std::memcpy(e + kTextAt1, text.data(), n);
            keys1_->Add(e);
        });
        EachKey(rec, 2, [&](const appfiles::KeyBuffer& key) {
            std::uint8_t e[kEntry2] = {};
            std::memcpy(e, key.data(), kKey2);
            PutBig32(e + kKey2, numbers[j]);
            keys2_->Add(e);
        });
    }
}

void ItemLoad::WriteBatch() {
    if (rowOf_.empty()) return;
    std::vector<std::int32_t> numbers(rowOf_.size(), 0);
    {
        // Among other workstations: the data file held for the batch, once
        // what a killed import (or a killed take-back of one) left is taken
        // back: a free chain left broken, or indexes that may be half
        // written. Nothing is written over such leftovers.
        std::optional<records::UfHold> hold;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(kTakeBackWait);
        for (;;) {
            hold.emplace(items_.DataH(), items_.Data());
            if (!shared_ || !MultiUser()) break;
            records::UfDescriptor& d = items_.Data();
            bool broken = false;
            if (d.FreeHead() > 0 && d.FreeHead() <= d.Capacity()) {
                std::uint8_t marker[8] = {};
                records::UfReadAt(items_.DataH(), marker, static_cast<std::int64_t>(d.FreeHead()) * d.RecordSize(), 8,
                                  records::UfPoint::kAddRecord);
                // A free chain that starts at a record in use is what an
                // import killed inside an add leaves (the record written, the
                // header not yet): its take-back gives the slot its marker
                // back.
                broken = GetU16(marker, 0) != 0 || GetI32(marker, 4) == 0;
            }
            // A journal no run holds, or one being taken back: the indexes
            // may hold half of a change until its take-back rebuilds them.
            if ((!broken && !appfiles::ImportTakeBackPending(ItemFilePath())) ||
                std::chrono::steady_clock::now() >= deadline)
                break;
            hold.reset();
            const appfiles::ImportRecovery r = appfiles::RecoverInterruptedImports(ItemFilePath());
            PrintRecovery(r);
            if (r.takenBack == 0) platform::SleepMs(20);
        }
        WriteRecords(numbers);
        if (keys_ == Keys::kInsert)
            InsertKeys(numbers);
        else
            SortKeys(numbers);
        hold->Release();
    }
    if (!failed_) rowsWritten_ += rows_.size();
    rows_.clear();
    rowOf_.clear();
}

void ItemLoad::LoadIndexes() {
    // The keys the indexes hold join the new ones, read before anything is
    // written over them.
    for (int index = 1; index <= 2; ++index) {
        EntrySorter& sorter = index == 1 ? *keys1_ : *keys2_;
        records::UfHandle& h = items_.IndexH(index);
        records::UfDescriptor& d = items_.Index(index);
        const std::size_t k = index == 1 ? kKey1 : kKey2;
        appfiles::KeyBuffer key{};
        bool found = false;
        std::int32_t rec = 0;
        const records::UfResult s = records::UfFindKey(h, d, key.data(), found, rec);
        for (bool more = s.ok() && rec != 0; more;) {
            std::uint8_t e[kEntry1] = {};
            std::memcpy(e, key.data(), k);
            PutBig32(e + k, rec);
            sorter.Add(e);
            (void)records::UfNextKey(h, d, key.data(), more, rec);
        }
    }
    // A code the file holds (or that came twice) is a row that fails;
    // nothing is written then. Codes come before alternative codes (kind 1
    // before kind 2 in the key): a row whose code is taken is not told of
    // its alternative code.
    {
        std::vector<std::size_t> codeLines;
        std::vector<std::uint8_t> group;  // entries of one key
        bool altsBegun = false;
        const auto tell = [&] {
            const std::size_t n = group.size() / kEntry1;
            if (n < 2) return;
            bool held = false;
            for (std::size_t g = 0; g < n; ++g) held = held || GetU32(group.data() + g * kEntry1, kLineAt1) == 0;
            for (std::size_t g = held ? 0 : 1; g < n; ++g) {
                const std::uint8_t* x = group.data() + g * kEntry1;
                const std::size_t line = GetU32(x, kLineAt1);
                if (line == 0) continue;
                const int kind = x[1] - '0';
                if (kind == 2 && !altsBegun) {
                    std::sort(codeLines.begin(), codeLines.end());
                    altsBegun = true;
                }
                if (kind == 2 && std::binary_search(codeLines.begin(), codeLines.end(), line)) continue;
                problems_.push_back(
                    {line,
                     Taken(line, kind, std::string(reinterpret_cast<const char*>(x + kTextAt1), x[kTextLenAt1]))});
                if (kind == 1) codeLines.push_back(line);
            }
        };
        EntrySorter::Reader r = keys1_->Read();
        for (const std::uint8_t* e = r.Next(); e != nullptr; e = r.Next()) {
            if (!group.empty() && std::memcmp(group.data(), e, kKey1) != 0) {
                tell();
                group.clear();
            }
            group.insert(group.end(), e, e + kEntry1);
        }
        tell();
        if (!problems_.empty()) {
            SortByLine(problems_);
            failed_ = true;
            rowsWritten_ = 0;
            return;
        }
    }
    for (int index = 1; index <= 2; ++index) {
        EntrySorter& sorter = index == 1 ? *keys1_ : *keys2_;
        records::IndexLoader loader;
        if (!loader.Start(items_.IndexH(index), items_.Index(index), sorter.Size()))
            throw AdminError(
                Words("τα κλειδιά δεν χωρούν στο ευρετήριο ", "the keys do not fit in index ") + std::to_string(index) +
                Words(" του αρχείου ειδών (κατάσταση ", " of the item file (status ") +
                std::to_string(records::UfStatus()) + Words(")· δεν γράφτηκε τίποτα", "); nothing was written"));
        EntrySorter::Reader r = sorter.Read();
        const std::size_t k = index == 1 ? kKey1 : kKey2;
        for (const std::uint8_t* e = r.Next(); e != nullptr; e = r.Next()) loader.Add(e, GetBig32(e + k));
        if (const std::uint16_t e = loader.Finish(); e != 0)
            throw AdminError(Words("δεν γράφεται το ευρετήριο ", "cannot write index ") + std::to_string(index) +
                             Words(" του αρχείου ειδών: ", " of the item file: ") + ErrorCause(e) +
                             Words("· δεν γράφτηκε τίποτα", "; nothing was written"));
    }
}

}  // namespace vc::admin
