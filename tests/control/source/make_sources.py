#!/usr/bin/python3
"""Makes a small two-master designspace with its UFOs for the session tests.

usage: make_sources.py OUTDIR

  Light.ufo, Bold.ufo   glyphs A (U+0041), a (U+0061) and a.alt (unencoded);
                        A is a square of side 100 (Light) or 140 (Bold),
                        advance 600 or 700
  Test.designspace      axis wght 100..900, default 400, mapped to design
                        20..180 (80 at the default); Light at design 20
                        (user 100), Bold at design 180 (user 900)
"""
import os
import sys

import ufoLib2
from fontTools.designspaceLib import AxisDescriptor, DesignSpaceDocument, SourceDescriptor

out = sys.argv[1]
os.makedirs(out, exist_ok=True)


def make_ufo(name, side, advance):
    ufo = ufoLib2.Font()
    ufo.info.familyName = "Essai DS"
    ufo.info.styleName = name
    ufo.info.unitsPerEm = 1000
    ufo.info.ascender = 750
    ufo.info.descender = -250
    ufo.info.xHeight = 500
    ufo.info.capHeight = 700
    for glyph_name, code in (("A", 0x41), ("a", 0x61), ("a.alt", None)):
        g = ufo.newGlyph(glyph_name)
        if code is not None:
            g.unicodes = [code]
        g.width = advance
        pen = g.getPen()
        pen.moveTo((0, 0))
        pen.lineTo((0, side))
        pen.lineTo((side, side))
        pen.lineTo((side, 0))
        pen.closePath()
    path = os.path.join(out, name + ".ufo")
    ufo.save(path, overwrite=True)
    return path


doc = DesignSpaceDocument()
axis = AxisDescriptor()
axis.tag, axis.name = "wght", "Weight"
axis.minimum, axis.default, axis.maximum = 100, 400, 900
axis.map = [(100, 20), (400, 80), (900, 180)]
doc.addAxis(axis)
for name, side, advance, design in (("Light", 100, 600, 20), ("Bold", 140, 700, 180)):
    s = SourceDescriptor()
    s.path = make_ufo(name, side, advance)
    s.filename = name + ".ufo"
    s.name = name
    s.styleName = name
    s.familyName = "Essai DS"
    s.location = {"Weight": design}
    doc.addSource(s)
doc.write(os.path.join(out, "Test.designspace"))
