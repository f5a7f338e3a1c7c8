// The conversion of cubics to quadratic splines must give the compiler's
// points to the bit: fontTools converts real curves of Debian's CFF fonts in
// the test, and every spline is compared point by point.
#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "core/geom/cu2qu.h"

namespace tv {
namespace cu2qu_test {
namespace {

struct Reference {
  CubicCurve curve;
  double error = 0.0;
  std::optional<std::vector<Point>> spline;
};

// The lines of the reference script's output, or none when Python failed.
std::vector<std::string> reference_lines(const std::string& fonts) {
  const std::string command = std::string("/usr/bin/python3 ") + TV_FIXTURES +
                              "/../core/geom/cu2qu_reference.py " + fonts + " 2>&1";
  std::vector<std::string> lines;
  FILE* p = ::popen(command.c_str(), "r");
  if (!p) return lines;
  std::string text;
  char buffer[65536];
  while (std::size_t n = std::fread(buffer, 1, sizeof buffer, p)) text.append(buffer, n);
  if (::pclose(p) != 0) {
    ADD_FAILURE() << text;
    return {};
  }
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Reads "C x0 y0 … x3 y3 ERR".
bool read_curve(const std::string& line, Reference& r) {
  std::istringstream in(line);
  std::string tag;
  in >> tag;
  for (Point& p : r.curve) in >> p.x >> p.y;
  in >> r.error;
  return tag == "C" && !in.fail();
}

// Reads "Q x y x y …" or "Q none".
bool read_spline(const std::string& line, Reference& r) {
  std::istringstream in(line);
  std::string tag;
  in >> tag;
  if (tag != "Q") return false;
  if (line == "Q none") return true;
  std::vector<Point> points;
  for (Point p; in >> p.x >> p.y;) points.push_back(p);
  r.spline = points;
  return points.size() >= 3;
}

void expect_same_spline(const std::optional<std::vector<Point>>& ours,
                        const std::optional<std::vector<Point>>& theirs) {
  ASSERT_EQ(ours.has_value(), theirs.has_value());
  if (!ours) return;
  ASSERT_EQ(ours->size(), theirs->size());
  for (std::size_t i = 0; i < ours->size(); ++i) {
    // Exactly equal: the reader gives back the very doubles repr wrote.
    EXPECT_EQ((*ours)[i].x, (*theirs)[i].x) << "point " << i;
    EXPECT_EQ((*ours)[i].y, (*theirs)[i].y) << "point " << i;
  }
}

TEST(CubicToQuadratic, GivesFontToolsPointsOnRealCurves) {
  const std::vector<std::string> lines =
      reference_lines("/usr/share/fonts/opentype/comic-neue/ComicNeue-Regular.otf");
  ASSERT_GT(lines.size(), 1000u);
  ASSERT_EQ(lines.size() % 2, 0u);
  std::vector<std::size_t> pieces(max_quadratic_pieces + 1, 0);
  for (std::size_t i = 0; i < lines.size(); i += 2) {
    Reference r;
    ASSERT_TRUE(read_curve(lines[i], r)) << lines[i];
    ASSERT_TRUE(read_spline(lines[i + 1], r)) << lines[i + 1];
    SCOPED_TRACE(lines[i]);
    expect_same_spline(cubic_to_quadratic(r.curve, r.error), r.spline);
    if (r.spline) ++pieces[r.spline->size() - 2];
  }
  // Every way of cutting is met: one piece, halves, thirds, quarters,
  // sixths and the general split.
  for (int n : {1, 2, 3, 4, 5, 6, 7, 12}) EXPECT_GT(pieces[static_cast<std::size_t>(n)], 0u) << n;
}

TEST(CubicToQuadratic, ConvertsTheMastersOfAFamilyWithOneNumberOfPieces) {
  const std::string dir = "/usr/share/fonts/opentype/cantarell/";
  const std::vector<std::string> lines = reference_lines(
      dir + "Cantarell-Thin.otf " + dir + "Cantarell-Regular.otf " + dir + "Cantarell-Bold.otf " + dir +
      "Cantarell-ExtraBold.otf");
  ASSERT_GT(lines.size(), 1000u);
  std::size_t groups = 0;
  bool uneven_alone = false;
  for (std::size_t i = 0; i < lines.size();) {
    std::istringstream head(lines[i]);
    std::string tag;
    std::size_t count = 0;
    head >> tag >> count;
    ASSERT_EQ(tag, "M") << lines[i];
    ASSERT_LE(i + 1 + 2 * count, lines.size());
    std::vector<Reference> refs(count);
    std::vector<CubicCurve> curves;
    std::vector<double> errors;
    for (std::size_t k = 0; k < count; ++k) {
      ASSERT_TRUE(read_curve(lines[i + 1 + k], refs[k])) << lines[i + 1 + k];
      ASSERT_TRUE(read_spline(lines[i + 1 + count + k], refs[k])) << lines[i + 1 + count + k];
      curves.push_back(refs[k].curve);
      errors.push_back(refs[k].error);
    }
    SCOPED_TRACE(lines[i + 1]);
    std::optional<std::vector<std::vector<Point>>> ours = cubics_to_quadratics(curves, errors);
    ASSERT_EQ(ours.has_value(), refs[0].spline.has_value());
    if (ours) {
      ASSERT_EQ(ours->size(), count);
      for (std::size_t k = 0; k < count; ++k) {
        expect_same_spline((*ours)[k], refs[k].spline);
        EXPECT_EQ((*ours)[k].size(), (*ours)[0].size());
        // Converted alone, some master would take fewer pieces: the common
        // number is what keeps them compatible.
        std::optional<std::vector<Point>> alone = cubic_to_quadratic(curves[k], errors[k]);
        if (alone && alone->size() != (*ours)[k].size()) uneven_alone = true;
      }
    }
    ++groups;
    i += 1 + 2 * count;
  }
  EXPECT_GT(groups, 300u);
  EXPECT_TRUE(uneven_alone);
}

TEST(CubicToQuadratic, EdgeCases) {
  // A straight cubic with its controls on its ends has no tangents to
  // cross: not one quadratic, but a spline along the line.
  std::optional<std::vector<Point>> straight = cubic_to_quadratic({{{0, 0}, {0, 0}, {100, 0}, {100, 0}}}, 1.0);
  ASSERT_TRUE(straight.has_value());
  EXPECT_GT(straight->size(), 3u);
  EXPECT_EQ(straight->front(), (Point{0, 0}));
  EXPECT_EQ(straight->back(), (Point{100, 0}));
  for (const Point& p : *straight) EXPECT_EQ(p.y, 0.0);
  // Nothing fits within no tolerance at all on a real curve.
  EXPECT_FALSE(cubic_to_quadratic({{{0, 0}, {0, 100}, {100, 100}, {100, 0}}}, 0.0).has_value());
  // Masters given without one error each are refused, none given is nothing to do.
  const CubicCurve c{{{0, 0}, {0, 100}, {100, 100}, {100, 0}}};
  EXPECT_FALSE(cubics_to_quadratics(std::vector<CubicCurve>{c, c}, std::vector<double>{1.0}).has_value());
  EXPECT_TRUE(cubics_to_quadratics({}, {})->empty());
}

}  // namespace
}  // namespace cu2qu_test
}  // namespace tv
