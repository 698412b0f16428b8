// Files created new, never through a symbolic link: the temporary and copy
// files that a run writes beside the files they belong to.
#include "core/environment.h"
#include "platform/files.h"
#include "platform/files_internal.h"
#include "platform/host_path.h"

namespace vc::platform {

using namespace detail;

std::uint16_t OsCreateNew(FileHandle& h, std::string_view path, std::uint16_t mode) {
    h = 0;
    const HostPath hp = ResolveHostPath(path);
    if (hp.error) return hp.error;
    const std::uint16_t shared = SharedOpenMode();
    OpenIo io;
    io.writeThroughAsked = shared != 0 && (mode & 0xF0) == shared;
    std::uint16_t err = 0;
    // O_CREAT with O_EXCL makes the file or fails on any name that is there,
    // a link (dangling or not) included, without following it.
    const int fd = OpenShared(hp.path.c_str(), kGenericRead | kGenericWrite, 0, true, true, io, err, true);
    if (fd < 0) return err;
    h = AddHandle(fd, kGenericRead | kGenericWrite, 0, io);
    return 0;
}

}  // namespace vc::platform
