#!/usr/bin/python3
"""What fontTools reads from the installed fonts, for the compiled-font tests.

usage: oracle.py OUTDIR
Writes OUTDIR/names-KEY.txt and OUTDIR/features-KEY.txt (one entry a line),
OUTDIR/outlines.txt (KEY, glyph id, location and path, tab-separated; the path
as M/L/Q/C/Z tokens, quadratic runs split at their implied on-curve points) and
OUTDIR/collection.ttc (DejaVu Sans, then Karla).
"""
import os
import sys

from fontTools.pens.basePen import BasePen
from fontTools.ttLib import TTFont
from fontTools.ttLib.ttCollection import TTCollection

FONTS = {
    "dejavu": "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
    "karla": "/usr/share/fonts/truetype/karla-variable/Karla[wght].ttf",
    "inter": "/usr/share/fonts/truetype/inter-vf/Inter.var.ttf",
    "comic": "/usr/share/fonts/opentype/comic-neue/ComicNeue-Regular.otf",
    "cantarell": "/usr/share/fonts/opentype/cantarell/Cantarell-Regular.otf",
}

OUTLINES = [
    ("karla", ["a", "g", "R", "ampersand", "Agrave"],
     [{}, {"wght": 200}, {"wght": 800}, {"wght": 650}, {"wght": 1000}]),
    ("inter", ["uni0061", "uni0052", "uni00C5"], [{}, {"wght": 900, "slnt": -10}, {"wght": 100}]),
    ("comic", ["a", "g", "R"], [{}]),
    ("dejavu", ["Aacute", "a", "uniFB03"], [{}]),
]


class TokenPen(BasePen):
    def __init__(self, glyph_set):
        super().__init__(glyph_set)  # components are drawn from it
        self.tokens = []

    def _put(self, verb, *points):
        self.tokens.append(verb)
        for x, y in points:
            self.tokens += ["%.4f" % x, "%.4f" % y]

    def _moveTo(self, p):
        self._put("M", p)

    def _lineTo(self, p):
        self._put("L", p)

    def _qCurveToOne(self, p1, p2):
        self._put("Q", p1, p2)

    def _curveToOne(self, p1, p2, p3):
        self._put("C", p1, p2, p3)

    def _closePath(self):
        self.tokens.append("Z")

    def _endPath(self):
        self.tokens.append("Z")


def main():
    out = sys.argv[1]
    fonts = {key: TTFont(path) for key, path in FONTS.items()}
    for key, font in fonts.items():
        with open(os.path.join(out, "names-%s.txt" % key), "w") as f:
            f.write("\n".join(font.getGlyphOrder()) + "\n")
        tags = set()
        for table in ("GSUB", "GPOS"):
            if table in font and font[table].table.FeatureList:
                tags |= {r.FeatureTag for r in font[table].table.FeatureList.FeatureRecord}
        with open(os.path.join(out, "features-%s.txt" % key), "w") as f:
            f.write("".join(t + "\n" for t in sorted(tags)))
    with open(os.path.join(out, "outlines.txt"), "w") as f:
        for key, glyphs, locations in OUTLINES:
            font = fonts[key]
            order = font.getGlyphOrder()
            for location in locations:
                glyph_set = font.getGlyphSet(location=location or None)
                for name in glyphs:
                    pen = TokenPen(glyph_set)
                    glyph_set[name].draw(pen)
                    loc = ",".join("%s=%g" % kv for kv in location.items()) or "-"
                    f.write("%s\t%d\t%s\t%s\n" % (key, order.index(name), loc, " ".join(pen.tokens)))
    collection = TTCollection()
    collection.fonts = [TTFont(FONTS["dejavu"]), TTFont(FONTS["karla"])]
    collection.save(os.path.join(out, "collection.ttc"))


if __name__ == "__main__":
    main()
