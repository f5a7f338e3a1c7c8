#!/usr/bin/python3
"""Reads an exported designspace or UFO with fontTools' own readers, in their
strict mode, and prints what the tests compare."""
import sys

from fontTools.designspaceLib import DesignSpaceDocument
from fontTools.ufoLib import UFOReader


def read_ufo(path):
    reader = UFOReader(path, validate=True)
    class Info:
        pass
    info = Info()
    reader.readInfo(info)
    reader.readGroups()
    reader.readKerning()
    reader.readLib()
    reader.readFeatures()
    for layer in reader.getLayerNames():
        glyph_set = reader.getGlyphSet(layer, validateRead=True)
        for name in glyph_set.keys():
            glyph_set.readGlyph(name, validate=True)
        print("layer", layer, len(glyph_set))
    print("ufo", path, info.familyName, info.styleName, info.openTypeOS2WeightClass)


path = sys.argv[1]
if path.endswith(".designspace"):
    doc = DesignSpaceDocument.fromfile(path)
    for axis in doc.axes:
        print("axis", axis.tag, axis.name, axis.minimum, axis.default, axis.maximum, axis.map)
    for source in doc.sources:
        print("source", source.filename, source.layerName, dict(source.location))
        if source.layerName is None:
            read_ufo(source.path)
    for rule in doc.rules:
        print("rule", rule.name, rule.conditionSets, rule.subs)
else:
    read_ufo(path)
