#!/bin/sh
# The carry-autoplay command on the game's content: a fresh saved game plays level 1 and prints
# its line; a second run on the same folder goes on with level 2; a level whose file is broken
# ends the run with a non-zero status and the reason.
#   autoplay_test.sh <carry-autoplay> <content folder>
set -u
bin="$1"
content="$2"
work=$(mktemp -d "${TMPDIR:-/tmp}/cf-autoplay-XXXXXX") || exit 1
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

"$bin" --levels 1 --data "$work/save" >"$work/out1" 2>"$work/err1" || { cat "$work/err1"; fail "first run exited $?"; }
grep -Eq '^level 1: [0-9]+\.[0-9] s, money [0-9]+, upgrades [0-9]+( \(.*\))?$' "$work/out1" || { cat "$work/out1"; fail "no line for level 1"; }
[ "$(wc -l <"$work/out1")" -eq 1 ] || fail "one line per level expected"

"$bin" --levels 1 --data "$work/save" >"$work/out2" 2>"$work/err2" || { cat "$work/err2"; fail "second run exited $?"; }
grep -Eq '^level 2: [0-9]+\.[0-9] s, money [0-9]+, upgrades [0-9]+( \(.*\))?$' "$work/out2" || { cat "$work/out2"; fail "the second run did not go on with level 2"; }

cp -R "$content" "$work/content"
sed 's/"machineID": "Wood", "recipe": "KaldorBase\/Recipes\/Wood"/"machineID": "Wood", "recipe": "KaldorBase\/Recipes\/Wod"/' \
  "$content/Templates/Levels/Level1.json" >"$work/content/Templates/Levels/Level1.json"
cmp -s "$content/Templates/Levels/Level1.json" "$work/content/Templates/Levels/Level1.json" && fail "the level was not broken"
"$bin" --levels 1 --data "$work/broken" --content "$work/content" >"$work/out3" 2>"$work/err3"
status=$?
[ "$status" -ne 0 ] || fail "a broken level ended with status 0"
grep -q 'carry-autoplay: level 1 cannot be played' "$work/err3" || { cat "$work/err3"; fail "no reason given"; }
grep -q 'Templates/Levels/Level1.json' "$work/err3" || { cat "$work/err3"; fail "the file is not named"; }
[ -s "$work/out3" ] && fail "nothing should be reported as completed"
echo "ok"
