#!/usr/bin/python3
"""Cubic curves of real CFF fonts and fontTools' own quadratic conversion of
them, one record a line, numbers as repr gives them (exact):
    cu2qu_reference.py FONT [FONT ...]
With one font: "C x0 y0 x1 y1 x2 y2 x3 y3 ERR" then "Q x y x y ..." (the
spline) or "Q none". With several fonts (masters of one family), the curves
that stand at the same place in the same glyph of every font are converted
together: "M K" then K lines "C ... ERR", then "Q ..." for each or "Q none"."""
import sys

from fontTools.cu2qu import curve_to_quadratic, curves_to_quadratic
from fontTools.cu2qu.errors import ApproxNotFoundError
from fontTools.pens.recordingPen import DecomposingRecordingPen
from fontTools.ttLib import TTFont

# A few glyphs of every kind, enough curves to meet every number of pieces.
GLYPHS = ("a", "e", "g", "o", "s", "S", "at", "ampersand", "Q", "R", "two", "three",
          "eight", "percent", "question", "C", "G", "J", "f", "y", "dollar", "section")


def curves_of(font, name):
    glyph_set = font.getGlyphSet()
    if name not in glyph_set:
        return None
    pen = DecomposingRecordingPen(glyph_set)
    glyph_set[name].draw(pen)
    out = []
    current = None
    for op, args in pen.value:
        if op == "moveTo" or op == "lineTo":
            current = args[-1]
        elif op == "curveTo":
            out.append((current,) + tuple(args))
            current = args[-1]
        elif op == "qCurveTo":
            current = args[-1]
    return out


def numbers(points):
    return " ".join("%r %r" % (float(x), float(y)) for x, y in points)


def errors_for(font):
    # The compiler's tolerance, and tighter ones for splines of many pieces.
    upm = font["head"].unitsPerEm
    return (0.001 * upm, 0.0001 * upm, 0.00001 * upm)


def single(path):
    font = TTFont(path)
    for name in GLYPHS:
        for curve in curves_of(font, name) or ():
            for err in errors_for(font):
                print("C %s %r" % (numbers(curve), err))
                try:
                    print("Q " + numbers(curve_to_quadratic(curve, err)))
                except ApproxNotFoundError:
                    print("Q none")


def masters(paths):
    fonts = [TTFont(p) for p in paths]
    for name in GLYPHS:
        sets = [curves_of(f, name) for f in fonts]
        if any(s is None for s in sets) or len({len(s) for s in sets}) != 1:
            continue
        for curves in zip(*sets):
            for level in range(3):
                errs = [errors_for(f)[level] for f in fonts]
                print("M %d" % len(curves))
                for curve, err in zip(curves, errs):
                    print("C %s %r" % (numbers(curve), err))
                try:
                    for spline in curves_to_quadratic(list(curves), errs):
                        print("Q " + numbers(spline))
                except ApproxNotFoundError:
                    for _ in curves:
                        print("Q none")


if len(sys.argv) == 2:
    single(sys.argv[1])
else:
    masters(sys.argv[1:])
