/*
 * Checks the structure of data and index files and gives the faults back as lines of text.
 * CheckedFile opens a file, holds it if asked and refuses reads outside its size. The data check
 * validates the header, passes its values on as facts and follows the free chain. The index check
 * validates its header, then walks the tree from page 1, testing leaf pointers against those
 * facts, and compares the page links last, because they need the finished walk. A data file is
 * therefore checked before its indexes.
 */
#include "records/file_check.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <vector>

#include "core/bytes.h"
#include "core/cp737.h"
#include "core/environment.h"
#include "platform/clock.h"
#include "records/fault_words.h"
#include "records/index_page.h"
#include "records/index_sizing.h"
#include "records/uf_file.h"

namespace vc::records {

namespace {

// The words of a fault: Greek, or English when asked.
std::string W(std::string_view greek, std::string_view english, std::initializer_list<std::string> args = {}) {
    return FaultWords(greek, english, args);
}

template <typename T>
std::string N(T v) {
    return std::to_string(v);
}

constexpr std::size_t kMaxFaults = 200;  // a badly damaged file is not listed to the last byte

// Once kMaxFaults lines are held, further ones are dropped without a word. An empty list still
// means that no fault was found, and the checks below rely on that.
struct Faults {
    std::string file;
    std::vector<std::string> list;
    void Add(const std::string& text) {
        if (list.size() < kMaxFaults) list.push_back(file + ": " + text);
    }
};

// Reads the header of an opened file; false, with the fault listed, when the
// file could not be opened or is shorter than its header.
bool ReadHeader(CheckedFile& f, Faults& faults, std::uint8_t (&hd)[kHeaderSize]) {
    // A lock wait that ran out is kept in the same error, so it is also listed here and ends the
    // check.
    if (f.Error() != 0) {
        faults.Add(W("δεν ανοίγει (σφάλμα %1)"_cp, "cannot be opened (error %1)", {N(f.Error())}));
        return false;
    }
    if (!f.Read(hd, 0, kHeaderSize)) {
        faults.Add(W("είναι μικρότερο από την κεφαλίδα του"_cp, "shorter than its header"));
        return false;
    }
    return true;
}

std::string Hex(const std::uint8_t* key, int k) { return HexText(key, k > 0 ? static_cast<std::size_t>(k) : 0); }

// State of one depth-first walk over an index tree. Before Visit runs, seen needs inUse + 1 slots
// and levels needs height + 1, because pages and levels count from 1. The referenced files and
// lists must outlive the walk.
struct IndexWalk {
    CheckedFile& f;
    Faults& faults;
    int k, m, height;
    std::int32_t inUse;
    const DataFileFacts* data;
    CheckedFile* dataFile;
    std::vector<IndexEntry>* live;
    std::vector<bool> seen;
    std::vector<std::vector<std::int32_t>> levels;  // pages of each level, left to right
    std::map<std::int32_t, IndexPage> pages;
    std::vector<std::uint8_t> lastKey;
    bool haveLast = false;

    // False means that the caller must not descend. That includes a page that was read but has a
    // wrong number, level or count, so pages reachable only through it are later listed as not
    // reachable too.
    bool Load(std::int32_t n, int level, IndexPage& p) {
        if (n < 1 || n > inUse) {
            faults.Add(W("δείκτης στη σελίδα %1, έξω από τις σελίδες 1 έως %2"_cp,
                         "pointer to page %1 outside pages 1 to %2", {N(n), N(inUse)}));
            return false;
        }
        // This also ends the recursion when a damaged pointer leads back to a page higher up. The
        // page is marked before it is read, so an unreadable one is not reported as unreachable as
        // well.
        if (seen[static_cast<std::size_t>(n)]) {
            faults.Add(W("στη σελίδα %1 φτάνουν δύο δρόμοι"_cp, "page %1 is reached twice", {N(n)}));
            return false;
        }
        seen[static_cast<std::size_t>(n)] = true;
        if (!f.Read(p.b, static_cast<std::int64_t>(n) * kPageSize, kPageSize)) {
            faults.Add(W("η σελίδα %1 δεν διαβάζεται"_cp, "page %1 cannot be read", {N(n)}));
            return false;
        }
        // The three tests do not stop one another, so one page can list several faults. The comma
        // joins ok = false to the Add under the same if.
        bool ok = true;
        if (p.Own() != n)
            faults.Add(
                W("η σελίδα %1 γράφει ότι είναι η σελίδα %2"_cp, "page %1 says it is page %2", {N(n), N(p.Own())})),
                ok = false;
        if (p.Level() != level)
            faults.Add(W("η σελίδα %1 είναι στο επίπεδο %2, αναμένεται %3"_cp, "page %1 has level %2, expected %3",
                         {N(n), N(p.Level()), N(level)})),
                ok = false;
        // Visit goes through entries 1 to Count(), so an excessive count must be refused before
        // the keys are touched.
        if (p.Count() > m + 1)
            faults.Add(W("η σελίδα %1 έχει %2 καταχωρίσεις"_cp, "page %1 holds %2 entries", {N(n), N(p.Count())})),
                ok = false;
        return ok;
    }

    // Record number 0 marks a dead entry, which is accepted only as the last one of its page. It
    // is neither added to live nor looked up in the data file.
    void CheckLeafEntry(const IndexPage& p, std::int32_t n, int i) {
        const std::int32_t rec = p.Ptr(i, k);
        if (rec == 0) {
            if (i != p.Count())
                faults.Add(W("η καταχώριση %2 της σελίδας %1 είναι άδεια χωρίς να είναι η τελευταία"_cp,
                             "page %1 entry %2 is dead but not the last entry", {N(n), N(i)}));
            return;
        }
        // Done before the pointer tests, so live also receives entries whose record turns out to
        // be free or out of range.
        if (live)
            live->push_back(
                {std::string(reinterpret_cast<const char*>(p.Key(i, k)), static_cast<std::size_t>(k)), rec});
        if (!data || !data->readable) return;
        if (rec < 1 || rec > data->count) {
            faults.Add(W("η καταχώριση %2 της σελίδας %1 δείχνει την εγγραφή %3, πέρα από όσες χρησιμοποιούνται"_cp,
                         "page %1 entry %2 points at record %3 beyond the records in use", {N(n), N(i), N(rec)}));
            return;
        }
        // A first byte of 0 marks a free record, and a byte that cannot be read is reported the
        // same way. The header takes the place of record 0, so record 3 of size 100 starts at byte
        // 300.
        std::uint8_t first = 0;
        if (!dataFile->Read(&first, static_cast<std::int64_t>(rec) * data->recordSize, 1) || first == 0)
            faults.Add(W("η καταχώριση %2 της σελίδας %1 δείχνει την ελεύθερη εγγραφή %3"_cp,
                         "page %1 entry %2 points at free record %3", {N(n), N(i), N(rec)}));
    }

    // Visits the subtree of page n; gives false when it could not be read.
    bool Visit(std::int32_t n, int level) {
        IndexPage p;
        if (!Load(n, level, p)) return false;
        // Children are visited in entry order, so each level's row fills from left to right.
        // CheckLinks depends on that order.
        levels[static_cast<std::size_t>(level)].push_back(n);
        pages[n] = p;
        const int count = p.Count();
        // Equal neighbours pass, since duplicate keys are allowed; only a falling key is a fault.
        for (int i = 2; i <= count; ++i)
            if (CompareKeys(p.Key(i - 1, k), p.Key(i, k), k) > 0)
                faults.Add(W("οι καταχωρίσεις %2 και %3 της σελίδας %1 δεν είναι στη σειρά"_cp,
                             "page %1 entries %2 and %3 are out of order", {N(n), N(i - 1), N(i)}));
        if (level == height) {
            for (int i = 1; i <= count; ++i) {
                // lastKey outlives the page, so the first entry of a leaf is compared with the
                // last entry of the leaf visited before it. Order inside each page alone would not
                // show two leaves that are swapped.
                if (haveLast && CompareKeys(lastKey.data(), p.Key(i, k), k) > 0)
                    faults.Add(
                        W("η καταχώριση %2 της σελίδας %1 είναι μικρότερη από τα κλειδιά του προηγούμενου φύλλου"_cp,
                          "page %1 entry %2 is below the previous leaf's keys", {N(n), N(i)}));
                lastKey.assign(p.Key(i, k), p.Key(i, k) + k);
                haveLast = true;
                CheckLeafEntry(p, n, i);
            }
            return true;
        }
        if (count == 0)
            faults.Add(W("η εσωτερική σελίδα %1 δεν έχει καταχωρίσεις"_cp, "inner page %1 has no entries", {N(n)}));
        for (int i = 1; i <= count; ++i) {
            const std::int32_t child = p.Ptr(i, k);
            // A child that failed to load has no entry in pages, so its separator cannot be
            // judged; the walk goes on with the next sibling.
            if (!Visit(child, level + 1)) continue;
            const IndexPage& c = pages[child];
            // A child without entries has no highest key. Its separator is then expected to be k
            // zero bytes.
            const bool emptyLeaf = c.Count() == 0;
            static const std::uint8_t zero[255] = {};
            const std::uint8_t* highest = emptyLeaf ? zero : c.Key(c.Count(), k);
            if (CompareKeys(p.Key(i, k), highest, k) != 0)
                faults.Add(
                    W("το διαχωριστικό %3 της καταχώρισης %2 της σελίδας %1 διαφέρει από το μεγαλύτερο κλειδί %4 "
                      "της σελίδας %5"_cp,
                      "page %1 entry %2 separator %3 differs from the highest key %4 of page %5",
                      {N(n), N(i), Hex(p.Key(i, k), k), Hex(highest, k), N(child)}));
        }
        return true;
    }

    // The rows collected by the walk give the expected neighbours, with 0 at both ends. For a row
    // 4, 7, 5, page 7 must name 4 as previous and 5 as next. A page that failed to load is missing
    // from its row, so links of its neighbours that name it are listed as well.
    void CheckLinks() {
        for (int level = 1; level <= height; ++level) {
            const auto& row = levels[static_cast<std::size_t>(level)];
            for (std::size_t i = 0; i < row.size(); ++i) {
                const IndexPage& p = pages[row[i]];
                const std::int32_t prev = i == 0 ? 0 : row[i - 1];
                const std::int32_t next = i + 1 == row.size() ? 0 : row[i + 1];
                if (p.Prev() != prev)
                    faults.Add(W("η σελίδα %1 έχει προηγούμενη τη σελίδα %2, αναμένεται %3"_cp,
                                 "page %1 previous is %2, expected %3", {N(row[i]), N(p.Prev()), N(prev)}));
                if (p.Next() != next)
                    faults.Add(W("η σελίδα %1 έχει επόμενη τη σελίδα %2, αναμένεται %3"_cp,
                                 "page %1 next is %2, expected %3", {N(row[i]), N(p.Next()), N(next)}));
            }
        }
        for (std::int32_t n = 1; n <= inUse; ++n)
            if (!seen[static_cast<std::size_t>(n)])
                faults.Add(W("η σελίδα %1 δεν συνδέεται με το δέντρο"_cp, "page %1 is not reachable", {N(n)}));
    }
};

}  // namespace

CheckedFile::CheckedFile(std::string_view base, int index, CheckHold hold)
    : name_(UfFileName(base, index)), hold_(hold) {
    // The file is opened for reading only. Each later step runs only while error_ is 0, so the
    // first failure is the one kept.
    const std::uint16_t share = hold == CheckHold::Exclusive ? platform::kShareExclusive : platform::kShareDenyNone;
    error_ = platform::OsOpen(h_, name_, static_cast<std::uint16_t>(share | platform::kAccessRead), false);
    if (error_ == 0) error_ = platform::OsSize(h_, size_);
    if (error_ == 0 && hold == CheckHold::Locked && MultiUser()) TakeUpdateLock(index != 0);
}

CheckedFile::~CheckedFile() {
    // locked_ is set only once the lock was granted, so a lock this object never got is not
    // released. The release comes before the close because it needs the handle.
    if (locked_) platform::OsLockRegion(h_, true, lockAt_, 1);
    platform::OsClose(h_);
}

bool CheckedFile::Read(void* buf, std::int64_t offset, std::size_t n) {
    // The whole range must lie within the size taken at opening; a partly covered read fails
    // instead of returning fewer bytes. The test of error_ makes reads fail after an open or lock
    // that did not succeed.
    return error_ == 0 && offset >= 0 && offset + static_cast<std::int64_t>(n) <= size_ &&
           IoRead(h_, buf, offset, n) == 0;
}

// The update byte of the file's lock area, as every workstation computes it
// from the header; the header is what the checks read afterwards.
void CheckedFile::TakeUpdateLock(bool index) {
    UfDescriptor d;
    if (!Read(d.header, 0, kHeaderSize)) return;
    if (d.Capacity() < 0 || d.RecordSize() == 0) return;  // a damaged header: read unheld
    d.isIndex = index;
    // A trial lock that finds out whether the file supports region locks at all. If granted it is
    // released at once; if it is refused for another reason, such as a lock held elsewhere, the
    // real lock is still tried.
    const std::uint16_t probe = platform::OsLockRegion(h_, false, kHeaderSize, 1);
    if (probe == platform::kErrInvalidFunction) return;
    if (probe == 0) platform::OsLockRegion(h_, true, kHeaderSize, 1);
    lockAt_ = d.LockBaseOffset();
    const std::uint32_t start = Records().tickCount();
    // Only a lock violation is worth waiting for, and it is tried again after each millisecond of
    // sleep. Any other error leaves error_ at 0 and the file is read unheld. Once more than
    // kCheckLockWaitMs have passed, error_ is set and every later Read fails.
    for (;;) {
        const std::uint16_t e = platform::OsLockRegion(h_, false, lockAt_, 1);
        if (e == 0) {
            locked_ = true;
            return;
        }
        if (e != platform::kErrLockViolation) return;
        if (Records().tickCount() - start > kCheckLockWaitMs) {
            error_ = platform::kErrLockViolation;
            return;
        }
        platform::SleepMs(1);
    }
}

bool InUseElsewhere(std::uint16_t error) {
    return error == platform::kErrSharingViolation || error == platform::kErrLockViolation;
}

std::vector<std::string> CheckDataFile(CheckedFile& f, DataFileFacts* facts, std::uint16_t recordSize) {
    Faults faults{f.Name(), {}};
    std::uint8_t hd[kHeaderSize];
    if (!ReadHeader(f, faults, hd)) return faults.list;
    const std::int32_t count = GetI32(hd, 0), capacity = GetI32(hd, 4);
    const std::uint16_t flags = GetU16(hd, 8);
    std::uint16_t r = GetU16(hd, 10);
    if (recordSize != 0 && r != recordSize && capacity >= 0 &&
        static_cast<std::int64_t>(f.Size()) == (static_cast<std::int64_t>(capacity) + 1) * recordSize) {
        faults.Add(W("μέγεθος εγγραφής %1, αναμένεται %2 (το μήκος του αρχείου ταιριάζει με %2)"_cp,
                     "record size %1, expected %2 (the file's length fits %2)", {N(r), N(recordSize)}));
        r = recordSize;
    }
    const std::int32_t head = GetI32(hd, 12), freeCount = GetI32(hd, 16);
    if ((flags & kFormatMask) != kFormatBits)
        faults.Add(W("τα bits μορφής είναι %1"_cp, "format bits are %1", {N(flags & kFormatMask)}));
    if (r < kHeaderSize) faults.Add(W("μέγεθος εγγραφής %1, κάτω από 24"_cp, "record size %1 below 24", {N(r)}));
    if (capacity < 0 || count < 0 || count > capacity)
        faults.Add(W("πλήθος %1 έξω από το 0 έως τη χωρητικότητα %2"_cp, "count %1 outside 0 to capacity %2",
                     {N(count), N(capacity)}));
    if (!faults.list.empty()) return faults.list;
    // Every size a header gives is worked out in 64 bits: a damaged one may
    // claim a capacity whose file would not fit 32 bits.
    const std::int64_t expect = (static_cast<std::int64_t>(capacity) + 1) * r;
    if (f.Size() != expect)
        faults.Add(W("έχει %1 bytes, αναμένονται %2"_cp, "is %1 bytes, expected %2", {N(f.Size()), N(expect)}));
    // Reached even when the length is wrong, so that the indexes can still be compared with the
    // header's count. Reads beyond the real end are refused by CheckedFile::Read.
    if (facts) *facts = {true, count, capacity, r};
    // Records the file holds: a header may claim far more than are there.
    const std::int32_t held = static_cast<std::int32_t>(
        std::min<std::int64_t>(capacity, std::max<std::int64_t>(0, static_cast<std::int64_t>(f.Size()) / r - 1)));
    // Sized by the records really present, not by the claimed capacity, which could ask for a huge
    // vector. A file of 1280 bytes with records of 128 holds 1280 / 128 - 1 = 9, giving ten flags
    // with slot 0 unused.
    std::vector<bool> chained(static_cast<std::size_t>(held) + 1, false);
    std::int32_t at = head, steps = 0;
    // A head of 0 is an empty chain. Faults that leave no usable next link break off the walk.
    while (at != 0) {
        if (at < 1 || at > capacity) {
            faults.Add(W("η αλυσίδα ελεύθερων εγγραφών δείχνει την εγγραφή %1, έξω από το αρχείο"_cp,
                         "free chain points at record %1 outside the file", {N(at)}));
            break;
        }
        if (at > held) {
            faults.Add(W("η ελεύθερη εγγραφή %1 δεν διαβάζεται"_cp, "free record %1 cannot be read", {N(at)}));
            break;
        }
        // Without this mark a chain that loops would never end.
        if (chained[static_cast<std::size_t>(at)]) {
            faults.Add(W("η αλυσίδα ελεύθερων εγγραφών ξαναγυρίζει στην εγγραφή %1"_cp,
                         "free chain returns to record %1", {N(at)}));
            break;
        }
        chained[static_cast<std::size_t>(at)] = true;
        std::uint8_t marker[8];
        if (!f.Read(marker, static_cast<std::int64_t>(at) * r, sizeof marker)) {
            faults.Add(W("η ελεύθερη εγγραφή %1 δεν διαβάζεται"_cp, "free record %1 cannot be read", {N(at)}));
            break;
        }
        const std::int32_t link = GetI32(marker, 4);
        // A freed record has 0 in its first word and its link in bytes 4 to 7. The last one
        // carries -1, so a link of 0 is not valid even though 0 ends this loop.
        if (GetU16(marker, 0) != 0 || link == 0) {
            faults.Add(W("η εγγραφή %1 της αλυσίδας ελεύθερων εγγραφών δεν είναι ελεύθερη"_cp,
                         "record %1 on the free chain is not a freed record", {N(at)}));
            break;
        }
        // Listed without a break, because the link itself is usable and the rest of the chain can
        // still be checked.
        if (at > count)
            faults.Add(W("η εγγραφή %1 της αλυσίδας ελεύθερων εγγραφών είναι πάνω από το πλήθος"_cp,
                         "record %1 on the free chain lies above the count", {N(at)}));
        ++steps;
        // The end mark -1 becomes the loop's 0. With head 5, record 5 linking to 2 and record 2
        // holding -1, steps ends at 2, which the header's free count must equal.
        at = link == -1 ? 0 : link;
    }
    if (steps != freeCount)
        faults.Add(W("πλήθος ελεύθερων εγγραφών %1, αλλά στην αλυσίδα %2"_cp, "free count %1 but %2 records chained",
                     {N(freeCount), N(steps)}));
    return faults.list;
}

std::vector<std::string> CheckIndexFile(CheckedFile& f, const DataFileFacts* data, CheckedFile* dataFile,
                                        std::vector<IndexEntry>* live) {
    Faults faults{f.Name(), {}};
    std::uint8_t hd[kHeaderSize];
    if (!ReadHeader(f, faults, hd)) return faults.list;
    const IndexHeaderView v{hd};
    const int k = v.KeyLength();
    if ((v.Flags() & kFormatMask) != kFormatBits)
        faults.Add(W("τα bits μορφής είναι %1"_cp, "format bits are %1", {N(v.Flags() & kFormatMask)}));
    if (v.MaxEntries() < 1 || v.MaxEntries() != MaxEntriesFor(k))
        faults.Add(W("%1 καταχωρίσεις ανά σελίδα δεν ταιριάζουν με μήκος κλειδιού %2"_cp,
                     "maximum entries %1 do not fit key length %2", {N(v.MaxEntries()), N(k)}));
    // Every level needs at least one page, so a height of 3 with two pages in use cannot be true.
    if (v.Height() < 1 || v.Capacity() < v.Height() || v.PagesInUse() < v.Height() || v.PagesInUse() > v.Capacity())
        faults.Add(W("ύψος %1, σελίδες σε χρήση %2 και χωρητικότητα %3 δεν συμφωνούν"_cp,
                     "height %1, pages in use %2 and capacity %3 do not agree",
                     {N(v.Height()), N(v.PagesInUse()), N(v.Capacity())}));
    // Key length, entry limit and height steer every access of the walk, so it does not start on a
    // header that contradicts itself. A wrong file length, tested next, does not stop it.
    if (!faults.list.empty()) return faults.list;
    const std::int64_t expect = (static_cast<std::int64_t>(v.Capacity()) + 1) * kPageSize;
    if (f.Size() != expect)
        faults.Add(W("έχει %1 bytes, αναμένονται %2"_cp, "is %1 bytes, expected %2", {N(f.Size()), N(expect)}));
    // Pages past the end of the file are no part of the tree: the walk and
    // the search for unreachable pages end at the last page the file holds.
    std::int32_t inUse = v.PagesInUse();
    // The header fills page 0, hence the - 1: a file of five pages holds tree pages 1 to 4, and a
    // header claiming 6 is cut to 4. A file shorter than one page gives -1, which becomes 0.
    const auto inFile = static_cast<std::int32_t>(f.Size() / kPageSize) - 1;
    if (inUse > inFile) {
        faults.Add(W("σελίδες σε χρήση %1, πέρα από τις %2 σελίδες του αρχείου"_cp,
                     "pages in use %1 beyond the %2 pages of the file", {N(inUse), N(std::max(inFile, 0))}));
        inUse = std::max(inFile, 0);
    }
    // CheckLeafEntry reads through dataFile whenever it has facts, so facts without a file are
    // dropped and the pointers are not tested.
    if (dataFile == nullptr) data = nullptr;
    IndexWalk walk{f, faults, k, v.MaxEntries(), v.Height(), inUse, data, dataFile, live, {}, {}, {}, {}, false};
    walk.seen.assign(static_cast<std::size_t>(inUse) + 1, false);
    walk.levels.resize(static_cast<std::size_t>(v.Height()) + 1);
    // The root is page 1 at level 1. CheckLinks must follow, since it reads the rows and marks
    // that the walk leaves behind.
    walk.Visit(1, 1);
    walk.CheckLinks();
    return faults.list;
}

std::vector<std::string> CheckDataFile(std::string_view base, DataFileFacts* facts) {
    CheckedFile f(base, 0, CheckHold::None);
    return CheckDataFile(f, facts);
}

std::vector<std::string> CheckIndexFile(std::string_view base, int index, const DataFileFacts* data,
                                        std::vector<IndexEntry>* live) {
    CheckedFile f(base, index, CheckHold::None);
    std::unique_ptr<CheckedFile> dataFile;
    // The data file is opened only when its header gave usable facts; otherwise the index is
    // checked for its own structure alone.
    if (data && data->readable) dataFile = std::make_unique<CheckedFile>(base, 0, CheckHold::None);
    return CheckIndexFile(f, data, dataFile.get(), live);
}

// The pointer given to visit leads into a block that the next read overwrites, so a caller that
// keeps a record must copy it. A false result can come after some records were already visited.
bool ForEachLiveRecord(CheckedFile& f, const DataFileFacts& facts,
                       const std::function<void(std::int32_t, const std::uint8_t*)>& visit) {
    if (!facts.readable || facts.recordSize == 0) return false;
    // Blocks of whole records, so that a large file is read in few calls.
    const std::int64_t r = facts.recordSize;
    // Records of 100 bytes give 65536 / 100 = 655 to a block.
    const std::int32_t perBlock = static_cast<std::int32_t>(std::max<std::int64_t>(1, 0x10000 / r));
    std::vector<std::uint8_t> block(static_cast<std::size_t>(perBlock * r));
    for (std::int32_t first = 1; first <= facts.count; first += perBlock) {
        // The last block is cut to what remains: with 1000 records and 655 to a block, the second
        // starts at 656 and takes 1000 - 656 + 1 = 345.
        const std::int32_t n = std::min(perBlock, facts.count - first + 1);
        if (!f.Read(block.data(), first * r, static_cast<std::size_t>(n * r))) return false;
        for (std::int32_t i = 0; i < n; ++i) {
            const std::uint8_t* rec = block.data() + i * r;
            if (rec[0] != 0) visit(first + i, rec);
        }
    }
    return true;
}

// When the data header is faulty, facts stays unreadable and the indexes are still checked,
// without their record pointers. The limit on listed faults applies to each file, not to the
// joined list.
std::vector<std::string> CheckRecordFile(std::string_view base, int indexCount) {
    DataFileFacts facts;
    auto faults = CheckDataFile(base, &facts);
    for (int i = 1; i <= indexCount; ++i) {
        auto more = CheckIndexFile(base, i, &facts);
        faults.insert(faults.end(), more.begin(), more.end());
    }
    return faults;
}

}  // namespace vc::records
