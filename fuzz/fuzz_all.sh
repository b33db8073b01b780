#!/usr/bin/env bash
# fuzz_all.sh SECONDS WORKDIR: runs every target (one per folder under
# fuzz/corpus) for SECONDS, two at a time, on its seed corpus plus what
# WORKDIR/<target> holds, and prints the executions of each. Exits non-zero
# when any target failed; its input is saved under WORKDIR/artifacts.
set -euo pipefail
seconds="$1"
work="$2"
here="$(cd "$(dirname "$0")" && pwd)"
build="${FUZZ_BUILD_DIR:-$here/../build-fuzz}"
mkdir -p "$work/artifacts" "$work/logs"

# Sanitizer reports end the run with a stack; leaks count as failures too.
export ASAN_OPTIONS="${ASAN_OPTIONS:-abort_on_error=1:detect_leaks=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"

run_one() {
  local target="$1"
  mkdir -p "$work/$target"
  # -timeout: one input taking more than 5 s is a failure, which is how
  # unbounded work (a line rasterised step by step over 2^32) shows up.
  if "$build/$target" "$work/$target" "$here/corpus/$target" \
      -max_total_time="$seconds" -timeout=5 -print_final_stats=1 \
      -artifact_prefix="$work/artifacts/$target-" >"$work/logs/$target.log" 2>&1; then
    local runs speed
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$work/logs/$target.log")
    speed=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$work/logs/$target.log")
    printf '%-22s ok   %12s executions  %8s exec/s\n' "$target" "$runs" "$speed"
  else
    printf '%-22s FAILED, log: %s\n' "$target" "$work/logs/$target.log"
    grep -m5 -E 'ERROR|property failed|runtime error|Assertion' "$work/logs/$target.log" || true
    return 1
  fi
}
export -f run_one
export seconds work here build

targets=$(cd "$here/corpus" && ls -d fuzz_* )
status=0
printf '%s\n' $targets | xargs -P 2 -I{} bash -c 'run_one {}' || status=1
exit $status
