#include "core/fontbuild/propagated_anchors.h"

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/fontbuild/quadratic_outlines.h"

namespace tv {
namespace {

constexpr std::string_view kFiltersKey = "com.github.googlei18n.ufo2ft.filters";

// Whether the lib's first filter is the compiler's propagateAnchors, before
// the conversion, on every glyph, with nothing of its own.
bool propagation_listed_first(const UfoFont& ufo) {
  const ufo::PlistValue* value = ufo.lib.find(kFiltersKey);
  const ufo::PlistArray* list = value ? value->array() : nullptr;
  if (!list || list->empty()) return false;
  const ufo::PlistDict* entry = list->front().dict();
  if (!entry) return false;
  bool named = false, before = false;
  for (const ufo::PlistEntry& e : entry->entries) {
    if (e.key == "name") {
      named = e.value.string() && compiler_filter_spelling(*e.value.string()) == "propagateAnchors";
    } else if (e.key == "pre") {
      if (const bool* b = e.value.boolean()) before = *b;
      else if (const std::int64_t* n = e.value.integer()) before = *n != 0;
      else return false;
    } else if (e.key == "namespace") {
      if (!e.value.string() || *e.value.string() != "ufo2ft.filters") return false;
    } else {
      return false;  // a glyph list or arguments
    }
  }
  return named && before;
}

void drop_first_filter(UfoFont& ufo) {
  const ufo::PlistValue* value = ufo.lib.find(kFiltersKey);
  ufo::PlistArray rest(value->array()->begin() + 1, value->array()->end());
  ufo.lib.set(std::string(kFiltersKey), ufo::PlistValue{std::move(rest)});
}

std::pair<double, double> placed(const UfoComponent& k, const UfoAnchor& a) {
  // As the filter's transformation computes it, term by term.
  const Xform& t = k.xform;
  return {t[0] * a.x + t[2] * a.y + t[4], t[1] * a.x + t[3] * a.y + t[5]};
}

bool is_mark_glyph(const std::vector<UfoAnchor>& anchors) {
  return std::any_of(anchors.begin(), anchors.end(), [](const UfoAnchor& a) { return a.name->starts_with('_'); });
}

class Propagation {
 public:
  explicit Propagation(UfoLayer& layer) : layer_(layer), state_(layer.glyphs.size(), State::Waiting) {
    for (std::size_t i = 0; i < layer.glyphs.size(); ++i) {
      index_.emplace(layer.glyphs[i].name, i);
      anchors_.push_back(layer.glyphs[i].anchors);
    }
  }

  // The anchors of every glyph, none when the filter's own result would
  // depend on what is not followed here.
  bool run() {
    for (const UfoGlyph& g : layer_.glyphs) {
      for (const UfoAnchor& a : g.anchors) {
        if (!a.name) return false;
      }
    }
    for (std::size_t i = 0; i < layer_.glyphs.size() && ok_; ++i) visit(i);
    return ok_;
  }

  void apply() {
    for (std::size_t i = 0; i < layer_.glyphs.size(); ++i) layer_.glyphs[i].anchors = std::move(anchors_[i]);
  }

 private:
  enum class State { Waiting, UnderWay, Done };

  void visit(std::size_t i) {
    if (state_[i] == State::Done) return;
    if (state_[i] == State::UnderWay) {
      ok_ = false;  // a loop: the filter's result would hang on its order
      return;
    }
    state_[i] = State::UnderWay;
    const UfoGlyph& glyph = layer_.glyphs[i];
    std::vector<const UfoComponent*> bases, marks;
    std::set<std::string> names;
    for (const UfoComponent& k : glyph.components) {
      const auto it = index_.find(k.base);
      if (it == index_.end()) continue;  // the filter passes it by
      visit(it->second);
      if (!ok_) return;
      const std::vector<UfoAnchor>& own = anchors_[it->second];
      if (is_mark_glyph(own)) {
        marks.push_back(&k);
      } else {
        bases.push_back(&k);
        for (const UfoAnchor& a : own) names.insert(*a.name);
      }
    }
    if (!marks.empty() && bases.empty() && !glyph.name.starts_with('_') &&
        glyph.name.find('_') != std::string::npos) {
      ok_ = false;  // a mark promoted to base by the box of its outline
      return;
    }
    std::map<std::string, std::pair<double, double>> added;
    const std::vector<UfoAnchor>& had = anchors_[i];
    for (const std::string& name : names) {
      if (std::any_of(had.begin(), had.end(), [&](const UfoAnchor& a) { return a.name->starts_with(name); })) {
        continue;
      }
      std::vector<std::pair<const UfoAnchor*, const UfoComponent*>> found;
      for (const UfoComponent* k : bases) {
        for (const UfoAnchor& a : anchors_[index_.at(k->base)]) {
          if (*a.name == name) {
            found.emplace_back(&a, k);
            break;
          }
        }
      }
      for (std::size_t n = 0; n < found.size(); ++n) {
        const std::string key = found.size() > 1 ? name + "_" + std::to_string(n + 1) : name;
        // Two names giving one: the filter keeps whichever it met last.
        if (!added.emplace(key, placed(*found[n].second, *found[n].first)).second) {
          ok_ = false;
          return;
        }
      }
    }
    for (const UfoComponent* k : marks) {
      const std::vector<UfoAnchor>& own = anchors_[index_.at(k->base)];
      for (const UfoAnchor& a : own) {
        const auto at = added.find(*a.name);
        if (at == added.end()) continue;
        const std::string mark_name = "_" + *a.name;
        if (std::any_of(own.begin(), own.end(), [&](const UfoAnchor& m) { return *m.name == mark_name; })) {
          at->second = placed(*k, a);
        }
      }
    }
    for (const auto& [name, at] : added) {
      UfoAnchor a;
      a.name = name;
      a.x = at.first;
      a.y = at.second;
      anchors_[i].push_back(std::move(a));
    }
    state_[i] = State::Done;
  }

  UfoLayer& layer_;
  std::unordered_map<std::string_view, std::size_t> index_;
  std::vector<std::vector<UfoAnchor>> anchors_;
  std::vector<State> state_;
  bool ok_ = true;
};

}  // namespace

void propagate_anchors_before_compiling(ExportedFamily& family) {
  // Glyphs left out are drawn into their composites before any filter runs.
  if (family.designspace.find("public.skipExportGlyphs") != std::string::npos) return;
  for (ExportedUfo& u : family.ufos) {
    if (!skipped_glyphs(u.ufo).empty()) return;
  }
  for (ExportedUfo& u : family.ufos) {
    // A source in another layer runs the same filter on that layer.
    if (u.ufo.layers.size() != 1 || !propagation_listed_first(u.ufo)) continue;
    Propagation propagation(u.ufo.layers.front());
    if (!propagation.run()) continue;
    propagation.apply();
    drop_first_filter(u.ufo);
  }
}

}  // namespace tv
