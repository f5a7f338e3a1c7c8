// The Python side of the compiler, kept in the program so that nothing is
// looked up on disk but Debian's own modules.
namespace tv {

// A const object at namespace scope is private to its source file unless declared extern first;
// without this line the declaration in compiler.cpp would find nothing to link to. The text is run
// once, when the interpreter starts, and two things in it are relied on there: the name
// compile_path, and its answer, a pair of True with bytes or False with a string. Another shape,
// or an exception that escapes, reaches the user only as the general internal error.
extern const char compiler_adapter_source[];
// The PY delimiter lets the Python hold quotes and parentheses freely; only a parenthesis followed
// by PY and a quote ends it. Early imports may fail silently because _compile imports again,
// inside the try of compile_path, which reports the error. The faster bounds rely on coordinates
// stored as x, y, x, y: 10, 20, 30, 5 gives 10, 5, 30, 20. They are installed only where that
// array exists. A path ending in .designspace takes the variable route, any other the static one.
// Collection is switched back on in finally, so a failed build does not leave it off.
const char compiler_adapter_source[] = R"PY(
import gc
import io
import logging
import traceback

# The compiler's warnings would otherwise reach standard error on every build.
for _name in ("ufo2ft", "fontTools", "cu2qu"):
    _logger = logging.getLogger(_name)
    _logger.addHandler(logging.NullHandler())
    _logger.propagate = False


# Importing the compiler takes about a fifth of a second; doing it here, when
# the interpreter starts, keeps that out of the first build. A failed import
# is left for the build itself to report.
try:
    import ufo2ft
    import ufo2ft.featureCompiler
    import ufo2ft.outlineCompiler
    import ufo2ft.postProcessor
    import ufo2ft.preProcessor
    import ufoLib2
    import fontTools.cu2qu.ufo
    import fontTools.feaLib.builder
    import fontTools.varLib
    from fontTools.designspaceLib import DesignSpaceDocument
    from fontTools.ttLib import getTableModule

    # Table modules load on first use otherwise.
    for _tag in ("head", "hhea", "maxp", "OS/2", "hmtx", "cmap", "loca", "glyf", "name",
                 "post", "gasp", "GDEF", "GPOS", "GSUB", "fvar", "gvar", "avar", "HVAR",
                 "MVAR", "STAT", "prep", "vhea", "vmtx"):
        getTableModule(_tag)
except Exception:
    pass

# Glyph bounds are taken point by point through Python tuples; minima and
# maxima over the coordinate array give the same values several times faster.
try:
    from fontTools.misc.roundTools import otRound
    from fontTools.ttLib.tables import _g_l_y_f

    _point_bounds = _g_l_y_f.calcIntBounds
    _coordinates = _g_l_y_f.GlyphCoordinates

    def _array_bounds(array, round=otRound):
        if type(array) is not _coordinates:
            return _point_bounds(array, round)
        a = array._a
        if not a:
            return 0, 0, 0, 0
        xs = a[0::2]
        ys = a[1::2]
        return round(min(xs)), round(min(ys)), round(max(xs)), round(max(ys))

    if hasattr(_coordinates(), "_a"):
        _g_l_y_f.calcIntBounds = _array_bounds
except Exception:
    pass

# What is loaded by now lives as long as the process: leave it out of every
# later collection.
gc.freeze()


def _production(fonts):
    # Renaming only makes sense when the sources say which names to use;
    # otherwise encoded glyphs would become uniXXXX and no longer be found.
    return bool(fonts) and all("public.postscriptNames" in f.lib for f in fonts)


def _compile(path):
    import ufo2ft
    import ufoLib2
    from fontTools.designspaceLib import DesignSpaceDocument

    if path.endswith(".designspace"):
        document = DesignSpaceDocument.fromfile(path)
        document.loadSourceFonts(ufoLib2.Font.open)
        fonts = [s.font for s in document.sources if s.layerName is None]
        # The variable compiler reads the glyphs to leave out from the
        # designspace alone: hand it every source's list.
        skipped = set(document.lib.get("public.skipExportGlyphs", []))
        for source_font in fonts:
            skipped.update(source_font.lib.get("public.skipExportGlyphs", []))
        if skipped:
            document.lib["public.skipExportGlyphs"] = sorted(skipped)
        font = ufo2ft.compileVariableTTF(document, useProductionNames=_production(fonts))
        # The variable build always replaces STAT with one made from the
        # designspace alone; a table the features define takes its place.
        default = document.findDefault()
        if default is not None and default.font is not None and "table STAT" in default.font.features.text:
            from fontTools.feaLib.builder import addOpenTypeFeaturesFromString
            addOpenTypeFeaturesFromString(font, default.font.features.text,
                                          filename=default.font.path, tables=["STAT"])
    else:
        ufo = ufoLib2.Font.open(path)
        font = ufo2ft.compileTTF(ufo, useProductionNames=_production([ufo]))
    out = io.BytesIO()
    font.save(out)
    return out.getvalue()


def compile_path(path):
    """(True, bytes) or (False, the last line of the error)."""
    # A build makes a great many small objects and few cycles; collecting
    # while it runs costs about a tenth of its time.
    gc.disable()
    try:
        return (True, _compile(path))
    except Exception as error:
        lines = traceback.format_exception_only(type(error), error)
        text = lines[-1].strip() if lines else ""
        return (False, text or type(error).__name__)
    finally:
        gc.enable()
)PY";

}  // namespace tv
