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
    # terminfo (libtinfo) for what the terminal can do
    [ -f /usr/include/term.h ] || need+=(libncurses-dev)
    # locale sources, so that the tests can make a Greek locale of their own
    [ -f /usr/share/i18n/locales/el_GR ] || need+=(locales)
    [ -f /usr/include/crypt.h ] || need+=(libcrypt-dev)
    for p in "$@"; do
        case "$p" in
            clang) command -v clang++ >/dev/null 2>&1 || need+=(clang) ;;
            clang-format) command -v clang-format >/dev/null 2>&1 || need+=(clang-format) ;;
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
        echo "$(vc_words "λείπουν πακέτα: ${need[*]} (τρέξτε ως root ή εγκαταστήστε τα με apt-get)" \
                         "missing packages: ${need[*]} (run as root, or install them with apt-get)")" >&2
        return 1
    fi
    echo "$(vc_words "εγκατάσταση των πακέτων που λείπουν: ${need[*]}" "installing missing packages: ${need[*]}")"
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq >/dev/null
    apt-get install -y -qq "${need[@]}" >/dev/null
}

# The first words in a Greek locale (LC_ALL, LC_MESSAGES or LANG), the
# second in any other, as the programs choose theirs.
vc_words() {
    local l=${LC_ALL:-${LC_MESSAGES:-${LANG:-}}}
    case "$l" in el|el_*|el.*|el@*) printf '%s' "$1" ;; *) printf '%s' "$2" ;; esac
}

# Build jobs: one core left to the rest of the machine (on more than two),
# about a gigabyte of free memory per compiler, and at most 8; VATCONV_JOBS
# overrides.
vc_jobs() {
    if [ -n "${VATCONV_JOBS:-}" ]; then echo "$VATCONV_JOBS"; return; fi
    local cores mem jobs
    cores=$(nproc 2>/dev/null || echo 2)
    jobs=$cores
    [ "$cores" -gt 2 ] && jobs=$((cores - 1))
    mem=$(awk '/^MemAvailable:/ { print int($2 / 1000000) }' /proc/meminfo 2>/dev/null || echo "$jobs")
    [ "${mem:-0}" -ge 1 ] && [ "$mem" -lt "$jobs" ] && jobs=$mem
    [ "$jobs" -gt 8 ] && jobs=8
    [ "$jobs" -lt 1 ] && jobs=1
    echo "$jobs"
}

# The build both scripts share, the one users run: optimised (-O2, chosen
# against -O1 and -O3 by build time and conversion speed), without debug
# information, warnings as errors. It lives in ./build, or where
# VATCONV_BUILD_DIR says.
vc_build_flags="-O2 -DNDEBUG"
vc_build_dir=${VATCONV_BUILD_DIR:-build}
vc_configure() {
    cmake -S . -B "$vc_build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release "-DCMAKE_CXX_FLAGS_RELEASE=$vc_build_flags" \
        -DVATCONV_WERROR=ON "$@" >/dev/null
}
