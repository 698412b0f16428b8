#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--version") == 0) {
            std::puts("vatconv (V.9.75)");
            return 0;
        }
        if (std::strcmp(argv[i], "--help") == 0) {
            std::puts("usage: vatconv [--headless] [--keys FILE] [--dump-screen FILE]");
            return 0;
        }
    }
    std::fputs("vatconv: the program is not complete yet; try --version\n", stderr);
    return 1;
}
