// A simple glyph compiled by the program must be the entry fontTools
// compiles from the same points, byte for byte.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>

#include "core/fontbuild/glyf_glyph.h"
#include "support.h"

namespace tv {
namespace glyf_glyph_test {
namespace {

// Each point is {x, y, on}: a nonzero third value makes an on-curve Line point, zero an off-curve
// one.
UfoContour contour(std::initializer_list<std::array<double, 3>> points) {
  UfoContour c;
  for (const auto& [x, y, on] : points) {
    UfoPoint p;
    p.x = x;
    p.y = y;
    p.type = on != 0.0 ? UfoPointType::Line : UfoPointType::OffCurve;
    c.points.push_back(p);
  }
  return c;
}

// Two lower-case digits per byte, high half first, so 10 becomes "0a"; the result is compared as
// text with a line of the script's output.
std::string hex(const std::vector<std::uint8_t>& data) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  for (std::uint8_t b : data) {
    out += digits[b >> 4];
    out += digits[b & 15];
  }
  return out;
}

TEST(CompileSimpleGlyph, GivesFontToolsEntries) {
  struct Case {
    const char* what;
    std::vector<UfoContour> contours;
  };
  std::vector<Case> cases = {
      {"a square", {contour({{0, 0, 1}, {0, 700, 1}, {500, 700, 1}, {500, 0, 1}})}},
      {"halves round up, negative ones too",
       {contour({{-0.5, 0.5, 1}, {10.49, -10.5, 0}, {-300.5, 299.5, 1}, {255.5, -255.5, 0}})}},
      {"short, long and zero moves both ways",
       {contour({{255, 0, 1}, {0, 255, 1}, {-256, -255, 0}, {-256, 1000, 1}, {30000, -30000, 1}}),
        contour({{1, 1, 0}, {1, 1, 0}, {2, 1, 1}})}},
      {"a point past what the format holds", {contour({{40000, 0, 1}, {0, 0, 1}})}},
      {"a move past what a delta holds", {contour({{-30000, 0, 1}, {30000, 0, 1}})}},
  };
  // Long runs of one flag: the repeat count stops at 255 and starts again.
  for (int n : {2, 3, 255, 256, 257, 258, 600}) {
    // The first point of a plain run moves by 0 and each later one by 3 in x, so n points give n -
    // 1 equal flags. One flag with 255 repeats covers 256 points: 257 points just fit, 258 need a
    // second flag.
    for (bool mixed : {false, true}) {
      UfoContour run;
      for (int i = 0; i < n; ++i) {
        UfoPoint p;
        p.x = i * 3.0;
        p.y = mixed ? std::round(std::sin(i) * 100.0) : 0.0;
        p.type = mixed && i % 7 == 0 ? UfoPointType::OffCurve : UfoPointType::QCurve;
        run.points.push_back(p);
      }
      cases.push_back({mixed ? "mixed moves" : "a run", {run}});
    }
  }
  test::TempDir dir;
  const std::string input = (dir.path() / "glyphs.txt").string();
  {
    // The inner block closes the stream, so the text is on disk before Python opens it.
    std::ofstream out(input);
    // Seventeen digits bring a double back unchanged, so both sides round the same value, 10.49
    // included.
    out.precision(17);
    for (const Case& c : cases) {
      out << "glyph\n";
      for (const UfoContour& k : c.contours) {
        for (const UfoPoint& p : k.points) out << p.x << ' ' << p.y << ' ' << (p.type == UfoPointType::OffCurve ? 0 : 1) << ' ';
        out << '\n';
      }
    }
  }
  std::string text;
  ASSERT_EQ(test::run_python(std::string(TV_FIXTURES) + "/../core/fontbuild/glyf_reference.py", "'" + input + "'", &text), 0)
      << text;
  // The script answers with one line per glyph, in the order written, so line and case advance
  // together.
  std::istringstream lines(text);
  std::size_t refused = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string expected;
    ASSERT_TRUE(std::getline(lines, expected));
    std::optional<CompiledOutline> ours = compile_simple_glyph(c.contours);
    if (expected == "error") {
      EXPECT_FALSE(ours.has_value());
      ++refused;
      continue;
    }
    ASSERT_TRUE(ours.has_value());
    EXPECT_EQ(hex(ours->data), expected);
    std::size_t points = 0;
    for (const UfoContour& k : c.contours) points += k.points.size();
    EXPECT_EQ(ours->on_curve.size(), points);
    EXPECT_EQ(ours->coordinates.size(), 2 * points);
  }
  // The two are x = 40000, above the signed 16-bit limit of 32767, and the move of 60000 from
  // -30000 to 30000. An "error" for another case would otherwise pass unnoticed.
  EXPECT_EQ(refused, 2u);
}

}  // namespace
}  // namespace glyf_glyph_test
}  // namespace tv
