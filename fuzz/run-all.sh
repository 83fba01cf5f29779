#!/usr/bin/env bash
# Runs every fuzz target of a fuzz build at once, each on a copy of its seed
# corpus with its dictionary, then prints per target the runs, the runs per
# second, the coverage reached and the findings (crashes, leaks, timeouts,
# running out of memory).
#
#   fuzz/run-all.sh [SECONDS]            each target for SECONDS (default 60)
#   fuzz/run-all.sh --runs N             each target for N runs
#   BUILD_DIR=build-asan                 the fuzz build (default build-asan)
#   FUZZ_OUT=dir                         where logs, corpora and findings go
#                                        (default: a new directory, kept)
#
# The targets that read files write them under TMPDIR; it is /dev/shm when
# that is there, so that their files stay in memory. Exit status 1 when any
# target found something or did not finish.
set -uo pipefail
cd "$(dirname "$0")/.."

limit=(-max_total_time=60)
what="60 seconds"
if [ "${1:-}" = "--runs" ]; then
    limit=(-runs="${2:?--runs needs a count}")
    what="$2 runs"
elif [ -n "${1:-}" ]; then
    limit=(-max_total_time="$1")
    what="$1 seconds"
fi
build=${BUILD_DIR:-build-asan}
list="$build/fuzz-targets.txt"
if [ ! -f "$list" ]; then
    echo "no $list: build with -DKORVINA_FUZZ=ON (see README)" >&2
    exit 2
fi
out=${FUZZ_OUT:-$(mktemp -d "${TMPDIR:-/tmp}/korvina-fuzz.XXXXXX")}
mkdir -p "$out"
if [ -d /dev/shm ] && [ -w /dev/shm ]; then
    export TMPDIR=/dev/shm
fi
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$PWD/.ci/lsan.supp:print_suppressions=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}

echo "fuzzing every target for $what; logs, corpora and findings in $out"
targets=()
pids=()
# Stopped itself, the script stops its targets too.
trap 'kill "${pids[@]}" 2>/dev/null; exit 130' INT TERM
while read -r target corpus dict; do
    [ -n "$target" ] || continue
    mkdir -p "$out/$target/corpus" "$out/$target/findings"
    cp -r "$corpus"/. "$out/$target/corpus/" 2>/dev/null || true
    args=("${limit[@]}" -timeout=10 -rss_limit_mb=4096 -print_final_stats=1
          -artifact_prefix="$out/$target/findings/")
    [ -n "${dict:-}" ] && args+=(-dict="$dict")
    "$build/fuzz/$target" "${args[@]}" "$out/$target/corpus" >"$out/$target/log" 2>&1 &
    targets+=("$target")
    pids+=($!)
done <"$list"

status=0
printf '%-22s %12s %10s %8s %9s  %s\n' target runs runs/s cov features findings
for i in "${!targets[@]}"; do
    target=${targets[$i]}
    wait "${pids[$i]}"
    rc=$?
    log="$out/$target/log"
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
    rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log" | tail -1)
    cov=$(grep -o 'cov: [0-9]*' "$log" | tail -1 | cut -d' ' -f2)
    ft=$(grep -o 'ft: [0-9]*' "$log" | tail -1 | cut -d' ' -f2)
    findings=$(find "$out/$target/findings" -type f | wc -l)
    note=""
    if [ "$findings" -gt 0 ] || [ "$rc" -ne 0 ]; then
        status=1
        note=" (exit $rc; see $log)"
    fi
    printf '%-22s %12s %10s %8s %9s  %s%s\n' "$target" "${runs:-?}" "${rate:-?}" "${cov:-?}" \
        "${ft:-?}" "$findings" "$note"
done
exit $status
