#!/usr/bin/python3
"""Writes a TrueType font's outlines as a UFO of quadratic contours, points
as the font holds them:
    quadratic_ufo.py FONT UFO [COUNT]
COUNT keeps the first glyphs of the font's order (composites whose bases are
all kept). Contours of a lone point, which a build leaves out, are left out."""
import sys

import ufoLib2
from fontTools.pens.recordingPen import RecordingPointPen
from fontTools.ttLib import TTFont

source, target = sys.argv[1], sys.argv[2]
count = int(sys.argv[3]) if len(sys.argv) > 3 else None
font = TTFont(source)
order = font.getGlyphOrder()
chosen = order[:count] if count else order
glyf = font["glyf"]
hmtx = font["hmtx"]
unicodes = {}
for code, name in font.getBestCmap().items():
    unicodes.setdefault(name, []).append(code)

ufo = ufoLib2.Font()
ufo.info.familyName = "Quadratic"
ufo.info.styleName = "Regular"
ufo.info.unitsPerEm = font["head"].unitsPerEm
ufo.info.ascender = font["hhea"].ascent
ufo.info.descender = font["hhea"].descent
kept = set()
for name in chosen:
    glyph = glyf[name]
    if glyph.isComposite() and any(c.glyphName not in kept for c in glyph.components):
        continue
    u = ufo.newGlyph(name)
    u.width = hmtx[name][0]
    u.unicodes = sorted(unicodes.get(name, []))
    recording = RecordingPointPen()
    glyph.drawPoints(recording, glyf)
    pen = u.getPointPen()
    contour = []
    for call in recording.value + [("beginPath", (), {})]:
        if call[0] == "beginPath" and contour:
            if sum(1 for c in contour if c[0] == "addPoint") > 1:
                for method, args, kwargs in contour:
                    getattr(pen, method)(*args, **kwargs)
            contour = []
        if call[0] == "addComponent":
            pen.addComponent(*call[1], **call[2])
        else:
            contour.append(call)
    kept.add(name)
ufo.lib["public.glyphOrder"] = [n for n in chosen if n in kept]
ufo.save(target, overwrite=True)
