#!/usr/bin/python3
"""Writes what a compiled font says about its own glyphs, one line each:

  glyph NAME  xMin yMin xMax yMax  x0 y0 x1 y1
  cmap CODEPOINT NAME

The first box is the one stored in the glyf table (it holds every point,
off-curve ones included); the second is the exact box of the drawn segments,
in which a contour of a single point, having no segment, takes no part, and
neither does a contour made only of off-curve points, which the model does
not draw (it has no on-curve node to start from). A glyph without outline has "-" for both; one whose contours are all single
points has "points" as its second box.
"""
import sys

from fontTools.pens.basePen import DecomposingPen
from fontTools.pens.boundsPen import BoundsPen
from fontTools.ttLib import TTFont


class SegmentBoundsPen(DecomposingPen):
    """Bounds of the segments only: a move counts once a segment follows it."""

    skipMissingComponents = True

    def __init__(self, glyph_set):
        super().__init__(glyph_set)
        self.bounds_pen = BoundsPen(None)
        self.pending = None
        self.elements = 0
        self.skipping = False

    def moveTo(self, pt):
        self.elements += 1
        self.pending = pt

    def _segment(self):
        self.elements += 1
        if self.pending is not None:
            self.bounds_pen.moveTo(self.pending)
            self.pending = None
            return True
        return False

    def lineTo(self, pt):
        self._segment()
        self.bounds_pen.lineTo(pt)

    def qCurveTo(self, *pts):
        if pts[-1] is None:  # a contour of off-curve points only
            self.skipping = True
            return
        self._segment()
        self.bounds_pen.qCurveTo(*pts)

    def curveTo(self, *pts):
        self._segment()
        self.bounds_pen.curveTo(*pts)

    def closePath(self):
        if not self.skipping:
            self.elements += 1
        self.skipping = False
        self.pending = None

    def endPath(self):
        self.pending = None


class RawGlyphs:
    """The glyf table's own coordinates. fontTools' glyph set would move a
    glyph whose stored xMin disagrees with its hmtx side bearing."""

    class Glyph:
        def __init__(self, glyf, name):
            self.glyf, self.name = glyf, name

        def draw(self, pen):
            self.glyf[self.name].draw(pen, self.glyf)

    def __init__(self, glyf):
        self.glyf = glyf

    def __contains__(self, name):
        return name in self.glyf

    def __getitem__(self, name):
        return RawGlyphs.Glyph(self.glyf, name)


def main(path, out_path):
    font = TTFont(path)
    glyf = font["glyf"]
    glyph_set = RawGlyphs(glyf)
    with open(out_path, "w", encoding="utf-8") as out:
        for name in font.getGlyphOrder():
            g = glyf[name]
            pen = SegmentBoundsPen(glyph_set)
            glyph_set[name].draw(pen)
            if not hasattr(g, "xMin") or pen.elements == 0:
                out.write(f"glyph {name} - -\n")
                continue
            stored = f"{g.xMin} {g.yMin} {g.xMax} {g.yMax}"
            bounds = pen.bounds_pen.bounds
            exact = "points" if bounds is None else " ".join(repr(float(v)) for v in bounds)
            out.write(f"glyph {name} {stored} {exact}\n")
        for code_point, name in sorted(font.getBestCmap().items()):
            out.write(f"cmap {code_point} {name}\n")


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2])
