"""Reads the PNG files the game writes (--screenshot, --capture, --screenshots) for the picture
checks: 8-bit RGB or RGBA, not interlaced, every scanline filter.

    from pngimage import read_png, PngError
    image = read_png("shot.png")       # PngError with the file and the reason when it cannot
    image = read_png_or_exit("shot.png", "smoke")   # or end the check with "smoke: <reason>"
    image.width, image.height, image.channels
    image.rows                         # one bytes object per scanline, top first
    image.pixels()                     # (r, g, b) tuples, row by row

Only the standard library: the checks run wherever python3 does. scripts/ is on the module path
of a script run from that folder; shell scripts set PYTHONPATH to it for their inline checks."""
import struct
import zlib

SIGNATURE = b"\x89PNG\r\n\x1a\n"


class PngError(Exception):
    """A file that is not a PNG this reader takes; the message names the file."""


class Image:
    def __init__(self, width, height, channels, rows):
        self.width, self.height, self.channels, self.rows = width, height, channels, rows

    def size(self):
        return self.width, self.height

    def pixels(self):
        n = self.channels
        return [tuple(r[x * n:x * n + 3]) for r in self.rows for x in range(self.width)]


def _paeth(a, b, c):
    p = a + b - c
    pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
    return a if pa <= pb and pa <= pc else b if pb <= pc else c


def _unfilter(path, raw, width, height, bpp):
    stride = width * bpp
    if len(raw) != height * (stride + 1):
        raise PngError(f"{path}: the image data holds {len(raw)} bytes, "
                       f"{height * (stride + 1)} expected for {width}x{height}")
    rows, prev = [], bytearray(stride)
    for y in range(height):
        start = y * (stride + 1)
        kind = raw[start]
        line = bytearray(raw[start + 1:start + 1 + stride])
        if kind == 1:
            for i in range(bpp, stride):
                line[i] = (line[i] + line[i - bpp]) & 255
        elif kind == 2:
            for i in range(stride):
                line[i] = (line[i] + prev[i]) & 255
        elif kind == 3:
            for i in range(stride):
                a = line[i - bpp] if i >= bpp else 0
                line[i] = (line[i] + (a + prev[i]) // 2) & 255
        elif kind == 4:
            for i in range(stride):
                a = line[i - bpp] if i >= bpp else 0
                c = prev[i - bpp] if i >= bpp else 0
                line[i] = (line[i] + _paeth(a, prev[i], c)) & 255
        elif kind != 0:
            raise PngError(f"{path}: scanline {y} has the unknown filter type {kind}")
        rows.append(bytes(line))
        prev = line
    return rows


def read_png(path):
    try:
        with open(path, "rb") as f:
            data = f.read()
    except OSError as e:
        raise PngError(f"{path}: cannot be read ({e.strerror})") from None
    if data[:8] != SIGNATURE:
        raise PngError(f"{path}: not a PNG")
    pos, idat, header = 8, [], None
    while True:
        if pos + 8 > len(data):
            raise PngError(f"{path}: ends inside a chunk header at byte {pos} (no IEND)")
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        if pos + 12 + length > len(data):
            raise PngError(f"{path}: the {kind!r} chunk at byte {pos} runs past the end of the file")
        body = data[pos + 8:pos + 8 + length]
        (crc,) = struct.unpack(">I", data[pos + 8 + length:pos + 12 + length])
        if zlib.crc32(kind + body) != crc:
            raise PngError(f"{path}: the {kind!r} chunk at byte {pos} fails its checksum")
        pos += 12 + length
        if kind == b"IHDR":
            if length != 13:
                raise PngError(f"{path}: IHDR of {length} bytes, 13 expected")
            width, height, depth, ctype, _, _, interlace = struct.unpack(">IIBBBBB", body)
            if depth != 8 or ctype not in (2, 6):
                raise PngError(f"{path}: unsupported PNG (depth {depth}, colour type {ctype}); "
                               "8-bit RGB or RGBA expected")
            if interlace:
                raise PngError(f"{path}: interlaced PNGs are not read")
            if width == 0 or height == 0:
                raise PngError(f"{path}: the image is {width}x{height}")
            header = (width, height, 3 if ctype == 2 else 4)
        elif kind == b"IDAT":
            idat.append(body)
        elif kind == b"IEND":
            break
    if header is None:
        raise PngError(f"{path}: no IHDR chunk")
    if not idat:
        raise PngError(f"{path}: no image data (IDAT)")
    try:
        raw = zlib.decompress(b"".join(idat))
    except zlib.error as e:
        raise PngError(f"{path}: the image data does not inflate ({e})") from None
    width, height, bpp = header
    return Image(width, height, bpp, _unfilter(path, raw, width, height, bpp))


def read_png_or_exit(path, tool):
    """read_png for a check script: a file it cannot read ends the script with "tool: reason"."""
    try:
        return read_png(path)
    except PngError as e:
        raise SystemExit(f"{tool}: {e}") from None
