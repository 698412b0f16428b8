#!/usr/bin/env bash
# Builds every fuzz target with clang (libFuzzer with AddressSanitizer and
# UndefinedBehaviorSanitizer) in build-fuzz and runs each one for a bounded
# time on inputs of up to 255 bytes. Fails on a crash, a leak or a hang.
# VATCONV_FUZZ_TIME sets the seconds of every target; otherwise each runs
# for the time fuzz/CMakeLists.txt gives it (30 unless it says less).
set -euo pipefail
cd "$(dirname "$0")/.."
. ./scripts_common.sh
vc_need_packages clang libclang-rt-dev

dir="$PWD/build-fuzz"  # absolute: a target may change its working directory

cmake -S . -B "$dir" -G Ninja \
    -DCMAKE_CXX_COMPILER=clang++ \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_FLAGS="-fsanitize=fuzzer-no-link" \
    -DVATCONV_SANITIZE=ON -DVATCONV_FUZZ=ON >/dev/null
cmake --build "$dir" -j "$(vc_jobs)" --target fuzz_all

export ASAN_OPTIONS="detect_leaks=1:detect_stack_use_after_return=1${ASAN_OPTIONS:+:$ASAN_OPTIONS}"
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
while read -r name program listed; do
    [ -n "$name" ] || continue
    seconds=${VATCONV_FUZZ_TIME:-${listed:-30}}
    work="$dir/fuzz/corpus-$name"
    log="$dir/fuzz/$name.log"
    mkdir -p "$work"
    opts=(-max_total_time="$seconds" -max_len=255 -timeout=10 -rss_limit_mb=2048
          -artifact_prefix="$dir/fuzz/$name-" -print_final_stats=1)
    dirs=("$work")
    [ -f "fuzz/$name.dict" ] && opts+=("-dict=$PWD/fuzz/$name.dict")
    [ -d "fuzz/corpus/$name" ] && dirs+=("$PWD/fuzz/corpus/$name")
    echo "fuzzing $name for ${seconds}s"
    if ! "$program" "${opts[@]}" "${dirs[@]}" >"$log" 2>&1; then
        tail -n 40 "$log" >&2
        echo "fuzz target $name failed; see $log and the input saved in $dir/fuzz/" >&2
        exit 1
    fi
    grep -E 'stat::number_of_executed_units|Done' "$log" | tail -n 2 || true
done < "$dir/fuzz/targets.txt"
echo "fuzz targets passed"
