#!/usr/bin/python3
"""The compiler's joint conversion of a designspace's sources to quadratic,
for the tests of the conversion done before the hand-over:
    variable_quadratic_reference.py DESIGNSPACE
prints every glyph of every source as the variable compiler's preprocessor
converts it (before it decomposes anything), one point a line:
"FILE LAYER NAME CONTOUR TYPE X Y", tab-separated (LAYER "-" for the default layer, TYPE
"off" for off-curve points, numbers as repr gives them)."""
import sys

import ufoLib2
from fontTools.cu2qu.ufo import DEFAULT_MAX_ERR, fonts_to_quadratic
from fontTools.designspaceLib import DesignSpaceDocument
from ufo2ft.util import _GlyphSet


def main(path):
    document = DesignSpaceDocument.fromfile(path)
    document.loadSourceFonts(ufoLib2.Font.open)
    skipped = set(document.lib.get("public.skipExportGlyphs", []))
    for source in document.sources:
        skipped.update(source.font.lib.get("public.skipExportGlyphs", []))
    glyph_sets = [_GlyphSet.from_layer(s.font, s.layerName, copy=True, skipExportGlyphs=skipped)
                  for s in document.sources]
    errors = [DEFAULT_MAX_ERR * s.font.info.unitsPerEm for s in document.sources]
    fonts_to_quadratic(glyph_sets, max_err=errors, reverse_direction=True, remember_curve_type=False)
    out = []
    for source, glyph_set in zip(document.sources, glyph_sets):
        for name in sorted(glyph_set.keys()):
            for k, contour in enumerate(glyph_set[name].contours):
                for p in contour.points:
                    out.append("%s\t%s\t%s\t%d\t%s\t%r\t%r" % (source.filename, source.layerName or "-", name, k,
                                                         p.type or "off", float(p.x), float(p.y)))
    sys.stdout.write("\n".join(out) + "\n")


main(sys.argv[1])
