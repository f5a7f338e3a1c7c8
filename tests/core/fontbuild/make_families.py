#!/usr/bin/python3
"""Makes source families from installed fonts, for the build tests:
two instances of Karla tied by a designspace, and DejaVu Sans with Sans
Bold (which do not interpolate). Usage: make_families.py OUT_FOLDER"""
import os
import sys

import extractor
import ufoLib2
from fontTools.designspaceLib import AxisDescriptor, DesignSpaceDocument, SourceDescriptor
from fontTools.ttLib import TTFont
from fontTools.varLib import instancer

KARLA = "/usr/share/fonts/truetype/karla-variable/Karla[wght].ttf"
DEJAVU = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"
DEJAVU_BOLD = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"


def to_ufo(ttf_path, ufo_path, style):
    ufo = ufoLib2.Font()
    extractor.extractUFO(ttf_path, ufo, doKerning=False, doInfo=True)
    ufo.info.styleName = style
    ufo.features.text = ""
    ufo.save(ufo_path, overwrite=True)


def designspace(out, name, family, sources):
    doc = DesignSpaceDocument()
    axis = AxisDescriptor()
    axis.tag, axis.name = "wght", "Weight"
    axis.minimum, axis.default, axis.maximum = sources[0][1], sources[0][1], sources[-1][1]
    doc.addAxis(axis)
    for filename, wght, style in sources:
        s = SourceDescriptor()
        s.filename, s.familyName, s.styleName = filename, family, style
        s.location = {"Weight": wght}
        doc.addSource(s)
    doc.write(os.path.join(out, name))


def main(out):
    os.makedirs(out, exist_ok=True)
    for wght, style in ((200, "ExtraLight"), (800, "ExtraBold")):
        ttf = os.path.join(out, f"Karla-{style}.ttf")
        font = instancer.instantiateVariableFont(TTFont(KARLA), {"wght": wght})
        font.save(ttf)
        to_ufo(ttf, os.path.join(out, f"Karla-{style}.ufo"), style)
    designspace(out, "Karla.designspace", "Karla",
                [("Karla-ExtraLight.ufo", 200, "ExtraLight"), ("Karla-ExtraBold.ufo", 800, "ExtraBold")])
    if "--dejavu" in sys.argv:
        to_ufo(DEJAVU, os.path.join(out, "DejaVuSans.ufo"), "Book")
        to_ufo(DEJAVU_BOLD, os.path.join(out, "DejaVuSans-Bold.ufo"), "Bold")
        designspace(out, "DejaVu.designspace", "DejaVu Sans",
                    [("DejaVuSans.ufo", 400, "Book"), ("DejaVuSans-Bold.ufo", 700, "Bold")])


main(sys.argv[1])
