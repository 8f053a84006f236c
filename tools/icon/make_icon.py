#!/usr/bin/env python3
"""Writes src/win32_window/kelvash.ico: a 32x32 and a 16x16 image of a podium (three bars, the middle one
highest) on a round badge. Run it again only to change the icon; the .ico is kept in the tree."""
import struct
import sys


def pixel(x, y, size):
    c = (size - 1) / 2.0
    r = size / 2.0
    if (x - c) ** 2 + (y - c) ** 2 > r * r:
        return (0, 0, 0, 0)
    u, v = x / size, y / size
    bars = [(0.18, 0.38, 0.55), (0.40, 0.60, 0.28), (0.62, 0.82, 0.68)]
    for left, right, top in bars:
        if left <= u < right and top <= v < 0.82:
            return (255, 215, 64, 255) if top < 0.3 else (235, 235, 240, 255)
    return (40, 80, 160, 255)


def image(size):
    rows = []
    for y in range(size - 1, -1, -1):  # bottom-up, as BMP stores them
        for x in range(size):
            r, g, b, a = pixel(x, y, size)
            rows.append(struct.pack("<BBBB", b, g, r, a))
    xor = b"".join(rows)
    and_mask = b"\x00" * (((size + 31) // 32) * 4 * size)
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, len(xor) + len(and_mask), 0, 0, 0, 0)
    return header + xor + and_mask


def main(path):
    sizes = [32, 16]
    images = [image(s) for s in sizes]
    out = struct.pack("<HHH", 0, 1, len(sizes))
    offset = 6 + 16 * len(sizes)
    for s, data in zip(sizes, images):
        out += struct.pack("<BBBBHHII", s, s, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
    out += b"".join(images)
    with open(path, "wb") as f:
        f.write(out)


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "src/win32_window/kelvash.ico")
