#!/usr/bin/env bash
# run-fuzzer.sh PROGRAM SECONDS
# Starts from the valid inputs that the target's seed writer makes and from every input that ever
# failed (fuzz/regressions/NAME). A new failing input is left in build/fuzz/NAME.
set -euo pipefail
program=$1
name=$(basename "$program" _fuzzer)
work=build/fuzz/$name

mkdir -p "$work/corpus"
"${program%_fuzzer}_seeds" "$work/corpus"
inputs=("$work/corpus")
[[ ! -d fuzz/regressions/$name ]] || inputs+=("fuzz/regressions/$name")

if "$program" -max_total_time="$2" -rss_limit_mb=2048 -timeout=25 -artifact_prefix="$work/" \
    "${inputs[@]}" >"$work/log" 2>&1; then
    echo "fuzz $name: $(grep DONE "$work/log")"
else
    tail -n 60 "$work/log"
    echo "fuzz $name: FAILED"
    exit 1
fi
