#include "core/fontbuild/quadratic_outlines.h"

#include <algorithm>
#include <functional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "core/base/parallel.h"
#include "core/fontbuild/glyf_glyph.h"
#include "core/fontbuild/kept_quadratics.h"
#include "core/geom/cu2qu.h"

namespace tv {
namespace {

// Below this many glyphs one thread does the work sooner.
constexpr std::size_t kParallelGlyphs = 256;

bool on_curve(const UfoPoint& p) { return p.type != UfoPointType::OffCurve; }

// The conversion's output before the reversal: starting at the first
// on-curve point, each segment as it follows, the controls of the one that
// closes the contour last.
std::optional<std::vector<UfoPoint>> converted_forward(const std::vector<UfoPoint>& points,
                                                       const SplineOfCurve& spline_of) {
  const std::size_t m = points.size();
  std::size_t first = m;
  for (std::size_t i = 0; i < m; ++i) {
    if (on_curve(points[i])) {
      first = i;
      break;
    }
  }
  if (first == m) return std::nullopt;
  std::vector<UfoPoint> out;
  out.reserve(m * 2);
  out.push_back(points[first]);
  std::vector<UfoPoint> closing_controls;
  Point previous{points[first].x, points[first].y};
  std::vector<Point> controls;
  for (std::size_t k = 1; k <= m; ++k) {
    const UfoPoint& p = points[(first + k) % m];
    if (!on_curve(p)) {
      controls.push_back({p.x, p.y});
      continue;
    }
    const bool closing = k == m;
    UfoPoint end = p;
    if (p.type == UfoPointType::Line) {
      if (!controls.empty()) return std::nullopt;
    } else if (p.type == UfoPointType::Curve) {
      if (controls.size() != 2) return std::nullopt;
      std::optional<std::vector<Point>> spline = spline_of({previous, controls[0], controls[1], Point{p.x, p.y}});
      if (!spline) return std::nullopt;
      std::vector<UfoPoint>& target = closing ? closing_controls : out;
      for (std::size_t j = 1; j + 1 < spline->size(); ++j) {
        UfoPoint c;
        c.x = (*spline)[j].x;
        c.y = (*spline)[j].y;
        target.push_back(std::move(c));
      }
      end.type = UfoPointType::QCurve;
    } else {
      return std::nullopt;  // a move inside, or quadratic input
    }
    controls.clear();
    previous = {p.x, p.y};
    if (closing) {
      out.front().type = end.type;
    } else {
      out.push_back(std::move(end));
    }
  }
  for (UfoPoint& c : closing_controls) out.push_back(std::move(c));
  return out;
}

// The same contour drawn the other way from the same first point: each
// on-curve point takes the kind of the segment that used to leave it.
std::vector<UfoPoint> reversed(std::vector<UfoPoint> c) {
  const std::size_t m = c.size();
  std::vector<UfoPointType> leaving(m, UfoPointType::OffCurve);
  std::size_t next_on = m;
  // Walk backwards twice round so every on-curve point sees its successor.
  for (std::size_t step = 0; step < 2 * m; ++step) {
    const std::size_t i = (2 * m - 1 - step) % m;
    if (!on_curve(c[i])) continue;
    if (next_on != m) leaving[i] = c[next_on].type;
    next_on = i;
  }
  std::vector<UfoPoint> out;
  out.reserve(m);
  for (std::size_t k = 0; k < m; ++k) {
    const std::size_t i = k == 0 ? 0 : m - k;
    UfoPoint p = std::move(c[i]);
    if (on_curve(p)) p.type = leaving[i];
    out.push_back(std::move(p));
  }
  return out;
}

// The glyph's contours converted, or none when one of them does not convert.
std::optional<std::vector<UfoContour>> quadratic_contours(const std::vector<UfoContour>& contours,
                                                          double max_error) {
  std::vector<UfoContour> out;
  out.reserve(contours.size());
  for (const UfoContour& c : contours) {
    std::optional<UfoContour> q = quadratic_contour(c, max_error);
    if (!q) return std::nullopt;
    out.push_back(std::move(*q));
  }
  return out;
}

// The glyphs whose outlines the compiler reads to make another glyph's:
// the components it draws into glyphs, with everything below them.
std::unordered_set<std::string> outlines_read_by_components(const UfoLayer& layer,
                                                            const std::unordered_set<std::string>& skipped) {
  std::unordered_map<std::string_view, const UfoGlyph*> by_name;
  for (const UfoGlyph& g : layer.glyphs) by_name.emplace(g.name, &g);
  std::unordered_set<std::string> read;
  // Marks the glyph and all below it; whether any of them has contours.
  auto take = [&](const std::string& name, auto& self) -> bool {
    auto it = by_name.find(name);
    if (it == by_name.end()) return false;
    bool contours = !it->second->contours.empty();
    if (!read.insert(name).second) return contours;
    for (const UfoComponent& c : it->second->components) contours = self(c.base, self) || contours;
    return contours;
  };
  for (const UfoGlyph& g : layer.glyphs) {
    // Components of glyphs not exported are drawn into every glyph first.
    bool contours = !g.contours.empty();
    bool others = false;
    for (const UfoComponent& c : g.components) {
      if (skipped.count(c.base)) {
        contours = take(c.base, take) || contours;
      } else {
        others = true;
      }
    }
    // Then a glyph with both contours and components has them all drawn in.
    if (!skipped.count(g.name) && contours && others) {
      for (const UfoComponent& c : g.components) take(c.base, take);
    }
  }
  return read;
}

// The glyphs whose converted outlines the compiler draws into composites
// whose 2×2 parts go past what the format holds: everything below them.
std::unordered_set<std::string> outlines_drawn_by_composites(const UfoLayer& layer) {
  std::vector<std::string> bases;
  for (const UfoGlyph& g : layer.glyphs) {
    if (!past_entry_scale(g)) continue;
    for (const UfoComponent& c : g.components) bases.push_back(c.base);
  }
  std::unordered_set<std::string> drawn;
  add_glyphs_below(layer, std::move(bases), drawn);
  return drawn;
}

}  // namespace

// Composites after their bases, each once; a cycle of components compiles
// nothing (the compiler refuses it).
void compile_composites(ExportedUfo& source, const std::unordered_set<std::string>& skipped) {
  const UfoLayer& layer = source.ufo.layers.front();
  std::unordered_map<std::string_view, const UfoGlyph*> by_name;
  for (const UfoGlyph& g : layer.glyphs) {
    if (!skipped.count(g.name)) by_name.emplace(g.name, &g);
  }
  std::unordered_map<std::string_view, const CompiledOutline*> simple;
  for (const CompiledOutline& o : source.compiled_outlines) simple.emplace(o.name, &o);
  static const std::vector<double> no_points;
  // Composites done (or failed: null) so far, by name, and those under way.
  std::unordered_map<std::string, const CompiledComposite*> done;
  std::unordered_set<std::string> under_way;
  std::vector<CompiledComposite> out;
  out.reserve(layer.glyphs.size());
  std::function<const CompiledComposite*(const UfoGlyph&)> compile = [&](const UfoGlyph& g) -> const CompiledComposite* {
    if (auto it = done.find(g.name); it != done.end()) return it->second;
    if (!under_way.insert(g.name).second) return nullptr;
    BaseLookup base_of = [&](const std::string& name) -> std::optional<BaseGlyph> {
      auto it = by_name.find(name);
      if (it == by_name.end()) return std::nullopt;
      const UfoGlyph& base = *it->second;
      BaseGlyph b;
      b.width = base.width;
      if (auto p = simple.find(name); p != simple.end()) {
        b.coordinates = &p->second->coordinates;
        b.points = static_cast<int>(p->second->on_curve.size());
        b.contours = static_cast<int>(p->second->end_points.size());
      } else if (base.contours.empty() && base.components.empty()) {
        b.coordinates = &no_points;
      } else if (base.contours.empty()) {
        if (const CompiledComposite* c = compile(base)) {
          b.coordinates = &c->coordinates;
          b.points = c->points;
          b.contours = c->contours;
          b.depth = c->depth;
        }
      }
      return b;
    };
    // Kept apart until all are done: the points of those before stay put.
    std::optional<CompiledComposite> c;
    bool decomposed = false;
    for (const UfoComponent& k : g.components) decomposed = decomposed || skipped.count(k.base) > 0;
    if (!decomposed) c = compile_composite_glyph(g, base_of);
    const CompiledComposite* result = nullptr;
    if (c) {
      out.push_back(std::move(*c));
      result = &out.back();
    }
    under_way.erase(g.name);
    done.emplace(g.name, result);
    return result;
  };
  for (const UfoGlyph& g : layer.glyphs) {
    if (g.contours.empty() && !g.components.empty() && !skipped.count(g.name)) compile(g);
  }
  source.compiled_composites = std::move(out);
}

namespace {

// The glyph's contours as the compiler's static conversion leaves contours
// that are quadratic already: each reversed, its first on-curve point first.
// None unless one of them holds a quadratic curve and none a cubic one, an
// open one or one without on-curve point.
std::optional<std::vector<UfoContour>> reversed_quadratic_contours(const std::vector<UfoContour>& contours) {
  bool quadratic = false;
  for (const UfoContour& c : contours) {
    if (c.points.empty() || std::none_of(c.points.begin(), c.points.end(), on_curve)) return std::nullopt;
    for (const UfoPoint& p : c.points) {
      if (p.type == UfoPointType::Move || p.type == UfoPointType::Curve) return std::nullopt;
      quadratic = quadratic || p.type == UfoPointType::QCurve;
    }
  }
  if (!quadratic) return std::nullopt;
  std::vector<UfoContour> out;
  out.reserve(contours.size());
  for (const UfoContour& c : contours) {
    std::vector<UfoPoint> points = c.points;
    // The conversion starts each contour at its first on-curve point.
    std::rotate(points.begin(), std::find_if(points.begin(), points.end(), on_curve), points.end());
    out.push_back(UfoContour{reversed(std::move(points))});
  }
  return out;
}

}  // namespace

std::optional<std::vector<CubicCurve>> contour_curves(const UfoContour& contour) {
  const std::vector<UfoPoint>& points = contour.points;
  if (points.empty() || points.front().type == UfoPointType::Move) return std::nullopt;
  const std::size_t m = points.size();
  std::size_t first = 0;
  while (first < m && !on_curve(points[first])) ++first;
  if (first == m) return std::nullopt;
  std::vector<CubicCurve> curves;
  Point previous{points[first].x, points[first].y};
  std::vector<Point> controls;
  for (std::size_t k = 1; k <= m; ++k) {
    const UfoPoint& p = points[(first + k) % m];
    if (!on_curve(p)) {
      controls.push_back({p.x, p.y});
      continue;
    }
    if (p.type == UfoPointType::Line) {
      if (!controls.empty()) return std::nullopt;
    } else if (p.type == UfoPointType::Curve) {
      if (controls.size() != 2) return std::nullopt;
      curves.push_back({previous, controls[0], controls[1], Point{p.x, p.y}});
    } else {
      return std::nullopt;
    }
    controls.clear();
    previous = {p.x, p.y};
  }
  return curves;
}

void add_glyphs_below(const UfoLayer& layer, std::vector<std::string> pending, std::unordered_set<std::string>& below) {
  std::unordered_map<std::string_view, const UfoGlyph*> by_name;
  for (const UfoGlyph& g : layer.glyphs) by_name.emplace(g.name, &g);
  while (!pending.empty()) {
    std::string name = std::move(pending.back());
    pending.pop_back();
    if (!below.insert(name).second) continue;
    auto it = by_name.find(name);
    if (it == by_name.end()) continue;
    for (const UfoComponent& c : it->second->components) pending.push_back(c.base);
  }
}

std::unordered_set<std::string> skipped_glyphs(const UfoFont& ufo) {
  std::unordered_set<std::string> skipped;
  if (const ufo::PlistValue* list = ufo.lib.find("public.skipExportGlyphs")) {
    if (const ufo::PlistArray* names = list->array()) {
      for (const ufo::PlistValue& v : *names) {
        if (const std::string* s = v.string()) skipped.insert(*s);
      }
    }
  }
  return skipped;
}

double quadratic_max_error(const UfoFont& ufo) {
  double units_per_em = 1000.0;
  if (const ufo::PlistValue* upm = ufo.info.find("unitsPerEm")) {
    if (std::optional<double> v = upm->number()) units_per_em = *v;
  }
  return quadratic_error_per_em * units_per_em;
}

namespace {

// The compiler's own filters that leave every glyph without components as
// it is drawn: they place anchors, or give composites their components'
// outlines or components. Any other may change contours.
enum class KnownFilter { PropagateAnchors, DecomposeTransformed, DecomposeAll, Flatten };

struct ListedFilter {
  KnownFilter kind;
  bool before_conversion;  // "pre"
};

// The filters the lib lists, none when one of them is not known to leave
// contours alone (or the list is not one the compiler reads as such).
std::optional<std::vector<ListedFilter>> listed_filters(const UfoFont& ufo) {
  std::vector<ListedFilter> out;
  const ufo::PlistValue* value = ufo.lib.find("com.github.googlei18n.ufo2ft.filters");
  if (!value) return out;
  const ufo::PlistArray* list = value->array();
  if (!list) return std::nullopt;
  for (const ufo::PlistValue& item : *list) {
    const ufo::PlistDict* entry = item.dict();
    if (!entry) return std::nullopt;
    ListedFilter f{KnownFilter::PropagateAnchors, false};
    const ufo::PlistValue* name = entry->find("name");
    const std::string* text = name ? name->string() : nullptr;
    if (!text) return std::nullopt;
    const std::string spelled = compiler_filter_spelling(*text);
    if (spelled == "propagateAnchors") f.kind = KnownFilter::PropagateAnchors;
    else if (spelled == "decomposeTransformedComponents") f.kind = KnownFilter::DecomposeTransformed;
    else if (spelled == "decomposeComponents") f.kind = KnownFilter::DecomposeAll;
    else if (spelled == "flattenComponents") f.kind = KnownFilter::Flatten;
    else return std::nullopt;
    for (const ufo::PlistEntry& e : entry->entries) {
      const std::string& key = e.key;
      const ufo::PlistValue& v = e.value;
      if (key == "name" || key == "include" || key == "exclude") continue;
      if (key == "namespace") {
        if (!v.string() || *v.string() != "ufo2ft.filters") return std::nullopt;
      } else if (key == "pre") {
        if (const bool* b = v.boolean()) f.before_conversion = *b;
        else if (const std::int64_t* n = v.integer()) f.before_conversion = *n != 0;
        else return std::nullopt;
      } else {
        return std::nullopt;  // arguments of its own: not the filter as known
      }
    }
    out.push_back(f);
  }
  return out;
}

bool has_transformed_component(const UfoGlyph& g) {
  return std::any_of(g.components.begin(), g.components.end(), [](const UfoComponent& k) {
    return k.xform[0] != 1 || k.xform[1] != 0 || k.xform[2] != 0 || k.xform[3] != 1;
  });
}

}  // namespace

std::string compiler_filter_spelling(std::string_view name) {
  std::string spelled;
  for (char c : name) {
    if (c != ' ') spelled += c;
  }
  if (!spelled.empty() && spelled[0] >= 'A' && spelled[0] <= 'Z') spelled[0] = static_cast<char>(spelled[0] - 'A' + 'a');
  return spelled;
}

bool outlines_change_before_conversion(const UfoFont& ufo) {
  // Without palettes no colour layer is copied, whatever maps them.
  if (ufo.lib.find("com.github.googlei18n.ufo2ft.colorPalettes")) return true;
  return !listed_filters(ufo);
}

FilterReads outlines_read_by_filters(const UfoFont& ufo, const UfoLayer& layer) {
  FilterReads reads;
  const std::optional<std::vector<ListedFilter>> filters = listed_filters(ufo);
  if (!filters) return reads;
  for (const ListedFilter& f : *filters) {
    std::vector<std::string> bases;
    for (const UfoGlyph& g : layer.glyphs) {
      if (g.components.empty()) continue;
      bool reads_outlines = false;
      switch (f.kind) {
        case KnownFilter::DecomposeAll: reads_outlines = true; break;
        case KnownFilter::DecomposeTransformed: reads_outlines = has_transformed_component(g); break;
        // A composite of marks named like a ligature is given the anchors
        // of the mark nearest the origin, found by its outline's box.
        case KnownFilter::PropagateAnchors: reads_outlines = g.name.find('_', 1) != std::string::npos; break;
        case KnownFilter::Flatten: break;  // reads which glyphs have contours, never their points
      }
      if (!reads_outlines) continue;
      for (const UfoComponent& k : g.components) bases.push_back(k.base);
    }
    add_glyphs_below(layer, std::move(bases), f.before_conversion ? reads.before : reads.after);
  }
  return reads;
}

std::optional<UfoContour> quadratic_contour(const UfoContour& contour, double max_error) {
  return quadratic_contour(contour, [max_error](const CubicCurve& c) { return cubic_to_quadratic(c, max_error); });
}

std::optional<UfoContour> quadratic_contour(const UfoContour& contour, const SplineOfCurve& spline_of) {
  if (contour.points.empty() || contour.points.front().type == UfoPointType::Move) return std::nullopt;
  std::optional<std::vector<UfoPoint>> forward = converted_forward(contour.points, spline_of);
  if (!forward) return std::nullopt;
  return UfoContour{reversed(std::move(*forward))};
}

namespace {

// What both steps read of the source, found once.
struct StaticFacts {
  double max_error = 0;
  std::unordered_set<std::string> skipped;
  std::unordered_set<std::string> read;  // outlines_read_by_components, and by filters before the conversion
  // Read by filters once converted: kept in the source converted.
  std::unordered_set<std::string> converted_for_filters;
};

// The family's one source when the steps apply to it.
ExportedUfo* static_source(ExportedFamily& family) {
  if (!family.designspace_name.empty() || family.ufos.empty()) return nullptr;
  ExportedUfo& source = family.ufos.front();
  if (source.ufo.layers.empty()) return nullptr;
  return &source;
}

StaticFacts static_facts(const ExportedUfo& source) {
  StaticFacts facts;
  facts.max_error = quadratic_max_error(source.ufo);
  facts.skipped = skipped_glyphs(source.ufo);
  facts.read = outlines_read_by_components(source.ufo.layers.front(), facts.skipped);
  FilterReads filtered = outlines_read_by_filters(source.ufo, source.ufo.layers.front());
  facts.read.merge(filtered.before);
  facts.converted_for_filters = std::move(filtered.after);
  return facts;
}

void convert_static(ExportedUfo& source, const StaticFacts& facts, std::vector<std::string>& converted_names) {
  const double max_error = facts.max_error;
  const std::unordered_set<std::string>& skipped = facts.skipped;
  const std::unordered_set<std::string>& read = facts.read;
  UfoLayer& layer = source.ufo.layers.front();
  std::vector<UfoGlyph*> work;
  for (UfoGlyph& g : layer.glyphs) {
    if (g.contours.empty() || !g.components.empty() || skipped.count(g.name) || read.count(g.name)) continue;
    work.push_back(&g);
  }

  // Each glyph on its own: the model is not touched, glyphs are not shared.
  std::vector<std::optional<std::vector<UfoContour>>> converted(work.size());
  for_each_index(work.size(), worker_count(work.size(), kParallelGlyphs), [&](std::size_t i) {
    converted[i] = reversed_quadratic_contours(work[i]->contours);
    if (!converted[i]) converted[i] = quadratic_contours(work[i]->contours, max_error);
  });
  for (std::size_t i = 0; i < work.size(); ++i) {
    if (!converted[i]) continue;
    work[i]->contours = std::move(*converted[i]);
    converted_names.push_back(work[i]->name);
  }
}

void compile_static(ExportedUfo& source, const StaticFacts& facts, const std::vector<std::string>& converted_names) {
  std::unordered_map<std::string_view, UfoGlyph*> by_name;
  for (UfoGlyph& g : source.ufo.layers.front().glyphs) by_name.emplace(g.name, &g);
  std::unordered_set<std::string> drawn = outlines_drawn_by_composites(source.ufo.layers.front());
  drawn.insert(facts.converted_for_filters.begin(), facts.converted_for_filters.end());
  std::vector<UfoGlyph*> work;
  for (const std::string& name : converted_names) {
    auto it = by_name.find(name);
    if (it != by_name.end() && !drawn.count(name)) work.push_back(it->second);
  }
  // The glyphs other glyphs are made from, which the compiler reads as
  // they are before it converts anything: compiled from their converted
  // contours, their own contours kept for the compiler to read.
  const std::size_t converted_count = work.size();
  const std::unordered_set<std::string>& skipped = facts.skipped;
  for (const std::string& name : facts.read) {
    auto it = by_name.find(name);
    if (it == by_name.end() || drawn.count(name) || skipped.count(name)) continue;
    const UfoGlyph& g = *it->second;
    if (!g.contours.empty() && g.components.empty()) work.push_back(it->second);
  }
  const double max_error = facts.max_error;
  std::vector<std::optional<CompiledOutline>> compiled(work.size());
  for_each_index(work.size(), worker_count(work.size(), kParallelGlyphs), [&](std::size_t i) {
    if (i < converted_count) {
      compiled[i] = compile_simple_glyph(work[i]->contours);
    } else if (std::optional<std::vector<UfoContour>> q = quadratic_contours(work[i]->contours, max_error)) {
      compiled[i] = compile_simple_glyph(*q);
      if (compiled[i]) compiled[i]->keeps_contours = true;
    }
  });
  for (std::size_t i = 0; i < work.size(); ++i) {
    if (!compiled[i]) continue;
    compiled[i]->name = work[i]->name;
    if (!compiled[i]->keeps_contours) work[i]->contours.clear();
    source.compiled_outlines.push_back(std::move(*compiled[i]));
  }
  compile_composites(source, skipped);
}

}  // namespace

void convert_static_outlines(ExportedFamily& family) {
  ExportedUfo* source = static_source(family);
  if (!source || outlines_change_before_conversion(source->ufo)) return;
  convert_static(*source, static_facts(*source), family.quadratic_glyphs);
}

void compile_static_glyphs(ExportedFamily& family) {
  ExportedUfo* source = static_source(family);
  if (!source || family.quadratic_glyphs.empty()) return;
  compile_static(*source, static_facts(*source), family.quadratic_glyphs);
}

void convert_and_compile_static_outlines(ExportedFamily& family) {
  ExportedUfo* source = static_source(family);
  if (!source || outlines_change_before_conversion(source->ufo)) return;
  const StaticFacts facts = static_facts(*source);
  convert_static(*source, facts, family.quadratic_glyphs);
  if (!family.quadratic_glyphs.empty()) compile_static(*source, facts, family.quadratic_glyphs);
}

}  // namespace tv
