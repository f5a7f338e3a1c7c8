#!/usr/bin/python3
"""Makes UFOs and designspace documents from installed fonts, with the facts
a reader must find in them, for the UFO tests and the load benchmark.

usage: make_real_sources.py OUTDIR [--dejavu-only]

OUTDIR receives:
  DejaVuSans.ufo, DejaVuSans-Bold.ufo   extracted from the Debian TTFs
  DejaVu.designspace                    format 5, design values through a map
  DejaVu-4.designspace                  the same in format 4.1
  Karla-Light.ufo, Karla-Bold.ufo       static instances of Karla's variable font;
                                        Light also holds a layer "wght500" taken
                                        from the instance at 500
  Karla.designspace                     two masters and a layer source
  brace/Brace.designspace               glyphsLib's masters of the test data's
                                        BraceTestFont.glyphs, with layer sources
  expected.tsv                          one fact a line, tab-separated:
    glyph UFO NAME CODEPOINTS(hex,comma) CONTOURS XMIN YMIN XMAX YMAX  (from the TTF)
    area  UFO NAME AREA        (fontTools' AreaPen on the glif, glyphs without components)
    kern  UFO FIRST SECOND VALUE                                      (kerning.plist read by ufoLib2)
    group UFO NAME MEMBERS(comma)                                     (groups.plist read by ufoLib2)
    count UFO GLYPHS KERNPAIRS GROUPS
    layer UFO LAYER GLYPH WIDTH                                       (UFO layers read by ufoLib2)
"""
import os
import sys

import extractor
import glyphsLib
import ufoLib2
from fontTools.designspaceLib import (AxisDescriptor, DesignSpaceDocument, InstanceDescriptor,
                                      RuleDescriptor, SourceDescriptor)
from fontTools.pens.areaPen import AreaPen
from fontTools.pens.boundsPen import BoundsPen
from fontTools.pens.recordingPen import RecordingPen
from fontTools.ttLib import TTFont
from fontTools.varLib import instancer

DEJAVU = "/usr/share/fonts/truetype/dejavu"
KARLA = "/usr/share/fonts/truetype/karla-variable/Karla[wght].ttf"


def fmt(v):
    return repr(float(v))


def drawn_bounds(glyph):
    """Bounds of what is drawn: a contour of a lone point (a hinting aid in
    DejaVu) draws nothing; one of off-curve points only (a quadratic contour
    whose on-curve points are all implied) does."""
    rec = RecordingPen()
    glyph.draw(rec)
    pen = BoundsPen(None)
    contour = []
    for op, args in rec.value:
        contour.append((op, args))
        if op in ("closePath", "endPath"):
            if any(o not in ("moveTo", "closePath", "endPath") for o, _ in contour):
                for o, a in contour:
                    getattr(pen, o)(*a)
            contour = []
    return pen.bounds


def extract(ttf_path, ufo_path, facts):
    ttf = TTFont(ttf_path)
    ufo = ufoLib2.Font()
    extractor.extractUFO(ttf_path, ufo)
    ufo.save(ufo_path, overwrite=True)
    name = os.path.basename(ufo_path)
    describe_ttf(ttf, name, facts)
    describe_ufo(ufoLib2.Font.open(ufo_path, lazy=False), name, facts)
    return ttf


def describe_ttf(ttf, name, facts):
    glyphs = ttf.getGlyphSet()
    cmap = {}
    for cp, g in sorted(ttf.getBestCmap().items()):
        cmap.setdefault(g, []).append(cp)
    glyf = ttf["glyf"]
    for g in ttf.getGlyphOrder():
        cps = ",".join("%X" % c for c in cmap.get(g, []))
        simple = glyf[g]
        if simple.isComposite():
            contours = -1  # outlines of composites are not compared
            box = ["-"] * 4
        else:
            contours = max(simple.numberOfContours, 0)
            bounds = drawn_bounds(glyphs[g])
            box = [fmt(v) for v in bounds] if bounds else ["-"] * 4
        facts.append(["glyph", name, g, cps or "-", str(contours)] + box)


def describe_ufo(ufo, name, facts):
    for glyph in ufo:
        if glyph.components or not glyph.contours:
            continue
        pen = AreaPen()
        glyph.draw(pen)
        facts.append(["area", name, glyph.name, fmt(pen.value)])
    for (first, second), value in sorted(ufo.kerning.items()):
        facts.append(["kern", name, first, second, fmt(value)])
    for group, members in sorted(ufo.groups.items()):
        facts.append(["group", name, group, ",".join(members)])
    facts.append(["count", name, str(len(ufo)), str(len(ufo.kerning)), str(len(ufo.groups))])


def dejavu(out, facts):
    extract(os.path.join(DEJAVU, "DejaVuSans.ttf"), os.path.join(out, "DejaVuSans.ufo"), facts)
    extract(os.path.join(DEJAVU, "DejaVuSans-Bold.ttf"), os.path.join(out, "DejaVuSans-Bold.ufo"),
            facts)
    for version, file in (("5.0", "DejaVu.designspace"), ("4.1", "DejaVu-4.designspace")):
        doc = DesignSpaceDocument()
        doc.formatVersion = version
        axis = AxisDescriptor()
        axis.name, axis.tag = "Weight", "wght"
        axis.minimum, axis.default, axis.maximum = 400, 400, 700
        axis.map = [(400, 80), (700, 150)]
        doc.addAxis(axis)
        for ufo, style, design in (("DejaVuSans.ufo", None, 80), ("DejaVuSans-Bold.ufo", "Bold", 150)):
            s = SourceDescriptor()
            s.filename, s.styleName = ufo, style
            s.location = {"Weight": design}
            doc.addSource(s)
        inst = InstanceDescriptor()
        inst.styleName, inst.familyName = "Medium", "DejaVu Sans"
        inst.designLocation = {"Weight": 115}
        doc.addInstance(inst)
        rule = RuleDescriptor()
        rule.name = "heavy dollar"
        rule.conditionSets = [[{"name": "Weight", "minimum": 600}]]
        rule.subs = [("dollar", "dollar.alt")]
        doc.addRule(rule)
        doc.write(os.path.join(out, file))


def karla(out, facts):
    vf = TTFont(KARLA)
    paths = {}
    for w in (200, 500, 800):
        inst = instancer.instantiateVariableFont(TTFont(KARLA), {"wght": w})
        paths[w] = os.path.join(out, "karla-%d.ttf" % w)
        inst.save(paths[w])
    del vf
    light = os.path.join(out, "Karla-Light.ufo")
    extract(paths[200], light, facts)
    extract(paths[800], os.path.join(out, "Karla-Bold.ufo"), facts)
    medium = ufoLib2.Font()
    extractor.extractUFO(paths[500], medium)
    font = ufoLib2.Font.open(light, lazy=False)
    layer = font.newLayer("wght500")
    for g in ("a", "b", "o", "n"):
        layer.insertGlyph(medium[g], name=g)
    font.save(light, overwrite=True)
    describe_ttf(TTFont(paths[500]), "Karla-Light.ufo/wght500", facts)
    for w in paths:
        os.remove(paths[w])

    doc = DesignSpaceDocument()
    axis = AxisDescriptor()
    axis.name, axis.tag = "Weight", "wght"
    axis.minimum, axis.default, axis.maximum = 200, 200, 800
    doc.addAxis(axis)
    for ufo, loc, layer_name in (("Karla-Light.ufo", 200, None), ("Karla-Light.ufo", 500, "wght500"),
                                 ("Karla-Bold.ufo", 800, None)):
        s = SourceDescriptor()
        s.filename, s.layerName = ufo, layer_name
        s.location = {"Weight": loc}
        doc.addSource(s)
    doc.write(os.path.join(out, "Karla.designspace"))


def brace(out, facts):
    folder = os.path.join(out, "brace")
    os.makedirs(folder, exist_ok=True)
    source = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "fixtures",
                          "glyphslib", "BraceTestFont.glyphs")
    path = os.path.join(folder, "Brace.designspace")
    glyphsLib.build_masters(source, folder, designspace_path=path)
    doc = DesignSpaceDocument.fromfile(path)
    for s in doc.sources:
        if not s.layerName:
            continue
        ufo = ufoLib2.Font.open(os.path.join(folder, s.filename), lazy=False)
        for g in sorted(ufo.layers[s.layerName], key=lambda g: g.name):
            facts.append(["layer", s.filename, s.layerName, g.name, fmt(g.width)])


def main():
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    facts = []
    dejavu(out, facts)
    if "--dejavu-only" not in sys.argv:
        karla(out, facts)
        brace(out, facts)
    with open(os.path.join(out, "expected.tsv"), "w", encoding="utf-8") as f:
        for row in facts:
            f.write("\t".join(row) + "\n")


if __name__ == "__main__":
    main()
