#!/usr/bin/python3
"""Reads an exported designspace or UFO with fontTools' own readers, in their
strict mode, and prints what the tests compare."""
import json
import os
import sys

from fontTools.designspaceLib import DesignSpaceDocument
from fontTools.pens.basePen import BasePen
from fontTools.pens.pointPen import PointToSegmentPen
from fontTools.ufoLib import UFOReader

# With --segments, each glyph's drawn segments too, one line a glyph:
#   segments LAYER NAME: L x0 y0 x1 y1; Q ...; C ...;
# a closed contour's closing line included, numbers as "%.9g".
SEGMENTS = "--segments" in sys.argv


class SegmentPrinter(BasePen):
    def __init__(self):
        super().__init__(None)
        self.parts = []
        self.start = self.current = None

    def add(self, kind, *points):
        coords = [self.current] + list(points)
        self.parts.append(kind + "".join(" %.9g %.9g" % (x, y) for x, y in coords) + ";")
        self.current = points[-1]

    def _moveTo(self, pt):
        self.start = self.current = pt

    def _lineTo(self, pt):
        self.add("L", pt)

    def _qCurveToOne(self, pt1, pt2):
        self.add("Q", pt1, pt2)

    def _curveToOne(self, pt1, pt2, pt3):
        self.add("C", pt1, pt2, pt3)

    def _closePath(self):
        if self.current != self.start:
            self.add("L", self.start)

    def _endPath(self):
        pass


def read_ufo(path):
    reader = UFOReader(path, validate=True)
    class Info:
        pass
    info = Info()
    reader.readInfo(info)
    reader.readGroups()
    reader.readKerning()
    lib = reader.readLib()
    reader.readFeatures()
    for key in ("com.github.googlei18n.ufo2ft.featureWriters", "com.github.googlei18n.ufo2ft.filters"):
        if key in lib:
            print("ufolib", os.path.basename(path), key, json.dumps(lib[key], sort_keys=True))
    for layer in reader.getLayerNames():
        glyph_set = reader.getGlyphSet(layer, validateRead=True)
        for name in glyph_set.keys():
            printer = SegmentPrinter()
            glyph_set.readGlyph(name, pointPen=PointToSegmentPen(printer), validate=True)
            if SEGMENTS:
                print("segments", layer, name + ":", " ".join(printer.parts))
        print("layer", layer, len(glyph_set))
    print("ufo", path, info.familyName, info.styleName, info.openTypeOS2WeightClass)


path = [a for a in sys.argv[1:] if not a.startswith("--")][0]
if path.endswith(".designspace"):
    doc = DesignSpaceDocument.fromfile(path)
    for axis in doc.axes:
        print("axis", axis.tag, axis.name, axis.minimum, axis.default, axis.maximum, axis.map)
    for source in doc.sources:
        print("source", source.filename, source.layerName, dict(source.location))
        if source.layerName is None:
            read_ufo(source.path)
    for rule in doc.rules:
        print("rule", rule.name, json.dumps(rule.conditionSets, sort_keys=True), rule.subs)
    print("processing", "last" if doc.rulesProcessingLast else "first")
    print("dslib", json.dumps(doc.lib, sort_keys=True))
else:
    read_ufo(path)
