/*
 * Adds up the sizes of the files to be copied and throws before any copying when the disk that
 * holds the first of them has fewer bytes free.
 */
#include "admin/disk_room.h"

#include <filesystem>

#include "admin/session.h"
#include "platform/host_locale.h"
#include "records/file_create.h"

namespace vc::admin {

using platform::Words;

namespace fs = std::filesystem;

void RequireRoomForCopies(const std::vector<std::string>& files, const std::string& what) {
    if (files.empty()) return;
    std::uintmax_t need = 0;
    for (const std::string& f : files) {
        std::error_code ec;
        const std::uintmax_t size = fs::file_size(f, ec);
        // A file whose size cannot be read adds nothing to the sum.
        if (!ec) need += size;
    }
    const double free = records::FreeDiskBytes(files.front());
    // A negative figure stands for unknown free space and lets the command go on, as does a need
    // exactly equal to the room.
    if (free < 0 || static_cast<double>(need) <= free) return;
    throw AdminError(Words("τα αντίγραφα ", "the copies ") + what + Words(" θέλουν ", " need ") + std::to_string(need) +
                     Words(" bytes και ο δίσκος έχει ελεύθερα ", " bytes and the disk has ") +
                     std::to_string(static_cast<std::uintmax_t>(free)) +
                     Words(" (ο δίσκος γέμισε)· δεν γράφτηκε τίποτα", " free (the disk is full); nothing was written"));
}

}  // namespace vc::admin
