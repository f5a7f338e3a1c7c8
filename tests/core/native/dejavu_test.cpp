// A real font through the whole path: DejaVu Sans converted at test time by
// tests/tools/make_native_font.py, loaded, and compared glyph by glyph with
// fontTools' own drawing of the font (the tool's --dump, which goes through
// fontTools' pen protocol rather than the converter's node code).

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "core/native/reader.h"

namespace tv {
namespace dejavu_test {
namespace {

// SetUp fails the tests when the font is absent instead of skipping them, so the package that
// installs this path is a requirement of the suite.
const char* const kFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

std::string tool() { return std::string(TV_TOOLS) + "/make_native_font.py"; }

// Runs a command and gives its standard output, or none on failure.
std::optional<std::string> run(const std::string& command) {
  // Owning the pipe through pclose closes it even if an append throws. A null stream from popen
  // does not reach the deleter, since unique_ptr skips it for null.
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(::popen(command.c_str(), "r"), ::pclose);
  if (!pipe) return std::nullopt;
  std::string out;
  char buffer[1 << 16];
  std::size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe.get())) > 0) out.append(buffer, n);
  // release() gives up ownership first, otherwise the destructor would close the stream a second
  // time. The close is made by hand because the deleter would throw away the command's exit
  // status.
  int status = ::pclose(pipe.release());
  // A nonzero status drops output already collected, so a half-written dump from a crashed tool
  // does not reach parse_dump.
  if (status != 0) return std::nullopt;
  return out;
}

struct Expected {
  struct Point {
    double x, y;
    bool on;
    // Exact equality, used when a contour closes to see whether its last point repeats its first.
    bool operator==(const Point&) const = default;
  };
  struct Comp {
    std::string base;
    Xform xform;
  };
  std::string name;
  double advance = 0;
  std::vector<std::uint32_t> unicodes;
  std::vector<std::vector<Point>> contours;  // cyclic, implied points explicit
  std::vector<Comp> components;
};

// Turns fontTools' segments into the nodes the converter must write, as a
// cyclic sequence: implied on-curve midpoints are made explicit.
std::vector<Expected> parse_dump(const std::string& text, std::size_t& count) {
  // The dump is a flat stream of words: a glyph line opens an entry, and later lines add to the
  // last entry. The contour in progress lives across turns of the loop, from M or O until Z stores
  // it.
  std::vector<Expected> glyphs;
  std::istringstream in(text);
  std::string op;
  std::vector<Expected::Point> contour;
  Expected::Point start{};
  while (in >> op) {
    if (op == "count") {
      in >> count;
    } else if (op == "glyph") {
      Expected& g = glyphs.emplace_back();
      std::size_t n;
      in >> g.name >> g.advance >> n;
      // The glyph line carries its number of code points, then the code points themselves, so the
      // vector is sized before it is filled.
      g.unicodes.resize(n);
      for (auto& u : g.unicodes) in >> u;
    } else if (op == "M") {
      contour.clear();
      in >> start.x >> start.y;
      start.on = true;
      contour.push_back(start);
    } else if (op == "L") {
      Expected::Point p{0, 0, true};
      in >> p.x >> p.y;
      contour.push_back(p);
    } else if (op == "Q" || op == "O") {
      // k counts the points that follow. In a Q the last is on the curve and the others are
      // control points; in an O none is on the curve.
      std::size_t k;
      in >> k;
      std::vector<Expected::Point> pts(k);
      for (auto& p : pts) in >> p.x >> p.y;
      std::size_t offs = op == "Q" ? k - 1 : k;
      // A contour without on-curve points has no start point, so it consists of the listed points
      // alone.
      if (op == "O") contour.clear();
      for (std::size_t i = 0; i < offs; ++i) {
        if (i > 0 && op == "Q") {
          // Two control points in a row imply an on-curve point halfway. Q 3 with (0,0) (10,0)
          // (10,10) gives off (0,0), on (5,0), off (10,0), on (10,10). For O the midpoints stay
          // implied, because the converter keeps such a contour as Off nodes.
          contour.push_back({(pts[i - 1].x + pts[i].x) / 2, (pts[i - 1].y + pts[i].y) / 2, true});
        }
        pts[i].on = false;
        contour.push_back(pts[i]);
      }
      if (op == "Q") {
        pts[k - 1].on = true;
        contour.push_back(pts[k - 1]);
      }
    } else if (op == "Z") {
      // The closing segment ends where the contour started.
      if (contour.size() > 1 && contour.back() == contour.front()) contour.pop_back();
      glyphs.back().contours.push_back(contour);
      contour.clear();
    } else if (op == "C") {
      Expected::Comp c;
      in >> c.base;
      // The base name is followed by the placement numbers in Xform's own order, so they are read
      // straight into it.
      for (double& v : c.xform) in >> v;
      glyphs.back().components.push_back(c);
    } else if (op == "end") {
    } else {
      ADD_FAILURE() << "unexpected dump line " << op;
      // Reading stops here because the number of words belonging to an unknown line is not known,
      // and the rest could not be kept in step.
      break;
    }
  }
  return glyphs;
}

// Whether `nodes` is a rotation of `want`, with Line/Curve kinds that say
// whether an Off node precedes them.
bool same_contour(const Contour& c, const std::vector<Expected::Point>& want, std::string& why) {
  const std::vector<Node>& nodes = c.nodes;
  // The comma operator sets the reason and then yields false, which keeps each refusal to one
  // statement.
  if (!c.closed) return why = "open contour", false;
  // Equal lengths come first because the loops below index both sequences with the same n.
  if (nodes.size() != want.size()) {
    why = "nodes " + std::to_string(nodes.size()) + " vs " + std::to_string(want.size());
    return false;
  }
  const std::size_t n = nodes.size();
  for (std::size_t i = 0; i < n; ++i) {
    const Node& node = nodes[i];
    // Adding n before subtracting keeps the unsigned index from wrapping: for i = 0 this is node n
    // - 1, the neighbour across the seam.
    const Node& prev = nodes[(i + n - 1) % n];
    bool after_off = prev.kind == NodeKind::Off;
    bool all_off = true;
    for (const Node& m : nodes) all_off = all_off && m.kind == NodeKind::Off;
    // An on-curve node must be a Curve after an Off node and a Line otherwise. A Move node
    // therefore fails in a closed contour.
    if (node.kind != NodeKind::Off && node.kind != (after_off ? NodeKind::Curve : NodeKind::Line)) {
      return why = "wrong on-curve kind at node " + std::to_string(i), false;
    }
    // At most one Off per segment, except in an all-off contour.
    if (!all_off && node.kind == NodeKind::Off && after_off) {
      return why = "two Off nodes in a row at node " + std::to_string(i), false;
    }
  }
  // The two sides may begin at different points, so each starting offset is tried. Nodes B C A
  // match wanted A B C at r = 1. Direction still counts: a reversed contour is not a rotation.
  for (std::size_t r = 0; r < n; ++r) {
    bool match = true;
    for (std::size_t i = 0; i < n && match; ++i) {
      const Expected::Point& p = want[(i + r) % n];
      // No tolerance is needed, since whole coordinates and their halves are exact in a double.
      match = nodes[i].x == p.x && nodes[i].y == p.y && (nodes[i].kind != NodeKind::Off) == p.on;
    }
    if (match) return true;
  }
  return why = "points differ", false;
}

// Converts and loads once for the whole suite, as starting Python and reading thousands of glyphs
// for each test would be slow. Static setup cannot stop the tests by itself, so it leaves null
// pointers behind and SetUp turns them into failures.
class DejaVu : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (!std::filesystem::exists(kFont)) return;
    // mkdtemp writes the final name over the X characters, so the template has to be a writable
    // array.
    char tmpl[] = "/tmp/tv-dejavu-XXXXXX";
    dir_ = new std::filesystem::path(::mkdtemp(tmpl));
    path_ = new std::filesystem::path(*dir_ / "DejaVuSans.tarvenel");
    std::string convert = "/usr/bin/python3 " + tool() + " " + kFont + " " + path_->string() +
                          " --masters 2";
    if (!run(convert)) return;
    // The dump comes from the original font and not from the converted file, which keeps the two
    // sides of the comparison independent.
    std::optional<std::string> d = run("/usr/bin/python3 " + tool() + " " + kFont + " --dump");
    if (d) dump_ = new std::string(std::move(*d));
    Result<Font> r = load_font_file(*path_);
    if (r.ok()) {
      font_ = new Font(std::move(r).value());
    } else {
      error_ = new std::string(r.message());
    }
  }
  static void TearDownTestSuite() {
    if (dir_) std::filesystem::remove_all(*dir_);
    delete dir_;
    delete path_;
    delete dump_;
    delete font_;
    delete error_;
    // Resetting the pointers lets a repeated run of the suite start from the same null state that
    // the early returns above rely on.
    dir_ = path_ = nullptr;
    dump_ = error_ = nullptr;
    font_ = nullptr;
  }
  // Checked in the order of the setup steps, so the message names the first that failed. A fatal
  // failure here keeps the test body from running, which is why the tests dereference font_
  // without asking.
  void SetUp() override {
    ASSERT_TRUE(std::filesystem::exists(kFont)) << kFont << " (fonts-dejavu-core) is missing";
    ASSERT_TRUE(dump_) << "the converter failed";
    ASSERT_TRUE(font_) << (error_ ? *error_ : "no font");
  }

  static std::filesystem::path* dir_;
  static std::filesystem::path* path_;
  static std::string* dump_;
  static Font* font_;
  static std::string* error_;
};
std::filesystem::path* DejaVu::dir_ = nullptr;
std::filesystem::path* DejaVu::path_ = nullptr;
std::string* DejaVu::dump_ = nullptr;
Font* DejaVu::font_ = nullptr;
std::string* DejaVu::error_ = nullptr;

TEST_F(DejaVu, HasTheFontsNamesAndMasters) {
  const Font& f = *font_;
  EXPECT_EQ(f.info.family, "DejaVu Sans");
  EXPECT_EQ(f.info.upm, 2048);
  EXPECT_EQ(f.info.version_major, 2);
  EXPECT_EQ(f.info.version_minor, 37);
  ASSERT_EQ(f.axes.size(), 1u);
  EXPECT_EQ(f.axes[0].tag, "wght");
  ASSERT_EQ(f.masters.size(), 2u);
  EXPECT_EQ(f.masters[0].id, "m01");
  EXPECT_EQ(f.masters[1].id, "m02");
  EXPECT_EQ(f.masters[1].location, (Location{{"wght", 900}}));
  EXPECT_EQ(f.masters[0].ascender, 1556);
  EXPECT_EQ(f.masters[0].descender, -492);
  // Values read off the font independently of the dump.
  std::optional<std::size_t> a = glyph_index_by_name(f, "A");
  ASSERT_TRUE(a);
  EXPECT_EQ(f.glyphs[*a].unicodes, (std::vector<std::uint32_t>{65}));
  EXPECT_EQ(f.glyphs[*a].layers.at("m01").width, 1401);
  EXPECT_EQ(f.glyphs[0].name, ".notdef");
}

TEST_F(DejaVu, MatchesFontToolsGlyphByGlyph) {
  std::size_t count = 0;
  std::vector<Expected> want = parse_dump(*dump_, count);
  const Font& f = *font_;
  // A dump without its count line leaves count at 0 and fails here as soon as it holds a glyph.
  ASSERT_EQ(want.size(), count);
  // Guards against a pass over an empty or truncated dump.
  ASSERT_GT(count, 6000u);
  ASSERT_EQ(f.glyphs.size(), count);
  // The index has one entry per distinct name, so equal sizes also show that no two glyphs share a
  // name.
  EXPECT_EQ(f.glyph_index.size(), count);
  std::size_t composites = 0, all_off = 0, failures = 0;
  // Stops after ten bad contours to keep the log readable; other mismatches do not count towards
  // the ten.
  for (std::size_t i = 0; i < count && failures < 10; ++i) {
    const Expected& w = want[i];
    const Glyph& g = f.glyphs[i];
    SCOPED_TRACE(w.name);
    EXPECT_EQ(g.name, w.name);
    EXPECT_EQ(g.unicodes, w.unicodes);
    EXPECT_TRUE(g.export_);
    ASSERT_EQ(g.layers.size(), 2u);
    // Both masters are made from one static font, so their layers must be identical and checking
    // m01 covers both.
    EXPECT_EQ(g.layers.at("m01"), g.layers.at("m02"));
    const Layer& l = g.layers.at("m01");
    EXPECT_EQ(l.width, w.advance);
    ASSERT_EQ(l.components.size(), w.components.size());
    for (std::size_t c = 0; c < w.components.size(); ++c) {
      EXPECT_EQ(l.components[c].base, w.components[c].base);
      EXPECT_EQ(l.components[c].xform, w.components[c].xform);
    }
    composites += !w.components.empty();
    ASSERT_EQ(l.contours.size(), w.contours.size());
    for (std::size_t c = 0; c < w.contours.size(); ++c) {
      std::string why;
      if (!same_contour(l.contours[c], w.contours[c], why)) {
        ADD_FAILURE() << "contour " << c << ": " << why;
        ++failures;
      }
      bool offs_only = true;
      // Stays true when no point of the wanted contour is on the curve.
      for (const auto& p : w.contours[c]) offs_only = offs_only && !p.on;
      all_off += offs_only;
    }
  }
  EXPECT_EQ(failures, 0u);
  // The font exercises both odd cases: composites and all-off contours.
  EXPECT_GT(composites, 1000u);
  EXPECT_GT(all_off, 0u);
}

TEST_F(DejaVu, ComponentsKeepTheirPlacement) {
  const Font& f = *font_;
  std::optional<std::size_t> i = glyph_index_by_name(f, "Aacute");
  ASSERT_TRUE(i);
  const Layer& l = f.glyphs[*i].layers.at("m01");
  ASSERT_EQ(l.components.size(), 2u);
  EXPECT_EQ(l.components[0].base, "A");
  EXPECT_EQ(l.components[0].xform, identity_xform);
  EXPECT_EQ(l.components[1].base, "Acute");
  // The accent is moved by 1212 and 373 units without scaling, showing that the offsets are the
  // last two numbers.
  EXPECT_EQ(l.components[1].xform, (Xform{1, 0, 0, 1, 1212, 373}));
}

}  // namespace
}  // namespace dejavu_test
}  // namespace tv
