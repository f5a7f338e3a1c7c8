#!/usr/bin/python3
"""Make a 2-master Glyphs source from an installed TrueType font, for bench/build.

    /usr/bin/python3 bench/make_glyphs_source.py [FONT.ttf] [OUT.glyphs] [COUNT]

Defaults: /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf, /tmp/bench-2m.glyphs,
2000 glyphs. The first COUNT glyphs of the font (the glyphs their components use
kept, so the count can be a little higher) are drawn into a light master as
they are; the bold master is the same outlines widened by a uniform transform
of every point, advance, anchor and kerning value, so both masters are
compatible by construction. Anchors are a top and a bottom anchor per base
glyph, and kerning comes from the font's GPOS pair adjustments between kept
glyphs, so the Glyphs source carries mark and kern features to generate.
The result is written with glyphsLib.to_glyphs and never inside the repository.
"""
import sys

import glyphsLib
import ufoLib2
from fontTools.designspaceLib import AxisDescriptor, DesignSpaceDocument, SourceDescriptor
from fontTools.pens.pointPen import SegmentToPointPen
from fontTools.pens.transformPen import TransformPointPen
from fontTools.ttLib import TTFont
from source_glyphs import kept_glyphs

SRC = sys.argv[1] if len(sys.argv) > 1 else "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"
OUT = sys.argv[2] if len(sys.argv) > 2 else "/tmp/bench-2m.glyphs"
COUNT = int(sys.argv[3]) if len(sys.argv) > 3 else 2000

WIDEN = 1.15  # the bold master: x scaled, y kept
SHEAR = 0.0


def pair_kerning(tt, names, limit=4000):
    """Glyph-to-glyph x-advance pairs from the GPOS pair lookups, first come first kept."""
    kept = set(names)
    pairs = {}
    if "GPOS" not in tt:
        return pairs
    for lookup in tt["GPOS"].table.LookupList.Lookup:
        subs = lookup.SubTable
        if lookup.LookupType == 9:
            subs = [s.ExtSubTable for s in subs]
        for sub in subs:
            if getattr(sub, "LookupType", 2) != 2 or len(pairs) >= limit:
                continue
            if sub.Format == 1:
                for first, pset in zip(sub.Coverage.glyphs, sub.PairSet):
                    for rec in pset.PairValueRecord if first in kept else ():
                        v = getattr(rec.Value1, "XAdvance", 0) if rec.Value1 else 0
                        if v and rec.SecondGlyph in kept:
                            pairs.setdefault((first, rec.SecondGlyph), v)
            elif sub.Format == 2:
                by_class2 = {}
                for g, c in sub.ClassDef2.classDefs.items():
                    if g in kept:
                        by_class2.setdefault(c, []).append(g)
                for first in sub.Coverage.glyphs:
                    if first not in kept:
                        continue
                    row = sub.Class1Record[sub.ClassDef1.classDefs.get(first, 0)].Class2Record
                    for c2, seconds in by_class2.items():
                        v = getattr(row[c2].Value1, "XAdvance", 0) if row[c2].Value1 else 0
                        for second in seconds if v else ():
                            pairs.setdefault((first, second), v)
                    if len(pairs) >= limit:
                        break
    return pairs


def master(tt, names, cmap, kerning, scale, style):
    ufo = ufoLib2.Font()
    upm = tt["head"].unitsPerEm
    ufo.info.familyName = "Bench Sans"
    ufo.info.styleName = style
    ufo.info.unitsPerEm = upm
    ufo.info.ascender = tt["hhea"].ascent
    ufo.info.descender = tt["hhea"].descent
    ufo.info.xHeight = getattr(tt["OS/2"], "sxHeight", 0) or int(upm * 0.55)
    ufo.info.capHeight = getattr(tt["OS/2"], "sCapHeight", 0) or int(upm * 0.73)
    ufo.info.italicAngle = 0
    gs = tt.getGlyphSet()
    glyf = tt["glyf"]
    hmtx = tt["hmtx"]
    transform = (scale, 0, SHEAR, 1, 0, 0)
    for name in names:
        g = ufo.newGlyph(name)
        g.width = round(hmtx[name][0] * scale)
        g.unicodes = sorted(cmap.get(name, []))
        pen = TransformPointPen(g.getPointPen(), transform)
        if glyf[name].isComposite():
            for c in glyf[name].components:
                x, y = getattr(c, "x", 0), getattr(c, "y", 0)
                (xx, xy), (yx, yy) = getattr(c, "transform", ((1, 0), (0, 1)))
                # The offset moves with the outlines; the component's own matrix is kept,
                # since the glyph it places is already widened.
                g.getPointPen().addComponent(c.glyphName, (xx, xy, yx, yy, round(x * scale + SHEAR * y), y))
        else:
            gs[name].draw(SegmentToPointPen(pen))
        if not glyf[name].isComposite() and g.unicodes:
            w = hmtx[name][0]
            top = ufo.info.capHeight if name[:1].isupper() else ufo.info.xHeight
            g.appendAnchor({"name": "top", "x": round(w / 2 * scale), "y": top})
            g.appendAnchor({"name": "bottom", "x": round(w / 2 * scale), "y": 0})
    for (a, b), v in kerning.items():
        ufo.kerning[(a, b)] = round(v * scale)
    ufo.glyphOrder = names
    return ufo


def main():
    tt = TTFont(SRC)
    names = kept_glyphs(tt, COUNT)
    cmap = {}
    for cp, name in tt.getBestCmap().items():
        cmap.setdefault(name, set()).add(cp)
    kerning = pair_kerning(tt, names)
    ds = DesignSpaceDocument()
    axis = AxisDescriptor()
    axis.name, axis.tag, axis.minimum, axis.default, axis.maximum = "Weight", "wght", 400, 400, 700
    ds.addAxis(axis)
    for style, value, scale in (("Regular", 400, 1.0), ("Bold", 700, WIDEN)):
        src = SourceDescriptor()
        src.font = master(tt, names, cmap, kerning, scale, style)
        src.familyName, src.styleName = "Bench Sans", style
        src.name = style
        src.location = {"Weight": value}
        ds.addSource(src)
    gsfont = glyphsLib.to_glyphs(ds, minimize_ufo_diffs=False)
    gsfont.save(OUT)
    print(f"{OUT}: {len(names)} glyphs, 2 masters, {len(kerning)} kerning pairs")


if __name__ == "__main__":
    main()
