#!/usr/bin/env python3
"""Draws the program's pictures: in Project/static the window icon, the finder mark and the icon
placeholder; in Project/res the icon of kestrova.exe itself, at the sizes Explorer asks for.

Only the standard library: shapes are sampled on a 4x4 grid per pixel for smooth edges, then written
as PNG (RGBA, 8 bits a channel) and as an ICO of 32-bit BGRA images with AND masks, the form both
Windows and Wine load with LoadImage and LoadIcon. An ICO keeps its 256-pixel image as PNG, as
Windows icons have since Vista: as a bitmap it alone would take 270 KB. The output is the same on
every run.

    scripts/make_assets.py [output root, default the repository root]
"""
import math
import os
import struct
import sys
import zlib

ACCENT = (0x1F, 0x6F, 0xEB)
WHITE = (0xFF, 0xFF, 0xFF)
SAMPLES = 4


def render(size, layers):
    """Paints layers (coverage function of x, y in 0..1, then an RGB colour), later ones on top.

    Returns rows of straight (not premultiplied) RGBA tuples.
    """
    rows = []
    step = 1.0 / (size * SAMPLES)
    for py in range(size):
        row = []
        for px in range(size):
            acc = [0.0, 0.0, 0.0, 0.0]  # premultiplied
            for sy in range(SAMPLES):
                y = (py * SAMPLES + sy + 0.5) * step
                for sx in range(SAMPLES):
                    x = (px * SAMPLES + sx + 0.5) * step
                    r = g = b = a = 0.0
                    for inside, colour in layers:
                        if inside(x, y):
                            r, g, b, a = colour[0], colour[1], colour[2], 1.0
                    acc[0] += r * a
                    acc[1] += g * a
                    acc[2] += b * a
                    acc[3] += a
            n = SAMPLES * SAMPLES
            alpha = acc[3] / n
            if alpha == 0:
                row.append((0, 0, 0, 0))
            else:
                row.append(tuple(round(c / acc[3]) for c in acc[:3]) + (round(alpha * 255),))
        rows.append(row)
    return rows


def ring(cx, cy, radius, width):
    return lambda x, y: abs(math.hypot(x - cx, y - cy) - radius) <= width / 2


def disc(cx, cy, radius):
    return lambda x, y: math.hypot(x - cx, y - cy) <= radius


def rounded_square(margin, radius):
    lo, hi = margin + radius, 1 - margin - radius

    def inside(x, y):
        dx = max(lo - x, 0.0, x - hi)
        dy = max(lo - y, 0.0, y - hi)
        return math.hypot(dx, dy) <= radius

    return inside


def cross(cx, cy, reach, width, gap):
    """Horizontal and vertical bars through the centre, open for `gap` around it."""

    def inside(x, y):
        dx, dy = abs(x - cx), abs(y - cy)
        horizontal = dy <= width / 2 and gap <= dx <= reach
        vertical = dx <= width / 2 and gap <= dy <= reach
        return horizontal or vertical

    return inside


def emblem(size):
    # A finder mark in white on an accent-blue tile. At 16 px the ring's edges fall on whole pixels
    # (radii 3 and 5) and the dot keeps a gap to it, or it would blur into the tile.
    radius, stroke, dot = (0.25, 0.125, 0.07) if size <= 16 else (0.29, 0.095, 0.1)
    return render(size, [
        (rounded_square(0.03, 0.2), ACCENT),
        (ring(0.5, 0.5, radius, stroke), WHITE),
        (disc(0.5, 0.5, dot), WHITE),
    ])


def finder_mark(size):
    return render(size, [
        (ring(0.5, 0.5, 0.34, 0.055), ACCENT),
        (cross(0.5, 0.5, 0.47, 0.04, 0.1), ACCENT),
        (disc(0.5, 0.5, 0.03), ACCENT),
    ])


def placeholder(size):
    # Light grey with a one-pixel frame a shade darker: neutral beside any captured icon.
    frame, fill = (0xC8, 0xCC, 0xD2, 0xFF), (0xEC, 0xEE, 0xF1, 0xFF)
    return [[frame if px in (0, size - 1) or py in (0, size - 1) else fill for px in range(size)]
            for py in range(size)]


def png(rows):
    height, width = len(rows), len(rows[0])
    raw = b"".join(b"\x00" + bytes(c for pixel in row for c in pixel) for row in rows)

    def chunk(kind, data):
        return (struct.pack(">I", len(data)) + kind + data +
                struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF))

    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)  # 8-bit RGBA, no interlace
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) +
            chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def ico_image(rows):
    size = len(rows)
    mask_stride = (size + 31) // 32 * 4
    # A DIB in an icon is stored bottom-up and counts its height twice: colour image, then AND mask.
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, 0, 0, 0, 0, 0)
    colour = bytearray()
    mask = bytearray()
    for row in reversed(rows):
        bits = bytearray(mask_stride)
        for px, (r, g, b, a) in enumerate(row):
            colour += bytes((b, g, r, a))
            if a == 0:  # fully transparent: shows the background where alpha is ignored
                bits[px // 8] |= 0x80 >> (px % 8)
        mask += bits
    return header + bytes(colour) + bytes(mask)


def ico(images):
    directory = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    entries, blobs = b"", b""
    for rows in images:
        size = len(rows)
        blob = png(rows) if size >= 256 else ico_image(rows)
        # A size of 256 is written as 0: the entry has one byte for it.
        entries += struct.pack("<BBBBHHII", size % 256, size % 256, 0, 0, 1, 32, len(blob), offset)
        blobs += blob
        offset += len(blob)
    return directory + entries + blobs


# The sizes Explorer and the taskbar ask an executable's icon for at 100% to 200% scaling and in the
# large views; a size missing is scaled from another one, and blurs.
PROGRAM_ICON_SIZES = (16, 20, 24, 32, 40, 48, 64, 256)


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    files = {
        os.path.join("Project", "static", "favicon.ico"): ico([emblem(s) for s in (16, 32, 48)]),
        os.path.join("Project", "static", "key.png"): png(finder_mark(64)),
        os.path.join("Project", "static", "picture.png"): png(placeholder(88)),
        os.path.join("Project", "res", "kestrova.ico"): ico([emblem(s) for s in PROGRAM_ICON_SIZES]),
    }
    for name, data in files.items():
        path = os.path.join(root, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(data)
        print(f"{name}: {len(data)} bytes")


if __name__ == "__main__":
    main()
