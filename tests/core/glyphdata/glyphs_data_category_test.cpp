// The categories a Glyphs source's glyphs get are glyphsLib's, for every
// glyph name of every source at hand (the fixtures, Debian's fonts, the
// whole glyph data bare and suffixed, and names it does not hold), asked
// of glyphsLib itself by the script beside this file.
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/glyphdata/glyph_category.h"

namespace tv {
namespace glyphs_data_category_test {
namespace {

std::string glyphs_lib_categories() {
  const std::string command = std::string("/usr/bin/python3 '") + TV_FIXTURES +
                              "/../core/glyphdata/glyphs_categories.py' '" + TV_FIXTURES +
                              "' /usr/share/fonts 2>&1";
  std::string out;
  FILE* p = ::popen(command.c_str(), "r");
  if (!p) return out;
  char buf[65536];
  std::size_t n = 0;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  ::pclose(p);
  return out;
}

std::vector<std::string> fields_of(const std::string& line) {
  std::vector<std::string> out;
  std::size_t at = 0;
  for (;;) {
    const std::size_t tab = line.find('\t', at);
    out.push_back(line.substr(at, tab == std::string::npos ? std::string::npos : tab - at));
    if (tab == std::string::npos) return out;
    at = tab + 1;
  }
}

TEST(GlyphsDataCategory, AsGlyphsLibForEveryNameAtHand) {
  const std::string table = glyphs_lib_categories();
  std::istringstream lines(table);
  std::string line;
  std::size_t rows = 0;
  std::size_t differences = 0;
  std::string listed;
  while (std::getline(lines, line)) {
    const std::vector<std::string> f = fields_of(line);
    ASSERT_EQ(f.size(), 4u) << line;
    std::vector<std::uint32_t> codes;
    for (std::size_t at = 0; at < f[1].size();) {
      std::size_t end = f[1].find(',', at);
      if (end == std::string::npos) end = f[1].size();
      codes.push_back(static_cast<std::uint32_t>(std::stoul(f[1].substr(at, end - at), nullptr, 16)));
      at = end + 1;
    }
    ++rows;
    const GlyphsDataCategory ours = glyphs_data_category(f[0], codes);
    if (ours.category == f[2] && ours.sub_category == f[3]) continue;
    if (++differences <= 20) {
      listed += "\n  " + f[0] + " [" + f[1] + "]: ours " + std::string(ours.category) + "/" +
                std::string(ours.sub_category) + ", glyphsLib " + f[2] + "/" + f[3];
    }
  }
  // The fonts and the glyph data alone give well over a hundred thousand.
  EXPECT_GT(rows, 150000u) << table.substr(0, 2000);
  EXPECT_EQ(differences, 0u) << differences << " of " << rows << " differ:" << listed;
}

// What real sources meet, by name: the faults the build showed.
TEST(GlyphsDataCategory, WhatRealSourcesMeet) {
  struct Case {
    const char* name;
    std::vector<std::uint32_t> codes;
    GlyphsDataCategory expected;
  };
  const Case cases[] = {
      {"XX_YYu1", {}, {}},  // unknown parts: no category, not a ligature
      {"ABR_TWO", {}, {}},
      {"idotless_ogonekcomb", {}, {"Letter", "Lowercase"}},
      {"maiEk-thai.small", {}, {"Mark", "Nonspacing"}},
      {"saraI-thai.narrow", {}, {"Mark", "Nonspacing"}},
      {"f_f_i", {}, {"Letter", "Ligature"}},
      {"lam_alef-ar", {}, {"Letter", "Ligature"}},
      {"ornament", {0x05F0}, {"Letter", "Ligature"}},  // Yiddish double vav
      {"ornament", {0xFB4F}, {"Letter", "Ligature"}},
      {"ornament", {0xFDF2}, {"Letter", "Ligature"}},
      {"uni0E48.small", {}, {"Mark", "Nonspacing"}},
      {"brevecomb_acutecomb", {}, {"Mark", "Nonspacing"}},
      {"_part.stem", {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(glyphs_data_category(c.name, c.codes), c.expected);
  }
}

}  // namespace
}  // namespace glyphs_data_category_test
}  // namespace tv
