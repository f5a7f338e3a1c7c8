#!/usr/bin/python3
"""What fontTools makes of the glyph variations of a real variable font.

gvar_reference.py FONT STRIDE SCALE OUT

Every STRIDE-th glyph of FONT, its deltas of every region restored at every
point and rounded, then multiplied by SCALE (to reach the larger values of
bolder designs): the deltas varLib would hand to its optimiser. A region
between masters is added, its deltas made from the first region's. For each,
fontTools' choice of points at tolerances 0.5 and 0, then the whole 'gvar'
table fontTools compiles of them the way varLib builds its variations.

OUT, whitespace-separated numbers:
  axis_count region_count, then each region's (min peak max) per axis
  glyph_count, then per glyph:
    composite point_count end_count ends... default coordinates (x y)...
    per region: deltas (x y)..., then the points kept at 0.5 and at 0 as
    a word of 0 and 1 (or "-" when the region's deltas are all zero)
  then the table's length and its bytes.
"""
import sys

from fontTools.ttLib import TTFont, newTable
from fontTools.ttLib.tables.TupleVariation import TupleVariation
from fontTools.varLib.iup import iup_delta, iup_delta_optimize
from fontTools.misc.roundTools import otRound


def main():
    path, stride, scale, out_path = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), sys.argv[4]
    font = TTFont(path)
    axis_tags = [a.axisTag for a in font["fvar"].axes]
    glyf = font["glyf"]
    hmtx = font["hmtx"].metrics
    gvar = font["gvar"]

    # Every region of the font, in order of first use.
    regions = []
    for name in font.getGlyphOrder():
        for var in gvar.variations.get(name, []):
            if var.axes not in regions:
                regions.append(dict(var.axes))
    # A region between masters, which fonts built from three masters have:
    # its deltas are made from the first region's.
    between = {axis_tags[0]: (0.0, 0.5, 1.0)}
    regions.append(between)

    out = [str(len(axis_tags)), str(len(regions))]
    for region in regions:
        for tag in axis_tags:
            out.extend(repr(float(v)) for v in region.get(tag, (0.0, 0.0, 0.0)))

    names = font.getGlyphOrder()[::stride]
    out.append(str(len(names)))
    table = newTable("gvar")
    table.variations = {}
    for name in names:
        coords, controls = glyf._getCoordinatesAndControls(name, hmtx)
        composite = glyf[name].isComposite()
        ends = list(controls.endPts)
        origin = [(otRound(x), otRound(y)) for x, y in coords]
        out += [str(int(composite)), str(len(origin)), str(len(ends))] + [str(e) for e in ends]
        out += [str(v) for p in origin for v in p]
        present = {}
        for var in gvar.variations.get(name, []):
            full = iup_delta(var.coordinates, coords, ends) if None in var.coordinates else var.coordinates
            present[tuple(sorted(var.axes.items()))] = [(otRound(x) * scale, otRound(y) * scale)
                                                       for x, y in full]
        first = present.get(tuple(sorted(regions[0].items())))
        if first is not None:
            present[tuple(sorted(between.items()))] = [(x // 2, -y // 3) for x, y in first]
        variations = table.variations[name] = []
        for region in regions:
            delta = present.get(tuple(sorted(region.items())), [(0, 0)] * len(origin))
            out += [str(v) for p in delta for v in p]
            if all(v == 0 for p in delta for v in p) and not composite:
                out.append("-")
                out.append("-")
                continue
            kept = iup_delta_optimize(delta, origin, ends, tolerance=0.5)
            out.append("".join("0" if d is None else "1" for d in kept))
            exact = iup_delta_optimize(delta, origin, ends, tolerance=0)
            out.append("".join("0" if d is None else "1" for d in exact))
            # As varLib keeps a tuple.
            var = TupleVariation(region, delta)
            if None in kept:
                if all(d is None for d in kept):
                    kept = [(0, 0)] + [None] * (len(kept) - 1)
                var_opt = TupleVariation(region, kept)
                tags = sorted(region.keys())
                whole = sum(map(len, var.compile(tags)))
                fewer = sum(map(len, var_opt.compile(tags)))
                if fewer < whole:
                    var = var_opt
            variations.append(var)

    # The table of the chosen glyphs alone: a font of those glyphs.
    font.setGlyphOrder(names)
    data = table.compile(font)
    out.append(str(len(data)))
    out.extend(str(b) for b in data)
    with open(out_path, "w") as f:
        f.write(" ".join(out))
        f.write("\n")


main()
