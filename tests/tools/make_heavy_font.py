#!/usr/bin/python3
"""Write native sources that are heavy to draw, for the tests and the benches.

Usage:
  make_heavy_font.py OUT.tarvenel zigzag POINTS [--axis x|y|diagonal]
  make_heavy_font.py OUT.tarvenel nested OUTER INNER BASE_POINTS
  make_heavy_font.py OUT.tarvenel crossing POINTS

zigzag: the glyph "zigzag", one closed contour of POINTS line nodes: a bar
whose one side is a row of teeth, the teeth stacked along the axis given
(y by default: a vertical sweep line then crosses every tooth).

nested: the glyph "base" is one closed contour of BASE_POINTS line nodes
(a many-sided polygon), "inner" holds INNER components of "base" and
"outer" holds OUTER components of "inner": OUTER x INNER x BASE_POINTS
points once expanded.

crossing: the glyph "crossing", one closed star polygon of POINTS line
nodes, every edge crossing most of the others.

Every glyph is exported, 1000 units wide, in one master "m01".
"""

import json
import math
import sys


def node(x, y):
    return [round(x, 3), round(y, 3), "Line"]


def zigzag(points, axis):
    teeth = max(1, (points - 2) // 2)
    nodes = []
    step = 1000.0 / teeth
    for i in range(teeth):
        along = i * step
        nodes.append((600.0, along))
        nodes.append((700.0, along + step / 2))
    nodes.append((0.0, 1000.0))
    nodes.append((0.0, 0.0))
    if axis == "x":
        nodes = [(y, x) for x, y in nodes]
    elif axis == "diagonal":
        c = math.sqrt(0.5)
        nodes = [(c * (x - y) + 700, c * (x + y)) for x, y in nodes]
    return {"zigzag": [[node(x, y) for x, y in nodes]]}


def polygon(points, radius=400.0, cx=500.0, cy=500.0):
    return [node(cx + radius * math.cos(2 * math.pi * k / points),
                 cy + radius * math.sin(2 * math.pi * k / points)) for k in range(points)]


def star(points):
    # Each node jumps almost half way round: a {n/k} star whose edges cross.
    k = points // 2 - 1
    while math.gcd(points, k) != 1:
        k -= 1
    return [node(500 + 400 * math.cos(2 * math.pi * k * i / points),
                 500 + 400 * math.sin(2 * math.pi * k * i / points)) for i in range(points)]


def glyph(name, contours=(), components=()):
    return {
        "name": name,
        "export": True,
        "layers": {"m01": {
            "width": 1000,
            "contours": [{"nodes": c, "closed": True} for c in contours],
            "components": [{"base": b, "xform": x} for b, x in components],
        }},
    }


def main(argv):
    if len(argv) < 3:
        sys.exit(__doc__)
    out, kind = argv[1], argv[2]
    glyphs = []
    if kind == "zigzag":
        axis = "y"
        if "--axis" in argv:
            axis = argv[argv.index("--axis") + 1]
        (name, contours), = zigzag(int(argv[3]), axis).items()
        glyphs.append(glyph(name, contours))
    elif kind == "nested":
        outer, inner, base = int(argv[3]), int(argv[4]), int(argv[5])
        glyphs.append(glyph("base", [polygon(base)]))
        glyphs.append(glyph("inner", components=[
            ("base", [0.9, 0, 0, 0.9, (i % 16) * 3, (i // 16) * 3]) for i in range(inner)]))
        glyphs.append(glyph("outer", components=[
            ("inner", [1, 0, 0, 1, (i % 16) * 2, (i // 16) * 2]) for i in range(outer)]))
    elif kind == "crossing":
        glyphs.append(glyph("crossing", [star(int(argv[3]))]))
    else:
        sys.exit(__doc__)
    with open(out, "w", encoding="utf-8") as f:
        json.dump({"format": "tarvenel/1", "glyphs": glyphs}, f)


if __name__ == "__main__":
    main(sys.argv)
