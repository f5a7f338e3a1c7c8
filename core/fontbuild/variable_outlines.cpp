#include "core/fontbuild/variable_outlines.h"

#include <pugixml.hpp>

#include <algorithm>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_set>

#include "core/base/parallel.h"
#include "core/fontbuild/glyf_glyph.h"
#include "core/fontbuild/quadratic_outlines.h"
#include "core/geom/cu2qu.h"

namespace tv {
namespace {

// Below this many glyphs one thread does the work sooner.
constexpr std::size_t kParallelGlyphs = 128;

struct SourceLayer {
  ExportedUfo* ufo = nullptr;
  UfoLayer* layer = nullptr;
  double max_error = 0;
};

// The sources in the designspace's order; empty when one is not found.
std::vector<SourceLayer> designspace_sources(ExportedFamily& family) {
  pugi::xml_document doc;
  if (!doc.load_string(family.designspace.c_str())) return {};
  std::vector<SourceLayer> out;
  for (pugi::xml_node s : doc.child("designspace").child("sources").children("source")) {
    const std::string file = s.attribute("filename").as_string();
    auto ufo = std::find_if(family.ufos.begin(), family.ufos.end(),
                            [&](const ExportedUfo& u) { return u.file_name == file; });
    if (ufo == family.ufos.end() || ufo->ufo.layers.empty()) return {};
    SourceLayer source;
    source.ufo = &*ufo;
    if (pugi::xml_attribute layer = s.attribute("layer")) {
      for (UfoLayer& l : ufo->ufo.layers) {
        if (l.name == layer.as_string()) {
          source.layer = &l;
          break;
        }
      }
      if (!source.layer) return {};
    } else {
      source.layer = &ufo->ufo.layers.front();
    }
    source.max_error = quadratic_max_error(ufo->ufo);
    out.push_back(source);
  }
  return out;
}

bool same_structure(const UfoGlyph& a, const UfoGlyph& b) {
  if (a.contours.size() != b.contours.size()) return false;
  for (std::size_t c = 0; c < a.contours.size(); ++c) {
    const auto& p = a.contours[c].points;
    const auto& q = b.contours[c].points;
    if (p.size() != q.size()) return false;
    for (std::size_t i = 0; i < p.size(); ++i) {
      if (p[i].type != q[i].type) return false;
    }
  }
  return true;
}

// The glyph's contours at every source converted together, or none.
std::optional<std::vector<std::vector<UfoContour>>> converted_together(const std::vector<UfoGlyph*>& glyphs,
                                                                       const std::vector<double>& errors) {
  const std::size_t masters = glyphs.size();
  std::vector<std::vector<UfoContour>> out(masters);
  for (std::size_t c = 0; c < glyphs[0]->contours.size(); ++c) {
    // The curves of the contour at each source, in the order the conversion meets them.
    std::vector<std::vector<CubicCurve>> curves(masters);
    for (std::size_t m = 0; m < masters; ++m) {
      std::optional<std::vector<CubicCurve>> listed = contour_curves(glyphs[m]->contours[c]);
      if (!listed) return std::nullopt;
      curves[m] = std::move(*listed);
      if (curves[m].size() != curves[0].size()) return std::nullopt;
    }
    std::vector<std::vector<std::vector<Point>>> splines(masters);  // per source, per curve
    std::vector<CubicCurve> same_curve(masters);
    for (std::size_t k = 0; k < curves[0].size(); ++k) {
      for (std::size_t m = 0; m < masters; ++m) same_curve[m] = curves[m][k];
      std::optional<std::vector<std::vector<Point>>> together = cubics_to_quadratics(same_curve, errors);
      if (!together || together->size() != masters) return std::nullopt;
      for (std::size_t m = 0; m < masters; ++m) splines[m].push_back(std::move((*together)[m]));
    }
    for (std::size_t m = 0; m < masters; ++m) {
      std::size_t next = 0;
      auto given = [&](const CubicCurve&) -> std::optional<std::vector<Point>> {
        if (next >= splines[m].size()) return std::nullopt;
        return splines[m][next++];
      };
      std::optional<UfoContour> q = quadratic_contour(glyphs[m]->contours[c], given);
      if (!q || next != splines[m].size()) return std::nullopt;
      out[m].push_back(std::move(*q));
    }
  }
  return out;
}

// The glyphs the compiler leaves out of a variable family, from every
// source's list; none when the outlines are not to be touched before it.
std::optional<std::unordered_set<std::string>> glyphs_left_out(const ExportedFamily& family) {
  if (family.designspace_name.empty() || family.ufos.empty()) return std::nullopt;
  // A list of glyphs to leave out in the document itself is not read here.
  if (family.designspace.find("public.skipExportGlyphs") != std::string::npos) return std::nullopt;
  std::unordered_set<std::string> skipped;
  for (const ExportedUfo& u : family.ufos) {
    if (outlines_change_before_conversion(u.ufo)) return std::nullopt;
    skipped.merge(skipped_glyphs(u.ufo));
  }
  return skipped;
}

void convert_variable(ExportedFamily& family, const std::unordered_set<std::string>& skipped,
                      const std::vector<SourceLayer>& sources) {
  if (sources.size() < 2) return;

  // Each glyph name with its glyph at every source that has it.
  std::map<std::string, std::vector<UfoGlyph*>> by_name;
  std::set<std::string> refused;
  for (std::size_t s = 0; s < sources.size(); ++s) {
    for (UfoGlyph& g : sources[s].layer->glyphs) {
      std::vector<UfoGlyph*>& at = by_name[g.name];
      at.resize(sources.size(), nullptr);
      if (at[s]) refused.insert(g.name);  // twice in a layer: not as the compiler sees it
      at[s] = &g;
      for (const UfoComponent& k : g.components) {
        if (skipped.count(k.base)) refused.insert(g.name);
      }
    }
  }
  // A glyph that draws a glyph left out has all its components drawn in by
  // the compiler, which then converts and reverses the whole glyph: what
  // they draw, all the way down, must reach it as drawn, not converted and
  // reversed already, or it comes out reversed twice.
  std::unordered_set<std::string> drawn_in;
  for (const SourceLayer& s : sources) {
    std::vector<std::string> bases;
    for (const UfoGlyph& g : s.layer->glyphs) {
      const bool decomposed = std::any_of(g.components.begin(), g.components.end(),
                                          [&](const UfoComponent& k) { return skipped.count(k.base) > 0; });
      if (!decomposed) continue;
      for (const UfoComponent& k : g.components) bases.push_back(k.base);
    }
    add_glyphs_below(*s.layer, std::move(bases), drawn_in);
  }
  refused.insert(drawn_in.begin(), drawn_in.end());
  // What the lib's filters read before the conversion must reach them as drawn.
  for (const SourceLayer& s : sources) {
    const std::unordered_set<std::string> before = outlines_read_by_filters(s.ufo->ufo, *s.layer).before;
    refused.insert(before.begin(), before.end());
  }
  struct Work {
    std::vector<UfoGlyph*> glyphs;
    std::vector<double> errors;
    std::optional<std::vector<std::vector<UfoContour>>> converted;
    const std::string* name = nullptr;
  };
  std::vector<Work> work;
  for (auto& [name, at] : by_name) {
    if (skipped.count(name) || refused.count(name)) continue;
    Work w;
    w.name = &name;
    for (std::size_t s = 0; s < at.size(); ++s) {
      if (!at[s]) continue;
      w.glyphs.push_back(at[s]);
      w.errors.push_back(sources[s].max_error);
    }
    bool fits = !w.glyphs.empty() && !w.glyphs[0]->contours.empty();
    for (const UfoGlyph* g : w.glyphs) fits = fits && same_structure(*w.glyphs[0], *g);
    if (fits) work.push_back(std::move(w));
  }

  for_each_index(work.size(), worker_count(work.size(), kParallelGlyphs),
                 [&](std::size_t i) { work[i].converted = converted_together(work[i].glyphs, work[i].errors); });

  std::vector<std::string> names;
  for (Work& w : work) {
    if (!w.converted) continue;
    for (std::size_t m = 0; m < w.glyphs.size(); ++m) w.glyphs[m]->contours = std::move((*w.converted)[m]);
    names.push_back(*w.name);
  }
  family.quadratic_glyphs = std::move(names);
}

void compile_variable(ExportedFamily& family, const std::unordered_set<std::string>& left_out,
                      const std::vector<SourceLayer>& sources) {
  const std::vector<std::string>& names = family.quadratic_glyphs;
  if (names.empty()) return;
  if (sources.size() < 2 || sources.size() != family.ufos.size()) return;
  std::set<const ExportedUfo*> seen;
  for (const SourceLayer& s : sources) {
    // One source per UFO, each its default layer: the compiler then tells
    // the sources apart by their UFO.
    if (s.layer != &s.ufo->ufo.layers.front() || !seen.insert(s.ufo).second) return;
  }
  // What glyphs with contours draw in through components, all the way down;
  // a glyph that draws in one left out gets its contours first, and one
  // scaled past what a glyph entry holds has all its components drawn in.
  std::unordered_set<std::string> read;
  for (const SourceLayer& s : sources) {
    std::vector<std::string> bases;
    for (const UfoGlyph& g : s.layer->glyphs) {
      bool drawn = !g.contours.empty() || past_entry_scale(g);
      for (const UfoComponent& k : g.components) drawn = drawn || left_out.count(k.base);
      if (!drawn) continue;
      for (const UfoComponent& k : g.components) bases.push_back(k.base);
    }
    add_glyphs_below(*s.layer, std::move(bases), read);
    // The filters read them converted, and the compiler then draws them.
    FilterReads filtered = outlines_read_by_filters(s.ufo->ufo, *s.layer);
    read.merge(filtered.before);
    read.merge(filtered.after);
  }
  // Each name with its glyph at every source.
  std::map<std::string_view, std::vector<UfoGlyph*>> at;
  for (std::size_t s = 0; s < sources.size(); ++s) {
    for (UfoGlyph& g : sources[s].layer->glyphs) {
      std::vector<UfoGlyph*>& here = at[g.name];
      here.resize(sources.size(), nullptr);
      here[s] = &g;
    }
  }
  std::vector<std::vector<UfoGlyph*>> work;
  for (const std::string& name : names) {
    if (read.count(name)) continue;
    auto it = at.find(name);
    if (it == at.end()) continue;
    bool whole = true;
    for (const UfoGlyph* g : it->second) whole = whole && g && !g->contours.empty() && g->components.empty();
    if (whole) work.push_back(it->second);
  }
  std::vector<std::vector<std::optional<CompiledOutline>>> compiled(work.size());
  for_each_index(work.size(), worker_count(work.size(), kParallelGlyphs), [&](std::size_t i) {
    for (const UfoGlyph* g : work[i]) compiled[i].push_back(compile_simple_glyph(g->contours));
  });
  for (std::size_t i = 0; i < work.size(); ++i) {
    bool all = true;
    for (const auto& c : compiled[i]) all = all && c.has_value();
    if (!all) continue;
    for (std::size_t s = 0; s < work[i].size(); ++s) {
      compiled[i][s]->name = work[i][s]->name;
      work[i][s]->contours.clear();
      sources[s].ufo->compiled_outlines.push_back(std::move(*compiled[i][s]));
    }
  }
  // Each master's composites over those, as each master's font holds them.
  for (const SourceLayer& s : sources) compile_composites(*s.ufo, left_out);
}

}  // namespace

void convert_variable_outlines(ExportedFamily& family) {
  const std::optional<std::unordered_set<std::string>> left_out = glyphs_left_out(family);
  if (left_out) convert_variable(family, *left_out, designspace_sources(family));
}

void compile_variable_glyphs(ExportedFamily& family) {
  const std::optional<std::unordered_set<std::string>> left_out = glyphs_left_out(family);
  if (left_out && !family.quadratic_glyphs.empty()) {
    compile_variable(family, *left_out, designspace_sources(family));
  }
}

void convert_and_compile_variable_outlines(ExportedFamily& family) {
  const std::optional<std::unordered_set<std::string>> left_out = glyphs_left_out(family);
  if (!left_out) return;
  const std::vector<SourceLayer> sources = designspace_sources(family);
  convert_variable(family, *left_out, sources);
  compile_variable(family, *left_out, sources);
}

}  // namespace tv
