#!/bin/sh
# The carry-sim command on the game's content: two runs of one level write their CSV files, the
# charts and the index; a second call with the same seed writes the same CSV bytes; wrong options,
# a damaged remote file and an unknown policy end with status 2 and a plain reason.
#   sim_test.sh <carry-sim> <content folder>
set -u
bin="$1"
content="$2"
work=$(mktemp -d "${TMPDIR:-/tmp}/cf-sim-XXXXXX") || exit 1
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

"$bin" --levels 1 --runs 2 --seed 5 --policy none --content "$content" --out "$work/a" 2>"$work/err" \
  || { cat "$work/err"; fail "the first call exited $?"; }
for f in none/run-1.csv none/run-2.csv none/run-1-timeline.csv none/run-2-timeline.csv index.html \
         none/time-per-level.svg none/time-per-level.png none/money-over-time.png \
         none/upgrades-over-time.png none/placements-per-10-min.png; do
  [ -s "$work/a/$f" ] || fail "$f was not written"
done
[ "$(wc -l <"$work/a/none/run-1.csv")" -eq 2 ] || fail "run-1.csv: a header and one level expected"
grep -q '^level,start_seconds,seconds,' "$work/a/none/run-1.csv" || fail "run-1.csv has no header"
grep -q '^1,0.000,' "$work/a/none/run-1.csv" || fail "run-1.csv has no row for level 1"
head -c 8 "$work/a/none/time-per-level.png" | od -An -tx1 | grep -q '89 50 4e 47 0d 0a 1a 0a' || fail "not a PNG"
grep -q 'none/time-per-level.png' "$work/a/index.html" || fail "the index does not show the charts"
grep -q 'game time (min)' "$work/a/none/money-over-time.svg" || fail "a chart without its axis label"
[ -e "$work/a/none/.run-1-data" ] && fail "the run's saved game was left behind"

"$bin" --levels 1 --runs 1 --seed 5 --policy none --content "$content" --out "$work/b" 2>"$work/err" \
  || { cat "$work/err"; fail "the second call exited $?"; }
cmp "$work/a/none/run-1.csv" "$work/b/none/run-1.csv" || fail "the same seed gave other bytes"
cmp "$work/a/none/run-1-timeline.csv" "$work/b/none/run-1-timeline.csv" || fail "the same seed gave another timeline"

refused() { # <what> <expected text> <args...>
  what="$1"; text="$2"; shift 2
  "$bin" "$@" --out "$work/c" >"$work/out" 2>"$work/err"
  status=$?
  [ "$status" -eq 2 ] || { cat "$work/err"; fail "$what: status $status, 2 expected"; }
  grep -q -- "$text" "$work/err" || { cat "$work/err"; fail "$what: no plain reason"; }
}
refused "no levels" "--levels" --levels 0
refused "too many runs" "--runs" --levels 1 --runs 65
refused "a word for a number" "--seed" --levels 1 --seed many
refused "an unknown policy" '"fastest" is not a policy' --levels 1 --policy fastest
printf '{"StartMoney": 10,' >"$work/broken.json"
refused "a damaged remote file" "broken.json: not valid JSON" --levels 1 --policy none --remote "$work/broken.json"
printf '{"StartMoney": [10]}' >"$work/array.json"
refused "a remote value that is a list" '"StartMoney" must be a text or a number' --levels 1 --policy none --remote "$work/array.json"
[ -e "$work/c/none" ] && fail "a refused call still played"
echo "ok"
