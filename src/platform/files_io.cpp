// Seeking, reading, writing and sizing open files. Each handle's file
// pointer is the layer's own (OpenFile::position): a transfer is one
// pread/pwrite at the offset asked or at the pointer, and leaves the pointer
// just past the bytes transferred, as the Windows file services do.
#include <fcntl.h>
#include <linux/falloc.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/files.h"
#include "platform/files_internal.h"

namespace vc::platform {

using namespace detail;

namespace {
// Where a transfer with this offset argument starts.
off_t TransferStart(const OpenFile& f, FileOffset offset) { return offset >= 0 ? offset : f.position; }

// Runs one transfer until all count bytes are moved, the file ends (a read
// giving 0) or an error other than an interruption; the pointer ends just
// past what was moved. io(p, n, at) moves at most n bytes at offset at.
template <typename Buffer, typename Io>
std::uint16_t Transfer(OpenFile& f, Buffer* p, FileOffset offset, std::size_t& done, std::size_t count,
                       std::uint16_t shortError, Io io) {
    const off_t start = TransferStart(f, offset);
    std::size_t moved = 0;
    std::uint16_t err = 0;
    while (moved < count) {
        const ssize_t n = io(p + moved, count - moved, start + static_cast<off_t>(moved));
        if (n < 0) {
            if (errno == EINTR) continue;
            err = WinError(errno);
            break;
        }
        if (n == 0) break;
        moved += static_cast<std::size_t>(n);
    }
    f.position = start + static_cast<off_t>(moved);
    done = moved;
    if (err) return err;
    return moved < count ? shortError : 0;
}

// Reads through the O_DIRECT descriptor go in whole aligned blocks (4096
// bytes: any sector size up to that, and the block of GlusterFS bricks,
// which open their own files with O_DIRECT when asked to). Only reads are
// widened: a write widened to a block would put back bytes another host
// may have written meanwhile under a lock of its own.
constexpr off_t kDirectBlock = 4096;
constexpr std::size_t kDirectBuffer = 65536 + 2 * kDirectBlock;

char* DirectBuffer() {
    static char* const buffer = static_cast<char*>(std::aligned_alloc(kDirectBlock, kDirectBuffer));
    return buffer;
}

ssize_t ReadDirect(OpenFile& f, char* out, std::size_t count, off_t at) {
    const off_t from = at / kDirectBlock * kDirectBlock;
    const off_t to = (at + static_cast<off_t>(count) + kDirectBlock - 1) / kDirectBlock * kDirectBlock;
    char* const block = DirectBuffer();
    const ssize_t n = ::pread(f.directFd, block, static_cast<std::size_t>(to - from), from);
    if (n < 0) return n;
    const off_t skip = at - from;
    if (n <= skip) return 0;
    const std::size_t got = std::min(count, static_cast<std::size_t>(n - skip));
    std::memcpy(out, block + skip, got);
    return static_cast<ssize_t>(got);
}

// Asks the file system for the file's size again. A network client may
// keep the size it last heard for a while (and cut reads there); a sync of
// the descriptor makes GlusterFS's client take the server's size, and the
// forced statx gives it to the kernel.
bool RefreshSize(const OpenFile& f, off_t& size) {
    ::fsync(f.directFd >= 0 ? f.directFd : f.fd);
    struct statx sx;
    if (::statx(f.fd, "", AT_EMPTY_PATH | AT_STATX_FORCE_SYNC, STATX_SIZE, &sx) != 0 || !(sx.stx_mask & STATX_SIZE))
        return false;
    size = static_cast<off_t>(sx.stx_size);
    return true;
}

ssize_t ReadPlaced(OpenFile& f, char* out, std::size_t count, off_t at) {
    if (f.policy.directReads || f.policy.dropBeforeRead) DropClientCopy(f);
    if (f.directFd >= 0) {
        const ssize_t n = ReadDirect(f, out, count, at);
        if (n >= 0 || errno != EINVAL) return n;
        // The file system wants other blocks than these: from now on this
        // handle drops its pages before each read instead.
        ::close(f.directFd);
        f.directFd = -1;
        f.policy.directReads = false;
        f.policy.dropBeforeRead = true;
    }
    if (f.policy.dropBeforeRead) ::posix_fadvise(f.fd, at, static_cast<off_t>(count), POSIX_FADV_DONTNEED);
    return ::pread(f.fd, out, count, at);
}

ssize_t ReadOnce(OpenFile& f, char* out, std::size_t count, off_t at) {
    // A read through the O_DIRECT descriptor goes through its buffer, a
    // transfer of the 16-bit calls at most; a longer one is taken again.
    if (f.directFd >= 0) count = std::min<std::size_t>(count, 65535);
    const ssize_t n = ReadPlaced(f, out, count, at);
    if (n < 0 || static_cast<std::size_t>(n) == count || !f.policy.freshSize) return n;
    // Short: the end of the file, or an end this host has not heard of yet.
    off_t size = 0;
    if (!RefreshSize(f, size) || size <= at + n) return n;
    const ssize_t more = ReadPlaced(f, out + n, count - static_cast<std::size_t>(n), at + n);
    return more < 0 ? n : n + more;
}

std::uint16_t FileSize(const OpenFile& f, off_t& size) {
    if (f.policy.freshSize && RefreshSize(f, size)) return 0;
    struct stat st;
    if (::fstat(f.fd, &st) != 0) return WinError(errno);
    size = st.st_size;
    return 0;
}
}  // namespace

namespace detail {
void DropClientCopy(const OpenFile& f) {
    if (f.small) ::fallocate(f.fd, FALLOC_FL_KEEP_SIZE, 0, 1);
}
}  // namespace detail

std::uint16_t OsSeek(FileHandle& h, FileOffset distance, int method, FileOffset& newPos) {
    newPos = -1;
    OpenFile* f = FindFile(h);
    if (!f) return kErrInvalidHandle;
    off_t base = 0;
    switch (method) {
        case kSeekStart:
            break;
        case kSeekCurrent:
            base = f->position;
            break;
        case kSeekEnd:
            if (const std::uint16_t err = FileSize(*f, base)) return err;
            break;
        default:
            return kErrInvalidParameter;
    }
    const off_t pos = base + distance;
    if (pos < 0) return kErrNegativeSeek;
    f->position = pos;
    newPos = pos;
    return 0;
}

std::uint16_t OsPosition(FileHandle& h, FileOffset& pos) { return OsSeek(h, FileOffset{0}, kSeekCurrent, pos); }

std::uint16_t OsSize(FileHandle& h, FileOffset& size) {
    size = 0;
    OpenFile* f = FindFile(h);
    if (!f) return kErrInvalidHandle;
    off_t s = 0;
    if (const std::uint16_t err = FileSize(*f, s)) return err;
    size = s;
    return 0;
}

std::uint16_t OsSeek(FileHandle& h, std::int32_t distance, int method, std::uint32_t& newPos) {
    newPos = 0xFFFFFFFFu;
    OpenFile* f = FindFile(h);
    const off_t was = f ? f->position : 0;
    FileOffset pos = 0;
    if (const std::uint16_t err = OsSeek(h, FileOffset{distance}, method, pos)) return err;
    if (pos >= 0xFFFFFFFF) {
        f->position = was;
        return kErrInvalidParameter;
    }
    newPos = static_cast<std::uint32_t>(pos);
    return 0;
}

std::uint16_t OsPosition(FileHandle& h, std::uint32_t& pos) { return OsSeek(h, std::int32_t{0}, kSeekCurrent, pos); }

std::uint16_t OsSize(FileHandle& h, std::uint32_t& size) {
    size = 0;
    FileOffset s = 0;
    if (const std::uint16_t err = OsSize(h, s)) return err;
    if (s > 0xFFFFFFFF) return kErrInvalidParameter;
    size = static_cast<std::uint32_t>(s);
    return 0;
}

std::uint16_t OsTruncate(FileHandle& h, FileOffset offset) {
    OpenFile* f = FindFile(h);
    if (!f) return kErrInvalidHandle;
    if (!(f->access & kGenericWrite)) return kErrAccessDenied;
    if (offset < 0) return kErrNegativeSeek;
    // The end is set where the pointer is sought to, and the pointer stays there.
    f->position = offset;
    f->written = true;
    return ::ftruncate(f->fd, offset) == 0 ? 0 : WinError(errno);
}

std::uint16_t OsRead(FileHandle& h, void* buf, FileOffset offset, std::uint16_t& done, std::uint16_t count) {
    std::size_t moved = 0;
    const std::uint16_t e = OsReadLong(h, buf, offset, moved, count);
    done = static_cast<std::uint16_t>(moved);
    return e;
}

std::uint16_t OsWrite(FileHandle& h, const void* buf, FileOffset offset, std::uint16_t& done, std::uint16_t count) {
    std::size_t moved = 0;
    const std::uint16_t e = OsWriteLong(h, buf, offset, moved, count);
    done = static_cast<std::uint16_t>(moved);
    return e;
}

std::uint16_t OsReadLong(FileHandle& h, void* buf, FileOffset offset, std::size_t& done, std::size_t count) {
    done = 0;
    OpenFile* f = FindFile(h);
    if (!f) return kErrInvalidHandle;
    if (!(f->access & kGenericRead)) return kErrAccessDenied;
    OpenFile& file = *f;
    return Transfer(file, static_cast<char*>(buf), offset, done, count, kErrReadShort,
                    [&file](char* p, std::size_t n, off_t at) { return ReadOnce(file, p, n, at); });
}

std::uint16_t OsWriteLong(FileHandle& h, const void* buf, FileOffset offset, std::size_t& done, std::size_t count) {
    done = 0;
    OpenFile* f = FindFile(h);
    if (!f) return kErrInvalidHandle;
    if (!(f->access & kGenericWrite)) return kErrAccessDenied;
    const int fd = f->fd;
    f->written = true;
    return Transfer(*f, static_cast<const char*>(buf), offset, done, count, kErrWriteShort,
                    [fd](const char* p, std::size_t n, off_t at) { return ::pwrite(fd, p, n, at); });
}

std::uint16_t OsFlush(FileHandle& h) {
    OpenFile* f = FindFile(h);
    if (!f) return kErrInvalidHandle;
    return WinError(FlushWritten(*f));
}

}  // namespace vc::platform
