#!/usr/bin/env bash
# Smoke test of the game window: runs carry-factory under a virtual X server with
# software OpenGL, presses in the lower screen and drags like a thumb on the
# joystick, and checks two things:
#   (a) the frame is drawn: not one flat colour, not black, and the picture
#       changes between just before the press and the end of the drag (the
#       joystick appears, the scene follows the character);
#   (b) the character moved: the game reports the world position of the object
#       tagged "Player" when the press starts and at the last frame (from the
#       engine, not from pixels). While the level has no player yet, (b) is
#       skipped with a note.
# The same run is repeated on an OpenGL ES 3.0 context when one can be made, and
# once more with the autopilot at the controls (--autoplay): its touches take the
# window's input path, and (b) then checks that it walks the character. That run
# plays its sound into a file through SDL's disk audio driver, and (c) checks the
# file: the game made sound, and it never went above -1 dBFS.
# A last run checks the screens around play: the start scene's title and loading
# bar, and an interstitial (due after two seconds through the saved game's remote
# values) drawn over the game, counting down, and gone again.
#
#   scripts/smoke.sh [path/to/carry-factory [game options...]]
# Game options go to every run (for example --demo, to check the test itself on
# the demo scene, whose capsule walks with the drag).
# Exit codes: 0 passed, 1 failed, 77 skipped (no xvfb-run).
set -euo pipefail
cd "$(dirname "$0")/.."

bin=${1:-build/release/apps/carry-factory/carry-factory}
shift || true
extra=("$@")
if ! command -v xvfb-run >/dev/null 2>&1; then
  echo "smoke: xvfb-run is not installed; skipped"
  exit 77
fi
if [ ! -x "$bin" ]; then
  echo "smoke: no game binary at $bin" >&2
  exit 1
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# In a sanitizer build, leak checks stay off here: software GL compiles shaders
# to machine code at run time and its allocations from that code cannot be told
# apart from ours (the unit tests check our leaks). Memory errors still fail the run.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
export LIBGL_ALWAYS_SOFTWARE=1
export SDL_AUDIODRIVER=dummy
# The inline checks below read the screenshots with scripts/pngimage.py.
export PYTHONPATH="$PWD/scripts${PYTHONPATH:+:$PYTHONPATH}"

# The start scene hands over to the game scene after about 20 frames; the press
# comes well after that, and the drag is held to the end.
frames=120
press=60
run() { # name, extra arguments...
  local name=$1
  shift
  xvfb-run -a -s "-screen 0 1080x1920x24" "$bin" --window 540x960 --data "$work/data-$name" \
    --frames $frames --drag 0.5,0.25,0.62,0.42 --drag-start $press --drag-frames 30 \
    --capture "$((press - 1)):$work/$name-before.png" --screenshot "$work/$name-after.png" \
    --report-player "${extra[@]}" "$@" >"$work/$name.log" 2>&1
}

autoplay() {
  SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$work/autoplay-audio.raw" \
  xvfb-run -a -s "-screen 0 1080x1920x24" "$bin" --window 540x960 --data "$work/data-autoplay" \
    --frames $frames --autoplay --capture "30:$work/autoplay-before.png" \
    --screenshot "$work/autoplay-after.png" --report-player "${extra[@]}" >"$work/autoplay.log" 2>&1
}

check() { # name
  python3 - "$work/$1-before.png" "$work/$1-after.png" "$work/$1.log" <<'PY'
import math, re, sys
from pngimage import read_png_or_exit

before, after = read_png_or_exit(sys.argv[1], "smoke"), read_png_or_exit(sys.argv[2], "smoke")
w, h, px = after.width, after.height, after.pixels()
counts = {}
for p in px:
    counts[p] = counts.get(p, 0) + 1
top = max(counts.values()) / len(px)
dark = sum(1 for p in px if max(p) < 16) / len(px)
print(f"smoke: {w}x{h}, {len(counts)} distinct colours, most common covers {top:.0%}, {dark:.0%} black")
if len(counts) < 3 or top > 0.97 or dark > 0.9:
    raise SystemExit("smoke: the frame looks blank")
if before.size() != after.size():
    raise SystemExit("smoke: the screenshots differ in size")
changed = sum(1 for a, b in zip(before.pixels(), px) if max(abs(a[i] - b[i]) for i in range(3)) > 24)
print(f"smoke: {changed / len(px):.2%} of the pixels changed between the two screenshots")
if changed < len(px) * 0.002:
    raise SystemExit("smoke: nothing changed on screen while the joystick was held")

# The character, as the game reports it.
log = open(sys.argv[3], errors="replace").read()
where = {}
for m in re.finditer(r"^carry-factory: player (start|end) at frame (\d+): (.*)$", log, re.M):
    where[m.group(1)] = None if m.group(3).strip() == "none" else [float(v) for v in m.group(3).split()]
if "start" not in where or "end" not in where:
    raise SystemExit("smoke: the game did not report the player's position")
if where["start"] is None or where["end"] is None:
    print("smoke: no player in the scene yet")
else:
    (x0, y0, z0), (x1, y1, z1) = where["start"], where["end"]
    moved = math.hypot(x1 - x0, z1 - z0)
    print(f"smoke: the player went from ({x0:.2f}, {z0:.2f}) to ({x1:.2f}, {z1:.2f}): {moved:.2f} units")
    if moved < 0.25:
        raise SystemExit("smoke: the character did not move while the joystick was held")
PY
}

# The device's output as the disk driver wrote it: 32-bit float stereo samples.
check_audio() { # file
  python3 - "$1" <<'PY'
import os, struct, sys
path = sys.argv[1]
if not os.path.exists(path) or os.path.getsize(path) < 4:
    raise SystemExit("smoke: the game wrote no sound")
data = open(path, "rb").read()
n = len(data) // 4
samples = struct.unpack(f"<{n}f", data[:n * 4])
peak = max(abs(v) for v in samples)
loud = sum(1 for v in samples if abs(v) > 1e-4) / n
print(f"smoke: {n // 2} sound frames, peak {peak:.3f}, {loud:.0%} of the samples audible")
if loud < 0.2:
    raise SystemExit("smoke: the sound output is (nearly) silent")
if peak > 0.8913:
    raise SystemExit("smoke: the sound output goes above -1 dBFS")
PY
}

status=0
if run gl && check gl; then
  echo "smoke: OpenGL 3.3 core: passed"
else
  echo "smoke: OpenGL 3.3 core: FAILED" >&2
  cat "$work/gl.log" >&2 || true
  status=1
fi

if run es --gles; then
  if check es; then
    echo "smoke: OpenGL ES 3.0: passed"
  else
    echo "smoke: OpenGL ES 3.0: FAILED" >&2
    cat "$work/es.log" >&2 || true
    status=1
  fi
elif grep -q "cannot create an OpenGL ES" "$work/es.log"; then
  echo "smoke: no OpenGL ES 3.0 context on this machine; ES run skipped"
else
  echo "smoke: OpenGL ES 3.0: FAILED" >&2
  cat "$work/es.log" >&2 || true
  status=1
fi
placements() {
  mkdir -p "$work/data-ads"
  echo '{"InterstitialFirstTime": 2, "InterstitialNormalFrequency": 2}' >"$work/data-ads/remote-config.json"
  xvfb-run -a -s "-screen 0 1080x1920x24" "$bin" --window 540x960 --data "$work/data-ads" --frames 900 \
    --capture "3:$work/ads-start.png" --capture "150:$work/ads-game.png" --capture "300:$work/ads-on1.png" \
    --capture "360:$work/ads-on2.png" --screenshot "$work/ads-end.png" "${extra[@]}" >"$work/ads.log" 2>&1
}

check_placements() {
  python3 - "$work" <<'PY'
import sys
from pngimage import read_png_or_exit
work = sys.argv[1]

def read_png(path):
    return read_png_or_exit(path, "smoke").pixels()

def share(px, colour, tolerance=14):
    return sum(1 for p in px if max(abs(p[i] - colour[i]) for i in range(3)) <= tolerance) / len(px)

start = read_png(f"{work}/ads-start.png")
bar = share(start, (131, 174, 196))  # the bar's track: the sky under its dark tint
title = share(start, (255, 255, 255), 8)
print(f"smoke: start scene: loading bar track {bar:.2%}, title {title:.2%} of the pixels")
if bar < 0.005 or title < 0.001:
    raise SystemExit("smoke: the start scene shows no loading bar or no title")

ad = (17, 21, 28)  # the placement's background
shares = {name: share(read_png(f"{work}/ads-{name}.png"), ad) for name in ("game", "on1", "on2", "end")}
print("smoke: interstitial background covers " + ", ".join(f"{k} {v:.0%}" for k, v in shares.items()))
if shares["game"] > 0.2 or shares["end"] > 0.2:
    raise SystemExit("smoke: the interstitial covers the game before it is due or after it closed")
if shares["on1"] < 0.5 or shares["on2"] < 0.5:
    raise SystemExit("smoke: no interstitial drawn while it is on")
on1, on2 = read_png(f"{work}/ads-on1.png"), read_png(f"{work}/ads-on2.png")
changed = sum(1 for a, b in zip(on1, on2) if a != b)
print(f"smoke: {changed} pixels changed while the interstitial counted down")
if changed < 20:
    raise SystemExit("smoke: the interstitial's countdown did not move")
PY
}

if placements && check_placements; then
  echo "smoke: placements: passed"
else
  echo "smoke: placements: FAILED" >&2
  cat "$work/ads.log" >&2 || true
  status=1
fi

if autoplay && check autoplay && check_audio "$work/autoplay-audio.raw"; then
  echo "smoke: autoplay: passed"
else
  echo "smoke: autoplay: FAILED" >&2
  cat "$work/autoplay.log" >&2 || true
  status=1
fi
exit $status
