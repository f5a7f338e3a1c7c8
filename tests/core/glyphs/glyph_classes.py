#!/usr/bin/python3
"""The glyph classes the designer's build writes for a Glyphs file, as
glyphsLib writes them (base, ligature, mark), from the master named MASTER:
    glyph_classes.py FILE.glyphs MASTER
prints one line per classed glyph: its name and its class (tab)."""
import logging
import re
import sys

import glyphsLib
from glyphsLib.builder.features import _build_gdef

logging.disable(logging.CRITICAL)
try:
    # The alternate glyphs exist once the designspace is made.
    document = glyphsLib.to_designspace(glyphsLib.GSFont(sys.argv[1]), minimal=True)
    ufos = [source.font for source in document.sources if source.layerName is None]
except ValueError:  # axes the designspace cannot hold: the masters alone
    ufos = glyphsLib.load_to_ufos(sys.argv[1], minimal=True)
for ufo in ufos:
    if ufo.info.styleName != sys.argv[2]:
        continue
    text = _build_gdef(ufo) or ""
    body = text[text.find("GlyphClassDef") + len("GlyphClassDef"):text.find(";")]
    for words, kind in zip(body.split(","), ("base", "ligature", "mark")):
        for name in re.sub(r"#.*", "", words).replace("[", " ").replace("]", " ").split():
            print(f"{name}\t{kind}")
