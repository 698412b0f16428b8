// Runs a program with a file-size limit, as on a disk that is full beyond
// a point: writes past BYTES fail (EFBIG) instead of raising SIGXFSZ.
//
//   rel_fsize BYTES PROGRAM [ARG]...
//
// Exit code: the program's, or 126 when it could not be started.
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: rel_fsize BYTES PROGRAM [ARG]...\n");
        return 126;
    }
    const rlim_t bytes = std::strtoull(argv[1], nullptr, 10);
    const rlimit limit{bytes, bytes};
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0 || ::signal(SIGXFSZ, SIG_IGN) == SIG_ERR) {
        std::perror("rel_fsize");
        return 126;
    }
    ::execv(argv[2], argv + 2);
    std::perror("rel_fsize");
    return 126;
}
