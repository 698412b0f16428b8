#!/usr/bin/env bash
# Builds everything and runs every test. --sanitize: the same tests in a build
# with AddressSanitizer and UndefinedBehaviorSanitizer, then the fuzz targets
# for a bounded time.
set -euo pipefail
cd "$(dirname "$0")"
. ./scripts_common.sh

sanitize=0
for a in "$@"; do
    case "$a" in
        --sanitize) sanitize=1 ;;
        *) echo "usage: ./test.sh [--sanitize]" >&2; exit 2 ;;
    esac
done

extra=(glusterfs clang-format)
[ $sanitize -eq 1 ] && extra+=(clang libclang-rt-dev)
vc_need_packages "${extra[@]}"

# The sources keep the layout of .clang-format (formatting only): a file out
# of it is named with the lines clang-format would change.
mapfile -t sources < <(git ls-files '*.cpp' '*.h' 2>/dev/null ||
                       find src tests bench fuzz forms \( -name '*.cpp' -o -name '*.h' \) -print)
clang-format --dry-run --Werror "${sources[@]}"

if [ $sanitize -eq 1 ]; then
    dir=build-sanitize
    cmake -S . -B "$dir" -G Ninja -DVATCONV_WERROR=ON -DCMAKE_BUILD_TYPE=Debug -DVATCONV_SANITIZE=ON >/dev/null
else
    dir=$vc_build_dir
    vc_configure
fi

cmake --build "$dir" -j "$(vc_jobs)"
# Options given from outside come last and win; use after return is caught
# unless they switch it off.
export ASAN_OPTIONS="detect_leaks=1:detect_stack_use_after_return=1:abort_on_error=0${ASAN_OPTIONS:+:$ASAN_OPTIONS}"
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
ctest --test-dir "$dir" -j "$(vc_jobs)" --output-on-failure --timeout 600

if [ $sanitize -eq 1 ] && [ -x fuzz/run.sh ]; then
    fuzz/run.sh
fi
