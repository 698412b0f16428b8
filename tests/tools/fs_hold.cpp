// Holds a file open (and byte ranges locked) for tests that need another
// workstation on the same files:
//
//   fs_hold PATH MODE [OFFSET LENGTH]...
//
// MODE is an open-mode word ("$42" or "66"); each OFFSET LENGTH pair is
// locked. One line per step goes to standard output ("open N", "lock N",
// then "ready"); the file stays held until standard input ends. TASK is
// read as by the program. Exit code: 0, or the first error number.
#include <cstdio>
#include <string>
#include <vector>

#include "core/environment.h"
#include "platform/files.h"

int main(int argc, char** argv) {
    using namespace vc::platform;
    if (argc < 3 || argc % 2 == 0) {
        std::fprintf(stderr, "usage: fs_hold PATH MODE [OFFSET LENGTH]...\n");
        return 2;
    }
    vc::StartupEnvironment();
    std::int32_t mode = 0;
    if (!vc::ParseWholeNumber(argv[2], mode)) return 2;
    FileHandle h = 0;
    std::uint16_t err = OsOpen(h, argv[1], static_cast<std::uint16_t>(mode), false);
    std::printf("open %u\n", err);
    int first = err;
    for (int i = 3; !err && i + 1 < argc; i += 2) {
        std::int32_t offset = 0, length = 0;
        if (!vc::ParseWholeNumber(argv[i], offset) || !vc::ParseWholeNumber(argv[i + 1], length)) return 2;
        const std::uint16_t e = OsLockRegion(h, false, offset, static_cast<std::uint32_t>(length));
        std::printf("lock %u\n", e);
        if (e && !first) first = e;
    }
    std::printf("ready\n");
    std::fflush(stdout);
    while (std::fgetc(stdin) != EOF) {
    }
    OsClose(h);
    return first;
}
