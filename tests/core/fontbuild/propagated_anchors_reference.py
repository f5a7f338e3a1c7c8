#!/usr/bin/python3
"""The compiler's own anchor propagation on a UFO, for the build tests:
each glyph's anchors after the filter, one "glyph<TAB>anchor<TAB>x<TAB>y"
line each, glyphs by name, anchors in the glyph's order.

    propagated_anchors_reference.py UFO
"""
import sys

import ufoLib2
from ufo2ft.filters.propagateAnchors import PropagateAnchorsFilter

font = ufoLib2.Font.open(sys.argv[1])
PropagateAnchorsFilter()(font)
for name in sorted(font.keys()):
    for anchor in font[name].anchors:
        print(f"{name}\t{anchor.name}\t{anchor.x!r}\t{anchor.y!r}")
