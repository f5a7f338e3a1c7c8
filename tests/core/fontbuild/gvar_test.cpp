// The glyph variations made in C++ against what fontTools makes of the same
// deltas: the points its optimiser keeps and the bytes of its 'gvar' table,
// on the glyphs of real variable fonts.
#include "core/fontbuild/gvar.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <fstream>
#include <map>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "support.h"

namespace tv {
namespace gvar_test {
namespace {

namespace fs = std::filesystem;
using gvar::Delta;

// Calls each(begin, end) for every contour, then for the four points after
// the last one, one by one.
template <typename Each>
void each_contour(std::size_t size, const std::vector<int>& ends, Each each) {
  // First point not yet handed out. It never moves back, so a repeated end gives an empty range,
  // which is skipped.
  std::size_t start = 0;
  auto take = [&](std::size_t end) {  // inclusive
    const std::size_t stop = std::min(end + 1, size);
    if (stop > start) each(start, stop);
    start = std::max(start, stop);
  };
  for (int end : ends) take(static_cast<std::size_t>(end));
  // With 10 points and ends {5}, the contour is [0, 6), then 6, 7, 8 and 9 each come as a range of
  // one. The size check keeps size - p from wrapping below zero.
  for (std::size_t p = 4; p > 0 && size >= p; --p) take(size - p);
}

// The interpolation of untouched points: the deltas left out restored from
// the kept ones around them.
void restore_segment(std::vector<Delta>& out, const std::vector<Delta>& coords, std::size_t from, std::size_t to,
                     std::size_t r1, std::size_t r2) {
  // x and y are restored independently. The points from..to - 1 are written and never include r1
  // or r2, so the reference deltas read from out are still the original ones.
  for (int a = 0; a < 2; ++a) {
    auto at = [a](const Delta& p) { return a == 0 ? p.x : p.y; };
    auto set = [a](Delta& p, double v) { (a == 0 ? p.x : p.y) = v; };
    double x1 = at(coords[r1]), x2 = at(coords[r2]), d1 = at(out[r1]), d2 = at(out[r2]);
    // Two references at one coordinate leave no slope: the points take their delta if both agree,
    // otherwise 0.
    if (x1 == x2) {
      for (std::size_t k = from; k < to; ++k) set(out[k], d1 == d2 ? d1 : 0.0);
      continue;
    }
    // With the lower coordinate first, the tests below can clamp to the nearer reference on either
    // side.
    if (x1 > x2) {
      std::swap(x1, x2);
      std::swap(d1, d2);
    }
    // References at 100 and 300 with deltas 10 and 30 give a scale of 0.1: a point at 150 gets 15,
    // one at 50 gets 10 and one at 400 gets 30.
    const double scale = (d2 - d1) / (x2 - x1);
    for (std::size_t k = from; k < to; ++k) {
      const double x = at(coords[k]);
      set(out[k], x <= x1 ? d1 : x >= x2 ? d2 : d1 + (x - x1) * scale);
    }
  }
}

// Starts from the full deltas and overwrites those of the points not kept, contour by contour, so
// that the caller can measure how far each restored delta lies from its original.
std::vector<Delta> iup_restore(const std::vector<Delta>& deltas, const std::vector<char>& kept,
                               const std::vector<Delta>& coords, const std::vector<int>& ends) {
  std::vector<Delta> out = deltas;
  each_contour(deltas.size(), ends, [&](std::size_t begin, std::size_t end) {
    std::vector<std::size_t> refs;
    for (std::size_t i = begin; i < end; ++i) {
      if (kept[i]) refs.push_back(i);
    }
    // A contour with no kept point has nothing to interpolate from, and its deltas count as zero.
    if (refs.empty()) {
      for (std::size_t i = begin; i < end; ++i) out[i] = Delta{};
      return;
    }
    // The contour is closed, so points before the first reference and after the last lie between
    // those two. With a single reference both ends are the same point, and the whole contour takes
    // its delta.
    if (refs.front() != begin) restore_segment(out, coords, begin, refs.front(), refs.front(), refs.back());
    for (std::size_t r = 1; r < refs.size(); ++r) {
      restore_segment(out, coords, refs[r - 1] + 1, refs[r], refs[r - 1], refs[r]);
    }
    if (refs.back() != end - 1) restore_segment(out, coords, refs.back() + 1, end, refs.back(), refs.front());
  });
  return out;
}

struct ReferenceGlyph {
  bool composite = false;
  std::vector<int> ends;
  std::vector<Delta> origin;
  std::vector<std::vector<Delta>> deltas;  // per region
  // One '1' or '0' per point, as kept_word writes them, for tolerance 0.5 here and for tolerance 0
  // in kept_exact.
  std::vector<std::string> kept_half;      // per region, "-" when all zero
  std::vector<std::string> kept_exact;
};

struct Reference {
  std::size_t axes = 0;
  std::vector<std::vector<gvar::AxisRegion>> regions;
  std::vector<ReferenceGlyph> glyphs;
  std::vector<std::uint8_t> table;
};

std::vector<Delta> read_points(std::istream& in, std::size_t n) {
  std::vector<Delta> out(n);
  for (Delta& d : out) in >> d.x >> d.y;
  return out;
}

// What tests/core/fontbuild/gvar_reference.py writes.
Reference read_reference(const fs::path& path) {
  // The numbers are read strictly in sequence: axes and regions, then for each glyph its header,
  // ends, outline and, per region, the deltas with their two words, and last the table. A change
  // of order in the script has to be made here too.
  std::ifstream in(path);
  Reference r;
  std::size_t region_count = 0, glyph_count = 0;
  in >> r.axes >> region_count;
  r.regions.assign(region_count, std::vector<gvar::AxisRegion>(r.axes));
  for (auto& region : r.regions) {
    for (auto& axis : region) in >> axis[0] >> axis[1] >> axis[2];
  }
  in >> glyph_count;
  r.glyphs.resize(glyph_count);
  for (ReferenceGlyph& g : r.glyphs) {
    int composite = 0;
    std::size_t points = 0, ends = 0;
    in >> composite >> points >> ends;
    g.composite = composite != 0;
    g.ends.resize(ends);
    for (int& e : g.ends) in >> e;
    g.origin = read_points(in, points);
    for (std::size_t i = 0; i < region_count; ++i) {
      g.deltas.push_back(read_points(in, points));
      g.kept_half.emplace_back();
      g.kept_exact.emplace_back();
      in >> g.kept_half.back() >> g.kept_exact.back();
    }
  }
  std::size_t size = 0;
  in >> size;
  for (std::size_t i = 0; i < size; ++i) {
    // Read through an int because extracting into a byte type would take a single character, not a
    // decimal number.
    int b = 0;
    in >> b;
    r.table.push_back(static_cast<std::uint8_t>(b));
  }
  // A failed read leaves the stream failed, so this one check covers every read above. It does not
  // stop the test, as ASSERT cannot be used in a function that returns a value.
  EXPECT_TRUE(in) << "the reference ends early";
  return r;
}

std::string kept_word(const std::vector<char>& kept) {
  std::string out;
  for (char k : kept) out += k ? '1' : '0';
  return out;
}

struct Case {
  const char* font;
  int stride;  // every stride-th glyph
  int scale;   // deltas multiplied, to reach word-sized values
};

const Case cases[] = {
    {"/usr/share/fonts/truetype/karla-variable/Karla[wght].ttf", 1, 1},
    {"/usr/share/fonts/truetype/karla-variable/Karla-Italic[wght].ttf", 3, 12},
    {"/usr/share/fonts/truetype/inter-vf/Inter.var.ttf", 20, 4},  // two axes, corner regions
};

class GlyphVariations : public ::testing::TestWithParam<Case> {
 protected:
  // Made once per font for both tests.
  static const Reference& reference(const Case& c) {
    // Keyed by the pointer to the path, which both tests get from the same row of cases. Stride
    // and scale are not in the key, so a font should have one row only. Map entries do not move,
    // so the returned references stay valid.
    static std::map<const char*, Reference> made;
    auto found = made.find(c.font);
    if (found != made.end()) return found->second;
    test::TempDir dir;
    const fs::path out = dir.path() / "reference.txt";
    std::string log;
    const std::string args = "'" + std::string(c.font) + "' " + std::to_string(c.stride) + " " +
                             std::to_string(c.scale) + " '" + out.string() + "'";
    const int status = test::run_python(std::string(TV_FIXTURES) + "/../core/fontbuild/gvar_reference.py", args, &log);
    EXPECT_EQ(status, 0) << log;
    return made.emplace(c.font, read_reference(out)).first->second;
  }
};

TEST_P(GlyphVariations, KeepThePointsFontToolsKeeps) {
  const Reference& r = reference(GetParam());
  // A reference that could not be made or read has too few glyphs and stops here, before the loops
  // could pass with nothing compared.
  ASSERT_GT(r.glyphs.size(), 20u);
  int compared = 0, differing = 0;
  for (std::size_t g = 0; g < r.glyphs.size(); ++g) {
    const ReferenceGlyph& glyph = r.glyphs[g];
    for (std::size_t i = 0; i < r.regions.size(); ++i) {
      if (glyph.kept_half[i] == "-") continue;
      // 0.5 lets a point go if interpolation brings it back within half a unit; 0 only if it comes
      // back exactly.
      for (const double tolerance : {0.5, 0.0}) {
        SCOPED_TRACE("glyph " + std::to_string(g) + ", region " + std::to_string(i) + ", tolerance " +
                     std::to_string(tolerance));
        const std::vector<char> kept = gvar::iup_optimize(glyph.deltas[i], glyph.origin, glyph.ends, tolerance);
        const std::string& expected = tolerance > 0 ? glyph.kept_half[i] : glyph.kept_exact[i];
        ++compared;
        if (kept_word(kept) != expected) {
          // Only the first five mismatches are printed in full; all are counted for the check at
          // the end.
          if (++differing <= 5) ADD_FAILURE() << kept_word(kept) << " kept, fontTools keeps " << expected;
        }
        // What is left out comes back within the tolerance.
        const std::vector<Delta> restored = iup_restore(glyph.deltas[i], kept, glyph.origin, glyph.ends);
        for (std::size_t p = 0; p < restored.size(); ++p) {
          const double off = std::hypot(restored[p].x - glyph.deltas[i][p].x, restored[p].y - glyph.deltas[i][p].y);
          // The distance combines x and y. The 1e-9 allows for floating-point error, which matters
          // most at tolerance 0.
          ASSERT_LE(off, tolerance + 1e-9) << "point " << p;
        }
      }
    }
  }
  EXPECT_EQ(differing, 0) << "of " << compared;
  EXPECT_GT(compared, 100);
}

TEST_P(GlyphVariations, PackTheTableFontToolsPacks) {
  const Reference& r = reference(GetParam());
  ASSERT_FALSE(r.table.empty());
  // One model whose regions are the deltas themselves: region 0 is the
  // default outline, each other region a master of its own.
  gvar::Model model;
  model.supports.push_back(std::vector<gvar::AxisRegion>(r.axes, gvar::AxisRegion{0, 0, 0}));
  for (const auto& region : r.regions) model.supports.push_back(region);
  // Master i stands for region i, with no weights on other masters, so the deltas reach the table
  // as the reference gives them.
  for (std::size_t i = 0; i < model.supports.size(); ++i) {
    model.reverse_mapping.push_back(static_cast<int>(i));
    model.delta_weights.emplace_back();
  }
  std::vector<std::optional<gvar::GlyphMasters>> glyphs;
  auto flat = [](const std::vector<Delta>& points) {
    std::vector<double> out;
    for (const Delta& d : points) {
      out.push_back(d.x);
      out.push_back(d.y);
    }
    return out;
  };
  for (const ReferenceGlyph& g : r.glyphs) {
    gvar::GlyphMasters m;
    m.composite = g.composite;
    m.ends = g.ends;
    // The order must match the supports above: the default outline first, then the deltas in the
    // order of the regions.
    m.coords.push_back(flat(g.origin));
    for (const auto& d : g.deltas) m.coords.push_back(flat(d));
    glyphs.push_back(std::move(m));
  }
  const std::optional<std::vector<std::uint8_t>> table = gvar::build_gvar(r.axes, {model}, glyphs, 0.5);
  ASSERT_TRUE(table.has_value());
  // Equal sizes first, so that the loop below stays inside both tables.
  ASSERT_EQ(table->size(), r.table.size());
  for (std::size_t i = 0; i < r.table.size(); ++i) {
    ASSERT_EQ(int((*table)[i]), int(r.table[i])) << "byte " << i;
  }
}

INSTANTIATE_TEST_SUITE_P(RealFonts, GlyphVariations, ::testing::ValuesIn(cases), [](const auto& info) {
  // Test names may hold only letters, digits and underscores, so "Karla[wght]" at scale 1 becomes
  // "Karla_wght__1".
  std::string name = fs::path(info.param.font).stem().string() + "_" + std::to_string(info.param.scale);
  for (char& c : name) {
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  }
  return name;
});

// The packed forms on the runs where the format changes its encoding.
TEST(GlyphVariations, PackDeltaRunsAndPointRuns) {
  struct DeltaCase {
    std::vector<std::int32_t> values;
    std::vector<std::uint8_t> bytes;
  };
  // A run starts with a control byte: its low six bits hold the count less one, 0x80 marks zeros
  // without data and 0x40 marks two-byte values. So 0x82 is three zeros and 0x42 three words. The
  // 2 between two large values stays in their run as 0x0002, while 2, 3 after 300 get a byte run
  // of their own. -129 is just below what a byte holds and becomes 0xff7f.
  const DeltaCase deltas[] = {
      {{0, 0, 0}, {0x82}},
      {{15, 15, 0, 15, 15}, {0x04, 15, 15, 0, 15, 15}},  // a lone zero stays in the run
      {{15, 0, 0, 15}, {0x00, 15, 0x81, 0x00, 15}},
      {{0x6666, 2, 0x7777}, {0x42, 0x66, 0x66, 0x00, 0x02, 0x77, 0x77}},
      {{300, 2, 3}, {0x40, 0x01, 0x2c, 0x01, 2, 3}},
      {{-129, 0}, {0x40, 0xff, 0x7f, 0x80}},
  };
  for (const DeltaCase& c : deltas) {
    std::vector<std::uint8_t> out;
    ASSERT_TRUE(gvar::pack_deltas(c.values, out));
    EXPECT_EQ(out, c.bytes);
  }
  std::vector<std::uint8_t> out;
  // 40000 does not fit a signed 16-bit word, so packing reports failure.
  EXPECT_FALSE(gvar::pack_deltas({40000}, out));
  // 64 zeros and one more: two runs.
  out.clear();
  // The six count bits reach 64 at most: 0xbf is 64 zeros and 0x80 the one left over.
  ASSERT_TRUE(gvar::pack_deltas(std::vector<std::int32_t>(65, 0), out));
  EXPECT_EQ(out, (std::vector<std::uint8_t>{0xbf, 0x80}));

  EXPECT_EQ(gvar::packed_points({}), (std::vector<std::uint8_t>{0}));  // stands for every point
  std::vector<char> used(300, 0);
  // Points are stored as steps from the one before: 2, then 1, then 299 - 3 = 296, which is
  // 0x0128. The leading 3 is the number of points, 0x01 opens a run of two bytes and 0x80 a run of
  // one word.
  used[2] = used[3] = used[299] = 1;
  // Three numbers: 2, 3 as bytes; the jump of 296 needs a run of words.
  EXPECT_EQ(gvar::packed_points(used), (std::vector<std::uint8_t>{3, 0x01, 2, 1, 0x80, 0x01, 0x28}));
}

}  // namespace
}  // namespace gvar_test
}  // namespace tv
