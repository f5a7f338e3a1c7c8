// A Glyphs source reaches the build as the designer's build takes it, as
// glyphsLib computes it from the same file: every anchor of every glyph at
// every master, own and given by its components, and the glyphs' classes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "core/glyphdata/glyph_category.h"
#include "core/glyphs/glyphs_import.h"

namespace tv {
namespace propagated_anchors_test {
namespace {

using Anchors = std::map<std::pair<std::string, std::string>, std::vector<std::tuple<std::string, double, double>>>;

std::string run_script(const char* script, const std::string& args) {
  const std::string command = std::string("/usr/bin/python3 '" TV_FIXTURES "/../core/glyphs/") + script + "' " + args + " 2>&1";
  FILE* p = ::popen(command.c_str(), "r");
  std::string out;
  char buffer[4096];
  while (std::size_t n = std::fread(buffer, 1, sizeof buffer, p)) out.append(buffer, n);
  ::pclose(p);
  return out;
}

Anchors reference(const std::string& file, std::string* log) {
  const std::string out = run_script("propagated_anchors.py", "'" + file + "'");
  *log = out;
  Anchors anchors;
  std::istringstream lines(out);
  std::string master, glyph, name;
  double x = 0, y = 0;
  while (std::getline(lines, master, '\t') && std::getline(lines, glyph, '\t') && std::getline(lines, name, '\t') &&
         lines >> x >> y) {
    lines.ignore(1);
    anchors[{master, glyph}].emplace_back(name, x, y);
  }
  return anchors;
}

TEST(PropagatedAnchors, AsTheDesignersBuildGivesThem) {
  // Attached.glyphs: a ligature of two bases of one name, a turned and a
  // mirrored component, and a mark attached to a named anchor.
  // MarkComposites.glyphs: marks made of marks, a letter with a mark's
  // name. NumberBracket.glyphs: "Propagate Anchors" 0, alternate glyphs.
  for (const char* name : {"glyphslib/GlyphsUnitTestSans.glyphs", "glyphslib/GlyphsUnitTestSans3.glyphs",
                           "glyphs/Attached.glyphs", "glyphs/MarkComposites.glyphs",
                           "glyphs/NumberBracket.glyphs"}) {
    SCOPED_TRACE(name);
    const std::string file = std::string(TV_FIXTURES) + "/" + name;
    std::string log;
    Anchors expected = reference(file, &log);
    ASSERT_FALSE(expected.empty()) << log;
    Result<Font> font = load_glyphs_file(file);
    ASSERT_TRUE(font.ok()) << font.message();
    Anchors ours;
    for (const Glyph& g : font->glyphs) {
      for (const Master& m : font->masters) {
        for (const Anchor& a : g.layers.at(m.id).anchors) ours[{m.name, g.name}].emplace_back(a.name, a.x, a.y);
      }
    }
    for (auto& [key, list] : ours) std::sort(list.begin(), list.end());
    for (auto& [key, list] : expected) std::sort(list.begin(), list.end());
    EXPECT_EQ(ours.size(), expected.size());
    for (const auto& [key, list] : expected) {
      SCOPED_TRACE(key.first + " " + key.second);
      auto found = ours.find(key);
      ASSERT_NE(found, ours.end());
      ASSERT_EQ(found->second.size(), list.size());
      for (std::size_t i = 0; i < list.size(); ++i) {
        EXPECT_EQ(std::get<0>(found->second[i]), std::get<0>(list[i]));
        EXPECT_NEAR(std::get<1>(found->second[i]), std::get<1>(list[i]), 1e-3);
        EXPECT_NEAR(std::get<2>(found->second[i]), std::get<2>(list[i]), 1e-3);
      }
    }
  }
}

// The classes come from the default master, with the anchors given.
// Accents.glyphs was made by glyphsLib from ufo/Accents.ufo, its classes
// left out: spacing accents, combining marks and composites. Attached.glyphs
// states a mark of the "Spacing Combining" kind.
TEST(GlyphClasses, AsTheDesignersBuildWritesThem) {
  for (const char* name : {"glyphslib/GlyphsUnitTestSans.glyphs", "glyphslib/GlyphsUnitTestSans3.glyphs",
                           "glyphs/Accents.glyphs", "glyphs/Attached.glyphs", "glyphs/MarkComposites.glyphs",
                           "glyphs/NumberBracket.glyphs"}) {
    SCOPED_TRACE(name);
    const std::string file = std::string(TV_FIXTURES) + "/" + name;
    Result<Font> font = load_glyphs_file(file);
    ASSERT_TRUE(font.ok()) << font.message();
    const std::string out = run_script("glyph_classes.py", "'" + file + "' '" + font->masters.front().name + "'");
    std::map<std::string, std::string> expected;
    std::istringstream lines(out);
    for (std::string glyph, kind; std::getline(lines, glyph, '\t') && std::getline(lines, kind);) expected[glyph] = kind;
    ASSERT_FALSE(expected.empty()) << out;
    for (const Glyph& g : font->glyphs) {
      SCOPED_TRACE(g.name);
      auto it = expected.find(g.name);
      const std::string ours = g.opentype_category ? std::string(opentype_category_word(*g.opentype_category)) : "";
      EXPECT_EQ(ours, it == expected.end() ? "" : it->second);
    }
  }
}

}  // namespace
}  // namespace propagated_anchors_test
}  // namespace tv
