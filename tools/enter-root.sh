#!/usr/bin/env bash
# enter-root.sh ROOT CACHE CHECKOUT COMMAND...
# Runs as the first process of fresh namespaces. The checkout keeps its path inside the root, so
# that compiler messages name files that exist outside too.
set -euo pipefail
root=$1 cache=$2 checkout=$3
shift 3

bind() {
    mkdir -p "$root$2"
    mount --rbind "$1" "$root$2"
}

mount -t proc proc "$root/proc"
mount -t tmpfs tmpfs "$root/tmp"
mount -t tmpfs tmpfs "$root/run"
bind /dev /dev
bind /sys /sys
bind "$checkout" "$checkout"
for folder in prefix ccache; do
    mkdir -p "$cache/$folder"
    bind "$cache/$folder" "/var/cache/pelora/$folder"
done
[[ -z ${PELORA_INPUT_FOLDER:-} ]] || bind "$PELORA_INPUT_FOLDER" /run/input

# The shell stays as process 1 to reap orphans; when it exits the kernel ends the rest.
exec chroot "$root" env --chdir="$checkout" --unset=TMPDIR \
    PATH=/usr/sbin:/usr/bin HOME=/root LANG=C.UTF-8 LC_ALL=C.UTF-8 \
    CCACHE_DIR=/var/cache/pelora/ccache CCACHE_BASEDIR="$checkout" CCACHE_NOHASHDIR=1 \
    bash -c '"$@"; exit $?' - "$@"
