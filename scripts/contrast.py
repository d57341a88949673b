#!/usr/bin/env python3
"""Contrast of the screen's level text and progress bar against what lies behind them.

    scripts/contrast.py WITH_UI.png WITHOUT_UI.png [--min-text R] [--min-bar R]

The two pictures show the same moment at the same size, with and without the screen UI (the game's
--screenshots ... and --screenshots ... --no-ui). Where the level text and the progress bar sit is
read from the game scene (content/Scenes/Game.json), scaled like the game's canvas (by width).
Contrast is the WCAG ratio of relative luminances, (L1 + 0.05) / (L2 + 0.05), from 1 to 21:

  level text       the letters' fill against the pixels right around them as shown (their rim
                   and whatever shows through), and, for comparison, against the scene behind them;
  progress bar     the bar against the scene behind it (the better of its light rim and its dark
                   body: either makes its shape stand out), and the count's letters against the
                   bar's body; a bar that is not drawn (the goal met) is reported and not measured.

Prints one line per figure; exits 1 when a figure is under its minimum (4.5 for texts, 3 for the
bar: the usual thresholds for text and for shapes one must see)."""
import json, math, os, re, sys

from pngimage import read_png_or_exit

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def luminance_map(png):
    w, bpp, rows = png.width, png.channels, png.rows
    def lin(v):
        v /= 255.0
        return v / 12.92 if v <= 0.04045 else ((v + 0.055) / 1.055) ** 2.4
    table = [lin(v) for v in range(256)]
    out = []
    for r in rows:
        out.append([0.2126 * table[r[x * bpp]] + 0.7152 * table[r[x * bpp + 1]] + 0.0722 * table[r[x * bpp + 2]]
                    for x in range(w)])
    return out


def ratio(a, b):
    hi, lo = max(a, b), min(a, b)
    return (hi + 0.05) / (lo + 0.05)


def median(values):
    v = sorted(values)
    return v[len(v) // 2] if v else 0.0


def scene_rects(width):
    """Screen rectangles (x0, y0, x1, y1 from the top left) of the level text and the progress bar."""
    text = open(os.path.join(ROOT, "content", "Scenes", "Game.json")).read()
    text = re.sub(r"^\s*//.*$", "", text, flags=re.M)
    scene = json.loads(text)
    found = {}
    def walk(node):
        if isinstance(node, dict):
            if node.get("name") in ("LevelNumber", "ProgressBar"):
                for c in node.get("components", []):
                    if c.get("type") == "RectTransform":
                        found[node["name"]] = c
            for v in node.values():
                walk(v)
        elif isinstance(node, list):
            for v in node:
                walk(v)
    walk(scene)
    scale = width / 1080.0  # the canvas scales with the width (reference 1080 wide)
    rects = {}
    for name, rt in found.items():
        ax, ay = rt.get("anchorMin", [0.5, 0.5])
        if rt.get("anchorMax", [ax, ay]) != [ax, ay] or ay != 1:
            raise SystemExit(f"contrast: {name} is not anchored to the top; the script needs updating")
        px, py = rt.get("pivot", [0.5, 0.5])
        (x, y), (sw, sh) = rt.get("anchoredPosition", [0, 0]), rt.get("sizeDelta", [100, 100])
        cx = width * ax + x * scale
        top = -y * scale - (1 - py) * sh * scale
        left = cx - px * sw * scale
        rects[name] = (int(left), int(top), int(left + sw * scale), int(top + sh * scale))
    if set(rects) != {"LevelNumber", "ProgressBar"}:
        raise SystemExit("contrast: the scene has no LevelNumber and ProgressBar rectangles")
    return rects


def letters(ui, bare, rect, w, h):
    """Fill pixels of the text in rect: the brightest of the pixels the UI changed there."""
    x0, y0, x1, y1 = rect
    changed = [(x, y) for y in range(max(0, y0), min(h, y1)) for x in range(max(0, x0), min(w, x1))
               if abs(ui[y][x] - bare[y][x]) > 0.02]
    if not changed:
        return [], []
    top = max(ui[y][x] for x, y in changed)
    fill = {(x, y) for x, y in changed if ui[y][x] >= top * 0.8}
    return changed, fill


def around(points, reach, w, h):
    out = set()
    for x, y in points:
        for dy in range(-reach, reach + 1):
            for dx in range(-reach, reach + 1):
                q = (x + dx, y + dy)
                if 0 <= q[0] < w and 0 <= q[1] < h:
                    out.add(q)
    return out - set(points)


def main():
    args = sys.argv[1:]
    limits = {"--min-text": 4.5, "--min-bar": 3.0}
    files = []
    while args:
        a = args.pop(0)
        if a in limits:
            limits[a] = float(args.pop(0))
        else:
            files.append(a)
    if len(files) != 2:
        raise SystemExit(__doc__)
    with_ui, without_ui = read_png_or_exit(files[0], "contrast"), read_png_or_exit(files[1], "contrast")
    w, h = with_ui.size()
    if (w, h) != without_ui.size():
        raise SystemExit("contrast: the two pictures differ in size")
    ui, bare = luminance_map(with_ui), luminance_map(without_ui)
    rects = scene_rects(w)
    reach = max(2, round(4 * w / 1080))
    failed = []
    name = os.path.basename(os.path.dirname(os.path.abspath(files[0]))) + "/" + os.path.basename(files[0])

    _, fill = letters(ui, bare, rects["LevelNumber"], w, h)
    if not fill:
        raise SystemExit(f"contrast: {name}: no level text on screen")
    rim = around(fill, reach, w, h)
    text_fill = median(ui[y][x] for x, y in fill)
    shown = ratio(text_fill, median(ui[y][x] for x, y in rim))
    behind = ratio(text_fill, median(bare[y][x] for x, y in fill))
    print(f"contrast: {name}: level text {shown:.1f}:1 against its surroundings as shown "
          f"({behind:.1f}:1 against the scene behind it alone)")
    if shown < limits["--min-text"]:
        failed.append("level text")

    x0, y0, x1, y1 = rects["ProgressBar"]
    # Two bands along the middle of the bar's length (its ends are rounded): its rim, just
    # inside the edge, and its body, inside the rim and outside the fill. A bar stands out when
    # either contrasts with the scene around it: a light rim on dark scenery, a dark body on
    # light scenery.
    unit = w / 1080
    span = range(x0 + (x1 - x0) // 5, x1 - (x1 - x0) // 5)
    def band(inset):
        d = max(1, round(inset * unit))
        return [(x, y) for x in span for y in (y0 + d, y1 - 1 - d) if 0 <= x < w and 0 <= y < h]
    rim_band, body_band = band(2), band(8)
    drawn = sum(1 for x, y in rim_band if abs(ui[y][x] - bare[y][x]) > 0.02)
    if drawn < len(rim_band) // 2:
        print(f"contrast: {name}: no progress bar on screen (the goal is met)")
    else:
        scene = median(bare[y][x] for x, y in rim_band + body_band)
        rim_lum, body_lum = median(ui[y][x] for x, y in rim_band), median(ui[y][x] for x, y in body_band)
        bar_ratio = max(ratio(rim_lum, scene), ratio(body_lum, scene))
        inset = max(2, round(12 * unit))
        _, count_fill = letters(ui, bare, (x0 + 3 * inset, y0 + inset, x1 - 3 * inset, y1 - inset), w, h)
        count_ratio = ratio(median(ui[y][x] for x, y in count_fill), body_lum) if count_fill else 0.0
        print(f"contrast: {name}: progress bar {bar_ratio:.1f}:1 against the scene behind it (rim "
              f"{ratio(rim_lum, scene):.1f}:1, body {ratio(body_lum, scene):.1f}:1), its count "
              f"{count_ratio:.1f}:1 against the bar")
        if bar_ratio < limits["--min-bar"]:
            failed.append("progress bar")
        if count_ratio < limits["--min-text"]:
            failed.append("progress count")
    if failed:
        print(f"contrast: {name}: too little contrast: {', '.join(failed)}", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
