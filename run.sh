#!/usr/bin/env bash
# Builds vatconv, showing each stage and the build's own progress, makes a
# demo installation in DIR (default ./demo) when there is none, shows where
# it is, operator 0's key and how to come back, waits for Enter and starts
# the program there. Further arguments go to vatconv.
set -euo pipefail
here=$(pwd)
cd "$(dirname "$0")"
top=$(pwd)
. ./scripts_common.sh

dir=${1:-$top/demo}
case "$dir" in /*) ;; *) dir=$here/$dir ;; esac
again=$top/run.sh
[ $# -gt 0 ] && again="$again $dir" && shift

stage() { printf '\n[%s] %s\n' "$1" "$(vc_words "$2" "$3")"; }

stage 1/4 "Έλεγχος των πακέτων που χρειάζεται το build" "Checking the packages the build needs"
vc_need_packages

build=$(cd "$top" && mkdir -p "$vc_build_dir" && cd "$vc_build_dir" && pwd)
stage 2/4 "Ρύθμιση του build στο $build (cmake, Release $vc_build_flags)" \
          "Configuring the build in $build (cmake, Release $vc_build_flags)"
vc_configure

jobs=$(vc_jobs)
stage 3/4 "Χτίσιμο των vatconv και vatconv-admin με $jobs εργασίες (ninja)" \
          "Building vatconv and vatconv-admin with $jobs jobs (ninja)"
cmake --build "$build" -j "$jobs" --target vatconv vatconv-admin forms

keyfile=$dir/DEMO-KEY.TXT
if [ ! -f "$dir/SYSTEM.UIO" ]; then
    stage 4/4 "Νέα εγκατάσταση επίδειξης στο $dir" "A new demo installation in $dir"
    "$build/vatconv-admin" demo "$dir"
else
    stage 4/4 "Η εγκατάσταση επίδειξης υπάρχει ήδη: $dir" "The demo installation is there already: $dir"
fi

rule=------------------------------------------------------------------------------
echo
echo "$rule"
echo " $(vc_words "Εγκατάσταση επίδειξης:" "Demo installation:") $dir"
if [ -r "$keyfile" ]; then
    echo " $(vc_words "Κλειδί του χειριστή 0:" "Key of operator 0:") $(head -n 1 "$keyfile")"
    echo " $(vc_words "   (φυλαγμένο στο $keyfile, μόνο για εσάς)" "   (kept in $keyfile, for you only)")"
else
    echo " $(vc_words "Το κλειδί του χειριστή 0 τυπώθηκε όταν φτιάχτηκε η εγκατάσταση· νέο κλειδί:" \
                      "The key of operator 0 was printed when the installation was made; a new one:")"
    echo "   $build/vatconv-admin operator $dir 0   $(vc_words "(το ρωτά χωρίς ηχώ)" "(asks for it without echo)")"
fi
vc_words " Στο «Κλειδί Χρήστη» γράψτε το κλειδί και Enter, στην ημερομηνία F6 (σήμερα, και
 πάει στην εταιρία), στην εταιρία Enter (το 1 είναι ήδη γραμμένο). Το κλειδί ζητείται
 ξανά σε κάθε εταιρία. Esc στην είσοδο τελειώνει το πρόγραμμα. Οδηγός: README.md." \
" At «Κλειδί Χρήστη» (user key) type the key and Enter, at the date F6 (today; it goes
 on to the company), at the company Enter (1 is filled in). The key is asked again
 for every company. Esc at the login ends the program. Guide: README.md."
echo
echo " $(vc_words "Για να ξαναγυρίσετε εδώ:" "To come back here:") $again"
echo " $(vc_words "   ή:" "   or:") cd $dir && $build/vatconv"
echo "$rule"
if [ -t 0 ]; then
    printf '%s' "$(vc_words "Πατήστε Enter για να ξεκινήσει το vatconv... " "Press Enter to start vatconv... ")"
    read -r _
fi
cd "$dir"
exec "$build/vatconv" "$@"
