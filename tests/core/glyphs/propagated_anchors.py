#!/usr/bin/python3
"""The anchors each master's glyphs have once the designer's build has
given composites those of their components (unless the font's "Propagate
Anchors" says 0), as glyphsLib gives them, alternate glyphs included:
    propagated_anchors.py FILE.glyphs
prints one line per anchor: master name, glyph, anchor, x, y (tabs)."""
import logging
import sys

import glyphsLib

logging.disable(logging.CRITICAL)
try:
    # The alternate glyphs exist once the designspace is made.
    document = glyphsLib.to_designspace(glyphsLib.GSFont(sys.argv[1]), minimal=True)
    ufos = [source.font for source in document.sources if source.layerName is None]
except ValueError:  # axes the designspace cannot hold: the masters alone
    ufos = glyphsLib.load_to_ufos(sys.argv[1], minimal=True)
for ufo in ufos:
    for glyph in ufo:
        for a in glyph.anchors:
            print(f"{ufo.info.styleName}\t{glyph.name}\t{a.name}\t{a.x:.4f}\t{a.y:.4f}")
