#!/usr/bin/env bash
# Builds vatconv, makes a demo installation in DIR (default ./demo) when there
# is none, prints the operator key and starts the program there.
set -euo pipefail
here=$(pwd)
cd "$(dirname "$0")"
top=$(pwd)
. ./scripts_common.sh
vc_need_packages

dir=${1:-$top/demo}
case "$dir" in /*) ;; *) dir=$here/$dir ;; esac

vc_configure
cmake --build build -j "$(vc_jobs)" --target vatconv vatconv-admin forms >/dev/null

if [ ! -f "$dir/SYSTEM.UIO" ]; then
    # demo prints what it made and the key of operator 0.
    "$top/build/vatconv-admin" demo "$dir"
else
    echo "Εγκατάσταση: $dir (το κλειδί του χειριστή 0 τυπώθηκε όταν δημιουργήθηκε·"
    echo "  νέο κλειδί: $top/build/vatconv-admin operator $dir 0, που το ρωτά χωρίς ηχώ)"
fi
cd "$dir"
exec "$top/build/vatconv" "${@:2}"
