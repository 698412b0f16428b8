// Seeking, reading, writing and sizing open files.
#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/files.h"
#include "platform/files_internal.h"

namespace vc::platform {

using namespace detail;

std::uint16_t OsSeek(FileHandle& h, std::int32_t distance, int method, std::uint32_t& newPos) {
    newPos = 0xFFFFFFFFu;
    OpenFile* f = FindFile(h);
    if (!f) return kErrInvalidHandle;
    int whence;
    switch (method) {
        case kSeekStart: whence = SEEK_SET; break;
        case kSeekCurrent: whence = SEEK_CUR; break;
        case kSeekEnd: whence = SEEK_END; break;
        default: return kErrInvalidParameter;
    }
    const off_t pos = ::lseek(f->fd, distance, whence);
    if (pos < 0) return errno == EINVAL ? kErrNegativeSeek : WinError(errno);
    newPos = static_cast<std::uint32_t>(pos);
    return 0;
}

std::uint16_t OsPosition(FileHandle& h, std::uint32_t& pos) { return OsSeek(h, 0, kSeekCurrent, pos); }

std::uint16_t OsSize(FileHandle& h, std::uint32_t& size) {
    size = 0;
    OpenFile* f = FindFile(h);
    if (!f) return kErrInvalidHandle;
    struct stat st;
    if (::fstat(f->fd, &st) != 0) return WinError(errno);
    size = static_cast<std::uint32_t>(st.st_size);
    return 0;
}

std::uint16_t OsTruncate(FileHandle& h, std::int32_t offset) {
    OpenFile* f = FindFile(h);
    if (!f) return kErrInvalidHandle;
    if (!(f->access & kGenericWrite)) return kErrAccessDenied;
    if (offset < 0) return kErrNegativeSeek;
    if (::lseek(f->fd, offset, SEEK_SET) < 0) return WinError(errno);
    return ::ftruncate(f->fd, offset) == 0 ? 0 : WinError(errno);
}

std::uint16_t OsRead(FileHandle& h, void* buf, std::int32_t offset, std::uint16_t& done, std::uint16_t count) {
    done = 0;
    if (h == 0) return kErrInvalidHandle;
    OpenFile* f = FindFile(h);
    if (!f) return kErrInvalidHandle;
    if (!(f->access & kGenericRead)) return kErrAccessDenied;
    if (offset >= 0 && ::lseek(f->fd, offset, SEEK_SET) < 0) return WinError(errno);
    auto* p = static_cast<char*>(buf);
    std::size_t got = 0;
    while (got < count) {
        const ssize_t n = ::read(f->fd, p + got, count - got);
        if (n < 0) {
            if (errno == EINTR) continue;
            done = static_cast<std::uint16_t>(got);
            return WinError(errno);
        }
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
    }
    done = static_cast<std::uint16_t>(got);
    return got < count ? kErrReadShort : 0;
}

std::uint16_t OsWrite(FileHandle& h, const void* buf, std::int32_t offset, std::uint16_t& done,
                      std::uint16_t count) {
    done = 0;
    if (h == 0) return kErrInvalidHandle;
    OpenFile* f = FindFile(h);
    if (!f) return kErrInvalidHandle;
    if (!(f->access & kGenericWrite)) return kErrAccessDenied;
    if (offset >= 0 && ::lseek(f->fd, offset, SEEK_SET) < 0) return WinError(errno);
    const auto* p = static_cast<const char*>(buf);
    std::size_t put = 0;
    while (put < count) {
        const ssize_t n = ::write(f->fd, p + put, count - put);
        if (n < 0) {
            if (errno == EINTR) continue;
            done = static_cast<std::uint16_t>(put);
            return WinError(errno);
        }
        if (n == 0) break;
        put += static_cast<std::size_t>(n);
    }
    done = static_cast<std::uint16_t>(put);
    return put < count ? kErrWriteShort : 0;
}

std::uint16_t OsFlush(FileHandle& /*h*/) { return 0; }

}  // namespace vc::platform
