/*
 * Sorts fixed-size entries by an external merge sort. Add collects entries in held_; when the next
 * one would pass the budget, Spill sorts the load and appends it to one scratch file as a run.
 * Read sorts what is still held and gives a Reader that merges the runs with the entries in
 * memory, picking the smallest head each time. Entries that compare equal come out in the order
 * they were added, which rests on stable sorting and on the order in which Next looks at its
 * sources.
 */
#include "admin/entry_sort.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <numeric>

#include "admin/session.h"
#include "appfiles/import_journal.h"
#include "platform/files.h"
#include "platform/host_locale.h"

namespace vc::admin {

namespace {

constexpr std::size_t kReadBuffer = std::size_t{1} << 16;

// An errno for which ImportFileError gives 0 is reported as a full disk.
[[noreturn]] void SpillFailed(int err) {
    const std::uint16_t e = appfiles::ImportFileError(err);
    throw AdminError(platform::Words("δεν γράφεται το προσωρινό αρχείο της ταξινόμησης: ",
                                     "cannot write the sort's scratch file: ") +
                     ErrorCause(e != 0 ? e : platform::kErrDiskFull) +
                     platform::Words("· δεν γράφτηκε τίποτα", "; nothing was written"));
}

// An unnamed file in the directory for temporary files, gone when closed.
int TemporaryFile() {
    const char* dir = std::getenv("TMPDIR");
    std::string d = dir != nullptr && *dir != '\0' ? dir : "/tmp";
    // O_TMPFILE makes a file that never has a name; where the file system refuses it, a named file
    // is made and its name removed at once, the descriptor keeping it alive.
    int fd = ::open(d.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd >= 0) return fd;
    std::string name = d + "/vatconv-sort-XXXXXX";
    fd = ::mkstemp(name.data());
    if (fd < 0) SpillFailed(errno);
    ::unlink(name.c_str());
    return fd;
}

}  // namespace

// The limits are bent to fit: no comparison reads past an entry, and the budget holds at least one
// entry, so Add can always store one after a spill.
EntrySorter::EntrySorter(std::size_t entrySize, std::size_t compareSize, std::size_t budgetBytes)
    : size_(entrySize), compare_(std::min(compareSize, entrySize)), budget_(std::max(budgetBytes, entrySize)) {}

EntrySorter::~EntrySorter() {
    if (fd_ >= 0) ::close(fd_);
}

int EntrySorter::Compare(const std::uint8_t* a, const std::uint8_t* b) const { return std::memcmp(a, b, compare_); }

void EntrySorter::Add(const std::uint8_t* entry) {
    // Tested before the insert, so held_ never passes the budget: with entries of 24 bytes and the
    // default 4194304, 174762 entries (4194288 bytes) fit and the next one spills them.
    if (held_.size() + size_ > budget_) Spill();
    if (held_.capacity() == 0) held_.reserve(budget_ / size_ * size_);
    // Comparing with the last entry is enough to know whether the load is still in order; input
    // that arrives sorted then costs no sort at all. Equal neighbours count as in order.
    if (heldSorted_ && !held_.empty() && Compare(held_.data() + held_.size() - size_, entry) > 0) heldSorted_ = false;
    held_.insert(held_.end(), entry, entry + size_);
    ++count_;
}

void EntrySorter::SortHeld() {
    if (heldSorted_) return;
    const std::size_t n = held_.size() / size_;
    const std::uint8_t* base = held_.data();
    // Entries are sorted by 8 bytes of each (as a number) past what all of
    // them begin with; only where those are equal are the bytes compared.
    std::size_t common = compare_;
    // Comparing each entry with the first is enough, since what all share with it they share with
    // one another. AB12, AB19 and ABX7 leave common at 2.
    for (std::size_t i = 1; i < n && common > 0; ++i) {
        std::size_t k = 0;
        const std::uint8_t* a = base;
        const std::uint8_t* b = base + i * size_;
        while (k < common && a[k] == b[k]) ++k;
        common = k;
    }
    struct Head {
        std::uint64_t bytes;
        std::uint32_t at;
    };
    std::vector<Head> order(n);
    for (std::size_t i = 0; i < n; ++i) {
        const std::uint8_t* e = base + i * size_;
        std::uint64_t h = 0;
        // The first byte goes to the top of the number, so comparing numbers gives the same order
        // as memcmp. Places past compare_ are filled with 0: with common 2 and compare_ 5, three
        // bytes are real and five are 0.
        for (std::size_t k = 0; k < 8; ++k) h = h << 8 | (common + k < compare_ ? e[common + k] : 0u);
        order[i] = {h, static_cast<std::uint32_t>(i)};
    }
    // A stable radix sort by the heads, a byte at a time from the last,
    // passing over bytes that all heads share; then entries with the same
    // head by the rest of their bytes (in the order they came when there is
    // no more to compare).
    std::uint64_t all = ~std::uint64_t{0}, any = 0;
    // A bit differs between all and any only if some heads have it set and others do not, so a
    // zero byte in their XOR marks a pass that would move nothing.
    for (const Head& h : order) {
        all &= h.bytes;
        any |= h.bytes;
    }
    std::vector<Head> other(n);
    for (int shift = 0; shift < 64; shift += 8) {
        if (((all ^ any) >> shift & 0xFF) == 0) continue;
        // Counts are stored one place up, so that after the sums counts[b] is the first position
        // for byte b. For bytes 5, 3, 5 the 3 goes to position 0 and the two 5s to 1 and 2, in the
        // order they came.
        std::size_t counts[257] = {};
        for (const Head& h : order) ++counts[(h.bytes >> shift & 0xFF) + 1];
        for (int b = 0; b < 256; ++b) counts[b + 1] += counts[b];
        for (const Head& h : order) other[counts[h.bytes >> shift & 0xFF]++] = h;
        order.swap(other);
    }
    // The heads cover the bytes up to common + 8; if compare_ ends there, equal heads mean equal
    // keys and the order is final.
    if (common + 8 < compare_) {
        for (std::size_t i = 0; i < n;) {
            std::size_t j = i + 1;
            while (j < n && order[j].bytes == order[i].bytes) ++j;
            if (j - i > 1)
                std::stable_sort(order.begin() + static_cast<std::ptrdiff_t>(i),
                                 order.begin() + static_cast<std::ptrdiff_t>(j), [&](const Head& a, const Head& b) {
                                     return Compare(base + std::size_t{a.at} * size_,
                                                    base + std::size_t{b.at} * size_) < 0;
                                 });
            i = j;
        }
    }
    // Until here only the small heads were moved; each entry is now copied once, which needs a
    // second buffer as large as the load.
    std::vector<std::uint8_t> sorted(held_.size());
    for (std::size_t i = 0; i < n; ++i)
        std::memcpy(sorted.data() + i * size_, base + std::size_t{order[i].at} * size_, size_);
    held_.swap(sorted);
    heldSorted_ = true;
}

void EntrySorter::Spill() {
    if (held_.empty()) return;
    SortHeld();
    if (fd_ < 0) fd_ = TemporaryFile();
    const std::int64_t from = fileEnd_;
    const std::uint8_t* p = held_.data();
    std::size_t left = held_.size();
    // pwrite may take only part of the data or be interrupted by a signal, so it goes on from
    // where it stopped; a write of 0 bytes is reported as a full disk.
    while (left > 0) {
        const ssize_t w = ::pwrite(fd_, p, left, static_cast<off_t>(fileEnd_));
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) SpillFailed(w < 0 ? errno : ENOSPC);
        p += w;
        left -= static_cast<std::size_t>(w);
        fileEnd_ += w;
    }
    runs_.emplace_back(from, fileEnd_);
    held_.clear();
    heldSorted_ = true;
}

EntrySorter::Reader EntrySorter::Read() {
    // The last load stays in memory and is merged from there, so input within the budget never
    // touches the disk. The Reader keeps a pointer to this sorter and positions of its own: the
    // sorter must outlive it, and a later Read starts again from the first entry.
    SortHeld();
    Reader r;
    r.s_ = this;
    for (const auto& [from, to] : runs_) {
        Reader::Run run;
        run.at = from;
        run.end = to;
        // Whole entries only, so that none straddles two fills: 24-byte entries give 2730 * 24 =
        // 65520 bytes. An entry larger than kReadBuffer gets a buffer of its own size.
        run.buf.resize(std::max(size_, kReadBuffer / size_ * size_));
        r.runs_.push_back(std::move(run));
    }
    for (Reader::Run& run : r.runs_) r.Fill(run);
    return r;
}

// Refills a run's buffer only once it is used up; false means that the run has ended, and pos and
// len are then both 0, which Next takes as nothing left.
bool EntrySorter::Reader::Fill(Run& r) {
    if (r.pos < r.len) return true;
    r.pos = r.len = 0;
    if (r.at >= r.end) return false;
    const std::size_t want =
        static_cast<std::size_t>(std::min<std::int64_t>(static_cast<std::int64_t>(r.buf.size()), r.end - r.at));
    while (r.len < want) {
        const ssize_t got = ::pread(s_->fd_, r.buf.data() + r.len, want - r.len, static_cast<off_t>(r.at));
        if (got < 0 && errno == EINTR) continue;
        // The file ending before the run does gives 0 bytes and no errno, so it is reported as
        // EIO.
        if (got <= 0) {
            const std::uint16_t e = appfiles::ImportFileError(got < 0 ? errno : EIO);
            throw AdminError(platform::Words("δεν διαβάζεται το προσωρινό αρχείο της ταξινόμησης: ",
                                             "cannot read the sort's scratch file: ") +
                             ErrorCause(e) + platform::Words("· δεν γράφτηκε τίποτα", "; nothing was written"));
        }
        r.len += static_cast<std::size_t>(got);
        r.at += got;
    }
    return true;
}

const std::uint8_t* EntrySorter::Reader::Next() {
    const std::size_t size = s_->size_;
    const std::uint8_t* best = nullptr;
    Run* from = nullptr;
    for (Run& r : runs_) {
        if (r.pos >= r.len) continue;
        // Strictly less, so among equal entries the earliest run wins, and runs are in the order
        // they were written.
        if (best == nullptr || s_->Compare(r.Head(), best) < 0) {
            best = r.Head();
            from = &r;
        }
    }
    const bool memory = memAt_ < s_->held_.size();
    // The entries in memory were added after all the runs, so they win only when strictly smaller.
    if (memory && (best == nullptr || s_->Compare(s_->held_.data() + memAt_, best) < 0)) {
        best = s_->held_.data() + memAt_;
        memAt_ += size;
        return best;
    }
    if (from == nullptr) return nullptr;
    from->pos += size;
    if (from->pos >= from->len) {
        // The entry stays readable until the next call while its buffer is
        // filled again.
        last_.assign(best, best + size);
        Fill(*from);
        return last_.data();
    }
    return best;
}

}  // namespace vc::admin
