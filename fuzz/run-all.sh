#!/usr/bin/env bash
# Runs the fuzz targets of a fuzz build in parallel, each on a copy of its
# seed corpus with its dictionary, then prints per target the runs, the runs
# per second, the coverage reached, the peak memory and the findings
# (crashes, leaks, timeouts, running out of memory).
#
#   fuzz/run-all.sh [SECONDS] [TARGET...]      each target for SECONDS (default 60)
#   fuzz/run-all.sh --runs N [TARGET...]       each target for N runs
#   TARGET                                     a target's name (jam_fuzzer, or jam);
#                                              every target of the build when none
#   FUZZ_JOBS=N                                at most N targets at once, one core
#                                              each (default: 8, at most every core)
#   BUILD_DIR=build-asan                       the fuzz build (default build-asan)
#   FUZZ_OUT=dir                               where logs, corpora and findings go
#                                              (default: a new directory, kept)
#
# The targets that write files write them under TMPDIR; it is /dev/shm when
# that is there, so that their files stay in memory. Exit status 1 when any
# target found something or did not finish.
set -uo pipefail
cd "$(dirname "$0")/.."

limit=(-max_total_time=60)
what="60 seconds"
if [ "${1:-}" = "--runs" ]; then
    limit=(-runs="${2:?--runs needs a count}")
    what="$2 runs"
    shift 2
elif [[ "${1:-}" =~ ^[0-9]+$ ]]; then
    limit=(-max_total_time="$1")
    what="$1 seconds"
    shift
fi
build=${BUILD_DIR:-build-asan}
list="$build/fuzz-targets.txt"
if [ ! -f "$list" ]; then
    echo "no $list: build with -DKORVINA_FUZZ=ON (see README)" >&2
    exit 2
fi
wanted=()
for name in "$@"; do
    name=${name%_fuzzer}_fuzzer
    if ! grep -q "^$name " "$list"; then
        echo "no fuzz target $name in $list" >&2
        exit 2
    fi
    wanted+=("$name")
done
cores=$(nproc 2>/dev/null || echo 1)
jobs=${FUZZ_JOBS:-$((cores < 8 ? cores : 8))}
out=${FUZZ_OUT:-$(mktemp -d "${TMPDIR:-/tmp}/korvina-fuzz.XXXXXX")}
mkdir -p "$out"
if [ -d /dev/shm ] && [ -w /dev/shm ]; then
    export TMPDIR=/dev/shm
fi
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$PWD/.ci/lsan.supp:print_suppressions=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}

# The targets named, in the order given (the slow ones first finish
# soonest), or every target of the build in its order.
declare -A corpus_of=()
declare -A dict_of=()
listed=()
while read -r target corpus dict; do
    [ -n "$target" ] || continue
    listed+=("$target")
    corpus_of[$target]=$corpus
    dict_of[$target]=${dict:-}
done <"$list"
if [ ${#wanted[@]} -gt 0 ]; then
    targets=("${wanted[@]}")
else
    targets=("${listed[@]}")
fi

echo "fuzzing ${#targets[@]} targets for $what each, $jobs at a time;" \
    "logs, corpora and findings in $out"
declare -A pid_of=()
declare -A rc_of=()
# Stopped itself, the script stops its targets too.
trap 'kill "${pid_of[@]}" 2>/dev/null; exit 130' INT TERM

# Waits for one running target to end and records its exit status.
reap() {
    local done_pid rc t
    wait -n -p done_pid "${pid_of[@]}"
    rc=$?
    for t in "${!pid_of[@]}"; do
        if [ "${pid_of[$t]}" = "$done_pid" ]; then
            rc_of[$t]=$rc
            unset "pid_of[$t]"
        fi
    done
}

for target in "${targets[@]}"; do
    while [ ${#pid_of[@]} -ge "$jobs" ]; do
        reap
    done
    mkdir -p "$out/$target/corpus" "$out/$target/findings"
    cp -r "${corpus_of[$target]}"/. "$out/$target/corpus/" 2>/dev/null || true
    args=("${limit[@]}" -timeout=10 -rss_limit_mb=4096 -print_final_stats=1
          -artifact_prefix="$out/$target/findings/")
    [ -n "${dict_of[$target]}" ] && args+=(-dict="${dict_of[$target]}")
    "$build/fuzz/$target" "${args[@]}" "$out/$target/corpus" >"$out/$target/log" 2>&1 &
    pid_of[$target]=$!
done
while [ ${#pid_of[@]} -gt 0 ]; do
    reap
done

status=0
failed=()
printf '%-22s %12s %8s %7s %8s %8s  %s\n' target runs runs/s cov features "rss MB" findings
for target in "${targets[@]}"; do
    rc=${rc_of[$target]:-1}
    log="$out/$target/log"
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
    rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log" | tail -1)
    rss=$(sed -n 's/^stat::peak_rss_mb: *//p' "$log" | tail -1)
    cov=$(grep -o 'cov: [0-9]*' "$log" | tail -1 | cut -d' ' -f2)
    ft=$(grep -o 'ft: [0-9]*' "$log" | tail -1 | cut -d' ' -f2)
    findings=$(find "$out/$target/findings" -type f | wc -l)
    note=""
    if [ "$findings" -gt 0 ] || [ "$rc" -ne 0 ]; then
        status=1
        note=" (exit $rc; see $log)"
    fi
    printf '%-22s %12s %8s %7s %8s %8s  %s%s\n' "$target" "${runs:-?}" "${rate:-?}" "${cov:-?}" \
        "${ft:-?}" "${rss:-?}" "$findings" "$note"
    [ -n "$note" ] && failed+=("$target")
done
for target in "${failed[@]}"; do
    echo
    echo "== $target: the end of $out/$target/log"
    tail -40 "$out/$target/log"
done
exit $status
