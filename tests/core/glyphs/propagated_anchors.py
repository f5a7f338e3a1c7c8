#!/usr/bin/python3
"""The anchors each master's glyphs have once the designer's build has
given composites those of their components, as glyphsLib gives them:
    propagated_anchors.py FILE.glyphs
prints one line per anchor: master name, glyph, anchor, x, y (tabs)."""
import logging
import sys

import glyphsLib

logging.disable(logging.CRITICAL)
for ufo in glyphsLib.load_to_ufos(sys.argv[1], minimal=True, propagate_anchors=True):
    for glyph in ufo:
        for a in glyph.anchors:
            print(f"{ufo.info.styleName}\t{glyph.name}\t{a.name}\t{a.x:.4f}\t{a.y:.4f}")
