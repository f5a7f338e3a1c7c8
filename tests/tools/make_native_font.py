#!/usr/bin/python3
"""Convert a compiled TrueType font into a native .tarvenel file.

Usage:
  make_native_font.py FONT.ttf OUT.tarvenel [--masters N]
  make_native_font.py FONT.ttf --dump

The native file holds the glyph order, names, code points, advance widths,
outlines and components of the font, every glyph exported, with the font's
names and vertical metrics. With --masters N (N >= 2) it has a "wght" axis
and N masters m01, m02, ... whose layers all hold the same outlines.

Outlines: on-curve points become "Line" or "Curve" nodes (Curve when an
off-curve point precedes them), control points "Off" nodes; between two
consecutive off-curve points the implied on-curve midpoint is written as a
node, so that every segment has at most one Off node. A contour made only of
off-curve points keeps them all as Off. Components carry their 2x3 matrix
[a, b, c, d, e, f], mapping (x, y) to (a*x + c*y + e, b*x + d*y + f).

--dump prints what fontTools' own drawing of each glyph gives (pen
segments, not this converter's nodes), one glyph a block, so that tests can
check a converted file against it:
  count N
  glyph NAME ADVANCE NUNICODES U...
  M x y | L x y | Q k x1 y1 ... xk yk | O k x1 y1 ... (all off-curve) | Z
  C BASE a b c d e f
  end
"""

import argparse
import json
import sys

from fontTools.pens.recordingPen import RecordingPen
from fontTools.ttLib import TTFont


def number(v):
    """Integers as integers, everything else as the shortest float text."""
    if isinstance(v, float) and v.is_integer():
        return int(v)
    return v


def contour_nodes(points, on_flags):
    """Nodes of one closed TrueType contour, implied midpoints made explicit."""
    n = len(points)
    if n == 0:
        return []
    if not any(on_flags):
        return [[number(x), number(y), "Off"] for x, y in points]
    nodes = []
    for i in range(n):
        x, y = points[i]
        on = on_flags[i]
        prev_on = on_flags[i - 1]  # cyclic: the first point follows the last
        if on:
            nodes.append([number(x), number(y), "Line" if prev_on else "Curve"])
        else:
            if not prev_on and i > 0:
                px, py = points[i - 1]
                nodes.append([number((px + x) / 2), number((py + y) / 2), "Curve"])
            nodes.append([number(x), number(y), "Off"])
    # Between the last point and the first, when both are off-curve.
    if not on_flags[-1] and not on_flags[0]:
        (lx, ly), (fx, fy) = points[-1], points[0]
        nodes.append([number((lx + fx) / 2), number((ly + fy) / 2), "Curve"])
    return nodes


def glyph_layer(font, name):
    glyf = font["glyf"]
    glyph = glyf[name]
    layer = {"width": font["hmtx"][name][0]}
    if glyph.isComposite():
        comps = []
        for comp in glyph.components:
            if not hasattr(comp, "x"):
                print(f"warning: {name}: component of {comp.glyphName} placed by "
                      "point matching, written unshifted", file=sys.stderr)
                comp.x, comp.y = 0, 0
            base, m = comp.getComponentInfo()
            comps.append({"base": base, "xform": [number(float(v)) for v in m]})
        layer["components"] = comps
    elif glyph.numberOfContours > 0:
        coords, ends, flags = glyph.getCoordinates(glyf)
        contours = []
        start = 0
        for end in ends:
            pts = [tuple(coords[i]) for i in range(start, end + 1)]
            on = [bool(flags[i] & 1) for i in range(start, end + 1)]
            nodes = [{"x": x, "y": y, "kind": k} for x, y, k in contour_nodes(pts, on)]
            contours.append({"nodes": nodes, "closed": True})
            start = end + 1
        layer["contours"] = contours
    return layer


def name_text(font, name_id):
    rec = font["name"].getDebugName(name_id)
    return rec or ""


def vertical_metrics(font):
    os2 = font["OS/2"]
    hhea = font["hhea"]
    glyf = font["glyf"]

    def top_of(glyph_name, fallback):
        if glyph_name in glyf:
            g = glyf[glyph_name]
            if g.numberOfContours != 0:
                g.recalcBounds(glyf)
                return g.yMax
        return fallback

    x_height = getattr(os2, "sxHeight", 0) or top_of("x", 500)
    cap_height = getattr(os2, "sCapHeight", 0) or top_of("H", 700)
    return {
        "ascender": os2.sTypoAscender or hhea.ascent,
        "descender": os2.sTypoDescender or hhea.descent,
        "x_height": x_height,
        "cap_height": cap_height,
        "italic_angle": number(float(font["post"].italicAngle)),
        "line_gap": hhea.lineGap,
    }


def version_numbers(font):
    text = f"{font['head'].fontRevision:.3f}".rstrip("0")
    major, _, minor = text.partition(".")
    return int(major), min(int(minor or 0), 65535)


def make_document(font, masters):
    order = font.getGlyphOrder()
    unicodes = {}
    for cp, glyph_name in sorted(font.getBestCmap().items()):
        unicodes.setdefault(glyph_name, []).append(cp)
    major, minor = version_numbers(font)
    info = {
        "family": name_text(font, 1),
        "designer": name_text(font, 9),
        "designer_url": name_text(font, 12),
        "manufacturer": name_text(font, 8),
        "manufacturer_url": name_text(font, 11),
        "copyright": name_text(font, 0),
        "license": name_text(font, 13),
        "license_url": name_text(font, 14),
        "description": name_text(font, 10),
        "vendor_id": str(font["OS/2"].achVendID).strip(),
        "version_major": major,
        "version_minor": minor,
        "upm": font["head"].unitsPerEm,
    }
    metrics = vertical_metrics(font)
    doc = {"format": "tarvenel/1", "info": info}
    if masters >= 2:
        doc["axes"] = [{"tag": "wght", "name": "Weight", "min": 100, "default": 100, "max": 900}]
        ids = [f"m{i + 1:02d}" for i in range(masters)]
        doc["masters"] = [
            dict({"id": mid, "name": f"W{100 + round(800 * i / (masters - 1))}",
                  "location": {"wght": 100 + round(800 * i / (masters - 1))}}, **metrics)
            for i, mid in enumerate(ids)
        ]
    else:
        ids = ["m01"]
        doc["masters"] = [dict({"id": "m01", "name": name_text(font, 2) or "Regular"}, **metrics)]
    glyphs = []
    for glyph_name in order:
        layer = glyph_layer(font, glyph_name)
        glyphs.append({
            "name": glyph_name,
            "unicodes": unicodes.get(glyph_name, []),
            "export": True,
            "layers": {mid: layer for mid in ids},
        })
    doc["glyphs"] = glyphs
    return doc


def dump(font, out):
    glyf = font["glyf"]
    hmtx = font["hmtx"]
    unicodes = {}
    for cp, glyph_name in sorted(font.getBestCmap().items()):
        unicodes.setdefault(glyph_name, []).append(cp)
    order = font.getGlyphOrder()
    out.write(f"count {len(order)}\n")
    for glyph_name in order:
        us = unicodes.get(glyph_name, [])
        out.write(f"glyph {glyph_name} {hmtx[glyph_name][0]} {len(us)}"
                  + "".join(f" {u}" for u in us) + "\n")
        pen = RecordingPen()
        glyf[glyph_name].draw(pen, glyf)
        for op, args in pen.value:
            if op == "moveTo":
                out.write("M %r %r\n" % tuple(args[0]))
            elif op == "lineTo":
                out.write("L %r %r\n" % tuple(args[0]))
            elif op == "qCurveTo":
                if args[-1] is None:
                    pts = args[:-1]
                    out.write(f"O {len(pts)}" + "".join(" %r %r" % tuple(p) for p in pts) + "\n")
                else:
                    out.write(f"Q {len(args)}" + "".join(" %r %r" % tuple(p) for p in args) + "\n")
            elif op in ("closePath", "endPath"):
                out.write("Z\n")
            elif op == "addComponent":
                base, m = args
                out.write(f"C {base}" + "".join(" %r" % float(v) for v in m) + "\n")
            else:
                raise SystemExit(f"unexpected pen operation {op} in {glyph_name}")
        out.write("end\n")


def main():
    parser = argparse.ArgumentParser(description="Convert a TrueType font into a native file.")
    parser.add_argument("font", help="a compiled TrueType font (glyf outlines)")
    parser.add_argument("out", nargs="?", help="the .tarvenel file to write")
    parser.add_argument("--masters", type=int, default=1,
                        help="write N masters on a wght axis, each with the same outlines")
    parser.add_argument("--dump", action="store_true",
                        help="print fontTools' drawing of every glyph instead of converting")
    args = parser.parse_args()

    font = TTFont(args.font)
    if "glyf" not in font:
        raise SystemExit(f"{args.font}: no TrueType outlines (glyf table)")
    if args.dump:
        dump(font, sys.stdout)
        return
    if not args.out:
        parser.error("OUT.tarvenel is required unless --dump is given")
    if args.masters < 1:
        parser.error("--masters takes a number from 1")
    doc = make_document(font, args.masters)
    with open(args.out, "w", encoding="utf-8") as f:
        json.dump(doc, f, ensure_ascii=False)
        f.write("\n")


if __name__ == "__main__":
    main()
