#pragma once
// Inputs of the compiled-font tests: installed fonts, small fonts written by
// hand, and what fontTools reads from the installed fonts (oracle.py), made
// once per test program.

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include "core/compiled/compiled_font.h"
#include "core/woff/sfnt.h"
#include "core/woff/woff_files.h"

namespace tv::testing {

namespace fs = std::filesystem;

inline const fs::path kDejaVu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
inline const fs::path kKarla = "/usr/share/fonts/truetype/karla-variable/Karla[wght].ttf";
inline const fs::path kInter = "/usr/share/fonts/truetype/inter-vf/Inter.var.ttf";
inline const fs::path kComic = "/usr/share/fonts/opentype/comic-neue/ComicNeue-Regular.otf";
inline const fs::path kCantarell = "/usr/share/fonts/opentype/cantarell/Cantarell-Regular.otf";

inline SfntTable table(const std::string& tag, Bytes data) {
  SfntTable t;
  for (int i = 0; i < 4; ++i) t.tag[i] = static_cast<std::uint8_t>(tag[i]);
  t.data = std::move(data);
  return t;
}

inline Bytes head_table(std::uint16_t units_per_em) {
  Bytes h;
  put_u32(h, 0x00010000);  // version
  put_u32(h, 0x00010000);  // fontRevision
  put_u32(h, 0);           // checkSumAdjustment
  put_u32(h, 0x5F0F3CF5);  // magicNumber
  put_u16(h, 0);           // flags
  put_u16(h, units_per_em);
  h.resize(54, 0);
  return h;
}

inline Bytes maxp_table(std::uint16_t glyphs) {
  Bytes m;
  put_u32(m, 0x00005000);  // the 6-byte version
  put_u16(m, glyphs);
  return m;
}

// head and maxp, then the given tables: all that a font needs to open.
inline Bytes small_font(std::vector<SfntTable> tables, std::uint16_t glyphs = 3,
                        std::uint16_t units_per_em = 1000) {
  tables.push_back(table("head", head_table(units_per_em)));
  tables.push_back(table("maxp", maxp_table(glyphs)));
  return assemble_sfnt(0x00010000, std::move(tables));
}

// A font's tables with one replaced (or added); empty data removes it.
inline Bytes with_table(const Bytes& font, const std::string& tag, const Bytes& data) {
  std::vector<SfntTable> tables;
  for (auto& [t, d] : sfnt_tables(font)) {
    if (t != tag) tables.push_back(table(t, d));
  }
  if (!data.empty()) tables.push_back(table(tag, data));
  return assemble_sfnt(u32_at(font, 0), std::move(tables));
}

inline std::vector<std::string> read_lines(const fs::path& p) {
  std::ifstream in(p);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

struct OracleOutline {
  std::string font;
  std::uint32_t gid = 0;
  std::string location;  // "wght=700,slnt=-10", or "-" for the default
  std::string path;      // tokens
};

struct Oracle {
  fs::path dir;
  bool ok = false;
  std::vector<OracleOutline> outlines;

  std::vector<std::string> names(const std::string& key) const {
    return read_lines(dir / ("names-" + key + ".txt"));
  }
  std::vector<std::string> features(const std::string& key) const {
    return read_lines(dir / ("features-" + key + ".txt"));
  }
  ~Oracle() {
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
};

inline void make_oracle(Oracle& o) {
  o.dir = temp_folder("tv-compiled");
  const std::string script = std::string(TV_FIXTURES) + "/../core/compiled/oracle.py";
  o.ok = run("/usr/bin/python3 '" + script + "' '" + o.dir.string() + "'") == 0;
  for (const std::string& line : read_lines(o.dir / "outlines.txt")) {
    std::istringstream fields(line);
    OracleOutline r;
    std::string gid;
    std::getline(fields, r.font, '\t');
    std::getline(fields, gid, '\t');
    std::getline(fields, r.location, '\t');
    std::getline(fields, r.path);
    r.gid = static_cast<std::uint32_t>(std::stoul(gid));
    o.outlines.push_back(r);
  }
}

inline const Oracle& oracle() {
  static Oracle o;
  static const bool made = (make_oracle(o), true);
  (void)made;
  return o;
}

// The installed font at `path`, loaded once per test program; empty, with
// the test failed, when it does not load.
inline const CompiledFont& font(const fs::path& path) {
  static std::map<fs::path, CompiledFont> fonts;
  auto it = fonts.find(path);
  if (it == fonts.end()) {
    Result<CompiledFont> r = load_compiled_font(read_file(path));
    EXPECT_TRUE(r.ok()) << path << ": " << r.message();
    it = fonts.emplace(path, r.ok() ? std::move(r).value() : CompiledFont{}).first;
  }
  return it->second;
}

}  // namespace tv::testing
