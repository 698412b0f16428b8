#include <cstdio>

int main() {
    std::fputs("vatconv-admin: no commands yet\n", stderr);
    return 1;
}
