#!/usr/bin/env bash
# Runs one fuzz target: first its regression cases (inputs that once found a fault, each run
# once), then a bounded campaign from its seed corpus. New inputs the campaign finds go to a
# scratch folder, never into the repository; a crash leaves its input as ./crash-* (or in
# $CF_FUZZ_ARTIFACTS) to become a regression case.
#   scripts/fuzz.sh <fuzz binary> <name> [seconds] [extra libFuzzer options...]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
bin="$1"
name="$2"
seconds="${3:-5}"
shift 3 || shift $#
seeds="$root/fuzz/corpus/$name"
regressions="$root/fuzz/regressions/$name"
[ -x "$bin" ] || { echo "fuzz: $bin is not built (cmake --preset fuzz && cmake --build --preset fuzz)" >&2; exit 2; }
[ -d "$seeds" ] || { echo "fuzz: no seed corpus $seeds" >&2; exit 2; }
work=$(mktemp -d "${TMPDIR:-/tmp}/cf-fuzz-$name-XXXXXX")
trap 'rm -rf "$work"' EXIT
artifacts="${CF_FUZZ_ARTIFACTS:-$PWD}/"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"

if [ -d "$regressions" ] && [ -n "$(ls -A "$regressions")" ]; then
  "$bin" -artifact_prefix="$artifacts" "$regressions"/* >"$work/regressions.log" 2>&1 ||
    { cat "$work/regressions.log"; echo "fuzz $name: a regression case fails again"; exit 1; }
fi
"$bin" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=2560 -max_len=65536 -print_final_stats=1 \
  -artifact_prefix="$artifacts" "$@" "$work" "$seeds" >"$work/run.log" 2>&1 ||
  { tail -60 "$work/run.log"; echo "fuzz $name: FINDING (input saved with prefix $artifacts)"; exit 1; }
runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$work/run.log" | grep -o '[0-9]*$' || echo "?")
echo "fuzz $name: ${seconds}s, $runs executions, no finding"
