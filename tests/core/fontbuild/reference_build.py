#!/usr/bin/python3
"""Compiles exported sources with the compiler as Debian installs it, none of
the program's own shortcuts loaded, as the program's build is asked to:
    reference_build.py SOURCE OUTPUT [SOURCE OUTPUT ...]
SOURCE is a designspace or a UFO; each font is written to its OUTPUT, or
the last line of the compiler's error to OUTPUT.error."""
import sys
import traceback

import ufo2ft
import ufoLib2
from fontTools.designspaceLib import DesignSpaceDocument


def production(fonts):
    return bool(fonts) and all("public.postscriptNames" in f.lib for f in fonts)


def compile_source(path):
    if not path.endswith(".designspace"):
        ufo = ufoLib2.Font.open(path)
        return ufo2ft.compileTTF(ufo, useProductionNames=production([ufo]))
    document = DesignSpaceDocument.fromfile(path)
    document.loadSourceFonts(ufoLib2.Font.open)
    fonts = [s.font for s in document.sources if s.layerName is None]
    skipped = set(document.lib.get("public.skipExportGlyphs", []))
    for font in fonts:
        skipped.update(font.lib.get("public.skipExportGlyphs", []))
    if skipped:
        document.lib["public.skipExportGlyphs"] = sorted(skipped)
    font = ufo2ft.compileVariableTTF(document, useProductionNames=production(fonts))
    default = document.findDefault()
    if default is not None and default.font is not None and "table STAT" in default.font.features.text:
        from fontTools.feaLib.builder import addOpenTypeFeaturesFromString
        addOpenTypeFeaturesFromString(font, default.font.features.text,
                                      filename=default.font.path, tables=["STAT"])
    return font


arguments = sys.argv[1:]
for source, output in zip(arguments[0::2], arguments[1::2]):
    try:
        # Some faults only show when the tables are packed.
        compile_source(source).save(output)
    except Exception as error:
        lines = traceback.format_exception_only(type(error), error)
        with open(output + ".error", "w", encoding="utf-8") as f:
            f.write(lines[-1].strip() if lines else type(error).__name__)
