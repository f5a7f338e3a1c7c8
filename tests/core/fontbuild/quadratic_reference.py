#!/usr/bin/python3
"""Real cubic outlines and the compiler's own conversion of them, for the
tests of the conversion done before the hand-over:
    quadratic_reference.py make OUT.ufo     Comic Neue (CFF) as a UFO
    quadratic_reference.py convert UFO      every glyph as the static
        compiler's preprocessor leaves it, one point a line:
        "NAME CONTOUR TYPE X Y SMOOTH" (TYPE "off" for off-curve points,
        numbers as repr gives them)"""
import sys

COMIC = "/usr/share/fonts/opentype/comic-neue/ComicNeue-Regular.otf"


def make(out):
    import extractor
    import ufoLib2

    ufo = ufoLib2.Font()
    extractor.extractUFO(COMIC, ufo, doKerning=False, doInfo=True)
    ufo.features.text = ""
    ufo.save(out, overwrite=True)


def convert(path):
    import ufoLib2
    from ufo2ft.preProcessor import TTFPreProcessor

    ufo = ufoLib2.Font.open(path)
    glyph_set = TTFPreProcessor(ufo).process()
    out = []
    for name in sorted(glyph_set.keys()):
        for k, contour in enumerate(glyph_set[name].contours):
            for p in contour.points:
                out.append("%s %d %s %r %r %d" % (name, k, p.type or "off", float(p.x), float(p.y),
                                                  1 if p.smooth else 0))
    sys.stdout.write("\n".join(out) + "\n")


if sys.argv[1] == "make":
    make(sys.argv[2])
else:
    convert(sys.argv[2])
