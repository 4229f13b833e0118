#!/usr/bin/env bash
# desktop.sh COMMAND...     runs the command with a display, a sound device and a Wine prefix
# desktop.sh --make-prefix  fills the prefix that every later run starts from
# Runs inside the toolchain root, in namespaces of its own: nothing here can meet another run, and
# all of it ends with the command.
set -euo pipefail

readonly TEMPLATE=/var/cache/pelora/prefix

export DISPLAY=:1 XDG_RUNTIME_DIR=/run/desktop PULSE_SERVER=unix:/run/desktop/sound.socket
export WINEDEBUG="${WINEDEBUG:--all}"
# Without a debugger a crash ends the process instead of waiting for someone to look at it.
export WINEDLLOVERRIDES="winedbg.exe=d;mscoree=d;mshtml=d;winemenubuilder.exe=d"
# Otherwise each Direct3D 12 device spends seconds on laying out a million Vulkan descriptors.
export VKD3D_CONFIG=virtual_heaps

wait_for_socket() {
    local deadline=$((SECONDS + 60))
    until [[ -S $1 ]]; do
        ((SECONDS < deadline)) || { cat /run/desktop/*.log >&2; echo "dev: $2 did not start" >&2; exit 1; }
        sleep 0.02
    done
}

start_devices() {
    ip link set lo up
    mkdir -m 700 "$XDG_RUNTIME_DIR"
    Xvfb "$DISPLAY" -screen 0 640x480x24 -noreset >/run/desktop/display.log 2>&1 &
    HOME=$XDG_RUNTIME_DIR pulseaudio -n --exit-idle-time=-1 --disable-shm -L "module-null-sink norewinds=1" \
        -L "module-native-protocol-unix auth-anonymous=1 auth-cookie-enabled=0 socket=/run/desktop/sound.socket" \
        >/run/desktop/sound.log 2>&1 &
    wait_for_socket /tmp/.X11-unix/X1 Xvfb
    wait_for_socket /run/desktop/sound.socket PulseAudio
}

# Each run writes to a throw-away layer over the template, or to a copy where the kernel has no
# overlay file system.
start_private_prefix() {
    export WINEPREFIX=/run/desktop/prefix
    mkdir "$WINEPREFIX" /run/desktop/{changes,work}
    mount -t overlay overlay "$WINEPREFIX" \
        -o "lowerdir=$TEMPLATE,upperdir=/run/desktop/changes,workdir=/run/desktop/work" 2>/dev/null ||
        cp -a "$TEMPLATE/." "$WINEPREFIX"
    # Wine's background processes inherit the output of whoever starts them. Started here, they
    # cannot hold a test's pipe open.
    wineserver --persistent >/run/desktop/wine.log 2>&1
    # One of them, the desktop's, lives only while some program has a window.
    wine notepad >>/run/desktop/wine.log 2>&1 &
    wine wineboot >>/run/desktop/wine.log 2>&1
}

start_devices
if [[ $1 == --make-prefix ]]; then
    export WINEPREFIX=$TEMPLATE
    wine wineboot --init
    wineserver --wait
else
    start_private_prefix
    "$@"
fi
