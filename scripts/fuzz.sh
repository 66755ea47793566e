#!/usr/bin/env bash
# Builds the fuzz preset (clang, libFuzzer, ASan and UBSan), then for each fuzz target replays
# its committed corpus (fuzz/corpus/<target>) and fuzzes it for SECONDS (default 60; 0 only
# replays). New inputs go to build-fuzz/corpus/<target>, findings to build-fuzz/artifacts.
# Usage: scripts/fuzz.sh [SECONDS] [TARGET...]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
shift || true
[[ "$seconds" =~ ^[0-9]+$ ]] || { echo "usage: $0 [seconds] [target...]" >&2; exit 2; }

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "$(nproc)"

build=build-fuzz
if [ $# -gt 0 ]; then
    targets=("$@")
else
    targets=()
    for t in fuzz/corpus/*/; do
        t=$(basename "$t")
        if [ -x "$build/fuzz/fuzz_$t" ]; then
            targets+=("$t")
        else
            echo "note: fuzz target $t is not built (its code is missing)"
        fi
    done
fi

mkdir -p "$build/artifacts"
export ASAN_OPTIONS=${ASAN_OPTIONS:-halt_on_error=1:detect_leaks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}
summary=()
for t in "${targets[@]}"; do
    program="$build/fuzz/fuzz_$t"
    seeds="fuzz/corpus/$t"
    work="$build/corpus/$t"
    log="$build/artifacts/$t.log"
    mkdir -p "$work"
    echo "== $t: replaying $(ls "$seeds" | wc -l) seeds"
    "$program" -runs=0 -artifact_prefix="$build/artifacts/$t-" "$seeds" >"$log" 2>&1 ||
        { tail -n 40 "$log"; echo "FAIL: $t fails on its seed corpus" >&2; exit 1; }
    if [ "$seconds" -gt 0 ]; then
        echo "== $t: fuzzing for $seconds s"
        "$program" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=2048 -print_final_stats=1 \
            -artifact_prefix="$build/artifacts/$t-" "$work" "$seeds" >"$log" 2>&1 ||
            { tail -n 60 "$log"; echo "FAIL: $t found a fault (see $build/artifacts/)" >&2; exit 1; }
        runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
        summary+=("$t: ${runs:-?} executions in $seconds s")
    fi
done
for line in "${summary[@]}"; do echo "$line"; done
