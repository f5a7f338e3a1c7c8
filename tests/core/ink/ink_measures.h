#pragma once
// The ordinary spines an inked outline is judged on, and what is measured
// on an outline: nodes, curves and the turn at nodes meant to be smooth.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "core/ink/silhouette_fit.h"
#include "core/model/brush.h"
#include "core/model/contour.h"
#include "core/model/contour_path.h"
#include "strokes.h"

namespace tv::test {

struct Spine {
  std::string name;
  Contour stroke;
  // On-curve nodes a designer would draw for the outline of this stroke.
  std::function<int(const Brush&)> designer_nodes;
};

inline Contour circle_spine(Point c, double r) {
  const double k = 0.5522847498 * r;
  return open_contour({node(c.x + r, c.y, NodeKind::Move), node(c.x + r, c.y + k, NodeKind::Off),
                       node(c.x + k, c.y + r, NodeKind::Off), node(c.x, c.y + r, NodeKind::Curve),
                       node(c.x - k, c.y + r, NodeKind::Off), node(c.x - r, c.y + k, NodeKind::Off),
                       node(c.x - r, c.y, NodeKind::Curve), node(c.x - r, c.y - k, NodeKind::Off),
                       node(c.x - k, c.y - r, NodeKind::Off), node(c.x, c.y - r, NodeKind::Curve),
                       node(c.x + k, c.y - r, NodeKind::Off), node(c.x + r, c.y - k, NodeKind::Off),
                       node(c.x + r, c.y, NodeKind::Curve)});
}

// The strokes of the sample font's "n" (examples/Specimen.tarvenel).
inline Contour n_light_stem() { return open_contour({node(90, 20, NodeKind::Move), node(90, 480, NodeKind::Line)}); }
inline Contour n_light_arch() {
  return open_contour({node(90, 380, NodeKind::Move), node(130, 460, NodeKind::Off), node(200, 480, NodeKind::Off),
                       node(280, 480, NodeKind::Curve), node(400, 480, NodeKind::Off), node(470, 440, NodeKind::Off),
                       node(470, 340, NodeKind::Curve), node(470, 20, NodeKind::Line)});
}
inline Contour n_bold_stem() { return open_contour({node(125, 55, NodeKind::Move), node(125, 445, NodeKind::Line)}); }
inline Contour n_bold_arch() {
  return open_contour({node(125, 330, NodeKind::Move), node(170, 430, NodeKind::Off), node(240, 445, NodeKind::Off),
                       node(300, 445, NodeKind::Curve), node(400, 445, NodeKind::Off), node(435, 410, NodeKind::Off),
                       node(435, 320, NodeKind::Curve), node(435, 55, NodeKind::Line)});
}

inline Brush n_brush(bool bold) {
  Brush b = default_brushes()[0];
  b.min = bold ? 20 : 10;
  b.max = bold ? 110 : 40;
  return b;
}

inline std::vector<Spine> ordinary_spines() {
  auto fixed = [](int round, int broad) {
    return [round, broad](const Brush& b) { return b.nib == Nib::Round ? round : broad; };
  };
  return {
      {"line", line_stroke(100, 100, 500, 400), fixed(6, 6)},
      {"arc",
       open_contour({node(100, 100, NodeKind::Move), node(100, 400, NodeKind::Off), node(200, 500, NodeKind::Off),
                     node(500, 500, NodeKind::Curve)}),
       fixed(8, 8)},
      {"S", s_stroke(), fixed(12, 12)},
      {"loop",
       open_contour({node(100, 100, NodeKind::Move), node(800, 600, NodeKind::Off), node(-200, 600, NodeKind::Off),
                     node(500, 100, NodeKind::Curve)}),
       fixed(14, 14)},
      {"V", open_contour({node(100, 600, NodeKind::Move), node(300, 100, NodeKind::Line), node(500, 600, NodeKind::Line)}),
       fixed(10, 10)},
      {"circle", circle_spine({350, 350}, 250), fixed(8, 12)},
      {"n stem", n_light_stem(), fixed(6, 6)},
      {"n arch", n_light_arch(), fixed(10, 10)},
  };
}

// Strokes drawn together on one layer, judged as one outline: junctions
// melted at several radii, and the sample's "n" (a stem and its arch).
struct Drawing {
  std::string name;
  std::vector<Contour> strokes;
  double melt = 0.0;  // set on the layer's brush
  // On-curve nodes a designer would draw for the whole outline, with round
  // ends; a tapered brush's end melted is two more (see designer_count).
  int designer_nodes = 0;
  int tips = 0;  // stroke ends outside the other strokes
};

inline std::vector<Drawing> junction_drawings() {
  std::vector<Drawing> out;
  for (double melt : {0.3, 0.5, 1.0}) {
    const std::string m = " melt " + std::to_string(melt).substr(0, 3);
    // Caps of three nodes, two more at each notch.
    out.push_back({"T" + m, {line_stroke(100, 600, 500, 600), line_stroke(300, 600, 300, 100)}, melt, 13, 3});
    out.push_back({"X" + m, {line_stroke(100, 100, 500, 600), line_stroke(500, 100, 100, 600)}, melt, 20, 4});
  }
  // A stem and an arch: the arch's start gives way to the corners where it
  // leaves the stem.
  out.push_back({"light n", {n_light_stem(), n_light_arch()}, 0.0, 16, 3});
  out.push_back({"bold n", {n_bold_stem(), n_bold_arch()}, 0.0, 16, 3});
  return out;
}

// A straight stroke through (300, 300) along `degrees`, `half` units either
// side, its ends on whole units.
inline Contour line_at(double degrees, double half) {
  const double a = degrees * 3.14159265358979323846 / 180.0;
  const double dx = std::round(half * std::cos(a)), dy = std::round(half * std::sin(a));
  return line_stroke(300 - dx, 300 - dy, 300 + dx, 300 + dy);
}

// An X of two strokes 500 units long crossing at (300, 300), the first
// along `degrees` and the second its mirror, melted by `melt`.
inline Drawing crossing_at(double degrees, double melt) {
  const Contour first = line_at(degrees, 250.0);
  const Node& a = first.nodes.front();
  const Node& b = first.nodes.back();
  return {"X", {first, line_stroke(b.x, a.y, a.x, b.y)}, melt, 20, 4};
}

// Fonts of two masters of the other presets, drawn as the expansion draws
// them (round, without taper): the preset, the spine, and the bold master's
// width over the light one's.
struct TwoMasterRow {
  std::size_t preset;
  const char* spine;
  double bold = 1.6;
};

inline void PrintTo(const TwoMasterRow& r, std::ostream* os) {
  *os << "preset " << r.preset << ", " << r.spine << ", bold " << r.bold << "×";
}

inline std::vector<TwoMasterRow> two_master_rows() {
  return {
      {4, "S"},
      {3, "loop"},
      {2, "S"},
      {2, "loop"},
      {3, "S"},
      {3, "arc"},
      {4, "n arch"},
      {1, "S"},
      {1, "arc"},
      {1, "loop"},
      {1, "circle"},
      {4, "loop", 1.6},
      {4, "loop", 2.2},
      {4, "loop", 3.0},
      {3, "loop", 2.2},
      {2, "S", 2.2},
      {3, "S", 3.0},
      {4, "S", 3.0},
      {2, "loop", 3.0},
      {0, "n arch", 3.0},
      {2, "n arch", 3.0},
      {4, "n arch", 3.0},
      {5, "loop", 3.0},
      {3, "circle", 3.0},
      // Sides that nearly fold, and a slight corner where the sweep's edge
      // turns by less than 20°.
      {0, "S", 3.0},
      {5, "S", 3.0},
      {5, "arc", 3.0},
      // Folds a few units from a round end or from a joint, on either side
      // of it; a counter closed by the start's cap and the stem alone.
      {4, "S", 2.2},
      {4, "n arch", 2.2},
      {5, "n arch", 2.2},
      {5, "n arch", 3.0},
  };
}

// A tapered end is a round end on a narrow neck, which meets the flanks in
// two corners; a melt fills each corner with an arc, whose two ends are
// nodes where the corner was one.
inline int designer_count(const Drawing& d, const Brush& b) {
  return d.designer_nodes + (b.taper > 0.0 && d.melt > 0.0 ? 2 * d.tips : 0);
}

inline Layer drawn(const Drawing& d, Brush b) {
  b.melt = d.melt;
  return inked(d.strokes, b);
}

// A tapered stroke that closes on itself thins to a tip where its two ends
// meet: the ring has a real corner there, and the taper's flanks are not
// arcs of the circle. A designer draws each ring as four arcs and the tip's
// two flanks, so a taper allows two more segments a ring (and two more
// nodes a ring in the node limit, not doubled).
inline int tip_segments(const Brush& b, const Spine& sp) { return sp.name == "circle" && b.taper > 0 ? 2 : 0; }

// A preset as the expansion of a font of several masters draws it: a round
// nib without taper.
inline Brush round_without_taper(std::size_t preset) {
  Brush b = default_brushes()[preset];
  b.nib = Nib::Round;
  b.taper = 0.0;
  return b;
}

// A tablet's stroke: `count` nodes `spacing` units apart along a wave that
// turns three times, each moved by up to `jitter` (the same moves at every
// call), with the pressure `pressure` gives along it (none: no pressure).
inline Contour tablet_stroke(int count, double spacing, double jitter, double (*pressure)(double)) {
  std::vector<Node> nodes;
  std::uint32_t seed = 12345u;
  auto noise = [&] {
    seed = seed * 1664525u + 1013904223u;
    return (static_cast<double>(seed >> 8) / static_cast<double>(1u << 24)) * 2.0 - 1.0;
  };
  auto wave = [](double x) { return Point{x, 400.0 + 150.0 * std::sin((x - 100.0) / 250.0)}; };
  double x = 100.0;
  Point last = wave(x);
  for (int i = 0; i < count; ++i) {
    if (i > 0) {
      // The next point `spacing` along the wave, by small steps.
      double run = 0.0;
      while (run < spacing) {
        x += 0.05;
        const Point p = wave(x);
        run += length(p - last);
        last = p;
      }
    }
    const double along = static_cast<double>(i) / (count - 1);
    nodes.push_back(node(last.x + jitter * noise(), last.y + jitter * noise(),
                               i == 0 ? NodeKind::Move : NodeKind::Line,
                               pressure ? std::optional<double>(pressure(along)) : std::nullopt));
  }
  return open_contour(std::move(nodes));
}

// A brush's sampling step and minimum thickness, as its nib pieces define them.
inline double step_of(const Brush& b) { return std::clamp(std::max(b.min, b.max) / 3.0, 5.0, 50.0); }
inline double thickness_of(const Brush& b) {
  const double smaller = std::min(b.min, b.max);
  return b.nib == Nib::Round ? std::max(smaller, 1.0) : std::min(smaller, std::max(b.edge, 1.0));
}

// The accuracy the fit of a brush's outline works to.
inline double accuracy_of(const Brush& b) { return silhouette_accuracy(step_of(b), thickness_of(b)); }

struct OutlineFigures {
  int on_curve = 0;
  int curves = 0;
  int most_segments_in_a_ring = 0;
  double worst_kink = 0.0;  // degrees, the largest turn under 20° at a node
};

// The turn in degrees at the node where `a` ends and `b` starts, between the
// tangents from the nearest distinct control point on either side; none
// where a side has no length.
inline std::optional<double> turn_between(const BezierSegment& a, const BezierSegment& b) {
  constexpr double deg = 180.0 / 3.14159265358979323846;
  Point in{}, out{};
  for (std::size_t k = a.order(); k-- > 0;) {
    if (length(a.end() - a.pts[k]) > 1e-9) {
      in = a.end() - a.pts[k];
      break;
    }
  }
  for (std::size_t k = 1; k <= b.order(); ++k) {
    if (length(b.pts[k] - b.start()) > 1e-9) {
      out = b.pts[k] - b.start();
      break;
    }
  }
  if (length(in) < 1e-9 || length(out) < 1e-9) return std::nullopt;
  return std::acos(std::clamp(dot(in, out) / (length(in) * length(out)), -1.0, 1.0)) * deg;
}

inline OutlineFigures measure_outline(const std::vector<Contour>& contours) {
  OutlineFigures f;
  for (const Contour& c : contours) {
    const std::vector<ContourSegment> segs = contour_segments(c);
    f.most_segments_in_a_ring = std::max(f.most_segments_in_a_ring, static_cast<int>(segs.size()));
    for (const ContourSegment& s : segs) f.curves += s.curve.kind != SegmentKind::Line;
    f.on_curve += static_cast<int>(segs.size());
    for (std::size_t i = 0; i < segs.size(); ++i) {
      const std::optional<double> turn = turn_between(segs[i].curve, segs[(i + 1) % segs.size()].curve);
      if (turn && *turn < 20.0) f.worst_kink = std::max(f.worst_kink, *turn);
    }
  }
  return f;
}

// Cut ends whose cut once took ink from the rest of its stroke: a curve
// whose last handle overshoots its end node by 20 units (the end arrives
// heading back into the stroke), cut square at its end, its start or both;
// a stroke that comes back over its own cut start, 40 units from it.
inline std::vector<Spine> cut_end_spines() {
  auto overshoot = [](std::optional<double> start, std::optional<double> end) {
    Contour c = open_contour({node(100, 100, NodeKind::Move), node(100, 400, NodeKind::Off),
                              node(520, 500, NodeKind::Off), node(500, 500, NodeKind::Curve)});
    c.nodes.front().cap = start;
    c.nodes.back().cap = end;
    return c;
  };
  Contour back = open_contour({node(200, 300, NodeKind::Move), node(500, 300, NodeKind::Line),
                               node(500, 340, NodeKind::Line), node(60, 340, NodeKind::Line)});
  back.nodes.front().cap = 90.0;
  auto fixed = [](int n) { return [n](const Brush&) { return n; }; };
  return {
      {"overshoot, end cut", overshoot(std::nullopt, 90.0), fixed(10)},
      {"overshoot, start cut", overshoot(0.0, std::nullopt), fixed(10)},
      {"overshoot, both cuts", overshoot(0.0, 90.0), fixed(12)},
      {"back over its cut start", back, fixed(16)},
  };
}

// Strokes of two masters whose cuts lean towards each other, their lines
// crossing in the counter: an arch (the cuts at its feet) and a cup (at
// its tips).
inline std::vector<Spine> leaning_cut_spines() {
  Contour arch = open_contour({node(100, 100, NodeKind::Move, {}, 45.0), node(100, 500, NodeKind::Off),
                               node(500, 500, NodeKind::Off), node(500, 100, NodeKind::Curve, {}, 135.0)});
  Contour cup = open_contour({node(100, 500, NodeKind::Move, {}, 315.0), node(100, 100, NodeKind::Off),
                              node(500, 100, NodeKind::Off), node(500, 500, NodeKind::Curve, {}, 45.0)});
  auto fixed = [](int n) { return [n](const Brush&) { return n; }; };
  return {{"arch, leaning cuts", arch, fixed(10)}, {"cup, leaning cuts", cup, fixed(10)}};
}

}  // namespace tv::test
