// Seeking, reading, writing and sizing open files. Each handle's file
// pointer is the layer's own (OpenFile::position): a transfer is one
// pread/pwrite at the offset asked or at the pointer, and leaves the pointer
// just past the bytes transferred, as the Windows file services do.
#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/files.h"
#include "platform/files_internal.h"

namespace vc::platform {

using namespace detail;

namespace {
// Where a transfer with this offset argument starts.
off_t TransferStart(const OpenFile& f, FileOffset offset) { return offset >= 0 ? offset : f.position; }

// Runs one transfer until all count bytes are moved, the file ends (a read
// giving 0) or an error other than an interruption; the pointer ends just
// past what was moved. io is pread or pwrite.
template <typename Buffer, typename Io>
std::uint16_t Transfer(OpenFile& f, Buffer* p, FileOffset offset, std::uint16_t& done, std::uint16_t count,
                       std::uint16_t shortError, Io io) {
    const off_t start = TransferStart(f, offset);
    std::size_t moved = 0;
    std::uint16_t err = 0;
    while (moved < count) {
        const ssize_t n = io(f.fd, p + moved, count - moved, start + static_cast<off_t>(moved));
        if (n < 0) {
            if (errno == EINTR) continue;
            err = WinError(errno);
            break;
        }
        if (n == 0) break;
        moved += static_cast<std::size_t>(n);
    }
    f.position = start + static_cast<off_t>(moved);
    done = static_cast<std::uint16_t>(moved);
    if (err) return err;
    return moved < count ? shortError : 0;
}

std::uint16_t FileSize(const OpenFile& f, off_t& size) {
    struct stat st;
    if (::fstat(f.fd, &st) != 0) return WinError(errno);
    size = st.st_size;
    return 0;
}
}  // namespace

std::uint16_t OsSeek(FileHandle& h, FileOffset distance, int method, FileOffset& newPos) {
    newPos = -1;
    OpenFile* f = FindFile(h);
    if (!f) return kErrInvalidHandle;
    off_t base = 0;
    switch (method) {
        case kSeekStart: break;
        case kSeekCurrent: base = f->position; break;
        case kSeekEnd:
            if (const std::uint16_t err = FileSize(*f, base)) return err;
            break;
        default: return kErrInvalidParameter;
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
    return ::ftruncate(f->fd, offset) == 0 ? 0 : WinError(errno);
}

std::uint16_t OsRead(FileHandle& h, void* buf, FileOffset offset, std::uint16_t& done, std::uint16_t count) {
    done = 0;
    OpenFile* f = FindFile(h);
    if (!f) return kErrInvalidHandle;
    if (!(f->access & kGenericRead)) return kErrAccessDenied;
    return Transfer(*f, static_cast<char*>(buf), offset, done, count, kErrReadShort, ::pread);
}

std::uint16_t OsWrite(FileHandle& h, const void* buf, FileOffset offset, std::uint16_t& done,
                      std::uint16_t count) {
    done = 0;
    OpenFile* f = FindFile(h);
    if (!f) return kErrInvalidHandle;
    if (!(f->access & kGenericWrite)) return kErrAccessDenied;
    return Transfer(*f, static_cast<const char*>(buf), offset, done, count, kErrWriteShort, ::pwrite);
}

std::uint16_t OsFlush(FileHandle& /*h*/) { return 0; }

}  // namespace vc::platform
