#!/usr/bin/env bash
# The commands of ./dev, as they run inside the toolchain root.
set -euo pipefail

JOBS=${PELORA_JOBS:-$(nproc)}
readonly JOBS PRODUCT_FOLDERS=(include platform renderer PeloraVideoDesktop PeloraVideoWinRT-Desktop jobkernels)

# build is the Windows tree; build/address and build/thread hold the portable code under sanitizers.
configure() {
    local tree=$1 option=--toolchain=cmake/Windows.cmake
    [[ -e $tree/build.ninja ]] && return
    [[ $tree == build ]] || option=-DPELORA_SANITIZER=${tree#build/}
    CC=clang CXX=clang++ cmake -S . -B "$tree" -G Ninja --log-level=WARNING "$option" >/dev/null
}

build_tree() {
    local options=(-C "$1" -j "$JOBS")
    [[ -t 1 ]] || options+=(--quiet)
    echo "dev: building ${2:-everything} in $1" >&2
    mkdir -p "$1"
    (flock 9 && configure "$1" && ninja "${options[@]}" "${@:2}") 9<"$1"
}

list_sources() {
    find . -path ./build -prune -o -path ./.git -prune -o \( -name '*.h' -o -name '*.cpp' \) -print
}

task_build() { build_tree build "${@:-plugins}"; }

task_test() {
    for tree in build build/address build/thread; do build_tree "$tree"; done
    tools/desktop.sh ctest --test-dir build --parallel "$JOBS" --output-on-failure --no-tests=error "$@"
}

task_play() {
    build_tree build play
    tools/desktop.sh wine build/bin/play.exe "$@"
}

task_bench() {
    build_tree build benchmarks
    # shellcheck disable=SC2016
    tools/desktop.sh bash -ec 'for program in build/bin/*_bench.exe; do wine "$program" "$@"; done' \
        - --benchmark_filter="${1:-.}"
}

task_fuzz() {
    build_tree build/address fuzzers
    find build/address/bin -name "${2:-*}_fuzzer" -print0 |
        xargs -0 -r -P "$JOBS" -I {} tools/run-fuzzer.sh {} "${1:-30}"
}

task_format() { list_sources | xargs clang-format -i; }

task_shaders() {
    build_tree build compile_shaders
    tools/desktop.sh tools/shaders.sh "${1:-write}"
}

task_lint() {
    list_sources | xargs clang-format --dry-run --Werror
    task_shaders check
    build_tree build embedded_shaders
    run-clang-tidy -p build -quiet -j "$JOBS" "${@:-^$PWD/($(IFS='|'; echo "${PRODUCT_FOLDERS[*]}"))/}" \
        >build/clang-tidy.log 2>&1 || { grep -A 4 -E 'error:|warning:' build/clang-tidy.log; exit 1; }
    echo "lint: clean"
}

"task_$1" "${@:2}"
