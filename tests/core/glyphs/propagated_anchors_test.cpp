// A composite of a Glyphs source gets the anchors the designer's build
// gives it, as glyphsLib computes them from the same file: every anchor of
// every glyph at every master, own and given.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "core/glyphs/glyphs_import.h"

namespace tv {
namespace propagated_anchors_test {
namespace {

using Anchors = std::map<std::pair<std::string, std::string>, std::vector<std::tuple<std::string, double, double>>>;

Anchors reference(const std::string& file, std::string* log) {
  const std::string command = "/usr/bin/python3 '" TV_FIXTURES "/../core/glyphs/propagated_anchors.py' '" + file + "' 2>&1";
  FILE* p = ::popen(command.c_str(), "r");
  std::string out;
  char buffer[4096];
  while (std::size_t n = std::fread(buffer, 1, sizeof buffer, p)) out.append(buffer, n);
  ::pclose(p);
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
  for (const char* name : {"GlyphsUnitTestSans.glyphs", "GlyphsUnitTestSans3.glyphs"}) {
    SCOPED_TRACE(name);
    const std::string file = std::string(TV_FIXTURES) + "/glyphslib/" + name;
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

}  // namespace
}  // namespace propagated_anchors_test
}  // namespace tv
