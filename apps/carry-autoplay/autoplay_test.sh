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
# Bad command lines: a plain message naming the option, a non-zero exit, no game played.
for args in "--levels 0" "--levels -1" "--levels abc" "--levels 1e3" "--frame-time nan" "--frame-time inf" \
            "--frame-time 0" "--stall-seconds nan" "--max-level-seconds -5"; do
  # shellcheck disable=SC2086
  set -- $args
  if [ "$1" = "--levels" ]; then
    "$bin" "$@" --data "$work/cli" >"$work/out4" 2>"$work/err4"; status=$?
  else
    "$bin" --levels 1 "$@" --data "$work/cli" >"$work/out4" 2>"$work/err4"; status=$?
  fi
  [ "$status" -ne 0 ] || fail "'$args' was accepted"
  grep -q -- "$1" "$work/err4" || { cat "$work/err4"; fail "'$args': the option is not named"; }
  grep -Eq '[0-9]{20}' "$work/err4" && { cat "$work/err4"; fail "'$args': the message holds a huge number"; }
  [ -s "$work/out4" ] && fail "'$args' played a level"
done
mkdir -p "$work/empty"
"$bin" --levels 1 --data "$work/cli" --content "$work/empty" >"$work/out5" 2>"$work/err5"
[ $? -ne 0 ] || fail "a content folder without Project.json was accepted"
grep -q 'has no Project.json' "$work/err5" || { cat "$work/err5"; fail "the missing Project.json is not named"; }

# A saved game in use by another copy: said plainly, nothing played, the save untouched.
if command -v flock >/dev/null 2>&1; then
  before=$(cksum <"$work/save/prefs.sqlite3")
  flock "$work/save/prefs.lock" "$bin" --levels 1 --data "$work/save" >"$work/out6" 2>"$work/err6"
  status=$?
  [ "$status" -ne 0 ] || fail "a save in use was played on"
  grep -q 'in use by another running copy' "$work/err6" || { cat "$work/err6"; fail "no word that the save is in use"; }
  [ -s "$work/out6" ] && fail "a level was played on a save in use"
  [ "$(cksum <"$work/save/prefs.sqlite3")" = "$before" ] || fail "the save in use was written"
fi
echo "ok"
