#!/usr/bin/env bash
# The fixed set of screenshots of the game, drawn from the window at fixed frames (1/60 s steps)
# while the autopilot plays level 1 from a fresh save into level 2:
#
#   01-start            the start scene
#   02-level1-rest      level 1 just loaded, the player standing at the start
#   03-full-stack       carrying a full stack, with its "MAX" label
#   04-feeding          the stack pouring into the machines (their icons and production bars)
#   05-payout           a machine paying out, with its floating "+amount"
#   06-collecting       the money pile flying to the player, with the amount collected
#   07-door-open        the goal met and the door opening: confetti and "Level complete!"
#   08-level2           the next level
#
# each as OUTDIR/NAME.png at 1080x1920 with the screen UI, and OUTDIR/NAME-noui.png without
# it; then the contrast of the level text and the progress bar is measured on every pair
# (scripts/contrast.py). It takes a few minutes under software OpenGL.
#
#   scripts/screens.sh OUTDIR [path/to/carry-factory] [--quick]
# --quick stops after the full stack (the first three pictures: what the contrast test uses).
# Exit codes: 0 written and contrast passed, 1 failed, 77 skipped (no xvfb-run).
set -euo pipefail
cd "$(dirname "$0")/.."

out=${1:?usage: scripts/screens.sh OUTDIR [path/to/carry-factory] [--quick]}
bin=build/release/apps/carry-factory/carry-factory
quick=0
for a in "${@:2}"; do
  if [ "$a" = --quick ]; then quick=1; else bin=$a; fi
done
if ! command -v xvfb-run >/dev/null 2>&1; then
  echo "screens: xvfb-run is not installed; skipped"
  exit 77
fi
if [ ! -x "$bin" ]; then
  echo "screens: no game binary at $bin (build it: cmake --preset release && cmake --build --preset release)" >&2
  exit 1
fi
mkdir -p "$out"
out=$(cd "$out" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0" # see scripts/smoke.sh
export LIBGL_ALWAYS_SOFTWARE=1
export SDL_AUDIODRIVER=dummy

# The moments, by frame. They follow from the content and the autopilot; after a change that
# moves them, look at the pictures and set the frames again.
names=(01-start 02-level1-rest 03-full-stack 04-feeding 05-payout 06-collecting 07-door-open 08-level2)
frames=(8 26 360 480 600 900 4230 4560)
if [ $quick = 1 ]; then
  names=("${names[@]:0:3}")
  frames=("${frames[@]:0:3}")
fi
moments=$(IFS=,; echo "${frames[*]}")
last=${frames[${#frames[@]} - 1]}

for ui in ui noui; do
  flag=()
  [ "$ui" = noui ] && flag=(--no-ui)
  rm -rf "$work/data"
  xvfb-run -a -s "-screen 0 1080x1920x24" "$bin" --window 540x960 --data "$work/data" --autoplay \
    --frames "$last" --screenshots "$work/$ui" --sizes 1080x1920 --moments "$moments" "${flag[@]}" \
    >"$work/$ui.log" 2>&1 || { cat "$work/$ui.log" >&2; exit 1; }
done

status=0
for i in "${!names[@]}"; do
  f=${frames[$i]}
  n=${names[$i]}
  mv "$work/ui/f$f-1080x1920.png" "$out/$n.png"
  mv "$work/noui/f$f-1080x1920-noui.png" "$out/$n-noui.png"
  # The start scene has no level text or bar to measure.
  [ "$n" = 01-start ] && continue
  python3 scripts/contrast.py "$out/$n.png" "$out/$n-noui.png" || status=1
done
echo "screens: ${#names[@]} pictures in $out"
exit $status
