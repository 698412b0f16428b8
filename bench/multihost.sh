#!/usr/bin/env bash
# Figures of workstations on several hosts, from one run inside the GlusterFS
# test bed (tests/multihost/gluster_bed.sh, as root): lock round trips
# between two hosts (share-test), the import rate of six workstations over
# three mounts against the same six on a local disk, and the conversion on
# the volume against the conversion on a local disk. Each ratio is taken
# within one round and the medians of the rounds are given.
#
#   bench/multihost.sh [BUILD_DIR] [ITEMS_EACH] [CONVERSION_ITEMS] [ROUNDS]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(readlink -f "${1:-$here/../build}")
each=${2:-100}
conv=${3:-20000}
rounds=${4:-3}

if [ -z "${VC_MOUNTS:-}" ]; then
    exec "$here/../tests/multihost/gluster_bed.sh" "$0" "$build" "$each" "$conv" "$rounds"
fi

admin="$build/vatconv-admin"
prog="$build/vatconv"
export VATCONV_FORMS="$build/forms" LC_ALL=C.UTF-8
IFS=: read -r m1 m2 m3 <<<"$VC_MOUNTS"
mounts=("$m1" "$m2" "$m3")
local=$(mktemp -d /tmp/vcbench.XXXXXX)
trap 'rm -rf "$local"' EXIT

now() { date +%s.%N; }
calc() { awk "BEGIN { printf \"%.3f\\n\", $* }"; }
median() { sort -g | awk '{a[NR]=$1} END {print (NR % 2) ? a[(NR+1)/2] : (a[NR/2] + a[NR/2+1]) / 2}'; }
csv() {  # csv PREFIX N [VAT]
    python3 - "$1" "$2" "${3:-}" <<'EOF'
import sys
prefix, n, vat = sys.argv[1], int(sys.argv[2]), sys.argv[3]
print("code,description,category,vat")
for i in range(n):
    print(f"{prefix}{i:06d},item {i},{1 + i % 10},{vat or (7 if i % 2 == 0 else 3)}")
EOF
}

echo "== lock round trips between two hosts (share-test, 10 s)"
mkdir -p "$m1/share"
"$admin" share-test "$m1/share" --seconds 10 >"$local/st1" &
"$admin" share-test "$m2/share" --seconds 10 >"$local/st2" || true
wait || true
grep -h "lock round trips\|stale reads\|verdict" "$local/st1" "$local/st2"

echo "== import: 6 workstations of $each items each, 3 mounts against a local disk"
for t in 1 2 3 4 5 6; do csv "W${t}N" "$each" 1 >"$local/items$t.csv"; done
imports() {  # imports DIR-OF-MOUNT-1 DIR-OF-MOUNT-2 DIR-OF-MOUNT-3: seconds for all six
    local start end pids=()
    start=$(now)
    for t in 1 2 3 4 5 6; do
        local d
        case $((t % 3)) in 0) d=$1 ;; 1) d=$2 ;; 2) d=$3 ;; esac
        TASK=$t "$admin" import-items "$d" 1 "$local/items$t.csv" >/dev/null & pids+=($!)
    done
    for p in "${pids[@]}"; do wait "$p"; done
    end=$(now)
    calc "$end - $start"
}
: >"$local/net"; : >"$local/loc"; : >"$local/ratio"
for r in $(seq "$rounds"); do
    for where in net loc; do
        if [ $where = net ]; then base=(); for m in "${mounts[@]}"; do base+=("$m/imp$r"); done
        else base=("$local/imp$r" "$local/imp$r" "$local/imp$r"); fi
        "$admin" init "${base[0]}" --key ΚΛΕΙΔΙ >/dev/null
        "$admin" company "${base[0]}" 1 --capacity $((6 * each + 100)) >/dev/null
        s=$(imports "${base[@]}")
        calc "6 * $each / $s" >>"$local/$where"
    done
    calc "$(tail -n1 "$local/loc") / $(tail -n1 "$local/net")" >>"$local/ratio"
done
echo "items/s on the volume: $(median <"$local/net")   on a local disk: $(median <"$local/loc")   local/volume: $(median <"$local/ratio")"

echo "== conversion of $conv items: volume against a local disk"
csv I "$conv" >"$local/conv.csv"
login="ΚΛΕΙΔΙ{Enter}{F6}1{Enter}7{Enter}9{Enter}{Enter}{Enter}{Enter}{Enter}"
printf '%s' "${login}N{Enter}{Enter}{Esc}" >"$local/yes.keys"
printf '%s' "${login}O{Enter}{Esc}" >"$local/no.keys"
run() {  # run DIR KEYS: seconds of the whole program run
    local start end
    start=$(now)
    (cd "$1" && TASK=5 "$prog" --headless --keys "$2" >/dev/null 2>&1)
    end=$(now)
    calc "$end - $start"
}
for where in net loc; do
    d=$([ $where = net ] && echo "$m1/conv" || echo "$local/conv")
    "$admin" init "$d" --key ΚΛΕΙΔΙ >/dev/null
    "$admin" company "$d" 1 --capacity "$conv" --vat 7=17 --vat 9=24 >/dev/null
    "$admin" import-items "$d" 1 "$local/conv.csv" >/dev/null
    cp "$d/DATA/001/FFEID1.DAT" "$local/saved.$where"
done
: >"$local/cnet"; : >"$local/cloc"; : >"$local/cratio"; : >"$local/cread"
for r in $(seq "$rounds"); do
    for where in net loc; do
        d=$([ $where = net ] && echo "$m1/conv" || echo "$local/conv")
        cp "$local/saved.$where" "$d/DATA/001/FFEID1.DAT"; sync
        yes=$(run "$d" "$local/yes.keys")
        no=$(run "$d" "$local/no.keys")
        calc "$yes - $no" >>"$local/c$where"
    done
    calc "$(tail -n1 "$local/cnet") / $(tail -n1 "$local/cloc")" >>"$local/cratio"
    # The floor on the volume: the item file read once, past every cache.
    start=$(now)
    dd if="$m2/conv/DATA/001/FFEID1.DAT" of=/dev/null bs=1M iflag=direct status=none
    calc "$(now) - $start" >>"$local/cread"
done
echo "conversion pass, s on the volume: $(median <"$local/cnet")   on a local disk: $(median <"$local/cloc")   volume/local: $(median <"$local/cratio")"
echo "the item file ($(stat -c %s "$local/saved.net") bytes) read once on the volume: $(median <"$local/cread") s"
