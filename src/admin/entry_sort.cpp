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

namespace vc::admin {

namespace {

constexpr std::size_t kReadBuffer = std::size_t{1} << 16;

[[noreturn]] void SpillFailed(int err) {
    const std::uint16_t e = appfiles::ImportFileError(err);
    throw AdminError("δεν γράφεται το προσωρινό αρχείο της ταξινόμησης: " +
                     ErrorCause(e != 0 ? e : platform::kErrDiskFull) + "· δεν γράφτηκε τίποτα");
}

// An unnamed file in the directory for temporary files, gone when closed.
int TemporaryFile() {
    const char* dir = std::getenv("TMPDIR");
    std::string d = dir != nullptr && *dir != '\0' ? dir : "/tmp";
    int fd = ::open(d.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd >= 0) return fd;
    std::string name = d + "/vatconv-sort-XXXXXX";
    fd = ::mkstemp(name.data());
    if (fd < 0) SpillFailed(errno);
    ::unlink(name.c_str());
    return fd;
}

}  // namespace

EntrySorter::EntrySorter(std::size_t entrySize, std::size_t compareSize, std::size_t budgetBytes)
    : size_(entrySize), compare_(std::min(compareSize, entrySize)), budget_(std::max(budgetBytes, entrySize)) {}

EntrySorter::~EntrySorter() {
    if (fd_ >= 0) ::close(fd_);
}

int EntrySorter::Compare(const std::uint8_t* a, const std::uint8_t* b) const { return std::memcmp(a, b, compare_); }

void EntrySorter::Add(const std::uint8_t* entry) {
    if (held_.size() + size_ > budget_) Spill();
    if (heldSorted_ && !held_.empty() && Compare(held_.data() + held_.size() - size_, entry) > 0) heldSorted_ = false;
    held_.insert(held_.end(), entry, entry + size_);
    ++count_;
}

void EntrySorter::SortHeld() {
    if (heldSorted_) return;
    const std::size_t n = held_.size() / size_;
    std::vector<std::uint32_t> order(n);
    std::iota(order.begin(), order.end(), 0u);
    const std::uint8_t* base = held_.data();
    std::sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
        return Compare(base + std::size_t{a} * size_, base + std::size_t{b} * size_) < 0;
    });
    std::vector<std::uint8_t> sorted(held_.size());
    for (std::size_t i = 0; i < n; ++i)
        std::memcpy(sorted.data() + i * size_, base + std::size_t{order[i]} * size_, size_);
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
    SortHeld();
    Reader r;
    r.s_ = this;
    for (const auto& [from, to] : runs_) {
        Reader::Run run;
        run.at = from;
        run.end = to;
        run.buf.resize(std::max(size_, kReadBuffer / size_ * size_));
        r.runs_.push_back(std::move(run));
    }
    for (Reader::Run& run : r.runs_) r.Fill(run);
    return r;
}

bool EntrySorter::Reader::Fill(Run& r) {
    if (r.pos < r.len) return true;
    r.pos = r.len = 0;
    if (r.at >= r.end) return false;
    const std::size_t want = static_cast<std::size_t>(std::min<std::int64_t>(static_cast<std::int64_t>(r.buf.size()), r.end - r.at));
    while (r.len < want) {
        const ssize_t got = ::pread(s_->fd_, r.buf.data() + r.len, want - r.len, static_cast<off_t>(r.at));
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) {
            const std::uint16_t e = appfiles::ImportFileError(got < 0 ? errno : EIO);
            throw AdminError("δεν διαβάζεται το προσωρινό αρχείο της ταξινόμησης: " + ErrorCause(e) +
                             "· δεν γράφτηκε τίποτα");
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
        if (best == nullptr || s_->Compare(r.Head(), best) < 0) {
            best = r.Head();
            from = &r;
        }
    }
    const bool memory = memAt_ < s_->held_.size();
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
