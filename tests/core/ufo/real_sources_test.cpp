// UFOs and designspaces that no one here wrote: defcon's test fonts, and
// sources extracted at test time from Debian's DejaVu and Karla fonts,
// checked against facts taken from the TTFs with fontTools.

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <set>
#include <fstream>
#include <iterator>
#include <sstream>

#include <gtest/gtest.h>

#include "core/geom/path.h"
#include "core/model/design_space.h"
#include "core/model/layer_outline.h"
#include "core/ufo/designspace_import.h"
#include "core/ufo/ufo_import.h"
#include "tests/core/ufo/support.h"

namespace tv {
namespace real_sources_test {
namespace {

namespace fs = std::filesystem;

const fs::path defcon_data = "/usr/lib/python3/dist-packages/defcon/test/testdata";

TEST(DefconTestData, OpensEveryUfo) {
  int opened = 0;
  for (const auto& entry : fs::directory_iterator(defcon_data)) {
    if (entry.path().extension() != ".ufo") continue;
    SCOPED_TRACE(entry.path().string());
    Result<Font> r = load_ufo(entry.path());
    ASSERT_TRUE(r.ok()) << r.message();
    EXPECT_FALSE(r->glyphs.empty());
    ++opened;
  }
  EXPECT_GE(opened, 5);
}

TEST(DefconTestData, ReadsTestFont) {
  Result<Font> r = load_ufo(defcon_data / "TestFont.ufo");
  ASSERT_TRUE(r.ok()) << r.message();
  const Font& f = *r;
  EXPECT_EQ(f.info.family, "Sans titre");
  EXPECT_EQ(f.masters[0].ascender, 750.0);
  EXPECT_EQ(f.masters[0].descender, -250.0);
  ASSERT_EQ(f.glyphs.size(), 3u);
  const Glyph& a = f.glyphs[0];
  EXPECT_EQ(a.name, "A");
  EXPECT_EQ(a.unicodes, (std::vector<std::uint32_t>{0x41}));
  const Layer& l = a.layers.at("m01");
  EXPECT_EQ(l.width, 700.0);
  // Format 1 wrote anchors as one-point contours.
  EXPECT_EQ(l.anchors, (std::vector<Anchor>{{"Anchor Test 1", 100, 100}, {"Anchor Test 2", 200, 100}}));
  EXPECT_EQ(l.contours.size(), 2u);
  EXPECT_EQ(l.background.size(), 3u);  // from glyphs.public.background
  const Layer& c = f.glyphs[2].layers.at("m01");
  ASSERT_EQ(c.components.size(), 2u);
  EXPECT_EQ(c.components[1], (Component{"B", {0.5, 0, 0, 0.5, 350, 350}}));
  EXPECT_EQ(f.masters[0].kerning, (Kerning{{"A", {{"A", -100.0}, {"B", 100.0}}}}));
}

TEST(DefconTestData, KeepsOpenContoursOpen) {
  Result<Font> r = load_ufo(defcon_data / "TestOpenContour.ufo");
  ASSERT_TRUE(r.ok()) << r.message();
  const std::vector<Contour>& cs = r->glyphs.at(0).layers.at("m01").contours;
  ASSERT_EQ(cs.size(), 4u);
  EXPECT_FALSE(cs[0].closed);
  EXPECT_EQ(cs[0].nodes.front().kind, NodeKind::Move);
  EXPECT_TRUE(cs[1].closed);
  EXPECT_FALSE(cs[2].closed);
  EXPECT_TRUE(cs[3].closed);
  EXPECT_EQ(cs[3].nodes.front().kind, NodeKind::Curve);
}

// --- Sources extracted from installed fonts ---

// Made once per build folder and kept there: ctest runs every test in its own
// process, and extracting DejaVu takes seconds. A lock keeps parallel test
// processes from making them twice; a copy of the script marks them done, so
// that a changed script makes them again.
const fs::path& real_sources() {
  static const fs::path made = [] {
    fs::path script = fs::path(TV_FIXTURES).parent_path() / "core" / "ufo" / "make_real_sources.py";
    fs::path root = fs::path(TV_BUILD_DIR) / "test-data";
    fs::path out = root / "ufo-real";
    std::error_code ec;
    fs::create_directories(root, ec);
    int lock = open((root / "ufo-real.lock").c_str(), O_CREAT | O_RDWR, 0644);
    if (lock < 0 || flock(lock, LOCK_EX) != 0) return fs::path();
    auto read = [](const fs::path& p) {
      std::ifstream in(p, std::ios::binary);
      return std::string(std::istreambuf_iterator<char>(in), {});
    };
    fs::path result;
    if (fs::exists(out / "done") && read(out / "done") == read(script)) {
      result = out;
    } else {
      fs::remove_all(out, ec);
      fs::path log = root / "ufo-real.log";
      std::string command = "/usr/bin/python3 '" + script.string() + "' '" + out.string() + "' > '" +
                            log.string() + "' 2>&1";
      if (std::system(command.c_str()) == 0) {
        fs::copy_file(script, out / "done", fs::copy_options::overwrite_existing, ec);
        if (!ec) result = out;
      }
    }
    close(lock);
    return result;
  }();
  return made;
}

struct GlyphFact {
  std::string name;
  std::vector<std::uint32_t> unicodes;
  int contours = 0;  // -1 for composites
  std::optional<Box> box;
};

struct Facts {
  std::map<std::string, std::vector<GlyphFact>> glyphs;  // by UFO
  std::map<std::string, Kerning> kerning;
  std::map<std::string, std::map<std::string, std::vector<std::string>>> groups;
  std::map<std::string, std::array<std::size_t, 3>> counts;
  // By UFO, then glyph: the area fontTools' pen finds on the glif.
  std::map<std::string, std::map<std::string, double>> areas;
};

std::vector<std::string> split(const std::string& s, char sep) {
  std::vector<std::string> out;
  std::string item;
  std::istringstream in(s);
  while (std::getline(in, item, sep)) out.push_back(item);
  if (!s.empty() && s.back() == sep) out.emplace_back();
  return out;
}

const Facts& facts() {
  static const Facts f = [] {
    Facts out;
    std::ifstream in(real_sources() / "expected.tsv");
    std::string line;
    while (std::getline(in, line)) {
      std::vector<std::string> c = split(line, '\t');
      if (c[0] == "glyph") {
        GlyphFact g;
        g.name = c[2];
        if (c[3] != "-") {
          for (const std::string& hex : split(c[3], ',')) g.unicodes.push_back(std::stoul(hex, nullptr, 16));
        }
        g.contours = std::stoi(c[4]);
        if (c[5] != "-") g.box = Box{std::stod(c[5]), std::stod(c[6]), std::stod(c[7]), std::stod(c[8])};
        out.glyphs[c[1]].push_back(g);
      } else if (c[0] == "kern") {
        out.kerning[c[1]][c[2]][c[3]] = std::stod(c[4]);
      } else if (c[0] == "group") {
        out.groups[c[1]][c[2]] = c[3].empty() ? std::vector<std::string>{} : split(c[3], ',');
      } else if (c[0] == "area") {
        out.areas[c[1]][c[2]] = std::stod(c[3]);
      } else if (c[0] == "count") {
        out.counts[c[1]] = {std::stoul(c[2]), std::stoul(c[3]), std::stoul(c[4])};
      }
    }
    return out;
  }();
  return f;
}

// Names, code points, contour counts and exact bounds of every glyph drawn
// in `key`, against the TTF the source came from.
void expect_glyphs_match(const Font& font, const std::string& key, const std::vector<GlyphFact>& want,
                         bool whole_font) {
  if (whole_font) {
    ASSERT_EQ(font.glyphs.size(), want.size());
  }
  std::size_t compared = 0;
  for (std::size_t i = 0; i < want.size(); ++i) {
    const GlyphFact& w = want[i];
    SCOPED_TRACE(w.name);
    std::optional<std::size_t> at = glyph_index_by_name(font, w.name);
    ASSERT_TRUE(at);
    if (whole_font) {
      EXPECT_EQ(*at, i);
    }
    const Glyph& g = font.glyphs[*at];
    if (whole_font) {
      std::vector<std::uint32_t> cps = g.unicodes;
      std::sort(cps.begin(), cps.end());
      EXPECT_EQ(cps, w.unicodes);
    }
    if (w.contours < 0) continue;
    const Layer& l = g.layers.at(key);
    EXPECT_EQ(static_cast<int>(l.contours.size()), w.contours);
    std::optional<Box> box = layer_bounds(font, l, key, 0);
    ASSERT_EQ(box.has_value(), w.box.has_value());
    if (box) {
      EXPECT_NEAR(box->x0, w.box->x0, 1e-6);
      EXPECT_NEAR(box->y0, w.box->y0, 1e-6);
      EXPECT_NEAR(box->x1, w.box->x1, 1e-6);
      EXPECT_NEAR(box->y1, w.box->y1, 1e-6);
    }
    ++compared;
  }
  EXPECT_GT(compared, 0u);
}

// `earlier` names a UFO imported before this one, whose groups win.
void expect_ufo_data(const Font& font, const Master& m, const std::string& ufo,
                     const std::string& earlier = "") {
  const Facts& f = facts();
  EXPECT_EQ(m.kerning, f.kerning.at(ufo));
  std::size_t pairs = 0;
  for (const auto& [first, seconds] : m.kerning) pairs += seconds.size();
  EXPECT_EQ(pairs, f.counts.at(ufo)[1]);
  EXPECT_GT(pairs, 100u);
  std::size_t own = 0;
  for (const auto& [name, members] : f.groups.at(ufo)) {
    if (!earlier.empty() && f.groups.at(earlier).count(name)) continue;
    EXPECT_EQ(font.groups.at(name), members) << name;
    ++own;
  }
  EXPECT_GT(own, 0u);
}

TEST(ExtractedSources, DejaVuSansUfoMatchesItsTtf) {
  ASSERT_FALSE(real_sources().empty()) << "make_real_sources.py failed, see " << TV_BUILD_DIR << "/test-data/ufo-real.log";
  for (const char* name : {"DejaVuSans.ufo", "DejaVuSans-Bold.ufo"}) {
    SCOPED_TRACE(name);
    Result<Font> r = load_ufo(real_sources() / name);
    ASSERT_TRUE(r.ok()) << r.message();
    EXPECT_EQ(r->info.family, "DejaVu Sans");
    EXPECT_EQ(r->info.upm, 2048);
    EXPECT_EQ(r->glyphs.size(), facts().counts.at(name)[0]);
    EXPECT_GT(r->glyphs.size(), 6000u);
    expect_glyphs_match(*r, "m01", facts().glyphs.at(name), true);
    expect_ufo_data(*r, r->masters[0], name);
    EXPECT_EQ(r->groups.size(), facts().counts.at(name)[2]);
  }
}

// DejaVu's TrueType contours include closed runs of off-curve points only,
// every on-curve point implied (the counter of uni0517, all of some glyphs):
// the imported outline must enclose what fontTools draws from the glif.
TEST(ExtractedSources, DejaVuAreasMatchFontToolsPen) {
  ASSERT_FALSE(real_sources().empty()) << "make_real_sources.py failed, see " << TV_BUILD_DIR << "/test-data/ufo-real.log";
  for (const char* name : {"DejaVuSans.ufo", "DejaVuSans-Bold.ufo"}) {
    SCOPED_TRACE(name);
    Result<Font> r = load_ufo(real_sources() / name);
    ASSERT_TRUE(r.ok()) << r.message();
    const std::map<std::string, double>& want = facts().areas.at(name);
    ASSERT_GT(want.size(), 3000u);
    ASSERT_TRUE(want.count("uni0517"));
    std::size_t wrong = 0;
    for (const auto& [glyph, area] : want) {
      const Layer& l = r->glyphs[glyph_index_by_name(*r, glyph).value()].layers.at("m01");
      double got = path_signed_area(layer_path(l));
      if (std::abs(got - area) > 1e-6 * std::max(1.0, std::abs(area))) {
        if (++wrong <= 5) ADD_FAILURE() << glyph << ": area " << got << ", fontTools " << area;
      }
    }
    EXPECT_EQ(wrong, 0u);
  }
}

TEST(ExtractedSources, DejaVuDesignspaceInBothFormats) {
  ASSERT_FALSE(real_sources().empty()) << "make_real_sources.py failed, see " << TV_BUILD_DIR << "/test-data/ufo-real.log";
  for (const char* doc : {"DejaVu.designspace", "DejaVu-4.designspace"}) {
    SCOPED_TRACE(doc);
    Result<Font> r = load_designspace(real_sources() / doc);
    ASSERT_TRUE(r.ok()) << r.message();
    const Font& f = *r;
    ASSERT_EQ(f.masters.size(), 2u);
    EXPECT_EQ(f.masters[0].id, "m01");
    EXPECT_EQ(f.masters[0].name, "Book");
    EXPECT_EQ(f.masters[0].location, (Location{{"wght", 400}}));
    EXPECT_EQ(f.masters[1].id, "m02");
    EXPECT_EQ(f.masters[1].name, "Bold");
    EXPECT_EQ(f.masters[1].location, (Location{{"wght", 700}}));
    EXPECT_EQ(f.instances, (std::vector<Instance>{{"Medium", {{"wght", 550}}}}));
    // As the document states it: open above.
    EXPECT_EQ(f.rules, (std::vector<Rule>{{"heavy dollar", "", 0, 0, {{"dollar", "dollar.alt"}},
                                           {{RuleCondition{"wght", 600, std::nullopt}}}}}));

    const std::vector<GlyphFact>& book = facts().glyphs.at("DejaVuSans.ufo");
    const std::vector<GlyphFact>& bold = facts().glyphs.at("DejaVuSans-Bold.ufo");
    expect_glyphs_match(f, "m01", book, false);
    expect_glyphs_match(f, "m02", bold, false);
    // Book's glyphs in Book's order, then those only Bold has.
    for (std::size_t i = 0; i < book.size(); ++i) ASSERT_EQ(f.glyphs[i].name, book[i].name);
    std::set<std::string> names;
    for (const GlyphFact& g : book) names.insert(g.name);
    std::size_t only_bold = 0;
    for (const GlyphFact& g : bold) {
      if (names.insert(g.name).second) {
        ++only_bold;
        const Glyph& glyph = f.glyphs[*glyph_index_by_name(f, g.name)];
        EXPECT_DOUBLE_EQ(glyph.layers.at("m01").width, 0.6 * 2048) << g.name;
        EXPECT_TRUE(glyph.layers.at("m01").contours.empty());
      }
    }
    EXPECT_EQ(f.glyphs.size(), names.size());
    EXPECT_EQ(f.glyphs.size(), book.size() + only_bold);
    expect_ufo_data(f, f.masters[0], "DejaVuSans.ufo");
    expect_ufo_data(f, f.masters[1], "DejaVuSans-Bold.ufo", "DejaVuSans.ufo");
    std::set<std::string> group_names;
    for (const char* ufo : {"DejaVuSans.ufo", "DejaVuSans-Bold.ufo"}) {
      for (const auto& [name, members] : facts().groups.at(ufo)) group_names.insert(name);
    }
    EXPECT_EQ(f.groups.size(), group_names.size());
  }
}

TEST(ExtractedSources, KarlaDesignspaceWithALayerSource) {
  ASSERT_FALSE(real_sources().empty()) << "make_real_sources.py failed, see " << TV_BUILD_DIR << "/test-data/ufo-real.log";
  Result<Font> r = load_designspace(real_sources() / "Karla.designspace");
  ASSERT_TRUE(r.ok()) << r.message();
  const Font& f = *r;
  ASSERT_EQ(f.masters.size(), 2u);
  EXPECT_EQ(f.masters[0].id, "m01");
  EXPECT_EQ(f.masters[1].id, "m03");
  EXPECT_EQ(f.masters[1].location, (Location{{"wght", 800}}));
  expect_glyphs_match(f, "m01", facts().glyphs.at("Karla-Light.ufo"), true);
  expect_glyphs_match(f, "m03", facts().glyphs.at("Karla-Bold.ufo"), false);
  // The layer "wght500" of the Light UFO, drawn like the TTF instance at 500.
  std::vector<GlyphFact> mid;
  for (const GlyphFact& g : facts().glyphs.at("Karla-Light.ufo/wght500")) {
    if (g.name == "a" || g.name == "b" || g.name == "o" || g.name == "n") mid.push_back(g);
  }
  ASSERT_EQ(mid.size(), 4u);
  expect_glyphs_match(f, "{wght=500}", mid, false);
  std::size_t with_mid = 0;
  for (const Glyph& g : f.glyphs) with_mid += g.layers.count("{wght=500}");
  EXPECT_EQ(with_mid, 4u);
}

}  // namespace
}  // namespace real_sources_test
}  // namespace tv

namespace tv {
namespace real_sources_test {
namespace {

// glyphsLib's masters of the shared BraceTestFont.glyphs: axis maps, and
// brace layers written as layer sources.
TEST(ExtractedSources, GlyphsLibDesignspaceWithBraceLayers) {
  ASSERT_FALSE(real_sources().empty()) << "make_real_sources.py failed, see " << TV_BUILD_DIR << "/test-data/ufo-real.log";
  Result<Font> r = load_designspace(real_sources() / "brace" / "Brace.designspace");
  ASSERT_TRUE(r.ok()) << r.message();
  const Font& f = *r;
  struct Want {
    const char* id;
    const char* name;
    Location location;
  };
  const Want masters[] = {
      {"m01", "Light", {{"wdth", 100}, {"wght", 100}}},
      {"m03", "Bold", {{"wdth", 100}, {"wght", 700}}},
      {"m07", "Condensed Light", {{"wdth", 75}, {"wght", 100}}},
      {"m08", "Condensed Bold", {{"wdth", 75}, {"wght", 700}}},
  };
  ASSERT_EQ(f.masters.size(), 4u);
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(f.masters[i].id, masters[i].id);
    EXPECT_EQ(f.masters[i].name, masters[i].name);
    EXPECT_EQ(f.masters[i].location, masters[i].location);
  }
  EXPECT_EQ(f.instances.size(), 7u);

  // Each layer of a layer source, in user coordinates: width 75 → 87.5 and
  // 90.5 → 95.25 through (75, 50), (100, 100); weight 500 and 600 through
  // (100, 100), (700, 1000).
  struct Layered {
    const char* glyph;
    float wdth, wght;
    const char* layer;  // in the UFO
  };
  auto weight = [](float x) { return 100.0f + 600.0f * ((x - 100.0f) / 900.0f); };
  const Layered layered[] = {
      {"a", 87.5f, 100.0f, "{75}"},
      {"b", 87.5f, 700.0f, "{75}"},
      {"b", 95.25f, weight(500), "Test2 {90.5, 500}"},
      {"b", 95.25f, weight(600), "Test1 {90.5, 600}"},
  };
  std::map<std::string, double> widths;  // "glyph/layer" to width, from ufoLib2
  {
    std::ifstream in(real_sources() / "expected.tsv");
    std::string line;
    while (std::getline(in, line)) {
      std::vector<std::string> c = split(line, '\t');
      if (c[0] == "layer") widths[c[3] + "/" + c[2]] = std::stod(c[4]);
    }
  }
  ASSERT_EQ(widths.size(), 4u);
  std::size_t found = 0;
  for (const Layered& l : layered) {
    SCOPED_TRACE(std::string(l.glyph) + " " + l.layer);
    const Glyph& g = f.glyphs[*glyph_index_by_name(f, l.glyph)];
    for (const std::string& key : intermediate_layer_names(g)) {
      std::optional<Location> loc = parse_location_layer_name(key);
      ASSERT_TRUE(loc);
      if (std::abs(loc->at("wdth") - l.wdth) > 1e-4 || std::abs(loc->at("wght") - l.wght) > 1e-3) continue;
      EXPECT_EQ(g.layers.at(key).width, widths.at(std::string(l.glyph) + "/" + l.layer));
      ++found;
    }
  }
  EXPECT_EQ(found, 4u);
  std::size_t intermediate = 0;
  for (const Glyph& g : f.glyphs) intermediate += intermediate_layer_names(g).size();
  EXPECT_EQ(intermediate, 4u);
}

}  // namespace
}  // namespace real_sources_test
}  // namespace tv
