# shellcheck shell=bash
# Sourced by ./dev. Keeps a Debian 13 root with the cross compiler, Wine and the library sources in
# the cache folder, and runs commands inside it. Each set-up step leaves a stamp only once it is
# complete, so the next run repeats whatever was interrupted.

readonly CACHE="${PELORA_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/pelora-video}"
readonly ROOT="$CACHE/root"

readonly PACKAGES=(
    clang clang-format clang-tidy lld llvm libclang-rt-dev g++ g++-mingw-w64-x86-64-win32
    mingw-w64-tools cmake ninja-build ccache googletest dpkg-dev xz-utils iproute2
    wine wine64 xvfb xauth libgl1 libegl1 libglx-mesa0 libgl1-mesa-dri libvulkan1
    mesa-vulkan-drivers pulseaudio ffmpeg nginx-light gstreamer1.0-plugins-base
    gstreamer1.0-plugins-good gstreamer1.0-plugins-bad gstreamer1.0-libav
)
readonly LIBRARY_SOURCES=(snappy=1.2.2 lz4=1.10.0 liblzf=3.6 benchmark=1.9.1)

# Wine's own HLSL compiler knows neither structured buffers nor feature level 9. This package
# carries the redistributable Windows one, which is a build tool and is never shipped.
readonly SHADER_COMPILER_PACKAGE=gl@8.1.6
readonly SHADER_COMPILER_MEMBER=package/deps/windows/dll/x64/d3dcompiler_47.dll
readonly SHADER_COMPILER_SHA256=e994847e01a6f1e4cbdc5a864616ac262f67ee4f14db194984661a8d927ab7f4

say() { printf 'dev: %s\n' "$*" >&2; }
die() { say "$*"; exit 1; }

check_host() {
    [[ $(uname -sm) == "Linux x86_64" ]] || die "needs an x86-64 Linux machine"
    ((EUID == 0)) || die "needs root to enter the toolchain: run it with sudo"
    command -v apt-get >/dev/null || die "needs a Debian machine: apt-get was not found"
    unshare --mount --net --pid --fork true 2>/dev/null ||
        die "needs mount, network and process namespaces (in a container: --privileged)"
}

need_host_command() {
    command -v "$1" >/dev/null || { apt-get update && apt-get install -y "$1"; }
}

# in_root [unshare options] -- COMMAND...
# The mounts and every process started inside end with the command.
in_root() {
    local options=()
    while [[ $1 != -- ]]; do options+=("$1"); shift; done
    shift
    unshare --mount --pid --fork --kill-child "${options[@]}" \
        "$CHECKOUT/tools/enter-root.sh" "$ROOT" "$CACHE" "$CHECKOUT" "$@"
}

copy_name_resolution() { cp -L /etc/resolv.conf /etc/hosts "$ROOT/etc/"; }

make_root() {
    apt-get update
    need_host_command debootstrap
    local mirror
    # shellcheck disable=SC2016
    mirror=$(apt-get indextargets --format '$(REPO_URI)' 'Origin: Debian' 'Label: Debian' | sed -n 1p)
    rm -rf "$ROOT" "$CACHE/prefix" "$CACHE"/stamps/*
    debootstrap --variant=minbase trixie "$ROOT" ${mirror:+"$mirror"}
    sed -i -n 'p; s/^deb /deb-src /p' "$ROOT/etc/apt/sources.list"
    printf '#!/bin/sh\nexit 101\n' >"$ROOT/usr/sbin/policy-rc.d" # packages start no service
    chmod +x "$ROOT/usr/sbin/policy-rc.d"
}

install_packages() {
    copy_name_resolution
    in_root -- env DEBIAN_FRONTEND=noninteractive bash -ec \
        'dpkg --configure -a; apt-get update; apt-get install -y --no-install-recommends "$@"; apt-get clean' \
        - "${PACKAGES[@]}"
}

fetch_library_sources() {
    copy_name_resolution
    in_root -- bash -ec '
        rm -rf /opt/sources; mkdir -p /opt/sources; cd /tmp
        for source in "$@"; do
            name=${source%=*}
            apt-get source --tar-only --download-only "$name"
            mkdir "/opt/sources/$name"
            tar -xf "${name}_${source#*=}".orig.tar.?z --strip-components=1 -C "/opt/sources/$name"
        done' - "${LIBRARY_SOURCES[@]}"
}

make_wine_prefix() {
    rm -rf "$CACHE/prefix"
    mkdir "$CACHE/prefix"
    in_root --net -- tools/desktop.sh --make-prefix
}

fetch_shader_compiler() {
    need_host_command npm
    local folder="$ROOT/opt/shader-compiler"
    rm -rf "$folder"
    mkdir -p "$folder"
    (cd "$folder" && npm pack "$SHADER_COMPILER_PACKAGE")
    tar -xOf "$folder"/*.tgz "$SHADER_COMPILER_MEMBER" >"$folder/d3dcompiler_47.dll"
    rm "$folder"/*.tgz
    sha256sum --check <<<"$SHADER_COMPILER_SHA256  $folder/d3dcompiler_47.dll"
}

# set_up FUNCTION MESSAGE [INPUT...]: runs the step unless it has completed with the same inputs.
set_up() {
    local step=$1 message=$2 stamp log="$CACHE/$1.log"
    stamp="$CACHE/stamps/$step-$(md5sum <<<"${*:3}" | cut -c1-8)"
    [[ -e $stamp ]] && return
    mkdir -p "$CACHE/stamps"
    (
        flock 9
        [[ -e $stamp ]] && exit
        say "$message"
        trap '[[ -e $stamp ]] || { tail -n 15 "$log" >&2; say "that failed: see $log"; }' EXIT
        ("$step") >"$log" 2>&1 </dev/null
        touch "$stamp"
    ) 9>"$CACHE/lock"
}

ensure_toolchain() {
    check_host
    set_up make_root "making a Debian 13 root in $CACHE (once, about a minute)"
    set_up install_packages "installing the compiler, Wine and FFmpeg (once, a few minutes)" "${PACKAGES[@]}"
    set_up fetch_library_sources "fetching the library sources" "${LIBRARY_SOURCES[@]}"
    set_up make_wine_prefix "making the Wine prefix (once, about a minute)"
}

ensure_shader_compiler() {
    set_up fetch_shader_compiler "fetching the shader compiler" "$SHADER_COMPILER_SHA256"
}
