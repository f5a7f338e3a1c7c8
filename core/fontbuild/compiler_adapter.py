# The Python side of the compiler. It is embedded into the program when the
# program is built (core/CMakeLists.txt), so that nothing is looked up on
# disk but Debian's own modules; the program runs it once, when the
# interpreter starts, with its native tables in the module's globals.

import gc
import io
import os as _os
import logging
import traceback

# The compiler's warnings would otherwise reach standard error on every build.
for _name in ("ufo2ft", "fontTools", "cu2qu"):
    _logger = logging.getLogger(_name)
    _logger.addHandler(logging.NullHandler())
    _logger.propagate = False


class _InspectionFileRemover(logging.Handler):
    """On a feature error the compiler keeps the feature text in a temporary
    file for inspection and names it in an error record; the error itself
    reaches the user, the file would only pile up."""

    def emit(self, record):
        try:
            if str(record.msg).startswith("Compilation failed! Inspect temporary file") and record.args:
                import os
                os.remove(record.args[0])
        except Exception:
            pass


logging.getLogger("ufo2ft").addHandler(_InspectionFileRemover(logging.ERROR))


# The file-system package the UFO library imports declares its namespace
# through pkg_resources, whose import scans every installed distribution: a
# fifth of the interpreter's start, for a namespace that Debian installs in
# one folder. A stand-in answers that declaration; anything else asked of it
# (the package's opener registry looks up entry points when a URL is opened)
# loads the real module and is answered by it.
import sys as _sys
import types as _types


class _DeferredPkgResources(_types.ModuleType):
    def declare_namespace(self, name):
        pass

    def __getattr__(self, name):
        if name.startswith("__"):
            raise AttributeError(name)
        import importlib

        if _sys.modules.get("pkg_resources") is self:
            del _sys.modules["pkg_resources"]
        real = importlib.import_module("pkg_resources")
        return getattr(real, name)


if "pkg_resources" not in _sys.modules:
    _sys.modules["pkg_resources"] = _DeferredPkgResources("pkg_resources")

# Importing the compiler takes about half a second; doing it here, when the
# interpreter starts, keeps that out of the first build. The collector would
# walk the new objects again and again while the modules load; it waits, and
# what the imports made is then set aside from every later collection. A
# failed import is left for the build itself to report.
gc.disable()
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
finally:
    gc.enable()

def _extremes(a):
    """The lowest x and y, then the highest, of a flat array x, y, x, y, ...;
    None when it is empty."""
    if not a:
        return None
    xs = a[0::2]
    ys = a[1::2]
    return min(xs), min(ys), max(xs), max(ys)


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
        box = _extremes(array._a)
        if box is None:
            return 0, 0, 0, 0
        return round(box[0]), round(box[1]), round(box[2]), round(box[3])

    if hasattr(_coordinates(), "_a"):
        _g_l_y_f.calcIntBounds = _array_bounds
except Exception:
    pass

# Copying coordinates goes point by point through Python tuples; copying the
# array gives the same numbers (a negative zero made positive, as the tuples
# make it) in a fraction of the time. It is most of the bounds of composite
# glyphs and of the variable merge.
try:
    from itertools import repeat as _repeat
    from fontTools.ttLib.tables import _g_l_y_f

    _coordinates = _g_l_y_f.GlyphCoordinates
    _point_extend = _coordinates.extend

    def _array_extend(self, iterable, repeat=_repeat, add=float.__add__):
        if type(iterable) is _coordinates:
            self._a.extend(map(add, iterable._a, repeat(0.0)))
        else:
            _point_extend(self, iterable)

    if hasattr(_coordinates(), "_a"):
        _coordinates.extend = _array_extend
except Exception:
    pass

# The compiler copies every source glyph through a point pen before it
# changes them; for the reader's glyph objects, building the copy's points
# directly gives the same copy without a call per point.
try:
    from copy import deepcopy as _deepcopy
    import ufo2ft.util as _ufo2ft_util
    from ufoLib2.objects import Component as _Component
    from ufoLib2.objects import Contour as _Contour
    from ufoLib2.objects import Glyph as _Glyph
    from ufoLib2.objects import Point as _Point

    _pen_copy = _ufo2ft_util._copyGlyph

    def _direct_copy(glyph, glyphFactory=None, reverseContour=False):
        if reverseContour or type(glyph) is not _Glyph:
            return _pen_copy(glyph, glyphFactory=glyphFactory, reverseContour=reverseContour)
        if glyphFactory is None:
            glyphFactory = _ufo2ft_util._getNewGlyphFactory(glyph)
        copy = glyphFactory(glyph.name)
        if type(copy) is not _Glyph:
            return _pen_copy(glyph, glyphFactory=glyphFactory, reverseContour=reverseContour)
        copy.width = glyph.width
        copy.height = glyph.height
        copy.unicodes = list(glyph.unicodes)
        copy.anchors = [dict(a) for a in glyph.anchors]
        copy.lib = _deepcopy(glyph.lib)
        Point = _Point
        contours = copy.contours
        for contour in glyph.contours:
            contours.append(_Contour([Point(p.x, p.y, p.type, p.smooth, p.name, p.identifier)
                                      for p in contour.points], identifier=contour.identifier))
        copy.components.extend(_Component(c.baseGlyph, c.transformation, identifier=c.identifier)
                               for c in glyph.components)
        return copy

    _ufo2ft_util._copyGlyph = _direct_copy
except Exception:
    pass

# The code page bits look at a few characters only, but the compiler tests
# every character of the font against all of them, and some tests scan the
# whole list again. Those few characters, with the printable ASCII range
# when the font has all of it, give the same bits.
try:
    import ufo2ft.outlineCompiler as _outline_compiler

    _all_code_pages = _outline_compiler.calcCodePageRanges
    _code_page_characters = frozenset(map(ord, "ÞĽБЅ╜Ά½√İאرŗ₫ๅエㄅㄱ央곴♥þ╚Åéõ‰∑┤"))
    _ascii = frozenset(range(0x20, 0x7E))

    def _few_code_pages(unicodes):
        unicodes = set(unicodes)
        kept = unicodes & _code_page_characters
        if _ascii <= unicodes:
            kept |= _ascii
        return _all_code_pages(kept)

    _outline_compiler.calcCodePageRanges = _few_code_pages
except Exception:
    pass

# Filling the glyph table checks each name against the whole glyph order it
# comes from; a set of that order answers the same question at once.
try:
    from ufo2ft.outlineCompiler import OutlineTTFCompiler as _OutlineTTFCompiler
    from fontTools.ttLib.tables import _g_l_y_f

    _glyf_table = _g_l_y_f.table__g_l_y_f
    _glyf_set = _glyf_table.__setitem__
    _fill_glyf = _OutlineTTFCompiler.setupTable_glyf

    def _fill_glyf_from_order(self):
        order = self.glyphOrder
        names = set(order)

        def setitem(table, name, glyph):
            if table.glyphOrder is order and name in names:
                table.glyphs[name] = glyph
            else:
                _glyf_set(table, name, glyph)

        _glyf_table.__setitem__ = setitem
        try:
            return _fill_glyf(self)
        finally:
            _glyf_table.__setitem__ = _glyf_set

    _OutlineTTFCompiler.setupTable_glyf = _fill_glyf_from_order
except Exception:
    pass

# Each component looks its glyph up in the glyph order by a linear search.
# A table of first positions, made once per order and checked at each use,
# gives the same numbers.
try:
    from fontTools.ttLib.tables import _g_l_y_f

    _glyph_id_by_search = _g_l_y_f.table__g_l_y_f.getGlyphID
    # (the order, its length, the first position of each name), replaced whole
    # so that builds taking turns never read half of another's.
    _positions = [None]

    def _glyph_id(self, glyphName):
        order = self.glyphOrder
        known = _positions[0]
        if known is None or known[0] is not order or known[1] != len(order):
            first = {}
            for i, name in enumerate(order):
                first.setdefault(name, i)
            # With a name given twice the table would not be checked alike.
            known = (order, len(order), first if len(first) == len(order) else None)
            _positions[0] = known
        first = known[2]
        if first is not None:
            i = first.get(glyphName)
            if i is not None and order[i] == glyphName:
                return i
        return _glyph_id_by_search(self, glyphName)

    _g_l_y_f.table__g_l_y_f.getGlyphID = _glyph_id
except Exception:
    pass

# Rounding coordinates goes through a Python call per number; flooring the
# array plus one half at once gives the same numbers.
try:
    import array as _array
    import math as _math
    from itertools import repeat as _repeat
    from fontTools.misc.roundTools import otRound as _otRound
    from fontTools.ttLib.tables import _g_l_y_f

    _coordinates = _g_l_y_f.GlyphCoordinates
    _round_each = _coordinates.toInt

    def _round_all(self, *, round=_otRound):
        if round is not _otRound or type(self._a) is not _array.array:
            return _round_each(self, round=round)
        a = self._a
        a[:] = _array.array(a.typecode, map(_math.floor, map(float.__add__, a, _repeat(0.5))))

    if hasattr(_coordinates(), "_a"):
        _coordinates.toInt = _round_all
except Exception:
    pass

# The reader's point pen adds each point through the contour's generic
# sequence insertion, which checks the type it has just made; appending it
# to the point list is the same step.
try:
    from ufoLib2.objects import Contour as _Contour
    from ufoLib2.objects import Point as _Point
    from ufoLib2.pointPens.glyphPointPen import GlyphPointPen as _GlyphPointPen

    _pen_add_point = _GlyphPointPen.addPoint

    def _append_point(self, pt, segmentType=None, smooth=False, name=None, identifier=None,
                      **kwargs):
        contour = self._contour
        if type(contour) is not _Contour:
            return _pen_add_point(self, pt, segmentType, smooth, name, identifier, **kwargs)
        x, y = pt
        contour.points.append(_Point(x, y, type=segmentType, smooth=smooth, name=name,
                                     identifier=identifier))

    _GlyphPointPen.addPoint = _append_point
except Exception:
    pass

# Coordinates are walked through a call of the indexing method per point;
# walking the array gives the same pairs (whole numbers as integers).
try:
    from fontTools.ttLib.tables import _g_l_y_f

    _coordinates = _g_l_y_f.GlyphCoordinates

    def _pairs(self):
        i = 0
        while True:
            a = self._a
            if 2 * i + 1 >= len(a):
                return
            x = a[2 * i]
            y = a[2 * i + 1]
            yield (int(x) if x.is_integer() else x, int(y) if y.is_integer() else y)
            i += 1

    if "__iter__" not in vars(_coordinates) and hasattr(_coordinates(), "_a"):
        _coordinates.__iter__ = _pairs
except Exception:
    pass

# A contextual lookup is compiled once per candidate format to see whether
# it fits, then again to pick the smallest; the second answer is the first.
try:
    from fontTools.otlLib import builder as _otl_builder

    _chain_builder = _otl_builder.ChainContextualBuilder
    _compiled_size = _chain_builder.getCompiledSize_
    _build_chain = _chain_builder.build

    def _remembered_size(self, subtables):
        sizes = self.__dict__.get("_tarvenel_sizes")
        if sizes is None:
            return _compiled_size(self, subtables)
        known = sizes.get(id(subtables))
        if known is not None and known[0] is subtables:
            return known[1]
        size = _compiled_size(self, subtables)
        sizes[id(subtables)] = (subtables, size)
        return size

    def _build_remembering_sizes(self):
        self._tarvenel_sizes = {}
        try:
            return _build_chain(self)
        finally:
            del self._tarvenel_sizes

    _chain_builder.getCompiledSize_ = _remembered_size
    _chain_builder.build = _build_remembering_sizes
except Exception:
    pass

# The cursive writer compiles the whole substitution table, once per
# master, to sort glyphs by direction before it looks for "entry" and "exit"
# anchors; without any such anchor it writes nothing and that table is
# thrown away when no writer comes after it (as among the default ones).
try:
    from ufo2ft.featureWriters.cursFeatureWriter import CursFeatureWriter as _CursFeatureWriter

    _make_cursive_feature = _CursFeatureWriter._makeCursiveFeature

    def _cursive_feature_when_anchored(self):
        compiler = self.context.compiler
        writers = getattr(compiler, "featureWriters", None)
        if not writers or writers[-1] is not self:
            return _make_cursive_feature(self)
        for glyph in self.getOrderedGlyphSet().values():
            for anchor in glyph.anchors:
                if anchor.name in ("entry", "exit"):
                    return _make_cursive_feature(self)
        return None

    _CursFeatureWriter._makeCursiveFeature = _cursive_feature_when_anchored
except Exception:
    pass

# The glyph variations: deltas, the points interpolation restores and the
# packed table are made in C++ from the masters' coordinates, on worker
# threads; what the masters are and which glyphs are skipped stays the
# compiler's. The compiler's own step remains for anything the native one
# does not take.
try:
    import fontTools.varLib as _varLib
    from fontTools.varLib import models as _var_models
    from fontTools.ttLib.tables._g_v_a_r import table__g_v_a_r as _gvar_table
    from fontTools.ttLib.tables._g_l_y_f import GlyphCoordinates as _GlyphCoordinates
    from struct import error as _struct_error

    _python_gvar = _varLib._add_gvar

    class _PackedGvar(_gvar_table):
        """The table as its bytes; the variations are read back from them
        only when asked for."""

        def __init__(self, packed, font):
            _gvar_table.__init__(self, "gvar")
            del self.variations
            self._packed = packed
            self._font = font

        def __getattr__(self, name):
            packed = self.__dict__.get("_packed")
            if name != "variations" or packed is None:
                raise AttributeError(name)
            font = self.__dict__.pop("_font")
            del self._packed
            self.decompile(packed, font)
            return self.variations

        def compile(self, ttFont):
            packed = self.__dict__.get("_packed")
            if packed is not None:
                return packed
            return _gvar_table.compile(self, ttFont)

    def _gvar_masters(font, masterModel, master_ttfs, deltas=False):
        """(models, glyphs) as the native step takes them, None when a region
        names an axis the font does not have; with `deltas`, each glyph that
        varies as (name, its model, its coordinates at each master)."""
        glyf = font["glyf"]
        default_index = masterModel.reverseMapping[0]
        master_datas = [_varLib._MasterData(m["glyf"], m["hmtx"].metrics,
                                            getattr(m.get("vmtx"), "metrics", None))
                        for m in master_ttfs]
        axis_tags = [axis.axisTag for axis in font["fvar"].axes]
        known_axes = set(axis_tags)
        model_index = {}
        model_list = []
        glyphs = []
        for glyph in font.getGlyphOrder():
            composite = glyf[glyph].isComposite()
            all_data = [m.glyf._getCoordinatesAndControls(glyph, m.hMetrics, m.vMetrics)
                        for m in master_datas]
            if all_data[default_index][1].numberOfContours != 0:
                all_data = [d if d is not None and d[1].numberOfContours != 0 else None
                            for d in all_data]
            model, all_data = masterModel.getSubModel(all_data)
            controls = [d[1] for d in all_data]
            if not _var_models.allEqual(controls):
                if not deltas:
                    _varLib.log.warning("glyph %s has incompatible masters; skipping" % glyph)
                    glyphs.append(None)
                continue
            if deltas:
                glyphs.append((glyph, model, [d[0] for d in all_data]))
                continue
            index = model_index.get(id(model))
            if index is None:
                index = model_index[id(model)] = len(model_list)
                model_list.append(model)
            glyphs.append((index, composite, controls[0].endPts, [d[0]._a for d in all_data]))
        if deltas:
            return glyphs
        models = []
        for m in model_list:
            for support in m.supports:
                if not known_axes.issuperset(support):
                    return None
            models.append((list(m.reverseMapping), [list(w.items()) for w in m.deltaWeights],
                           [[s.get(tag, (0.0, 0.0, 0.0)) for tag in axis_tags] for s in m.supports]))
        return len(axis_tags), models, glyphs

    class TarvenelDeltaPastWord(Exception):
        """A glyph whose variation holds a delta no word stores: its name and
        the delta, apart, for the program to say in its own words."""

    def _delta_past_word(font, masterModel, master_ttfs):
        """The first glyph, in glyph order, one of whose deltas (advances
        included) a signed word cannot hold, with that delta; None."""
        from functools import partial
        masters = _gvar_masters(font, masterModel, master_ttfs, deltas=True)
        for glyph, model, coordinates in masters:
            deltas = model.getDeltas(coordinates, round=partial(_GlyphCoordinates.__round__, round=round))
            for delta in deltas[1:]:
                for value in delta._a:
                    if not -32768 <= value <= 32767:
                        return glyph, int(value)
        return None

    def _refuse_delta_past_word(font, masterModel, master_ttfs):
        found = _delta_past_word(font, masterModel, master_ttfs)
        if found is not None:
            raise TarvenelDeltaPastWord("%s\t%d" % found)

    def _checked_python_gvar(font, masterModel, master_ttfs, **kwargs):
        try:
            return _python_gvar(font, masterModel, master_ttfs, **kwargs)
        except (OverflowError, _struct_error):
            _refuse_delta_past_word(font, masterModel, master_ttfs)
            raise

    def _native_add_gvar(font, masterModel, master_ttfs, tolerance=0.5, optimize=True):
        if tolerance < 0 or not optimize or "gvar" in font or "fvar" not in font:
            return _checked_python_gvar(font, masterModel, master_ttfs, tolerance=tolerance, optimize=optimize)
        _varLib.log.info("Generating gvar")
        masters = _gvar_masters(font, masterModel, master_ttfs)
        packed = None
        if masters is not None:
            try:
                packed = _native_gvar(masters[0], masters[1], masters[2], float(tolerance))
            except Exception:
                packed = None
        if packed is None:
            # The native table refuses a delta past a word, as the compiler's own would.
            _refuse_delta_past_word(font, masterModel, master_ttfs)
            return _checked_python_gvar(font, masterModel, master_ttfs, tolerance=tolerance, optimize=optimize)
        font["gvar"] = _PackedGvar(packed, font)

    if hasattr(_varLib, "_MasterData") and "_native_gvar" in globals():
        _varLib._add_gvar = _native_add_gvar
except Exception:
    pass

# The variable font starts as a copy of the default master. Its glyph table
# is only read from then on (by the glyph variations, and by the hinting
# merge, which reads every master's program of a glyph before it drops that
# glyph's own) and the masters are let go after the build: the copy may
# share that table with the master instead of copying every glyph.
try:
    import fontTools.varLib as _varLib
    from fontTools.ttLib import TTFont as _TTFont

    _copy_font = _varLib.deepcopy

    def _copy_sharing_glyphs(value, memo=None):
        if memo is not None or type(value) is not _TTFont or not value.isLoaded("glyf"):
            return _copy_font(value, memo)
        glyf = value["glyf"]
        return _copy_font(value, {id(glyf): glyf})

    _varLib.deepcopy = _copy_sharing_glyphs
except Exception:
    pass

# Glyphs whose contours come converted already (quadratic, reversed) in a
# static font being compiled, by the font's id; the conversion leaves them.
# None when the conversion could not be told so: nothing may come converted.
_converted_glyphs = None
try:
    from ufo2ft.filters.cubicToQuadratic import CubicToQuadraticFilter as _CubicToQuadraticFilter

    _convert_glyph = _CubicToQuadraticFilter.filter

    def _convert_unless_converted(self, glyph):
        names = _converted_glyphs.get(id(self.context.font))
        if names is not None and glyph.name in names:
            return True
        return _convert_glyph(self, glyph)

    _CubicToQuadraticFilter.filter = _convert_unless_converted
    _converted_glyphs = {}
except Exception:
    pass

# Glyphs compiled already, in a static font being compiled, by the font's
# id: the outline compiler takes them instead of drawing them, and their
# entries are written as they come while their points stay as given.
_built_glyphs = None
try:
    import struct as _struct
    from array import array as _flag_array
    from fontTools.ttLib.tables import _g_l_y_f
    from fontTools.ttLib.tables import ttProgram as _ttProgram
    from ufo2ft.outlineCompiler import OutlineTTFCompiler as _OutlineTTFCompiler

    _TTGlyph = _g_l_y_f.Glyph
    _GlyphCoordinates = _g_l_y_f.GlyphCoordinates

    class _BuiltGlyph(_TTGlyph):
        def recalcBounds(self, glyfTable):
            if self.coordinates is self._tv_coordinates and len(self.coordinates) == self._tv_points:
                # The box of these very points, as the entry holds it.
                self.xMin, self.yMin, self.xMax, self.yMax = _struct.unpack(">4h", self._tv_entry[2:10])
            else:
                _TTGlyph.recalcBounds(self, glyfTable)

        def compile(self, glyfTable, recalcBBoxes=True):
            if recalcBBoxes:
                self.recalcBounds(glyfTable)
            data = self._tv_entry
            box = (self.numberOfContours, getattr(self, "xMin", None), getattr(self, "yMin", None),
                   getattr(self, "xMax", None), getattr(self, "yMax", None))
            if (self.coordinates is self._tv_coordinates and len(self.coordinates) == self._tv_points
                    and _struct.unpack(">5h", data[:10]) == box):
                return data
            return _TTGlyph.compile(self, glyfTable, recalcBBoxes)

    def _built_glyph(record):
        _name, entry, coordinates, kinds, ends, _kept = record
        glyph = _BuiltGlyph()
        points = _GlyphCoordinates()
        points._a.frombytes(coordinates)
        glyph.coordinates = points
        glyph.endPtsOfContours = ends
        glyph.flags = _flag_array("B", kinds)
        glyph.numberOfContours = len(ends)
        glyph.program = _ttProgram.Program()
        glyph.program.fromBytecode(b"")
        glyph._tv_entry = entry
        glyph._tv_coordinates = points
        glyph._tv_points = len(kinds)
        return glyph

    _GlyphComponent = _g_l_y_f.GlyphComponent
    _CompositeMaxpValues = _g_l_y_f.CompositeMaxpValues

    class _BuiltComposite(_TTGlyph):
        def _tv_unchanged(self):
            return self.components is self._tv_components and len(self.components) == len(self._tv_flags)

        def recalcBounds(self, glyfTable):
            if self._tv_unchanged():
                self.xMin, self.yMin, self.xMax, self.yMax = self._tv_box
            else:
                _TTGlyph.recalcBounds(self, glyfTable)

        def getCompositeMaxpValues(self, glyfTable, maxComponentDepth=1):
            if self._tv_unchanged():
                points, contours, levels = self._tv_maxp
                return _CompositeMaxpValues(points, contours, maxComponentDepth - 1 + levels)
            return _TTGlyph.getCompositeMaxpValues(self, glyfTable, maxComponentDepth)

        def compile(self, glyfTable, recalcBBoxes=True):
            if recalcBBoxes:
                self.recalcBounds(glyfTable)
            box = (getattr(self, "xMin", None), getattr(self, "yMin", None), getattr(self, "xMax", None),
                   getattr(self, "yMax", None))
            if (self._tv_unchanged() and box == self._tv_box
                    and [c.flags for c in self.components] == self._tv_flags):
                data = bytearray(self._tv_entry)
                for component, at in zip(self.components, self._tv_ids):
                    _struct.pack_into(">H", data, at, glyfTable.getGlyphID(component.glyphName))
                return bytes(data)
            return _TTGlyph.compile(self, glyfTable, recalcBBoxes)

    def _built_composite(record):
        _name, entry, box, parts, maxp = record
        glyph = _BuiltComposite()
        glyph.coordinates = _GlyphCoordinates()
        glyph.endPtsOfContours = []
        glyph.flags = _flag_array("B")
        components = []
        for base, x, y, transform, _written, _at in parts:
            component = _GlyphComponent()
            component.glyphName = base
            component.x, component.y = x, y
            if transform is not None:
                component.transform = (transform[:2], transform[2:])
            # As drawn; the compiler adds "use my metrics" itself.
            component.flags = 0x4
            components.append(component)
        glyph.components = components
        glyph.numberOfContours = -1
        glyph._tv_components = components
        glyph._tv_entry = entry
        glyph._tv_box = box
        # The flags a component keeps: grid rounding and "use my metrics"; the
        # others are made again at each compile.
        glyph._tv_flags = [part[4] & 0x0204 for part in parts]
        glyph._tv_ids = [part[5] for part in parts]
        glyph._tv_maxp = maxp
        return glyph

    def _takes_built(source, record):
        if source is None:
            return False
        if len(record) == 6:  # contours only, perhaps kept for other glyphs
            return not source.components and (record[5] or not len(source))
        return not len(source) and [c.baseGlyph for c in source.components] == [part[0] for part in record[3]]

    _draw_glyphs = _OutlineTTFCompiler.compileGlyphs

    from fontTools.pens.ttGlyphPen import TTGlyphPointPen as _TTGlyphPointPen

    _outline_logger = logging.getLogger("ufo2ft.outlineCompiler")

    # The compiler's own loop, which draws every glyph, taking the glyphs
    # that came compiled instead.
    def _compile_glyphs_taking_built(self):
        built = _built_glyphs.get(id(self.ufo))
        if not built:
            return _draw_glyphs(self)
        all_glyphs = self.allGlyphs
        glyphs = {}
        for name in self.glyphOrder:
            glyph = all_glyphs[name]
            record = built.get(name)
            if record is not None and _takes_built(glyph, record):
                glyphs[name] = _built_glyph(record) if len(record) == 6 else _built_composite(record)
                continue
            pen = _TTGlyphPointPen(all_glyphs)
            try:
                glyph.drawPoints(pen)
            except NotImplementedError:
                _outline_logger.error("%r has invalid curve format; skipped", name)
                glyphs[name] = _TTGlyph()
            else:
                glyphs[name] = pen.glyph()
        return glyphs

    if hasattr(_GlyphCoordinates(), "_a"):
        _OutlineTTFCompiler.compileGlyphs = _compile_glyphs_taking_built
        _built_glyphs = {}
except Exception:
    pass

# Glyphs whose contours come converted already (quadratic, reversed, the
# same number of pieces at every source) in the variable font this thread
# compiles; the joint conversion of the sources leaves them. None when the
# conversion could not be told so: nothing may come converted then.
_variable_converted = None
try:
    import threading as _threading
    import fontTools.cu2qu.ufo as _cu2qu_ufo

    _convert_sources = _cu2qu_ufo._glyphs_to_quadratic

    def _convert_sources_unless_converted(glyphs, max_err, reverse_direction, stats, *args, **kwargs):
        names = getattr(_variable_converted, "names", None)
        if names and reverse_direction and glyphs and glyphs[0].name in names:
            return True
        return _convert_sources(glyphs, max_err, reverse_direction, stats, *args, **kwargs)

    _cu2qu_ufo._glyphs_to_quadratic = _convert_sources_unless_converted
    _variable_converted = _threading.local()
except Exception:
    pass

# The bounds of a composite glyph flatten every component into one array of
# points, recursively, once for the font's box and again when the glyph is
# written. Components that are only moved give the same numbers from their
# glyphs' own extremes: moving every point by the same amount keeps their
# order, so the moved minimum is the minimum of the moved points.
try:
    from fontTools.misc.roundTools import otRound as _otRound
    from fontTools.ttLib.tables import _g_l_y_f

    _TTGlyph = _g_l_y_f.Glyph
    _GlyphCoordinates = _g_l_y_f.GlyphCoordinates
    _flattened_bounds = _TTGlyph.recalcBounds

    def _unrounded_bounds(glyph, glyfTable, depth):
        """The extremes of the glyph's points as the flattening makes them;
        None without points, False when a component is not only moved."""
        if "data" in vars(glyph):
            return False
        contours = glyph.numberOfContours
        if contours > 0:
            coordinates = glyph.coordinates
            if type(coordinates) is not _GlyphCoordinates:
                return False
            return _extremes(coordinates._a)
        if contours == 0:
            return None
        if contours != -1 or depth > 32:
            return False
        box = None
        for compo in glyph.components:
            if hasattr(compo, "firstPt") or hasattr(compo, "transform"):
                return False
            inner = _unrounded_bounds(glyfTable[compo.glyphName], glyfTable, depth + 1)
            if inner is None:
                continue
            if inner is False:
                return False
            dx, dy = compo.x, compo.y
            moved = (inner[0] + dx, inner[1] + dy, inner[2] + dx, inner[3] + dy)
            if box is None:
                box = moved
            else:
                box = (min(box[0], moved[0]), min(box[1], moved[1]),
                       max(box[2], moved[2]), max(box[3], moved[3]))
        return box

    def _bounds_of_moved_components(self, glyfTable, *args, **kwargs):
        if not args and not kwargs and "data" not in vars(self) and self.numberOfContours == -1:
            box = _unrounded_bounds(self, glyfTable, 0)
            if box is not False:
                if box is None:
                    self.xMin, self.yMin, self.xMax, self.yMax = 0, 0, 0, 0
                else:
                    self.xMin, self.yMin, self.xMax, self.yMax = (_otRound(v) for v in box)
                return
        return _flattened_bounds(self, glyfTable, *args, **kwargs)

    if hasattr(_GlyphCoordinates(), "_a"):
        _TTGlyph.recalcBounds = _bounds_of_moved_components
except Exception:
    pass

# The variable build copies every glyph of every master before its filters
# and conversion change them, so that the caller's fonts stay as they were.
# The masters this module compiles are made or read for that one build and
# let go after it: while it runs, their glyphs are changed where they are,
# as the static build does.
_masters_in_place = None
try:
    import threading as _threading
    import ufo2ft as _ufo2ft

    _interpolatable_from_document = _ufo2ft.compileInterpolatableTTFsFromDS

    def _interpolatable_in_place(designSpaceDoc, **kwargs):
        if getattr(_masters_in_place, "on", False):
            kwargs["inplace"] = True
        return _interpolatable_from_document(designSpaceDoc, **kwargs)

    _ufo2ft.compileInterpolatableTTFsFromDS = _interpolatable_in_place
    _masters_in_place = _threading.local()
except Exception:
    pass

# What is loaded by now lives as long as the process: leave it out of every
# later collection.
gc.freeze()


def _production(fonts):
    # Renaming only makes sense when the sources say which names to use;
    # otherwise encoded glyphs would become uniXXXX and no longer be found.
    return bool(fonts) and all("public.postscriptNames" in f.lib for f in fonts)


def _compile_document(document, fonts):
    import ufo2ft

    # The variable compiler reads the glyphs to leave out from the
    # designspace alone: hand it every source's list.
    skipped = set(document.lib.get("public.skipExportGlyphs", []))
    for source_font in fonts:
        skipped.update(source_font.lib.get("public.skipExportGlyphs", []))
    if skipped:
        document.lib["public.skipExportGlyphs"] = sorted(skipped)
    if _masters_in_place is not None:
        _masters_in_place.on = True
    try:
        # The document itself is still copied: only the masters' glyphs change.
        font = ufo2ft.compileVariableTTF(document, useProductionNames=_production(fonts))
    finally:
        if _masters_in_place is not None:
            _masters_in_place.on = False
    # The variable build always replaces STAT with one made from the
    # designspace alone; a table the features define takes its place.
    default = document.findDefault()
    if default is not None and default.font is not None and "table STAT" in default.font.features.text:
        from fontTools.feaLib.builder import addOpenTypeFeaturesFromString
        addOpenTypeFeaturesFromString(font, default.font.features.text,
                                      filename=default.font.path, tables=["STAT"])
    return font


def _compile_ufo(ufo, inplace=False):
    import ufo2ft

    return ufo2ft.compileTTF(ufo, useProductionNames=_production([ufo]), inplace=inplace)


def _compile_converted_ufo(ufo, converted, built, composites):
    if not converted:
        return _compile_ufo(ufo)
    kept = [record[0] for record in built if record[5]]
    built = list(built) + list(composites)
    if _converted_glyphs is None or (built and _built_glyphs is None):
        raise RuntimeError("outlines made for a compiler that would make them again")
    _converted_glyphs[id(ufo)] = frozenset(converted).union(kept)
    if built:
        _built_glyphs[id(ufo)] = {record[0]: record for record in built}
    try:
        # The font was made for this build alone: its glyphs may be changed
        # where they are instead of copied first.
        return _compile_ufo(ufo, inplace=True)
    finally:
        del _converted_glyphs[id(ufo)]
        if built:
            del _built_glyphs[id(ufo)]


def _font_bytes(font):
    out = io.BytesIO()
    font.save(out)
    return out.getvalue()


def _compile(path):
    import ufoLib2
    from fontTools.designspaceLib import DesignSpaceDocument

    if path.endswith(".designspace"):
        document = DesignSpaceDocument.fromfile(path)
        document.loadSourceFonts(ufoLib2.Font.open)
        fonts = [s.font for s in document.sources if s.layerName is None]
        return _font_bytes(_compile_document(document, fonts))
    return _font_bytes(_compile_ufo(ufoLib2.Font.open(path)))


# The family handed over in memory becomes the objects the UFO reader would
# make of the same files: the same types, values and order, and the same
# checks of the property lists.
_SEGMENTS = (None, "move", "line", "curve", "qcurve")


def _checked_plist(data, validator, error):
    from fontTools.misc import plistlib

    value = plistlib.loads(data) if data is not None else {}
    if validator is not None:
        valid, message = validator(value)
        if not valid:
            raise error(message)
    return value


def _glyph_from_handover(item, Glyph, Contour, Point, Component, Anchor, glyph_lib):
    name, width, unicodes, note, lib, anchors, components, contours = item
    segments = _SEGMENTS
    glyph = Glyph(name)
    glyph.width = width
    glyph.unicodes = unicodes
    if note is not None:
        glyph.note = note
    if lib is not None:
        glyph.lib = glyph_lib(lib)
    if anchors:
        glyph.anchors = [Anchor(x, y, anchor_name) for x, y, anchor_name in anchors]
    append = glyph.contours.append
    for kinds, xs, ys, names in contours:
        if names is None:
            points = [Point(x, y, segments[k & 7], k > 7) for x, y, k in zip(xs, ys, kinds)]
        else:
            points = [Point(x, y, segments[k & 7], k > 7, n) for x, y, k, n in zip(xs, ys, kinds, names)]
        append(Contour(points))
    if components:
        glyph.components = [Component(base, transform) for base, transform in components]
    return glyph


def _ufo_from_handover(folder, item):
    import os
    from collections import OrderedDict
    from fontTools.ufoLib import UFOLibError, fontInfoAttributesVersion3ValueData, validateInfoVersion3Data
    from fontTools.ufoLib.glifLib import GlifLibError
    from fontTools.ufoLib.validators import (fontLibValidator, glyphLibValidator, groupsValidator,
                                             kerningValidator)
    from ufoLib2.objects import (Anchor, Component, Contour, Features, Font, Glyph, Info, Kerning,
                                 Layer, LayerSet, Lib, Point)

    file_name, info_data, lib_data, groups_data, kerning_data, features, layers = item[:7]

    info_dict = _checked_plist(info_data, None, UFOLibError)
    values = {}
    for attr in fontInfoAttributesVersion3ValueData:
        value = info_dict.get(attr)
        if value is not None:
            values[attr] = value
    info = Info()
    for attr, value in validateInfoVersion3Data(values).items():
        setattr(info, attr, value)

    groups = _checked_plist(groups_data, None, UFOLibError)
    for group, members in groups.items():
        if group.startswith(("public.kern1.", "public.kern2.")):
            groups[group] = list(OrderedDict.fromkeys(members))
    valid, message = groupsValidator(groups)
    if not valid:
        raise UFOLibError(message)
    nested = _checked_plist(kerning_data, kerningValidator, UFOLibError)
    kerning = {}
    for first, seconds in nested.items():
        for second, value in seconds.items():
            kerning[first, second] = value
    lib = _checked_plist(lib_data, fontLibValidator, UFOLibError)

    def glyph_lib(data):
        return _checked_plist(data, glyphLibValidator, GlifLibError)

    layer_set = {}
    default = None
    for layer_name, glyphs in layers:
        table = {}
        for glyph in glyphs:
            table[glyph[0]] = _glyph_from_handover(glyph, Glyph, Contour, Point, Component, Anchor,
                                                   glyph_lib)
        layer = Layer(layer_name, table, default=default is None)
        if default is None:
            default = layer
        layer_set[layer_name] = layer
    ufo = Font(layers=LayerSet(layers=layer_set, defaultLayer=default), info=info,
               features=Features(features), groups=groups, kerning=Kerning(kerning), lib=Lib(lib))
    # Where the file would be: feature includes and messages name it.
    ufo._path = os.path.join(folder, file_name)
    return ufo


def _compile_handover(family):
    import os
    from fontTools.designspaceLib import DesignSpaceDocument

    folder, document_name, document_text, sources, converted, include_folder = family
    # Relative includes start beside the UFO the feature text was read from.
    ufos = {item[0]: _ufo_from_handover(include_folder or folder, item) for item in sources}
    if document_name is None:
        return _font_bytes(_compile_converted_ufo(ufos[sources[0][0]], converted, *sources[0][7:9]))
    document = DesignSpaceDocument.fromstring(document_text)
    document.path = os.path.join(folder, document_name)
    document.filename = document_name
    for source in document.sources:
        source.path = os.path.abspath(os.path.join(folder, source.filename))
        source.font = ufos[source.filename]
    fonts = [s.font for s in document.sources if s.layerName is None]
    return _font_bytes(_compile_converted_document(document, fonts, sources, ufos, frozenset(converted)))


def _compile_converted_document(document, fonts, sources, ufos, converted):
    if not converted:
        return _compile_document(document, fonts)
    built = {id(ufos[item[0]]): {record[0]: record for record in item[7] + item[8]}
             for item in sources if item[7] or item[8]}
    if _variable_converted is None or (built and _built_glyphs is None):
        raise RuntimeError("outlines made for a compiler that would make them again")
    _variable_converted.names = converted
    _built_glyphs.update(built)
    try:
        return _compile_document(document, fonts)
    finally:
        _variable_converted.names = None
        for key in built:
            del _built_glyphs[key]


def _answer(work, argument):
    """(True, bytes) or (False, the last line of the error)."""
    # A build makes a great many small objects and few cycles; collecting
    # while it runs costs about a tenth of its time.
    gc.disable()
    try:
        profile_to = _os.environ.get("TARVENEL_PROFILE_PYTHON")
        if profile_to:
            # For whoever times a build: where the compiler's own time goes,
            # each build's statistics written over the last one's.
            import cProfile

            profiler = cProfile.Profile()
            try:
                return (True, profiler.runcall(work, argument))
            finally:
                profiler.dump_stats(profile_to)
        return (True, work(argument))
    except Exception as error:
        lines = traceback.format_exception_only(type(error), error)
        text = lines[-1].strip() if lines else ""
        return (False, text or type(error).__name__)
    finally:
        gc.enable()


def compile_path(path):
    return _answer(_compile, path)


def compile_handover(family):
    return _answer(_compile_handover, family)
