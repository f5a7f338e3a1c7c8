#!/usr/bin/python3
"""Draws the window icon (512 x 512 RGBA PNG): a dark rounded square with a
green outlined letter o and a white tick, anti-aliased by coverage."""
import math
import struct
import sys
import zlib

SIZE = 512


def rounded_square(x, y):
    # signed distance to a square of half-side 240 with corner radius 96
    qx, qy = abs(x - 256) - (240 - 96), abs(y - 256) - (240 - 96)
    outside = math.hypot(max(qx, 0), max(qy, 0))
    return outside + min(max(qx, qy), 0) - 96


def ring(x, y):
    # the letter o: a ring centred a little left of the middle
    return abs(math.hypot(x - 236, y - 270) - 120) - 34


def segment(x, y, ax, ay, bx, by, r):
    px, py, dx, dy = x - ax, y - ay, bx - ax, by - ay
    t = max(0.0, min(1.0, (px * dx + py * dy) / (dx * dx + dy * dy)))
    return math.hypot(px - t * dx, py - t * dy) - r


def tick(x, y):
    return min(segment(x, y, 300, 300, 350, 352, 26), segment(x, y, 350, 352, 440, 196, 26))


def cover(d):
    return max(0.0, min(1.0, 0.5 - d))


def over(dst, src, a):
    return tuple(s * a + t * (1 - a) for s, t in zip(src, dst))


def pixel(x, y):
    a = cover(rounded_square(x, y))
    if a == 0:
        return (0, 0, 0, 0)
    c = (31, 31, 31)
    c = over(c, (74, 222, 128), cover(ring(x, y)))
    c = over(c, (31, 31, 31), cover(tick(x, y) - 22))
    c = over(c, (244, 244, 244), cover(tick(x, y)))
    return (round(c[0]), round(c[1]), round(c[2]), round(255 * a))


def png(rows):
    raw = b"".join(b"\0" + bytes(v for p in row for v in p) for row in rows)

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(
            ">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", SIZE, SIZE, 8, 6, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


if __name__ == "__main__":
    rows = [[pixel(x + 0.5, y + 0.5) for x in range(SIZE)] for y in range(SIZE)]
    with open(sys.argv[1] if len(sys.argv) > 1 else "icon.png", "wb") as f:
        f.write(png(rows))
