#!/usr/bin/python3
"""Builds the sources of the comparison with fontmake, as a designer builds
them from the shell:
    fontmake_builds.py FIXTURES OUT
Makes the Karla designspace and DejaVu Sans UFO (make_families.py) and a
Glyphs file from the Accents UFO under OUT, then writes OUT/NAME.ttf for
each source, or OUT/NAME.error with fontmake's last lines."""
import os
import subprocess
import sys

import glyphsLib
import ufoLib2

fixtures, out = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
here = os.path.dirname(os.path.abspath(__file__))
os.makedirs(out, exist_ok=True)
subprocess.run(["/usr/bin/python3", os.path.join(here, "make_families.py"), out, "--dejavu"], check=True)

# A Glyphs file of the accents UFO: its composites carry no anchors of
# their own, and its categories are the glyph data's.
accents = ufoLib2.Font.open(os.path.join(fixtures, "ufo", "Accents.ufo"))
del accents.lib["public.openTypeCategories"]
glyphsLib.to_glyphs([accents], minimize_ufo_diffs=False).save(os.path.join(out, "Accents.glyphs"))

CASES = {
    "accents": ["-u", os.path.join(fixtures, "ufo", "Accents.ufo"), "-o", "ttf", "--keep-overlaps"],
    "includes": ["-u", os.path.join(fixtures, "ufo", "includes", "sub", "Includes.ufo"), "-o", "ttf",
                 "--keep-overlaps"],
    "karla": ["-m", os.path.join(out, "Karla.designspace"), "-o", "variable", "--keep-overlaps"],
    "dejavu": ["-u", os.path.join(out, "DejaVuSans.ufo"), "-o", "ttf", "--keep-overlaps"],
    "unittest": ["-g", os.path.join(fixtures, "glyphslib", "GlyphsUnitTestSans3.glyphs"), "-o", "variable"],
    "accents_glyphs": ["-g", os.path.join(out, "Accents.glyphs"), "-o", "ttf", "--keep-overlaps"],
}
for name, args in CASES.items():
    work = os.path.join(out, "work-" + name)
    os.makedirs(work, exist_ok=True)
    target = os.path.join(out, name + ".ttf")
    run = subprocess.run(["fontmake", *args, "--output-path", target], cwd=work,
                         capture_output=True, text=True)
    if run.returncode != 0 or not os.path.exists(target):
        with open(os.path.join(out, name + ".error"), "w", encoding="utf-8") as f:
            f.write("\n".join((run.stdout + run.stderr).strip().splitlines()[-5:]))
