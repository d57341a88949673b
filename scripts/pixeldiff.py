#!/usr/bin/env python3
"""Whether two renderings show the same picture: a change to how pixels are drawn (a cheaper
shader, another clear) must leave what a player sees alone.

    scripts/pixeldiff.py BEFORE AFTER [--tolerance N] [--max-share F]

BEFORE and AFTER are two PNG files, or two folders whose PNG files of the same names are
compared (scripts/screens.sh writes such a folder). A pixel differs when one of its channels
moves by more than N levels (default 2 of 255: rounding in a shader moves a channel by one);
a pair passes when at most F of its pixels differ (default 0.001, a thousandth). Prints, per
pair, the largest channel difference, the share of pixels that differ and where the differing
pixels lie; exits 1 when a pair fails or the two sides do not hold the same pictures."""
import os, sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from pngimage import read_png_or_exit  # noqa: E402


def compare(a_path, b_path, tolerance):
    a, b = read_png_or_exit(a_path, "pixeldiff"), read_png_or_exit(b_path, "pixeldiff")
    aw, ah, abpp, arows = a.width, a.height, a.channels, a.rows
    bw, bh, bbpp, brows = b.width, b.height, b.channels, b.rows
    if (aw, ah) != (bw, bh):
        return None, f"sizes differ: {aw}x{ah} and {bw}x{bh}"
    largest, differing = 0, 0
    box = [aw, ah, -1, -1]
    for y in range(ah):
        ra, rb = arows[y], brows[y]
        if ra == rb and abpp == bbpp:
            continue
        for x in range(aw):
            pa, pb = ra[x * abpp:x * abpp + 3], rb[x * bbpp:x * bbpp + 3]
            d = max(abs(pa[0] - pb[0]), abs(pa[1] - pb[1]), abs(pa[2] - pb[2]))
            largest = max(largest, d)
            if d > tolerance:
                differing += 1
                box = [min(box[0], x), min(box[1], y), max(box[2], x), max(box[3], y)]
    where = f", within x {box[0]}..{box[2]}, y {box[1]}..{box[3]}" if differing else ""
    share = differing / (aw * ah)
    return share, f"largest channel difference {largest}, {share:.4%} of the pixels differ{where}"


def main(argv):
    opts, args, i = {}, [], 0
    while i < len(argv):
        if argv[i].startswith("--") and i + 1 < len(argv):
            opts[argv[i]] = argv[i + 1]
            i += 2
        else:
            args.append(argv[i])
            i += 1
    tolerance = int(opts.get("--tolerance", 2))
    max_share = float(opts.get("--max-share", 0.001))
    if len(args) < 2:
        raise SystemExit(__doc__)
    before, after = args[0], args[1]
    if os.path.isdir(before) != os.path.isdir(after):
        raise SystemExit("pixeldiff: give two files or two folders")
    if os.path.isdir(before):
        names = sorted(n for n in os.listdir(before) if n.endswith(".png"))
        missing = [n for n in names if not os.path.exists(os.path.join(after, n))]
        if not names or missing:
            raise SystemExit(f"pixeldiff: {after} lacks {', '.join(missing) or 'pictures'}")
        pairs = [(os.path.join(before, n), os.path.join(after, n), n) for n in names]
    else:
        pairs = [(before, after, os.path.basename(after))]
    status = 0
    for a, b, name in pairs:
        share, text = compare(a, b, tolerance)
        ok = share is not None and share <= max_share
        print(f"pixeldiff: {name}: {text}: {'same picture' if ok else 'DIFFERENT'}")
        status |= 0 if ok else 1
    return status


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
