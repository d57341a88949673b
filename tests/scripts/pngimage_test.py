"""The screenshot reader of the picture checks (scripts/pngimage.py): every scanline filter in RGB
and RGBA, and files it must refuse with a reason naming the file."""
import os
import struct
import sys
import tempfile
import unittest
import zlib

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts"))
from pngimage import PngError, read_png  # noqa: E402


def chunk(kind, body):
    return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))


def paeth(a, b, c):
    p = a + b - c
    pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
    return a if pa <= pb and pa <= pc else b if pb <= pc else c


def filtered(rows, bpp, kinds):
    """Scanlines as an encoder writes them, row y with filter kinds[y % len(kinds)]."""
    out, prev = b"", bytes(len(rows[0]))
    for y, row in enumerate(rows):
        kind = kinds[y % len(kinds)]
        line = bytearray()
        for i, v in enumerate(row):
            a = row[i - bpp] if i >= bpp else 0
            b = prev[i]
            c = prev[i - bpp] if i >= bpp else 0
            pred = [0, a, b, (a + b) // 2, paeth(a, b, c)][kind]
            line.append((v - pred) & 255)
        out += bytes([kind]) + bytes(line)
        prev = row
    return out


def png(width, height, ctype, raw, depth=8, interlace=0, idat=True):
    header = struct.pack(">IIBBBBB", width, height, depth, ctype, 0, 0, interlace)
    body = chunk(b"IHDR", header)
    if idat:
        data = zlib.compress(raw)
        # Two IDAT chunks: the reader joins them.
        body += chunk(b"IDAT", data[:5]) + chunk(b"IDAT", data[5:])
    return b"\x89PNG\r\n\x1a\n" + body + chunk(b"IEND", b"")


def picture(width, height, bpp):
    # Values that make every predictor matter: steps, wrap-around and a gradient.
    return [bytes((x * 37 + y * 91 + c * 53 + (x * y) % 7 * 40) & 255 for x in range(width) for c in range(bpp))
            for y in range(height)]


class ReadPng(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()

    def tearDown(self):
        self.dir.cleanup()

    def write(self, name, data):
        path = os.path.join(self.dir.name, name)
        with open(path, "wb") as f:
            f.write(data)
        return path

    def test_every_filter_in_rgb_and_rgba_gives_back_the_pixels(self):
        for ctype, bpp in ((2, 3), (6, 4)):
            rows = picture(7, 10, bpp)
            path = self.write(f"c{ctype}.png", png(7, 10, ctype, filtered(rows, bpp, [0, 1, 2, 3, 4])))
            image = read_png(path)
            self.assertEqual((image.width, image.height, image.channels), (7, 10, bpp))
            self.assertEqual(image.rows, rows, f"colour type {ctype}")
            self.assertEqual(image.pixels()[8], tuple(rows[1][bpp:bpp + 3]))

    def test_files_it_cannot_read_are_refused_with_the_file_and_the_reason(self):
        good_raw = filtered(picture(4, 3, 3), 3, [0])
        good = png(4, 3, 2, good_raw)
        crc_broken = bytearray(good)
        crc_broken[20] ^= 1  # inside IHDR's body
        cases = [
            ("not a png", b"GIF89a....", "not a PNG"),
            ("truncated", good[:45], "runs past the end"),
            ("no end", good[:-12], "no IEND"),
            ("checksum", bytes(crc_broken), "fails its checksum"),
            ("16-bit", png(4, 3, 2, good_raw, depth=16), "depth 16"),
            ("palette", png(4, 3, 3, good_raw), "colour type 3"),
            ("interlaced", png(4, 3, 2, good_raw, interlace=1), "interlaced"),
            ("no data", png(4, 3, 2, good_raw, idat=False), "no image data"),
            ("short data", png(4, 3, 2, good_raw[:-1]), "expected for 4x3"),
            ("filter 5", png(4, 3, 2, bytes([5]) + good_raw[1:]), "unknown filter type 5"),
            ("empty", png(0, 3, 2, b""), "is 0x3"),
        ]
        for name, data, reason in cases:
            with self.subTest(name):
                path = self.write(name.replace(" ", "-") + ".png", data)
                with self.assertRaises(PngError) as caught:
                    read_png(path)
                self.assertIn(path, str(caught.exception))
                self.assertIn(reason, str(caught.exception))
        with self.assertRaises(PngError) as caught:
            read_png(os.path.join(self.dir.name, "missing.png"))
        self.assertIn("cannot be read", str(caught.exception))


if __name__ == "__main__":
    unittest.main()
