#include "records/uf_page_cache.h"

#include <algorithm>
#include <cstring>

#include "records/uf_file.h"

namespace vc::records {

namespace {

// Pages beyond this number are read and written directly: a file that
// large (2 GiB of pages) is not held by number.
constexpr std::int32_t kMaxCachedPage = 1 << 22;
constexpr std::size_t kRunPages = 0xFE00 / kPageSize;  // pages the file layer moves in one call
constexpr std::int32_t kReadAheadPages = 8;            // 4 KiB
constexpr std::int32_t kMostReadAheadPages = 128;      // 64 KiB

// Never destroyed: caches held by files still open when the program ends
// (in the program-wide state, destroyed after this list would be) take
// themselves off it as they go.
std::vector<UfPageCache*>& Caches() {
    static auto* caches = new std::vector<UfPageCache*>;
    return *caches;
}

std::int64_t PageOffset(std::int32_t n) { return static_cast<std::int64_t>(n) * kPageSize; }

// A changed page written back: index pages never lie in the data file a
// record pass may be reading ahead, so the pass's block stays.
void WriteOwnPage(UfHandle& h, const void* b, std::int64_t offset, std::size_t count, UfPoint point) {
    const std::uint16_t e = IoWriteOwn(h, b, offset, count);
    if (e != 0) UfFatalIo(e, point);
}

}  // namespace

UfPageCache::UfPageCache(std::size_t limit) : limit_(std::max<std::size_t>(limit, 1)) { Caches().push_back(this); }

UfPageCache::~UfPageCache() {
    auto& all = Caches();
    all.erase(std::remove(all.begin(), all.end(), this), all.end());
}

std::int32_t UfPageCache::SlotFor(UfHandle& h, std::int32_t n, UfPoint point) {
    handle_ = h;
    if (static_cast<std::size_t>(n) >= slotOf_.size())
        slotOf_.resize(std::max<std::size_t>(static_cast<std::size_t>(n) + 1, slotOf_.size() * 2), kNone);
    std::int32_t slot = slotOf_[static_cast<std::size_t>(n)];
    if (slot != kNone) return slot;
    if (slots_ < limit_) {
        if (slots_ % kChunkPages == 0) chunks_.push_back(std::make_unique<IndexPage[]>(kChunkPages));
        slot = static_cast<std::int32_t>(slots_++);
        pageOf_.push_back(n);
        changed_.push_back(0);
        used_.push_back(0);
    } else {
        // Second chance: the first page not used since the hand last passed.
        while (used_[hand_] != 0) {
            used_[hand_] = 0;
            hand_ = (hand_ + 1) % slots_;
        }
        slot = static_cast<std::int32_t>(hand_);
        hand_ = (hand_ + 1) % slots_;
        const auto s = static_cast<std::size_t>(slot);
        if (changed_[s] != 0) {
            WriteOwnPage(h, Page(s).b, PageOffset(pageOf_[s]), kPageSize, point);
            changed_[s] = 0;
        }
        slotOf_[static_cast<std::size_t>(pageOf_[s])] = kNone;
        pageOf_[s] = n;
    }
    slotOf_[static_cast<std::size_t>(n)] = slot;
    return slot;
}

const IndexPage& UfPageCache::Get(UfHandle& h, std::int32_t n, std::int32_t last, UfPoint point) {
    if (n >= 1 && n <= kMaxCachedPage && static_cast<std::size_t>(n) < slotOf_.size()) {
        const std::int32_t slot = slotOf_[static_cast<std::size_t>(n)];
        if (slot != kNone) {
            used_[static_cast<std::size_t>(slot)] = 1;
            return Page(static_cast<std::size_t>(slot));
        }
    }
    if (n < 1 || n > kMaxCachedPage) {
        // Not held (beyond what the file layer addresses today): read each
        // time into a page the caller copies at once.
        static IndexPage direct;
        UfReadAt(h, direct.b, PageOffset(n), kPageSize, point);
        return direct;
    }
    if (slotOf_.size() <= static_cast<std::size_t>(last) && last <= kMaxCachedPage)
        slotOf_.resize(static_cast<std::size_t>(last) + 1, kNone);
    // The pages after it come along, 4 KiB of them: a walk along the leaves
    // of an index filled in key order finds its next pages there. A read
    // that starts where the last one ended (such a walk) brings twice as
    // many as the last, up to 64 KiB and an eighth of the pages held. A
    // file shorter than its header says gives the one page, or the fatal
    // stop.
    const auto most =
        static_cast<std::int32_t>(std::clamp<std::size_t>(limit_ / 8, kReadAheadPages, kMostReadAheadPages));
    window_ = n == runEnd_ + 1 ? std::min(window_ * 2, most) : kReadAheadPages;
    std::int32_t upTo = std::min({n + window_ - 1, std::max(n, last), kMaxCachedPage});
    std::vector<IndexPage>& run = readAhead_;
    run.resize(static_cast<std::size_t>(upTo - n + 1));
    if (upTo == n || IoRead(h, run.data(), PageOffset(n), run.size() * kPageSize) != 0) {
        upTo = n;
        UfReadAt(h, run.data(), PageOffset(n), kPageSize, point);
    }
    runEnd_ = upTo;
    // Pages held already may be changed: the file's copy is not theirs,
    // also when making room writes them back on the way.
    std::vector<std::int32_t>& fresh = freshPages_;
    fresh.clear();
    for (std::int32_t m = upTo; m > n; --m)
        if (static_cast<std::size_t>(m) >= slotOf_.size() || slotOf_[static_cast<std::size_t>(m)] == kNone)
            fresh.push_back(m);
    fresh.push_back(n);  // last, so that making room for the others cannot take it
    for (const std::int32_t m : fresh) {
        const auto s = static_cast<std::size_t>(SlotFor(h, m, point));
        Page(s) = run[static_cast<std::size_t>(m - n)];
        used_[s] = m == n ? 1 : 0;
    }
    return Page(static_cast<std::size_t>(slotOf_[static_cast<std::size_t>(n)]));
}

void UfPageCache::Put(UfHandle& h, const IndexPage& p, UfPoint point, bool now) {
    const std::int32_t n = p.Own();
    if (n < 1 || n > kMaxCachedPage) {
        WriteOwnPage(h, p.b, PageOffset(n), kPageSize, point);
        return;
    }
    const auto s = static_cast<std::size_t>(SlotFor(h, n, point));
    if (&Page(s) != &p) Page(s) = p;
    used_[s] = 1;
    if (now) {
        WriteOwnPage(h, p.b, PageOffset(n), kPageSize, point);
        changed_[s] = 0;
    } else {
        changed_[s] = 1;
    }
}

std::size_t UfPageCache::Pending() const {
    return static_cast<std::size_t>(std::count(changed_.begin(), changed_.end(), std::uint8_t{1}));
}

std::uint16_t UfPageCache::WriteBack(UfHandle& h) {
    std::vector<std::int32_t> order;
    for (std::size_t s = 0; s < slots_; ++s)
        if (changed_[s] != 0) order.push_back(static_cast<std::int32_t>(s));
    if (order.empty()) return 0;
    std::sort(order.begin(), order.end(), [&](std::int32_t a, std::int32_t b) {
        return pageOf_[static_cast<std::size_t>(a)] < pageOf_[static_cast<std::size_t>(b)];
    });
    std::vector<std::uint8_t> run;
    run.reserve(kRunPages * kPageSize);
    for (std::size_t i = 0; i < order.size();) {
        const std::int32_t first = pageOf_[static_cast<std::size_t>(order[i])];
        std::size_t j = i;
        run.clear();
        while (j < order.size() && j - i < kRunPages &&
               pageOf_[static_cast<std::size_t>(order[j])] == first + static_cast<std::int32_t>(j - i)) {
            const IndexPage& p = Page(static_cast<std::size_t>(order[j]));
            run.insert(run.end(), p.b, p.b + kPageSize);
            ++j;
        }
        const std::uint16_t e = IoWriteOwn(h, run.data(), PageOffset(first), run.size());
        if (e != 0) return e;
        for (std::size_t k = i; k < j; ++k) changed_[static_cast<std::size_t>(order[k])] = 0;
        i = j;
    }
    return 0;
}

std::uint16_t UfPageCache::WriteBackAll() {
    for (UfPageCache* c : Caches()) {
        UfHandle h = c->handle_;
        if (const std::uint16_t e = c->WriteBack(h); e != 0) return e;
    }
    return 0;
}

}  // namespace vc::records
