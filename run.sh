#!/usr/bin/env bash
# Builds vatconv, makes a demo installation in DIR (default ./demo) when there
# is none, prints the operator key and starts the program there.
set -euo pipefail
cd "$(dirname "$0")"
. ./scripts_common.sh
vc_need_packages

top=$(pwd)
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$(vc_jobs)" --target vatconv vatconv-admin >/dev/null

dir=${1:-demo}
if "$top/build/vatconv-admin" demo --help >/dev/null 2>&1; then
    if [ ! -f "$dir/SYSTEM.UIO" ]; then
        mkdir -p "$dir"
        "$top/build/vatconv-admin" demo "$dir"
    fi
    cd "$dir"
    exec "$top/build/vatconv"
fi
exec "$top/build/vatconv" --version
