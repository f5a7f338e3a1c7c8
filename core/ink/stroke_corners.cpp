/*
 * Finds what the strokes of a glyph's inked layers have in common: the places where each is cut,
 * and the pairs that run on into one another. Both searches number strokes by their position among
 * a layer's open contours, so results from different layers can be compared index by index, and a
 * layer that disagrees empties the shared result. Joins are found first as index pairs, then
 * applied by a separate step that splices the nodes and passes closed contours through.
 */
#include "core/ink/stroke_corners.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>

#include "core/geom/bezier.h"
#include "core/ink/ink_bounds.h"
#include "core/model/contour_path.h"

namespace tv {

std::vector<CornerList> collect_stroke_corners(const std::vector<Contour>& contours) {
  std::vector<CornerList> out;
  for (const Contour& c : contours) {
    if (!c.closed) out.push_back(find_stroke_corners(c));
  }
  return out;
}

// Lists of `a` past the end of `b` stay as they are, and extra lists of `b` are dropped, so
// callers compare the counts first.
std::vector<CornerList> merge_corner_lists(std::vector<CornerList> a, const std::vector<CornerList>& b) {
  for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) {
    a[i].insert(a[i].end(), b[i].begin(), b[i].end());
    std::sort(a[i].begin(), a[i].end());
    a[i].erase(std::unique(a[i].begin(), a[i].end()), a[i].end());
  }
  return a;
}

std::vector<CornerList> shared_stroke_corners(const std::map<std::string, Layer>& layers) {
  std::optional<std::vector<CornerList>> running;
  for (const auto& [name, layer] : layers) {
    if (!layer.ink) continue;
    std::vector<CornerList> own = collect_stroke_corners(layer.contours);
    if (!running) {
      running = std::move(own);
    } else if (own.size() != running->size()) {
      return {};
    } else {
      running = merge_corner_lists(std::move(*running), own);
    }
  }
  return running ? std::move(*running) : std::vector<CornerList>{};
}

namespace {

// The direction a segment leaves its start along (at_end false) or arrives
// at its end along; the chord when the handle sits on its node.
Point heading(const BezierSegment& s, bool at_end) {
  const Point d = derivative_at(s, at_end ? 1.0 : 0.0);
  // A cubic's derivative is zero where its handle sits on the node, and a zero vector has no
  // direction to compare. The result is not of unit length.
  return length(d) > 1e-9 ? d : s.end() - s.start();
}

struct StrokeEnds {
  Point start, end, start_heading, end_heading;
};

std::optional<StrokeEnds> stroke_ends(const Contour& c) {
  const std::vector<ContourSegment> segs = contour_segments(c);
  if (segs.empty()) return std::nullopt;
  return StrokeEnds{segs.front().curve.start(), segs.back().curve.end(), heading(segs.front().curve, false),
                    heading(segs.back().curve, true)};
}

}  // namespace

std::vector<StrokeJoin> find_stroke_joins(const std::vector<Contour>& contours,
                                          const std::optional<Brush>& layer_brush) {
  std::vector<const Contour*> strokes;
  for (const Contour& c : contours) {
    if (!c.closed) strokes.push_back(&c);
  }
  std::vector<std::optional<StrokeEnds>> ends;
  for (const Contour* c : strokes) {
    // A tapered stroke narrows at both its ends, the meeting one too.
    const std::optional<Brush>& brush = c->ink ? c->ink : layer_brush;
    const bool tapered = brush && bounded_brush(*brush).taper > 0.0;
    // An empty entry keeps `ends` in step with `strokes` while barring the stroke from joining at
    // either end.
    ends.push_back(tapered ? std::nullopt : stroke_ends(*c));
  }
  const std::size_t n = strokes.size();
  std::vector<std::optional<std::size_t>> next(n), before(n);
  for (std::size_t i = 0; i < n; ++i) {
    if (!ends[i]) continue;
    // The first stroke in order that passes is taken, not the nearest.
    for (std::size_t j = 0; j < n && !next[i]; ++j) {
      if (j == i || before[j] || !ends[j]) continue;
      // Compares the strokes' own brushes, so one without a brush does not join one whose own
      // brush equals the layer's.
      if (strokes[i]->ink != strokes[j]->ink) continue;
      if (!(length(ends[j]->start - ends[i]->end) < 0.5)) continue;
      const Point a = ends[i]->end_heading, b = ends[j]->start_heading;
      // Scaling the cosine by both lengths spares normalising: (10,0) and (3,1) give 30 against
      // about 28.7 and pass, while (10,0) and (1,1) give 10 against about 12.8 and fail.
      if (!(dot(a, b) >= cos_25_degrees * length(a) * length(b))) continue;
      // No ring: j's chain must not lead back to i.
      std::size_t k = j;
      bool ring = false;
      // The walk ends because the links made so far hold no ring. With 0 already linked to 1,
      // trying 1 to 0 walks from 0 to 1 and is refused.
      while (next[k]) {
        k = *next[k];
        if (k == i) {
          ring = true;
          break;
        }
      }
      if (ring) continue;
      next[i] = j;
      before[j] = i;
    }
  }
  std::vector<StrokeJoin> out;
  for (std::size_t i = 0; i < n; ++i) {
    if (next[i]) out.push_back({i, *next[i]});
  }
  return out;
}

std::vector<Contour> join_strokes(const std::vector<Contour>& contours, const std::vector<StrokeJoin>& joins) {
  if (joins.empty()) return contours;
  std::vector<std::size_t> stroke_of(contours.size(), SIZE_MAX), contour_of;
  for (std::size_t i = 0; i < contours.size(); ++i) {
    if (contours[i].closed) continue;
    stroke_of[i] = contour_of.size();
    contour_of.push_back(i);
  }
  const std::size_t n = contour_of.size();
  std::vector<std::optional<std::size_t>> next(n);
  std::vector<char> continues(n, 0);
  for (const StrokeJoin& j : joins) {
    // When two joins claim the same stroke on the same side, the earlier one wins.
    if (j.first >= n || j.second >= n || next[j.first] || continues[j.second]) continue;
    next[j.first] = j.second;
    continues[j.second] = 1;
  }
  std::vector<Contour> out;
  for (std::size_t i = 0; i < contours.size(); ++i) {
    const std::size_t s = stroke_of[i];
    if (s == SIZE_MAX) {
      out.push_back(contours[i]);
      continue;
    }
    // A ring of joins would have no starting stroke and vanish from the result, so the joins must
    // come without one.
    if (continues[s]) continue;  // drawn as part of the stroke it continues
    Contour joined = contours[i];
    std::size_t at = s;
    for (std::size_t guard = 0; next[at] && guard < n; ++guard) {
      at = *next[at];
      const Contour& more = contours[contour_of[at]];
      // The meeting node: the first stroke's end, no longer an end.
      for (std::size_t k = joined.nodes.size(); k-- > 0;) {
        Node& meet = joined.nodes[k];
        if (meet.kind == NodeKind::Off) continue;
        meet.cap.reset();
        if (!meet.w && !more.nodes.empty()) meet.w = more.nodes.front().w;
        break;
      }
      // The next stroke's first node is dropped because the meeting node stands for it: 4 nodes
      // and 3 nodes make 6.
      joined.nodes.insert(joined.nodes.end(), more.nodes.begin() + (more.nodes.empty() ? 0 : 1), more.nodes.end());
    }
    out.push_back(std::move(joined));
  }
  return out;
}

std::vector<StrokeJoin> shared_stroke_joins(const std::map<std::string, Layer>& layers) {
  std::optional<std::vector<StrokeJoin>> running;
  for (const auto& [name, layer] : layers) {
    if (!layer.ink) continue;
    std::vector<StrokeJoin> own = find_stroke_joins(layer.contours, layer.ink);
    if (!running) {
      running = std::move(own);
    } else if (own != *running) {
      // Comparing whole lists works because each is ordered by its first stroke.
      return {};
    }
  }
  return running ? std::move(*running) : std::vector<StrokeJoin>{};
}

}  // namespace tv
