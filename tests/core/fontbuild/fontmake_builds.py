#!/usr/bin/python3
"""Builds the sources of the comparison with fontmake, as a designer builds
them from the shell:
    fontmake_builds.py FIXTURES OUT
Makes the Karla designspace and DejaVu Sans UFO (make_families.py), a
Glyphs file, a UFO whose lib speaks to the compiler and a designspace whose
default source comes second, all from the Accents UFO, a designspace whose
lib speaks to the compiler and one of rules, under OUT, then
writes OUT/NAME.ttf for each source, or OUT/NAME.error with fontmake's last
lines."""
import os
import subprocess
import sys

import glyphsLib
import ufoLib2
import ufoLib2.objects

fixtures, out = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
here = os.path.dirname(os.path.abspath(__file__))
os.makedirs(out, exist_ok=True)
subprocess.run(["/usr/bin/python3", os.path.join(here, "make_families.py"), out, "--dejavu"], check=True)

# A Glyphs file of the accents UFO: its composites carry no anchors of
# their own, and its categories are the glyph data's.
accents = ufoLib2.Font.open(os.path.join(fixtures, "ufo", "Accents.ufo"))
del accents.lib["public.openTypeCategories"]
glyphsLib.to_glyphs([accents], minimize_ufo_diffs=False).save(os.path.join(out, "Accents.glyphs"))

# The Accents UFO as a UFO exported from a Glyphs source carries it: its
# lib asks the compiler to give the composites their components' anchors,
# maps "a" with U+FE00 to a variant and names the production glyphs.
lib_keys = ufoLib2.Font.open(os.path.join(fixtures, "ufo", "Accents.ufo"))
composites = [g.name for g in lib_keys if g.components]
alt = lib_keys.newGlyph("a.alt")
alt.width = lib_keys["a"].width
pen = alt.getPen()
pen.moveTo((100, 0)), pen.lineTo((500, 0)), pen.lineTo((300, 400)), pen.closePath()
lib_keys.glyphOrder = lib_keys.glyphOrder + ["a.alt"]
lib_keys.lib["com.github.googlei18n.ufo2ft.filters"] = [
    {"name": "propagateAnchors", "pre": True, "include": sorted(composites)}]
lib_keys.lib["public.unicodeVariationSequences"] = {"FE00": {"0061": "a.alt"}}
lib_keys.lib["public.postscriptNames"] = {"agrave": "uni00E0", "adieresis": "uni00E4", "a.alt": "a.ss01"}
lib_keys.save(os.path.join(out, "LibKeys.ufo"), overwrite=True)

# Filters that leave glyphs without components as drawn, before and after
# the conversion: anchors propagated, composites with a transformed
# component decomposed, nested composites flattened. "a.flip" mirrors "a",
# "agrave.alt" nests a composite.
def with_filters(font, filters):
    flip = font.newGlyph("a.flip")
    flip.width = font["a"].width
    flip.unicodes = [0xE000]
    flip.components.append(ufoLib2.objects.Component("a", (-1, 0, 0, 1, flip.width, 0)))
    nested = font.newGlyph("agrave.alt")
    nested.width = font["agrave"].width
    nested.unicodes = [0xE001]
    nested.components.append(ufoLib2.objects.Component("agrave", (1, 0, 0, 1, 0, 0)))
    font.glyphOrder = font.glyphOrder + ["a.flip", "agrave.alt"]
    font.lib["com.github.googlei18n.ufo2ft.filters"] = filters
    return font


with_filters(ufoLib2.Font.open(os.path.join(fixtures, "ufo", "Accents.ufo")),
             [{"name": "propagateAnchors", "pre": True},
              # "pre" as an integer, as a hand-written lib may give it.
              {"name": "decomposeTransformedComponents", "pre": 1},
              {"name": "flattenComponents"}]).save(os.path.join(out, "Filters.ufo"), overwrite=True)

# The same on the two Karla masters, the decomposition after the conversion.
for style in ("ExtraLight", "ExtraBold"):
    master = ufoLib2.Font.open(os.path.join(out, "Karla-" + style + ".ufo"))
    if "agrave" not in master:
        raise SystemExit("Karla has no agrave")
    with_filters(master, [{"name": "propagateAnchors", "pre": True},
                          {"name": "decomposeTransformedComponents"}])
    master.save(os.path.join(out, "FilteredKarla-" + style + ".ufo"), overwrite=True)
with open(os.path.join(out, "Karla.designspace"), encoding="utf-8") as f:
    text = f.read()
with open(os.path.join(out, "FilteredKarla.designspace"), "w", encoding="utf-8") as f:
    f.write(text.replace('filename="Karla-', 'filename="FilteredKarla-'))

# A designspace whose first source is not the default one: only the
# default's features hold "liga" (and "salt").
from fontTools.designspaceLib import AxisDescriptor, DesignSpaceDocument, SourceDescriptor
document = DesignSpaceDocument()
document.addAxis(AxisDescriptor(tag="wght", name="Weight", minimum=300, default=400, maximum=400))
for style, weight, features in (("Light", 300, ""),
                                ("Regular", 400, "feature liga { sub l s by o; } liga;\n"
                                                 "feature salt { sub a by s; } salt;\n")):
    master = ufoLib2.Font.open(os.path.join(fixtures, "ufo", "Accents.ufo"))
    master.info.styleName = style
    master.features.text = features
    master.save(os.path.join(out, "Default-" + style + ".ufo"), overwrite=True)
    document.addSource(SourceDescriptor(filename="Default-" + style + ".ufo", styleName=style,
                                        location={"Weight": weight}))
document.write(os.path.join(out, "Default.designspace"))

# Ligatures a reviewer fixed (f + i, f + f, f_f + i), and the same font with
# the rules the fixes stand for written by hand: "ffi" is f_f_i.
ligatures = ufoLib2.Font()
ligatures.info.familyName, ligatures.info.unitsPerEm = "Ligatures", 1000
for name, width, code in (("space", 250, 0x20), ("f", 300, 0x66), ("i", 200, 0x69), ("f_i", 480, None),
                          ("f_f", 580, None), ("f_f_i", 760, None)):
    glyph = ligatures.newGlyph(name)
    glyph.width = width
    if code:
        glyph.unicodes = [code]
    if name != "space":
        pen = glyph.getPen()
        pen.moveTo((20, 0)), pen.lineTo((width - 20, 0)), pen.lineTo((width - 20, 600)), pen.closePath()
ligatures.glyphOrder = ["space", "f", "i", "f_i", "f_f", "f_f_i"]
ligatures.save(os.path.join(out, "Ligatures.ufo"), overwrite=True)
ligatures.features.text = "feature liga {\n  sub f f i by f_f_i;\n  sub f f by f_f;\n  sub f i by f_i;\n} liga;\n"
ligatures.save(os.path.join(out, "Ligatures-rules.ufo"), overwrite=True)


def box_font(style, weight, glyphs):
    """A font of boxes: (name, code point, width) each, the box as wide as
    the glyph less 20 units a side, `weight` units high."""
    font = ufoLib2.Font()
    font.info.familyName, font.info.styleName, font.info.unitsPerEm = "Boxes", style, 1000
    font.info.ascender, font.info.descender, font.info.xHeight, font.info.capHeight = 800, -200, 500, 700
    for name, code, width in glyphs:
        glyph = font.newGlyph(name)
        glyph.width = width
        if code:
            glyph.unicodes = [code]
        if name != "space":
            pen = glyph.getPen()
            pen.moveTo((20, 0)), pen.lineTo((width - 20, 0)), pen.lineTo((width - 20, weight)), pen.closePath()
    font.glyphOrder = [g[0] for g in glyphs]
    return font


# Two masters whose features hold a kern feature of their own, and whose
# designspace lib asks the kerning writer to append the kerning to it: "AV"
# takes both.
document = DesignSpaceDocument()
document.addAxis(AxisDescriptor(tag="wght", name="Weight", minimum=400, default=400, maximum=700))
for style, weight, width, av in (("Regular", 400, 600, -60), ("Bold", 700, 680, -100)):
    master = box_font(style, weight, [("space", 0x20, 250), ("A", 0x41, width), ("V", 0x56, width),
                                      ("T", 0x54, width), ("o", 0x6F, width - 100)])
    master.features.text = "feature kern {\n  pos T o -40;\n  pos A V -20;\n} kern;\n"
    master.kerning[("A", "V")] = av
    master.kerning[("V", "A")] = av // 2
    master.save(os.path.join(out, "AppendKern-" + style + ".ufo"), overwrite=True)
    document.addSource(SourceDescriptor(filename="AppendKern-" + style + ".ufo", styleName=style,
                                        location={"Weight": weight}))
document.lib["com.github.googlei18n.ufo2ft.featureWriters"] = [
    {"class": "KernFeatureWriter", "options": {"mode": "append"}}]
document.write(os.path.join(out, "AppendKern.designspace"))

# A glyph the program renames for the compiler (longer than a name of the
# feature syntax), named by a variation sequence and by the include list of
# the filter that gives it its component's anchors.
renamed = ufoLib2.Font.open(os.path.join(fixtures, "ufo", "Accents.ufo"))
long_name = "a" + ".alternate" * 7
glyph = renamed.newGlyph(long_name)
glyph.width = renamed["a"].width
glyph.components.append(ufoLib2.objects.Component("a"))
renamed.glyphOrder = renamed.glyphOrder + [long_name]
renamed.lib["com.github.googlei18n.ufo2ft.filters"] = [
    {"name": "propagateAnchors", "pre": True, "include": [long_name]}]
renamed.lib["public.unicodeVariationSequences"] = {"FE01": {"0061": long_name}}
renamed.save(os.path.join(out, "Renamed.ufo"), overwrite=True)

# Rules joining conditions with "and" and "or", open at one end, on a
# mapped axis (user 100-400-900 is design 20-90-220) and an unmapped one.
document = DesignSpaceDocument()
document.addAxis(AxisDescriptor(tag="wght", name="Weight", minimum=100, default=400, maximum=900,
                                map=[(100, 20), (400, 90), (900, 220)]))
document.addAxis(AxisDescriptor(tag="wdth", name="Width", minimum=75, default=100, maximum=125))
for style, weight, width in (("Regular", 90, 100), ("Thin", 20, 100), ("Black", 220, 100),
                             ("Condensed", 90, 75), ("Wide", 90, 125)):
    master = box_font(style, 100 + weight, [("space", 0x20, 250), ("a", 0x61, 500), ("o", 0x6F, 520),
                                            ("s", 0x73, 480), ("a.alt", None, 510), ("o.alt", None, 530),
                                            ("s.alt", None, 490)])
    master.save(os.path.join(out, "Rules-" + style + ".ufo"), overwrite=True)
    document.addSource(SourceDescriptor(filename="Rules-" + style + ".ufo", styleName=style,
                                        location={"Weight": weight, "Width": width}))
from fontTools.designspaceLib import RuleDescriptor
for name, sets, subs in (
        ("heavy and narrow", [[dict(name="Weight", minimum=150), dict(name="Width", maximum=90)]],
         [("a", "a.alt")]),
        ("light or wide", [[dict(name="Weight", maximum=60)], [dict(name="Width", minimum=110)]],
         [("o", "o.alt")]),
        ("around the default", [[dict(name="Weight", minimum=80, maximum=150)]], [("s", "s.alt")])):
    rule = RuleDescriptor()
    rule.name, rule.conditionSets, rule.subs = name, sets, subs
    document.addRule(rule)
document.write(os.path.join(out, "Rules.designspace"))

CASES = {
    "accents": ["-u", os.path.join(fixtures, "ufo", "Accents.ufo"), "-o", "ttf", "--keep-overlaps"],
    "includes": ["-u", os.path.join(fixtures, "ufo", "includes", "sub", "Includes.ufo"), "-o", "ttf",
                 "--keep-overlaps"],
    "karla": ["-m", os.path.join(out, "Karla.designspace"), "-o", "variable", "--keep-overlaps"],
    "dejavu": ["-u", os.path.join(out, "DejaVuSans.ufo"), "-o", "ttf", "--keep-overlaps"],
    "unittest": ["-g", os.path.join(fixtures, "glyphslib", "GlyphsUnitTestSans3.glyphs"), "-o", "variable"],
    "accents_glyphs": ["-g", os.path.join(out, "Accents.glyphs"), "-o", "ttf", "--keep-overlaps"],
    "lib_keys": ["-u", os.path.join(out, "LibKeys.ufo"), "-o", "ttf", "--keep-overlaps"],
    "attached": ["-g", os.path.join(fixtures, "glyphs", "Attached.glyphs"), "-o", "ttf", "--keep-overlaps"],
    "ligatures": ["-u", os.path.join(out, "Ligatures-rules.ufo"), "-o", "ttf", "--keep-overlaps"],
    "filters": ["-u", os.path.join(out, "Filters.ufo"), "-o", "ttf", "--keep-overlaps"],
    "filtered_karla": ["-m", os.path.join(out, "FilteredKarla.designspace"), "-o", "variable", "--keep-overlaps"],
    "default_source": ["-m", os.path.join(out, "Default.designspace"), "-o", "variable", "--keep-overlaps"],
    "mark_composites": ["-g", os.path.join(fixtures, "glyphs", "MarkComposites.glyphs"), "-o", "ttf",
                        "--keep-overlaps"],
    "number_bracket": ["-g", os.path.join(fixtures, "glyphs", "NumberBracket.glyphs"), "-o", "variable",
                       "--keep-overlaps"],
    "append_kern": ["-m", os.path.join(out, "AppendKern.designspace"), "-o", "variable", "--keep-overlaps"],
    "renamed": ["-u", os.path.join(out, "Renamed.ufo"), "-o", "ttf", "--keep-overlaps"],
    "rules": ["-m", os.path.join(out, "Rules.designspace"), "-o", "variable", "--keep-overlaps"],
}
# Three builds at a time: each spends most of its time starting Python.
running = []
for name, args in CASES.items():
    work = os.path.join(out, "work-" + name)
    os.makedirs(work, exist_ok=True)
    target = os.path.join(out, name + ".ttf")
    running.append((name, target, subprocess.Popen(["fontmake", *args, "--output-path", target], cwd=work,
                                                   stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                                                   text=True)))
    while len(running) >= 3 or (running and name == list(CASES)[-1]):
        name_done, target_done, run = running.pop(0)
        output = run.communicate()[0]
        if run.returncode != 0 or not os.path.exists(target_done):
            with open(os.path.join(out, name_done + ".error"), "w", encoding="utf-8") as f:
                f.write("\n".join(output.strip().splitlines()[-5:]))
