#!/usr/bin/python3
"""Makes the family bench/build measures the compiler's filters on: Debian's
Inter instanced at three weights, each instance a UFO drawn in cubic curves
as designers draw (every quadratic piece raised to the cubic it is), with
the anchors of its mark attachments on the glyphs drawn with contours (the
composites get theirs from the build) and its glyph order; with --kerning
also its glyph-to-glyph kerning pairs (some 16,000, whose feature
compilation then outweighs the rest of either build). Three designspaces of the same drawings, each beside its own UFOs:

    OUT/plain/Inter.designspace      no filters listed
    OUT/filters/Inter.designspace    the filters real families list, all of
                                     which leave contours as drawn:
                                     propagateAnchors,
                                     decomposeTransformedComponents,
                                     flattenComponents (before the
                                     conversion, as Google Fonts sources do)
    OUT/slanted/Inter.designspace    the same and a transformation that
                                     slants every outline, a filter that
                                     changes contours (sortContours would,
                                     but it orders Inter's masters apart)

    /usr/bin/python3 bench/make_filtered_family.py OUT [--glyphs=N] [--kerning]

--glyphs=N keeps the first N glyphs of the font and the glyphs their
components use (the whole font, 2,548 glyphs, by default).
"""
import os
import shutil
import sys

import ufoLib2
from fontTools.designspaceLib import AxisDescriptor, DesignSpaceDocument, SourceDescriptor
from fontTools.pens.pointPen import SegmentToPointPen
from fontTools.pens.basePen import BasePen
from fontTools.ttLib import TTFont
from fontTools.varLib import instancer
from source_glyphs import kept_glyphs

INTER = "/usr/share/fonts/truetype/inter-vf/Inter-roman.var.ttf"
MASTERS = ((100, "Thin"), (400, "Regular"), (900, "Black"))

KEPT_FILTERS = [
    {"name": "propagateAnchors", "pre": True},
    {"name": "decomposeTransformedComponents", "pre": True},
    {"name": "flattenComponents", "pre": True},
]
VARIANTS = (
    ("plain", None),
    ("filters", KEPT_FILTERS),
    ("slanted", KEPT_FILTERS + [{"name": "transformations", "kwargs": {"Slant": 8}, "pre": True}]),
)


class CubicPen(BasePen):
    """Draws quadratic pieces into a segment pen as the cubics they are."""

    def __init__(self, out):
        super().__init__(None)
        self.out = out

    def _moveTo(self, p):
        self.out.moveTo(p)

    def _lineTo(self, p):
        self.out.lineTo(p)

    def _curveToOne(self, a, b, c):
        self.out.curveTo(a, b, c)

    def _qCurveToOne(self, a, b):
        p0 = self._getCurrentPoint()
        c1 = (p0[0] + 2.0 / 3.0 * (a[0] - p0[0]), p0[1] + 2.0 / 3.0 * (a[1] - p0[1]))
        c2 = (b[0] + 2.0 / 3.0 * (a[0] - b[0]), b[1] + 2.0 / 3.0 * (a[1] - b[1]))
        self.out.curveTo(c1, c2, b)

    def _closePath(self):
        self.out.closePath()

    def _endPath(self):
        self.out.endPath()


def mark_anchors(font):
    """Anchors by glyph: (name, x, y), from the mark-to-base and mark-to-mark
    lookups, each mark class an anchor of its own name."""
    anchors = {}
    if "GPOS" not in font:
        return anchors
    seen = set()
    for lookup in font["GPOS"].table.LookupList.Lookup:
        for sub in lookup.SubTable:
            if lookup.LookupType == 9:
                sub = sub.ExtSubTable
            kind = sub.LookupType if hasattr(sub, "LookupType") else lookup.LookupType
            if kind not in (4, 6):
                continue
            prefix = "m" if kind == 6 else ""
            marks = sub.MarkCoverage.glyphs if kind == 4 else sub.Mark1Coverage.glyphs
            bases = sub.BaseCoverage.glyphs if kind == 4 else sub.Mark2Coverage.glyphs
            mark_array = sub.MarkArray if kind == 4 else sub.Mark1Array
            base_array = sub.BaseArray.BaseRecord if kind == 4 else sub.Mark2Array.Mark2Record
            tag = f"{prefix}{len(seen)}"
            for name, record in zip(marks, mark_array.MarkRecord):
                key = (name, tag, record.Class)
                if key not in seen:
                    seen.add(key)
                    anchor = record.MarkAnchor
                    anchors.setdefault(name, {})[f"_{tag}c{record.Class}"] = (anchor.XCoordinate, anchor.YCoordinate)
            for name, record in zip(bases, base_array):
                cells = record.BaseAnchor if kind == 4 else record.Mark2Anchor
                for cls, anchor in enumerate(cells):
                    if anchor is not None:
                        anchors.setdefault(name, {})[f"{tag}c{cls}"] = (anchor.XCoordinate, anchor.YCoordinate)
    return anchors


def pair_kerning(font):
    """The glyph-to-glyph pairs of the kerning lookups, first value wins."""
    pairs = {}
    if "GPOS" not in font:
        return pairs
    for lookup in font["GPOS"].table.LookupList.Lookup:
        for sub in lookup.SubTable:
            if lookup.LookupType == 9:
                sub = sub.ExtSubTable
            if getattr(sub, "LookupType", lookup.LookupType) != 2 or sub.Format != 1:
                continue
            for first, pair_set in zip(sub.Coverage.glyphs, sub.PairSet):
                for record in pair_set.PairValueRecord:
                    value = getattr(record.Value1, "XAdvance", 0) if record.Value1 else 0
                    if value:
                        pairs.setdefault((first, record.SecondGlyph), value)
    return pairs


def ufo_of(font, style, names, kerning):
    """The instance as a UFO of cubic drawings."""
    ufo = ufoLib2.Font()
    ufo.info.familyName = "Inter Bench"
    ufo.info.styleName = style
    ufo.info.unitsPerEm = font["head"].unitsPerEm
    ufo.info.ascender = font["hhea"].ascent
    ufo.info.descender = font["hhea"].descent
    ufo.info.xHeight = getattr(font["OS/2"], "sxHeight", 0) or 0
    ufo.info.capHeight = getattr(font["OS/2"], "sCapHeight", 0) or 0
    ufo.info.versionMajor, ufo.info.versionMinor = 1, 0
    cmap = {}
    for cp, name in font.getBestCmap().items():
        cmap.setdefault(name, []).append(cp)
    glyph_set = font.getGlyphSet()
    glyf = font["glyf"]
    anchors = mark_anchors(font)
    kept = set(names)
    for name in names:
        glyph = ufo.newGlyph(name)
        glyph.width = font["hmtx"][name][0]
        glyph.unicodes = sorted(cmap.get(name, []))
        source = glyf[name]
        if source.isComposite():
            for c in source.components:
                transform = (1, 0, 0, 1, c.x, c.y)
                if hasattr(c, "transform"):
                    (xx, xy), (yx, yy) = c.transform
                    transform = (xx, xy, yx, yy, c.x, c.y)
                glyph.components.append(ufoLib2.objects.Component(c.glyphName, transform))
        else:
            glyph_set[name].draw(CubicPen(SegmentToPointPen(glyph.getPointPen())))
            # Only drawn glyphs carry anchors: the composites take theirs
            # from their components at the build, as in real sources.
            for anchor_name, (x, y) in sorted(anchors.get(name, {}).items()):
                glyph.appendAnchor({"name": anchor_name, "x": x, "y": y})
    ufo.lib["public.glyphOrder"] = list(names)
    for (first, second), value in (pair_kerning(font) if kerning else {}).items():
        if first in kept and second in kept:
            ufo.kerning[first, second] = value
    return ufo


def main():
    args = [a for a in sys.argv[1:] if not a.startswith("--")]
    if len(args) != 1:
        sys.exit(__doc__)
    out = args[0]
    count = None
    for a in sys.argv[1:]:
        if a.startswith("--glyphs="):
            count = int(a.split("=", 1)[1])
    variable = TTFont(INTER)
    masters = []
    for wght, style in MASTERS:
        instance = instancer.instantiateVariableFont(TTFont(INTER), {"wght": wght})
        masters.append((wght, style, ufo_of(instance, style, kept_glyphs(variable, count), "--kerning" in sys.argv)))
    for folder, filters in VARIANTS:
        where = os.path.join(out, folder)
        shutil.rmtree(where, ignore_errors=True)
        os.makedirs(where)
        doc = DesignSpaceDocument()
        axis = AxisDescriptor()
        axis.tag, axis.name = "wght", "Weight"
        axis.minimum, axis.default, axis.maximum = MASTERS[0][0], MASTERS[1][0], MASTERS[-1][0]
        doc.addAxis(axis)
        for wght, style, ufo in masters:
            if filters is None:
                ufo.lib.pop("com.github.googlei18n.ufo2ft.filters", None)
            else:
                ufo.lib["com.github.googlei18n.ufo2ft.filters"] = [dict(f) for f in filters]
            filename = f"Inter-{style}.ufo"
            ufo.save(os.path.join(where, filename), overwrite=True)
            source = SourceDescriptor()
            source.filename, source.familyName, source.styleName = filename, "Inter Bench", style
            source.location = {"Weight": wght}
            doc.addSource(source)
        doc.write(os.path.join(where, "Inter.designspace"))
        print(os.path.join(where, "Inter.designspace"))


main()
