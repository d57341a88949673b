#!/bin/sh
# The shipped content against the pace it is tuned for, on carry-sim's own output: the cheapest
# policy plays levels 1-20 once, and its CSV must show
#   - a first upgrade bought within level 1;
#   - from level 2 on, a balance on arrival that pays for the cheapest upgrade on sale (and
#     something still on sale: an arrival with everything at its limit buys nothing);
#   - no level taking more than 1.5 times as long as the one before it (the loop included);
# and the shipped remote values must keep the interstitial timings at their built-in defaults, so
# the pace is not bought with fewer ads.
#   balance_targets.sh <carry-sim> <content folder>
set -u
bin="$1"
content="$2"
work=$(mktemp -d "${TMPDIR:-/tmp}/cf-balance-XXXXXX") || exit 1
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

remote="$content/Remote/remote-config.json"
for pair in '"InterstitialFirstTime": 150' '"InterstitialNormalFrequency": 120' \
            '"InterstitialRewardedFrequency": 240' '"InterstitialWithButtons": "Off"' \
            '"ResetInterstitialTimer": "On"'; do
  grep -q -- "$pair" "$remote" || fail "$remote: expected $pair (the built-in default)"
done

"$bin" --levels 20 --runs 1 --seed 1 --policy cheapest --content "$content" --out "$work/out" \
  >"$work/log" 2>&1 || { cat "$work/log"; fail "carry-sim exited $?"; }
csv="$work/out/cheapest/run-1.csv"
[ "$(wc -l <"$csv")" -eq 21 ] || fail "$csv: a header and 20 levels expected"

# Columns by name, so that a column added to the CSV does not move the checks.
awk -F, '
  NR == 1 { for (i = 1; i <= NF; ++i) col[$i] = i; next }
  {
    level = $col["level"]; seconds = $col["seconds"] + 0
    arrival = $col["money_on_arrival"] + 0; cheapest = $col["cheapest_upgrade_on_arrival"] + 0
    if (level == 1 && $col["purchases"] + 0 == 0) { print "level 1: nothing bought"; bad = 1 }
    if (level >= 2 && cheapest < 0) { print "level " level ": every upgrade at its limit on arrival"; bad = 1 }
    if (level >= 2 && cheapest >= 0 && arrival < cheapest) {
      print "level " level ": " arrival " on arrival, the cheapest upgrade costs " cheapest; bad = 1
    }
    if (level >= 2 && seconds > 1.5 * previous) {
      printf "level %d: %.1f s, more than 1.5 x the %.1f s of level %d\n", level, seconds, previous, level - 1
      bad = 1
    }
    previous = seconds
  }
  END { exit bad }' "$csv" || { cat "$csv"; fail "the content misses its balance targets (above)"; }
echo "ok"
