# Shared by run.sh and test.sh: installs what the build needs when it is
# missing (as root, with apt-get), quietly when everything is there.
vc_need_packages() {
    local need=()
    command -v cmake >/dev/null 2>&1 || need+=(cmake)
    command -v ninja >/dev/null 2>&1 || need+=(ninja-build)
    command -v g++ >/dev/null 2>&1 || need+=(g++)
    command -v tmux >/dev/null 2>&1 || need+=(tmux)
    command -v python3 >/dev/null 2>&1 || need+=(python3)
    [ -f /usr/include/gtest/gtest.h ] || need+=(libgtest-dev)
    [ -f /usr/include/gmock/gmock.h ] || need+=(libgmock-dev)
    for p in "$@"; do
        case "$p" in
            clang) command -v clang++ >/dev/null 2>&1 || need+=(clang) ;;
            libclang-rt-dev) ls /usr/lib/llvm-*/lib/clang/*/lib/linux/libclang_rt.fuzzer-x86_64.a >/dev/null 2>&1 || need+=(libclang-rt-dev) ;;
            libbenchmark-dev) [ -f /usr/include/benchmark/benchmark.h ] || need+=(libbenchmark-dev) ;;
            libsqlite3-dev) [ -f /usr/include/sqlite3.h ] || need+=(libsqlite3-dev) ;;
            glusterfs)
                # The multi-host test bed (tests/multihost): a glusterd, a
                # volume and FUSE mounts of its own. It runs as root only,
                # and skips itself otherwise, so others are not asked for it.
                if [ "$(id -u)" -eq 0 ]; then
                    command -v glusterd >/dev/null 2>&1 || need+=(glusterfs-server)
                    command -v glusterfs >/dev/null 2>&1 || need+=(glusterfs-client)
                    command -v ip >/dev/null 2>&1 || need+=(iproute2)
                fi ;;
        esac
    done
    [ ${#need[@]} -eq 0 ] && return 0
    if [ "$(id -u)" -ne 0 ]; then
        echo "missing packages: ${need[*]} (run as root, or install them with apt-get)" >&2
        return 1
    fi
    echo "installing missing packages: ${need[*]}"
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq >/dev/null
    apt-get install -y -qq "${need[@]}" >/dev/null
}

vc_jobs() { nproc 2>/dev/null || echo 2; }

# The build both scripts share: optimised enough for the tests and the
# benchmarks of a whole pass, without debug information, which doubles the
# build time on a small machine.
vc_configure() {
    cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS_RELEASE=-O1 -DVATCONV_WERROR=ON "$@" >/dev/null
}
