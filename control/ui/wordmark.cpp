/*
 * Builds the logo's letters as geometry. The helpers append closed contours to an OutlinePath,
 * wordmark_outlines places each letter at a fixed x and marks the v as the accent, and
 * build_wordmark turns every path into a mesh of its own. Letters are made of overlapping strokes
 * rather than one traced contour, so the direction of the contours decides what is filled and what
 * stays open.
 */
#include "control/ui/wordmark.h"

#include <cmath>
#include <memory>
#include <numbers>

#include "control/view/outline_mesh.h"

namespace tv {

namespace {

constexpr double kStroke = 22;
constexpr double kXHeight = 92;
constexpr double kAscender = 128.8;
constexpr double kPi = std::numbers::pi;

// Every contour counter-clockwise, so that overlaps fill as one.
void rect(OutlinePath& p, double x0, double y0, double x1, double y1) {
  p.move_to({x0, y0});
  p.line_to({x1, y0});
  p.line_to({x1, y1});
  p.line_to({x0, y1});
  p.close();
}

void polygon(OutlinePath& p, std::initializer_list<Point> points) {
  bool first = true;
  for (Point q : points) {
    if (first) {
      p.move_to(q);
    } else {
      p.line_to(q);
    }
    first = false;
  }
  p.close();
}

// A band between two circles from angle a0 to a1 (radians, anticlockwise).
void arc_band(OutlinePath& p, double cx, double cy, double outer, double a0, double a1) {
  const double inner = outer - kStroke;
  // Steps of at most 7.5 degrees, and at least 4 of them. The e sweeps 2π - 0.65, about 5.63
  // radians, which is 43.03 steps and so 44 segments.
  const int n = std::max(4, static_cast<int>(std::ceil(std::abs(a1 - a0) / (kPi / 24))));
  for (int k = 0; k <= n; ++k) {
    const double a = a0 + (a1 - a0) * k / n;
    const Point q{cx + outer * std::cos(a), cy + outer * std::sin(a)};
    if (k == 0) {
      p.move_to(q);
    } else {
      p.line_to(q);
    }
  }
  // Back along the inner circle, so that both arcs and the two straight ends form one closed
  // contour.
  for (int k = n; k >= 0; --k) {
    const double a = a0 + (a1 - a0) * k / n;
    p.line_to({cx + inner * std::cos(a), cy + inner * std::sin(a)});
  }
  p.close();
}

// A full ring: the outer circle anticlockwise, the inner one clockwise.
void ring(OutlinePath& p, double cx, double cy, double outer) {
  const int n = 48;
  for (int k = 0; k < n; ++k) {
    const double a = 2 * kPi * k / n;
    const Point q{cx + outer * std::cos(a), cy + outer * std::sin(a)};
    if (k == 0) {
      p.move_to(q);
    } else {
      p.line_to(q);
    }
  }
  p.close();
  const double inner = outer - kStroke;
  // The negative angle turns this circle against the outer one, which keeps the middle of the ring
  // open.
  for (int k = 0; k < n; ++k) {
    const double a = -2 * kPi * k / n;
    const Point q{cx + inner * std::cos(a), cy + inner * std::sin(a)};
    if (k == 0) {
      p.move_to(q);
    } else {
      p.line_to(q);
    }
  }
  p.close();
}

OutlinePath letter_e(double x) {
  OutlinePath p;
  const double r = kXHeight / 2;
  // With y up, the 0.65 radians left out lie just below the right end of the bar and form the
  // mouth of the e.
  arc_band(p, x + r, r, r, 0, 2 * kPi - 0.65);
  rect(p, x + 6, r - 9, x + 2 * r - 2, r + 9);
  return p;
}

}  // namespace

std::vector<WordmarkOutline> wordmark_outlines() {
  const double r = kXHeight / 2;
  std::vector<WordmarkOutline> letters;
  auto add = [&](bool accent, OutlinePath path) { letters.push_back({accent, std::move(path)}); };

  OutlinePath t;  // t
  rect(t, 30, 0, 30 + kStroke, kAscender - 8);
  rect(t, 10, kXHeight - kStroke, 82, kXHeight);
  add(false, std::move(t));

  OutlinePath a;  // a
  ring(a, 100 + r, r, r);
  // The stem spans x 170 to 192: it starts where the ring's opening ends (146 + 24) and reaches
  // the ring's outer edge, so the opening stays uncovered.
  rect(a, 100 + 2 * r - kStroke, 0, 100 + 2 * r, kXHeight);
  add(false, std::move(a));

  OutlinePath rr;  // r
  rect(rr, 214, 0, 214 + kStroke, kXHeight);
  arc_band(rr, 214 + r + 6, r, r, 0.55, kPi - 0.35);
  add(false, std::move(rr));

  OutlinePath v;  // v, the tick of the review
  polygon(v, {{310, kXHeight}, {336, kXHeight}, {358, 28}, {380, kXHeight}, {406, kXHeight},
              {371, 0}, {345, 0}});
  add(true, std::move(v));

  add(false, letter_e(420));

  OutlinePath n;  // n
  rect(n, 536, 0, 536 + kStroke, kXHeight);
  arc_band(n, 536 + r, r, r, 0, kPi);
  // The right leg stops at r, the height at which the half ring above it ends.
  rect(n, 536 + 2 * r - kStroke, 0, 536 + 2 * r, r);
  add(false, std::move(n));

  add(false, letter_e(652));

  OutlinePath l;  // l
  rect(l, 790, 0, 790 + kStroke, kAscender);
  add(false, std::move(l));
  return letters;
}

std::vector<WordmarkLetter> build_wordmark() {
  std::vector<WordmarkLetter> letters;
  for (WordmarkOutline& o : wordmark_outlines()) {
    WordmarkLetter letter;
    letter.accent = o.accent;
    letter.mesh = std::make_shared<const OutlineMesh>(tessellate_outline(o.path, 0.3f));
    letters.push_back(std::move(letter));
  }
  return letters;
}

}  // namespace tv
