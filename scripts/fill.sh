#!/usr/bin/env bash
# What the pixels of a frame cost: the game in its window at phone resolution under software
# OpenGL (Mesa's llvmpipe with two rasteriser threads, in a virtual X server), the autopilot
# playing level 1, measured once with every pass and then with one pass left out at a time, and
# with none drawn (the clear and the swap alone). The renderer waits for each frame before the
# swap (CF_GL_FINISH), so "drawing" holds the rasterisation and "swap" only the copy to the
# screen. A pass costs about the difference between the full frame and the frame without it.
# When a face fills the view the renderer draws it instead of clearing (software rasterisers
# only), and it needs the meshes for that: the settings without meshes clear, the others
# mostly do not, so "meshes" comes out as the mesh pass less the clear it stands in for.
#
#   scripts/fill.sh [path/to/carry-factory] [--size WxH] [--frames N] [--runs N] [--threads N]
#
# Defaults: the release build, 1080x1920, 400 frames (the first 10 are not counted), 3 runs per
# setting (medians are printed), 2 threads. It takes a few minutes; the machine's load moves the
# figures, so compare runs made one after the other.
# Exit codes: 0 measured, 1 failed, 77 skipped (no xvfb-run).
set -euo pipefail
cd "$(dirname "$0")/.."

bin=build/release/apps/carry-factory/carry-factory
size=1080x1920
frames=400
runs=3
threads=2
while [ $# -gt 0 ]; do
  case $1 in
    --size) size=$2; shift 2 ;;
    --frames) frames=$2; shift 2 ;;
    --runs) runs=$2; shift 2 ;;
    --threads) threads=$2; shift 2 ;;
    *) bin=$1; shift ;;
  esac
done
if ! command -v xvfb-run >/dev/null 2>&1; then
  echo "fill: xvfb-run is not installed; skipped"
  exit 77
fi
if [ ! -x "$bin" ]; then
  echo "fill: no game binary at $bin (build it: cmake --preset release && cmake --build --preset release)" >&2
  exit 1
fi
w=${size%x*}
h=${size#*x}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0" # see scripts/smoke.sh
export LIBGL_ALWAYS_SOFTWARE=1 SDL_AUDIODRIVER=dummy LP_NUM_THREADS=$threads CF_GL_FINISH=1
# The window keeps its size only when the virtual screen has room for it.
screen="$((w + 200))x$((h + 300))x24"

# Each setting also runs a quarter as many frames: the difference in CPU time (the game, its
# rasteriser threads and the X server) over the difference in frames is the CPU a frame costs,
# without the start-up. It moves much less with the machine's load than the wall-clock figures.
short=$((frames / 4))
run_once() { # log frames passes
  rm -rf "$work/data"
  CF_GL_PASSES=$3 /usr/bin/time -f "cpu %U %S" -o "$1.cpu" xvfb-run -a -s "-screen 0 $screen" "$bin" \
    --window "$size" --data "$work/data" --autoplay --frames "$2" --no-frame-cap --report >"$1" 2>&1 ||
    { cat "$1" >&2; exit 1; }
}
measure() { # label passes
  local label=$1 passes=$2 i
  for ((i = 0; i < runs; i++)); do
    run_once "$work/$label-$i.log" "$frames" "$passes"
    run_once "$work/$label-$i-short.log" "$short" "$passes"
  done
}

labels=(all no-meshes no-shadows no-world no-screen clear-only)
passes=(meshes,shadows,world,screen shadows,world,screen meshes,world,screen meshes,shadows,screen
        meshes,shadows,world none)
for i in "${!labels[@]}"; do
  measure "${labels[$i]}" "${passes[$i]}"
done

python3 - "$work" "$runs" "$size" "$threads" "$frames" "$short" "${labels[@]}" <<'PY'
import re, statistics, sys
work, runs, size, threads = sys.argv[1], int(sys.argv[2]), sys.argv[3], sys.argv[4]
frames, short, labels = int(sys.argv[5]), int(sys.argv[6]), sys.argv[7:]

def cpu(path):
    m = re.search(r"cpu ([\d.]+) ([\d.]+)", open(path).read())
    if not m:
        raise SystemExit(f"fill: no CPU time in {path}")
    return float(m.group(1)) + float(m.group(2))
frame_re = re.compile(r"([\d.]+) ms per frame \(([\d.]+) fps\)")
stage_re = re.compile(r"drawing ([\d.]+) ms .* swap ([\d.]+) ms")
rows = {}
for label in labels:
    ms, drawing, swap, cpu_ms = [], [], [], []
    for i in range(runs):
        cpu_ms.append((cpu(f"{work}/{label}-{i}.log.cpu") - cpu(f"{work}/{label}-{i}-short.log.cpu")) * 1000 /
                      (frames - short))
        log = open(f"{work}/{label}-{i}.log", errors="replace").read()
        f, s = frame_re.search(log), stage_re.search(log)
        if not f or not s:
            raise SystemExit(f"fill: no figures in the {label} run:\n{log}")
        ms.append(float(f.group(1)))
        drawing.append(float(s.group(1)))
        swap.append(float(s.group(2)))
    rows[label] = tuple(statistics.median(v) for v in (ms, drawing, swap, cpu_ms))
print(f"fill: {size}, LP_NUM_THREADS={threads}, medians of {runs} run(s); times in ms per frame")
print(f"{'setting':<12} {'frame':>7} {'fps':>6} {'drawing':>8} {'swap':>6} {'CPU':>7}")
for label, (ms, drawing, swap, cpu_ms) in rows.items():
    print(f"{label:<12} {ms:7.2f} {1000 / ms:6.1f} {drawing:8.2f} {swap:6.2f} {cpu_ms:7.2f}")
print("what each pass costs: the full frame's figure minus the figure without the pass")
print(f"  {'':<20} {'drawing':>8} {'CPU':>14}")
full, full_cpu = rows["all"][1], rows["all"][3]
for label, name in (("no-meshes", "meshes"), ("no-shadows", "shadow blobs"), ("no-world", "world sprites/texts"),
                    ("no-screen", "screen UI")):
    cost, cost_cpu = full - rows[label][1], full_cpu - rows[label][3]
    print(f"  {name:<20} {cost:8.2f} {cost_cpu:8.2f} {cost_cpu / full_cpu:5.0%}")
clear, clear_cpu = rows["clear-only"][1], rows["clear-only"][3]
print(f"  {'clear, game, swap':<20} {clear:8.2f} {clear_cpu:8.2f} {clear_cpu / full_cpu:5.0%}")
print("(a frame whose view a face fills skips the clear; the settings without meshes always clear)")
PY
