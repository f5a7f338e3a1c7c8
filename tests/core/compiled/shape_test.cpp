/*
 * Checks shape_text against real fonts, with HarfBuzz's own hb-shape as the reference where exact
 * glyphs and positions matter. The helpers turn a glyph list into text, ids or glyph names, so
 * that a whole result is compared at once. The last test runs this same binary again under Turkish
 * and French locales: an environment variable tells the child to shape one text, write the result
 * to a file and exit, and the parent then compares that file with its own shaping.
 */
#include "core/compiled/shape.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "core/compiled/font_files.h"

namespace tv {
namespace shape_test {
namespace {

using namespace tv::testing;

// A single quote cannot be escaped inside a shell's single quotes, so it closes the string, adds
// an escaped quote and opens it again: it's becomes 'it'\''s'.
std::string quoted(const std::string& s) {
  std::string out = "'";
  for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

// Gives the standard output without trailing newlines and spaces. The exit status is not looked
// at, and a pipe that cannot be opened gives an empty string.
std::string output_of(const std::string& command) {
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
  std::string out;
  char buffer[4096];
  // The pipe is tested before fread, so a null one ends the loop at once; unique_ptr does not call
  // pclose on null either.
  for (std::size_t n; pipe && (n = fread(buffer, 1, sizeof buffer, pipe.get())) > 0;) {
    out.append(buffer, n);
  }
  while (!out.empty() && (out.back() == '\n' || out.back() == ' ')) out.pop_back();
  return out;
}

// Written as hb-shape writes glyphs: [gid=cluster@x,y+advance|…], the offset
// only when it is not zero.
std::string hb_shape_text(const std::vector<ShapedGlyph>& glyphs) {
  std::string out = "[";
  for (const ShapedGlyph& g : glyphs) {
    if (out.size() > 1) out += "|";
    out += std::to_string(g.glyph_id) + "=" + std::to_string(g.cluster);
    // The casts cut a fraction off toward zero, as the text form has whole numbers. The test comes
    // before the cast, so an offset of 0.5 would still be written, as @0.
    if (g.offset.x != 0 || g.offset.y != 0) {
      out += "@" + std::to_string(static_cast<long>(g.offset.x)) + "," +
             std::to_string(static_cast<long>(g.offset.y));
    }
    out += "+" + std::to_string(static_cast<long>(g.advance));
  }
  return out + "]";
}

std::vector<std::uint32_t> ids(const std::vector<ShapedGlyph>& glyphs) {
  std::vector<std::uint32_t> out;
  for (const ShapedGlyph& g : glyphs) out.push_back(g.glyph_id);
  return out;
}

std::vector<std::string> names(const CompiledFont& f, const std::vector<ShapedGlyph>& glyphs) {
  std::vector<std::string> out;
  for (const ShapedGlyph& g : glyphs) out.push_back(f.glyph_names.at(g.glyph_id));
  return out;
}

// Every case gives its features and axis values twice, once as hb-shape's options and once as
// shape_text's arguments. The two must say the same thing, or the comparison fails for no fault of
// the shaper.
TEST(ShapeText, MatchesHbShape) {
  struct Case {
    fs::path path;
    std::string text;
    std::string features;  // hb-shape's form
    std::vector<FeatureSetting> settings;
    std::string variations;
    std::vector<AxisSetting> location;
  };
  const Case cases[] = {
      {kDejaVu, "office ffi AVATAR", "", {}, "", {}},
      {kDejaVu, "office ffi", "liga=0", {{"liga", 0}}, "", {}},
      {kDejaVu, "é̀x Ǻ", "", {}, "", {}},                    // marks placed by GPOS
      {kDejaVu, "שלום 123", "", {}, "", {}},                    // right to left
      {kDejaVu, "مرحبا بالعالم", "", {}, "", {}},               // joining forms
      {kKarla, "Hamburgefonstiv AV Ta", "", {}, "wght=700", {{"wght", 700}}},
      {kKarla, "Hamburgefonstiv AV Ta", "", {}, "wght=250", {{"wght", 250}}},
      {kInter, "AVAT 1/2 fig", "ss01,frac", {{"ss01", 1}, {"frac", 1}}, "wght=900,slnt=-10",
       {{"wght", 900}, {"slnt", -10}}},
      {kComic, "Hello, Comic 1/2", "frac", {{"frac", 1}}, "", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path.filename().string() + " " + c.text);
    // The fixed locale makes hb-shape read the text as UTF-8 and keeps the user's language out of
    // the reference. Without --utf8-clusters it would count characters, while shape_text gives
    // byte offsets.
    std::string command = "LC_ALL=C.UTF-8 hb-shape --no-glyph-names --utf8-clusters " +
                          quoted(c.path.string()) + " " + quoted(c.text);
    if (!c.features.empty()) command += " --features=" + c.features;
    if (!c.variations.empty()) command += " --variations=" + c.variations;
    const std::string want = output_of(command);
    ASSERT_EQ(want.front(), '[') << want;
    EXPECT_EQ(hb_shape_text(shape_text(font(c.path), c.text, c.settings, c.location)), want);
  }
}

TEST(ShapeText, EmptyTextGivesNothing) {
  EXPECT_TRUE(shape_text(font(kDejaVu), "", {}, {}).empty());
  EXPECT_TRUE(shape_text(CompiledFont{}, "abc", {}, {}).empty());
}

// With liga on, "ffi" becomes one glyph; with it off, three, so the names show which settings took
// effect. "ligas" must be dropped whole: cut to four letters, it would turn liga off and give f,
// f, i.
TEST(ShapeText, FeatureSettingsWithBadTagsAreDropped) {
  const CompiledFont& dejavu = font(kDejaVu);
  const std::vector<std::string> ligature = {"uniFB03"};
  const std::vector<std::string> letters = {"f", "f", "i"};
  struct Case { const char* what; std::vector<FeatureSetting> features; std::vector<std::string> want; };
  const Case cases[] = {
      {"default", {}, ligature},
      {"liga off", {{"liga", 0}}, letters},
      {"five letters dropped", {{"ligas", 0}}, ligature},
      {"others still apply", {{"ligas", 1}, {"liga", 0}}, letters},
      {"space first dropped", {{" lig", 0}}, ligature},
      {"later wins", {{"liga", 0}, {"liga", 1}}, ligature},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(names(dejavu, shape_text(dejavu, "ffi", c.features, {})), c.want);
  }
}

TEST(ShapeText, ALocationOfNoAxisOrOfDefaultsShapesLikeNone) {
  const CompiledFont& karla = font(kKarla);
  const std::string text = "Hamburgefonstiv";
  const std::string plain = hb_shape_text(shape_text(karla, text, {}, {}));
  // An axis Karla lacks, the default weight, an empty tag, and a weight set twice, where the last
  // value, 400, brings it back to the default.
  for (const std::vector<AxisSetting>& location : std::vector<std::vector<AxisSetting>>{
           {{"wdth", 50}}, {{"wght", 400}}, {{"", 800}}, {{"wght", 800}, {"wght", 400}}}) {
    EXPECT_EQ(hb_shape_text(shape_text(karla, text, {}, location)), plain);
  }
  // The control for the loop above, which would also pass if locations were ignored altogether.
  EXPECT_NE(hb_shape_text(shape_text(karla, text, {}, {{"wght", 800}})), plain);
  // A font without axes ignores it.
  EXPECT_EQ(hb_shape_text(shape_text(font(kDejaVu), text, {}, {{"wght", 800}})),
            hb_shape_text(shape_text(font(kDejaVu), text, {}, {})));
}

TEST(ShapeText, ClustersAreByteOffsetsAndAdvancesFontUnits) {
  struct Case { fs::path path; std::uint16_t upm; };
  for (const Case& c : {Case{kDejaVu, 2048}, Case{kComic, 1000}}) {
    SCOPED_TRACE(c.path.string());
    const CompiledFont& f = font(c.path);
    ASSERT_EQ(f.units_per_em, c.upm);
    const std::vector<ShapedGlyph> glyphs = shape_text(f, "éèàç", {}, {});
    ASSERT_EQ(glyphs.size(), 4u);
    // These four letters take two bytes each in UTF-8, so the clusters are 0, 2, 4 and 6. The
    // advances must lie between a fifth of the em and the em: 409.6 to 2048 for DejaVu, 200 to
    // 1000 for Comic.
    for (std::size_t i = 0; i < 4; ++i) {
      EXPECT_EQ(glyphs[i].cluster, 2 * i);
      // Font units: an advance is a good part of the em, never a pixel count.
      EXPECT_GT(glyphs[i].advance, c.upm / 5.0);
      EXPECT_LT(glyphs[i].advance, c.upm);
    }
  }
}

TEST(ShapeText, TakesScriptAndDirectionFromTheFirstRealScript) {
  const CompiledFont& dejavu = font(kDejaVu);
  // Digits and spaces are common to every script: the Hebrew decides, and
  // the whole run is laid out right to left.
  const std::vector<ShapedGlyph> hebrew = shape_text(dejavu, "12 אב", {}, {});
  // The bytes are 1 at 0, 2 at 1, the space at 2, א at 3 and ב at 5. Laid out right to left, the
  // glyphs come in the order 5, 3, 2, 1, 0.
  ASSERT_EQ(hebrew.size(), 5u);
  EXPECT_EQ(hebrew.front().cluster, 5u);  // ב, the last letter, comes first
  EXPECT_EQ(hebrew.back().cluster, 0u);
  // A combining mark first does not decide either.
  const std::vector<ShapedGlyph> latin = shape_text(dejavu, "\xCC\x81" "ab", {}, {});
  // The mark takes bytes 0 and 1, a is at 2 and b at 3, so ending on cluster 3 means left to
  // right.
  ASSERT_EQ(latin.size(), 3u);
  EXPECT_EQ(latin.front().cluster, 0u);
  EXPECT_EQ(latin.back().cluster, 3u);
  // Nothing but common characters: left to right.
  const std::vector<ShapedGlyph> digits = shape_text(dejavu, "123", {}, {});
  ASSERT_EQ(digits.size(), 3u);
  EXPECT_EQ(digits.front().cluster, 0u);
}

TEST(ShapeText, UsesTheLanguageOnlyWhenGiven) {
  const CompiledFont& karla = font(kKarla);  // Turkish keeps f and i apart
  const std::vector<std::string> plain = {"fi", "space", "i"};
  const std::vector<std::string> turkish = {"f", "i.loclTRK", "space", "i.loclTRK"};
  struct Case { const char* language; std::vector<std::string> want; };
  // The tag's case, its region and the separator, _ or -, make no difference. French is a language
  // given that changes nothing in this font.
  const Case cases[] = {
      {"", plain}, {"tr", turkish}, {"TR", turkish}, {"tr_TR", turkish}, {"TR-tr", turkish},
      {"fr", plain},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.language);
    EXPECT_EQ(names(karla, shape_text(karla, "fi i", {}, {}, c.language)), c.want);
  }
}

// The locale test runs this binary again: in the child, this environment
// shapes under the locale it was given, as a desktop program would take it,
// writes the glyphs and ends the process before any test.
class LocaleChild : public ::testing::Environment {
 public:
  // GoogleTest calls this before the first test. In a normal run the variable is not set and the
  // method returns without touching the locale.
  void SetUp() override {
    const char* out = std::getenv("TV_SHAPE_LOCALE_OUT");
    if (!out) return;
    // A C++ program starts in the "C" locale; the empty name takes the one from the environment.
    std::setlocale(LC_ALL, "");
    // The locale in force goes first on the line. Had setlocale failed, the line would begin with
    // "C" and the parent's comparison would fail, rather than pass without testing a locale.
    std::string line = std::setlocale(LC_CTYPE, nullptr);
    Result<CompiledFont> karla = load_compiled_font(read_file(kKarla));
    if (karla) {
      for (const ShapedGlyph& g : shape_text(*karla, "fi i", {}, {})) {
        line += " " + std::to_string(g.glyph_id);
      }
    }
    FILE* f = std::fopen(out, "w");
    if (f) {
      std::fputs(line.c_str(), f);
      std::fclose(f);
    }
    // Ends the process here, without static destructors or test output. The parent asserts the 0.
    std::_Exit(0);
  }
};
::testing::Environment* const locale_child = ::testing::AddGlobalTestEnvironment(new LocaleChild);

TEST(ShapeText, GivesTheSameGlyphsWhateverTheLocale) {
  const fs::path dir = temp_folder("tv-locale");
  // A failed ASSERT returns from the test early, so the folder is removed by a destructor. The
  // error_code form keeps remove_all from reporting failure by an exception there.
  struct Remove {
    fs::path dir;
    ~Remove() {
      std::error_code ec;
      fs::remove_all(dir, ec);
    }
  } remove{dir};
  for (const char* name : {"tr_TR", "fr_FR"}) {
    ASSERT_EQ(run("localedef -i " + std::string(name) + " -f UTF-8 '" + (dir / name).string() +
                  ".UTF-8' >/dev/null 2>&1"),
              0)
        << "localedef " << name;
  }
  // LOCPATH makes the C library look in the folder just filled, so the system need not have these
  // locales installed. The string ends at "LC_ALL=" on purpose: the locale name is appended
  // directly.
  const std::string env = "LOCPATH='" + dir.string() + "' LANGUAGE= LANG= LC_ALL=";

  // Control: HarfBuzz's own tool, which guesses the language from the locale,
  // does see the Turkish locale here.
  const std::string hb = " hb-shape --no-glyph-names " + quoted(kKarla.string()) + " 'fi i'";
  const std::string hb_tr = output_of(env + "tr_TR.UTF-8" + hb);
  const std::string hb_fr = output_of(env + "fr_FR.UTF-8" + hb);
  ASSERT_NE(hb_tr, hb_fr) << "the Turkish locale does not reach HarfBuzz: the test shows nothing";

  // Built like the child's line, a space before each id, so that the locale name followed by this
  // string is the whole line expected.
  std::string plain = "";
  for (std::uint32_t id : ids(shape_text(font(kKarla), "fi i", {}, {}))) {
    plain += " " + std::to_string(id);
  }
  // Resolved here because /proc/self names whichever process reads it, which inside the command
  // would be another one.
  const fs::path self = fs::read_symlink("/proc/self/exe");
  for (const char* locale : {"tr_TR.UTF-8", "fr_FR.UTF-8"}) {
    SCOPED_TRACE(locale);
    const fs::path out = dir / (std::string(locale) + ".txt");
    // The filter names a real test, because GoogleTest sets up environments only when there is a
    // test to run. It leaves this test out, so a child cannot start children of its own.
    ASSERT_EQ(run(env + locale + " TV_SHAPE_LOCALE_OUT='" + out.string() +
                  "' " + quoted(self.string()) + " --gtest_filter=ShapeText.EmptyTextGivesNothing >/dev/null"),
              0);
    const std::vector<std::string> lines = read_lines(out);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], locale + plain);
  }
}

}  // namespace
}  // namespace shape_test
}  // namespace tv
