#!/usr/bin/env bash
# A GlusterFS test bed of its own: glusterd, one volume with the default
# settings and three FUSE mounts of it, each mount a client process with its
# own caches, as three hosts would have. Then COMMAND runs with
#   VC_MOUNTS     the three mount points, separated by ":"
#   VC_BED        this bed's directory
#   VC_BED_SCRIPT this script (VC_BED_SCRIPT --remount N mounts N again)
# and the bed goes away whatever happens.
#
#   gluster_bed.sh COMMAND [ARG...]
#
# Everything runs in namespaces of its own: a network namespace (its own
# loopback: the server at 127.0.0.2, glusterd on its usual port without
# meeting any other), a mount namespace (the mounts are seen only here, and
# glusterd's fixed directories /var/lib/glusterd, /var/log/glusterfs and
# /run/gluster are this bed's), and a process namespace: when the command
# ends, or this script is killed, every daemon and client of the bed ends
# with it, and the mounts with the namespace. The trap below stops them in
# order and removes the volume's files; a bed killed outright leaves its
# files, which the next bed removes.
#
# Exit code: the command's; 77 (skipped) with the reason when the machine
# cannot make the bed: not root, no /dev/fuse, or no namespaces.
set -u

skip() {
    echo "gluster bed skipped: $*"
    exit 77
}

if [ "${1:-}" = "--remount" ]; then
    n=$2
    m=$(echo "$VC_MOUNTS" | cut -d: -f"$n")
    umount -l "$m" 2>/dev/null
    glusterfs --volfile-server=127.0.0.2 --volfile-id=vc -l "$VC_BED/log/mount$n.log" -p "$VC_BED/mount$n.pid" "$m" ||
        exit 1
    for _ in $(seq 100); do
        mountpoint -q "$m" && [ -d "$m/." ] && exit 0
        sleep 0.1
    done
    exit 1
fi

if [ -z "${VC_BED_INNER:-}" ]; then
    [ "$(id -u)" -eq 0 ] || skip "needs root (FUSE mounts and a glusterd of its own)"
    [ -c /dev/fuse ] || skip "no /dev/fuse"
    for tool in glusterd gluster glusterfs unshare ip mountpoint; do
        command -v "$tool" >/dev/null 2>&1 || {
            echo "gluster bed: $tool is missing (the packages glusterfs-server, glusterfs-client, iproute2)" >&2
            exit 1
        }
    done
    unshare --mount --net --pid --fork true 2>/dev/null || skip "no namespaces here (unshare failed)"
    # What a bed killed outright (SIGKILL to all of it) left behind: its
    # mounts and daemons went with its namespaces, its files did not.
    for old in "${TMPDIR:-/tmp}"/vcbed.*; do
        [ -f "$old/owner" ] || continue
        kill -0 "$(cat "$old/owner")" 2>/dev/null || rm -rf "$old"
    done
    export VC_BED_INNER=1 VC_BED_OWNER=$$  # the pid unshare keeps
    exec unshare --mount --net --pid --fork --kill-child=TERM --mount-proc --propagation private "$0" "$@"
fi

# Inside: process 1 of the namespace.
VC_BED=$(mktemp -d "${TMPDIR:-/tmp}/vcbed.XXXXXX")
export VC_BED
export VC_BED_SCRIPT=$(readlink -f "$0")
mkdir -p "$VC_BED"/{lib,log,run,brick,m1,m2,m3}
echo "${VC_BED_OWNER:-0}" >"$VC_BED/owner"
export VC_MOUNTS="$VC_BED/m1:$VC_BED/m2:$VC_BED/m3"
G=(gluster --mode=script --glusterd-sock=/run/gluster/glusterd.socket --log-file="$VC_BED/log/cli.log")

cleanup() {
    local rc=$?
    trap - EXIT INT TERM
    for n in 1 2 3; do umount -l "$VC_BED/m$n" 2>/dev/null; done
    "${G[@]}" volume stop vc force >/dev/null 2>&1
    [ -f "$VC_BED/run/glusterd.pid" ] && kill "$(cat "$VC_BED/run/glusterd.pid")" 2>/dev/null
    kill -9 -1 2>/dev/null  # every process of this namespace but this one
    if [ $rc -ne 0 ] && [ $rc -ne 77 ]; then
        echo "--- gluster bed logs (last lines)"
        tail -n 5 "$VC_BED"/log/*.log "$VC_BED"/log/bricks/*.log 2>/dev/null
        if [ -n "${VC_BED_KEEP_LOGS:-}" ]; then
            mkdir -p "$VC_BED_KEEP_LOGS" && cp -r "$VC_BED/log/." "$VC_BED_KEEP_LOGS/" 2>/dev/null
        fi
    fi
    rm -rf "$VC_BED"
    exit $rc
}
trap cleanup EXIT
# A signal ends the command at once, and with it the bed: the command runs
# in the background, so that the shell is waiting (and takes the signal)
# rather than running it.
command_pid=
trap '[ -n "$command_pid" ] && kill -9 "$command_pid" 2>/dev/null; exit 130' INT TERM

ip link set lo up || exit 1
mount --bind "$VC_BED/lib" /var/lib/glusterd 2>/dev/null || { mkdir -p /var/lib/glusterd && mount --bind "$VC_BED/lib" /var/lib/glusterd; } || exit 1
mount --bind "$VC_BED/log" /var/log/glusterfs 2>/dev/null || { mkdir -p /var/log/glusterfs && mount --bind "$VC_BED/log" /var/log/glusterfs; } || exit 1
mkdir -p /run/gluster && mount --bind "$VC_BED/run" /run/gluster || exit 1
cat >"$VC_BED/glusterd.vol" <<EOF
volume management
    type mgmt/glusterd
    option working-directory /var/lib/glusterd
    option transport-type socket
    option transport.socket.read-fail-log off
    option ping-timeout 0
    option event-threads 1
    option glusterd-sockfile /run/gluster/glusterd.socket
end-volume
EOF

glusterd -f "$VC_BED/glusterd.vol" -p "$VC_BED/run/glusterd.pid" -l "$VC_BED/log/glusterd.log" || exit 1
for _ in $(seq 100); do
    "${G[@]}" volume list >/dev/null 2>&1 && break
    sleep 0.1
done
# Default settings; "force" only because the brick lies on the root file system.
"${G[@]}" volume create vc 127.0.0.2:"$VC_BED/brick/vc" force >/dev/null || exit 1
for o in ${VC_BED_VOLUME_SET:-}; do
    "${G[@]}" volume set vc "${o%%=*}" "${o#*=}" >/dev/null || exit 1
done
"${G[@]}" volume start vc >/dev/null || exit 1
for n in 1 2 3; do
    "$VC_BED_SCRIPT" --remount "$n" || { echo "gluster bed: mount $n failed" >&2; exit 1; }
done

"$@" &
command_pid=$!
wait "$command_pid"
