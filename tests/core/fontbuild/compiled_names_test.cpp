#include "core/fontbuild/compiled_names.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>

#include <gtest/gtest.h>

#include "core/base/utf8.h"
#include "core/fontbuild/build.h"
#include "core/fontbuild/ufo_export.h"
#include "core/ufo/carried_lib.h"
#include "core/compiled/compiled_font.h"
#include "core/compiled/shape.h"
#include "core/model/design_space.h"
#include "core/ufo/designspace_import.h"
#include "core/ufo/ufo_import.h"
#include "support.h"

namespace tv {
namespace compiled_names_test {
namespace {

namespace fs = std::filesystem;

bool is_ascii(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

using test::source_names;

Glyph glyph(const std::string& name, std::vector<std::uint32_t> unicodes = {}) {
  Glyph g;
  g.name = name;
  g.unicodes = std::move(unicodes);
  g.export_ = true;
  return g;
}

// The font built and read back; `names` gets its glyph names made the
// source's again.
Result<CompiledFont> compiled_with_source_names(const Font& f, std::vector<std::string>& names) {
  BuildResult r = compile_font(f);
  if (!r.ok()) return Failure{r.message()};
  Result<CompiledFont> compiled = load_compiled_font(*r);
  if (compiled.ok()) {
    names = compiled->glyph_names;
    restore_source_glyph_names(names, f);
  }
  return compiled;
}

Font font_of(std::vector<Glyph> glyphs) {
  Font f;
  f.glyphs = std::move(glyphs);
  rebuild_glyph_index(f);
  return f;
}

// What check_names.py prints of the font, a line each.
std::vector<std::string> read_with_fonttools(const std::vector<std::uint8_t>& font, const fs::path& dir) {
  const fs::path file = dir / "built.ttf";
  std::ofstream(file, std::ios::binary)
      .write(reinterpret_cast<const char*>(font.data()), static_cast<std::streamsize>(font.size()));
  std::string text;
  const int status = test::run_python(std::string(TV_FIXTURES) + "/../core/fontbuild/check_names.py",
                                      "'" + file.string() + "'", &text);
  EXPECT_EQ(status, 0) << text;
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

bool has_line(const std::vector<std::string>& lines, const std::string& line) {
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// TMPDIR set for the builds of one test.
class TemporaryRoot {
 public:
  explicit TemporaryRoot(const fs::path& root) {
    if (const char* old = std::getenv("TMPDIR")) old_ = old;
    fs::create_directories(root);
    ::setenv("TMPDIR", root.c_str(), 1);
  }
  ~TemporaryRoot() {
    if (old_) {
      ::setenv("TMPDIR", old_->c_str(), 1);
    } else {
      ::unsetenv("TMPDIR");
    }
  }
  TemporaryRoot(const TemporaryRoot&) = delete;
  TemporaryRoot& operator=(const TemporaryRoot&) = delete;

 private:
  std::optional<std::string> old_;
};

double advance_at(const CompiledFont& font, std::string_view text, std::size_t at) {
  std::vector<ShapedGlyph> shaped = shape_text(font, text, {}, {});
  return at < shaped.size() ? shaped[at].advance : -1;
}

TEST(CompiledGlyphNames, AreNamesTheCompilerWritesAndTellWhatTheGlyphIs) {
  const Font f = font_of({
      glyph("a", {0x61}),
      glyph("é", {0xE9}),
      glyph("ж", {0x436}),
      glyph("ж.alt"),
      glyph("ж.ss01.смол"),
      glyph("a_ж"),
      glyph("ʔ"),
      glyph("жж"),
      glyph("x.ж"),
      glyph("𝒜", {0x1D49C}),
      glyph("ж\x01"),  // the export leaves it out as it is
      glyph("ффффффффффффффффффффффффффффф"),
      glyph("x y"),
      glyph("1.alt"),
      glyph("a(b)"),
      glyph("-b"),
      glyph("a-b"),
      glyph("table"),  // written escaped
      glyph("a/b!"),   // the source's feature code may name these
      glyph("!x"),
      glyph(std::string(70, 'x')),
  });
  const std::map<std::string, std::string> names = compiled_glyph_names(f);
  const std::map<std::string, std::string> expected = {
      {"é", "uni00E9"},
      {"ж", "uni0436"},
      {"ж.alt", "uni0436.alt"},
      {"ж.ss01.смол", "uni0436.ss01.uni0441043C043E043B"},
      {"a_ж", "a_uni0436"},
      {"ʔ", "uni0294"},
      {"жж", "uni04360436"},
      {"x.ж", "x.uni0436"},
      {"𝒜", "u1D49C"},
      {"ффффффффффффффффффффффффффффф", "glyph00011"},
      {"x y", "xuni0020y"},
      {"1.alt", "_1.alt"},
      {"a(b)", "auni0028buni0029"},
      {"-b", "_-b"},
      {std::string(70, 'x'), "glyph00020"},
  };
  EXPECT_EQ(names, expected);
}

TEST(CompiledGlyphNames, NeverTakeANameOfTheFontOrOfAnother) {
  const Font f = font_of({glyph("uni0436"), glyph("ж", {0x436}), glyph("ж.1"), glyph("Ж", {0x436}),
                          glyph("uni0436.1.alt"), glyph("Ж.alt"), glyph("glyph00007"),
                          glyph("ффффффффффффффффффффффффффффф")});
  const std::map<std::string, std::string> names = compiled_glyph_names(f);
  EXPECT_EQ(names.size(), 5u);
  std::set<std::string> all;
  for (const Glyph& g : f.glyphs) {
    auto it = names.find(g.name);
    const std::string name = it == names.end() ? g.name : it->second;
    EXPECT_TRUE(is_ascii(name)) << name;
    EXPECT_LE(name.size(), 63u) << name;
    EXPECT_TRUE(all.insert(name).second) << g.name << " → " << name;
  }
  EXPECT_EQ(names.at("ж"), "uni0436.1");
  EXPECT_EQ(names.at("Ж"), "uni0436.2");
  EXPECT_EQ(names.at("Ж.alt"), "uni0436.2.alt");
  EXPECT_EQ(names.at("ж.1"), "uni0436.1.1");
  EXPECT_EQ(names.at("ффффффффффффффффффффффффффффф"), "glyph00007.1");
}

TEST(CompiledGlyphNames, AllAsciiFontsAreLeftAlone) {
  const Font f = test::small_font(2);
  EXPECT_TRUE(compiled_glyph_names(f).empty());
  std::vector<std::string> names = source_names(f);
  restore_source_glyph_names(names, f);
  EXPECT_EQ(names, source_names(f));
}

TEST(RenameGlyphs, ReachesEveryMentionOfTheGlyph) {
  Font f = test::small_font(2);
  f.glyphs.push_back(glyph("ж", {0x436}));
  f.glyphs.push_back(glyph("ж.alt"));
  for (const Master& m : f.masters) {
    f.glyphs.back().layers[m.id].components.push_back(Component{"ж", identity_xform});
  }
  f.groups["public.kern1.ж"] = {"ж", "a"};
  f.masters[0].kerning["ж"]["public.kern2.x"] = -20;
  f.masters[1].kerning["public.kern1.ж"]["ж"] = -30;
  f.rules.push_back(Rule{"r", "wght", 600, 700, {{"ж", "ж.alt"}}});
  f.fixes.push_back(Fix{"ж", "a", FixKind::Ligature});
  rebuild_glyph_index(f);

  rename_glyphs(f, compiled_glyph_names(f));
  EXPECT_EQ(f.glyphs[4].name, "uni0436");
  EXPECT_EQ(f.glyphs[5].name, "uni0436.alt");
  for (const Master& m : f.masters) EXPECT_EQ(f.glyphs[5].layers[m.id].components.at(0).base, "uni0436");
  // Group names are not glyph names: the compiler makes its own of them.
  EXPECT_EQ(f.groups.at("public.kern1.ж"), (std::vector<std::string>{"uni0436", "a"}));
  EXPECT_EQ(f.masters[0].kerning.at("uni0436").at("public.kern2.x"), -20);
  EXPECT_EQ(f.masters[1].kerning.at("public.kern1.ж").at("uni0436"), -30);
  EXPECT_EQ(f.rules[0].subs.at(0), (std::pair<std::string, std::string>{"uni0436", "uni0436.alt"}));
  EXPECT_EQ(f.fixes[0].first, "uni0436");
  EXPECT_EQ(glyph_index_by_name(f, "uni0436.alt"), std::optional<std::size_t>(5));
  EXPECT_FALSE(glyph_index_by_name(f, "ж").has_value());
}

// The compiler writes kerned glyphs and glyphs with anchors into the
// feature code it makes: names that code cannot hold broke the whole build.
TEST(AnyGlyphName, NamesTheFeatureSyntaxRefusesBuildWithTheirKerningAndMarks) {
  struct Case {
    std::string name;
    std::uint32_t cp;
    std::string features;  // the source's own, besides its ligature
  };
  const Case cases[] = {
      {"x y", 0x78, ""},
      {"1.alt", 0x31, ""},
      {"a(b)", 0x28, ""},
      {std::string(70, 'y'), 0x79, ""},
      {"ж", 0x436, ""},
      {"\xff\xfez", 0x7A, ""},  // not UTF-8: a damaged source
      // Taken as it is: the source's features find it.
      {"a/b!", 0x2F, "feature ss01 {\n  sub b by a/b!;\n} ss01;\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Font f = test::small_font(1);
    f.features += c.features;
    const std::string& m = f.masters[0].id;
    Glyph g = glyph(c.name, {c.cp});
    g.layers[m].width = 600;
    g.layers[m].contours.push_back(test::rectangle(50, 0, 550, 500));
    g.layers[m].anchors.push_back(Anchor{"верх", 300, 500});  // anchor names are any text too
    f.glyphs.push_back(g);
    Glyph acute = glyph("acutecomb", {0x301});
    acute.layers[m].contours.push_back(test::rectangle(-50, 550, 50, 650));
    acute.layers[m].anchors.push_back(Anchor{"_верх", 0, 500});
    f.glyphs.push_back(acute);
    f.masters[0].kerning[c.name]["a"] = -60;
    rebuild_glyph_index(f);

    std::vector<std::string> names;
    const Result<CompiledFont> compiled = compiled_with_source_names(f, names);
    ASSERT_TRUE(compiled.ok()) << compiled.message();
    EXPECT_EQ(names, source_names(f));
    std::string text;
    append_utf8(text, c.cp);
    std::vector<ShapedGlyph> kerned = shape_text(*compiled, text + "a", {}, {});
    ASSERT_EQ(kerned.size(), 2u);
    EXPECT_EQ(names.at(kerned[0].glyph_id), c.name);
    EXPECT_EQ(kerned[0].advance, 600 - 60);
    // The mark sits on the anchor: 300 across, nothing up.
    std::vector<ShapedGlyph> marked = shape_text(*compiled, text + "\u0301", {}, {});
    ASSERT_EQ(marked.size(), 2u);
    EXPECT_EQ(marked[1].offset.x, 300 - 600);
    EXPECT_EQ(marked[1].offset.y, 0);
  }
}

// A UFO named as UFO 3 allows, in a folder and built in a temporary folder
// whose names are not ASCII either: both routes to the compiler give the
// same font, whose post table names the glyphs in ASCII and whose outlines,
// kerning and names are the source's.
TEST(AnyGlyphName, AUfoBuildsWithAsciiNamesAndItsOwnOutlines) {
  test::TempDir dir;
  const fs::path folder = dir.path() / "é ж";
  fs::create_directories(folder);
  fs::copy(fs::path(TV_FIXTURES) / "ufo" / "Names.ufo", folder / "Noms.ufo", fs::copy_options::recursive);
  Result<Font> font = load_ufo(folder / "Noms.ufo");
  ASSERT_TRUE(font.ok()) << font.message();
  const std::vector<std::string> source = {".notdef", "a", "é", "ж", "ж.alt", "ʔ"};
  ASSERT_EQ(source_names(*font), source);

  const TemporaryRoot root(dir.path() / "temp ʔ");
  BuildResult in_memory = compile_font(*font, BuildRoute::InMemory);
  ASSERT_TRUE(in_memory.ok()) << in_memory.message();
  BuildResult files = compile_font(*font, BuildRoute::Files);
  ASSERT_TRUE(files.ok()) << files.message();
  EXPECT_EQ(test::without_build_time(*in_memory), test::without_build_time(*files));
  EXPECT_TRUE(fs::is_empty(dir.path() / "temp ʔ"));

  const std::vector<std::string> lines = read_with_fonttools(*in_memory, dir.path());
  for (const char* line : {
           "post 2",
           "order .notdef a uni00E9 uni0436 uni0436.alt uni0294",
           "cmap 0061 a",
           "cmap 00E9 uni00E9",
           "cmap 0436 uni0436",
           // Contours turned clockwise, as TrueType draws them.
           "glyph uni00E9: 200 600 300 600 300 700 200 700; 50 0 450 0 450 500 50 500",
           "glyph uni0436: 40 0 660 0 660 500 40 500",
           "glyph uni0436.alt: component uni0436 10 0",
           "glyph uni0294: 100 0 300 0 300 710 100 710",
           "name 16 Noms Été Ж",
           "name 17 Régulier",
           "name 6 NomsEte-Regulier",
       }) {
    EXPECT_TRUE(has_line(lines, line)) << line;
  }

  Result<CompiledFont> compiled = load_compiled_font(*in_memory);
  ASSERT_TRUE(compiled.ok()) << compiled.message();
  for (const std::string& name : compiled->glyph_names) EXPECT_TRUE(is_ascii(name)) << name;
  std::vector<std::string> names = compiled->glyph_names;
  restore_source_glyph_names(names, *font);
  EXPECT_EQ(names, source);
  // The source's kerning of ж against a.
  EXPECT_EQ(advance_at(*compiled, "жa", 0), 700 - 40);
  EXPECT_EQ(advance_at(*compiled, "жж", 0), 700);
}

// A designspace whose family, axis, masters, groups and glyphs are named in
// Cyrillic, in a folder so named, read back and built as one variable font:
// the rule's substitute is found under its source name at the master where
// it applies, and the kerning of the group reaches the font.
TEST(AnyGlyphName, ADesignspaceBuildsOneVariableFont) {
  test::TempDir dir;
  Font f = test::small_font(2);
  f.info.family = "Шрифт";
  f.axes[0].name = "Жирность";
  f.masters[0].name = "Обычный";
  f.masters[1].name = "Жирный";
  f.groups["public.kern1.ж"] = {"ж"};
  for (Master& m : f.masters) m.kerning["public.kern1.ж"]["a"] = -50;
  Glyph zhe = glyph("ж", {0x436});
  Glyph alt = glyph("ж.alt");
  for (int i = 0; i < 2; ++i) {
    Layer l;
    l.width = 700 + 100 * i;
    l.contours.push_back(test::rectangle(40, 0, 660, 500 + 50 * i));
    zhe.layers[f.masters[i].id] = l;
    l.contours[0] = test::rectangle(40, 0, 500, 500 + 50 * i);
    alt.layers[f.masters[i].id] = l;
  }
  f.glyphs.push_back(zhe);
  f.glyphs.push_back(alt);
  f.rules.push_back(Rule{"полужирный", "wght", 600, 700, {{"ж", "ж.alt"}}});
  rebuild_glyph_index(f);
  Result<fs::path> written = export_designspace(f, dir.path() / "источник", false);
  ASSERT_TRUE(written.ok()) << written.message();
  Result<Font> read = load_designspace(*written);
  ASSERT_TRUE(read.ok()) << read.message();
  ASSERT_EQ(source_names(*read), source_names(f));

  const TemporaryRoot root(dir.path() / "temp ж");
  BuildResult in_memory = compile_font(*read, BuildRoute::InMemory);
  ASSERT_TRUE(in_memory.ok()) << in_memory.message();
  BuildResult files = compile_font(*read, BuildRoute::Files);
  ASSERT_TRUE(files.ok()) << files.message();
  EXPECT_EQ(test::without_build_time(*in_memory), test::without_build_time(*files));

  const std::vector<std::string> lines = read_with_fonttools(*in_memory, dir.path());
  EXPECT_TRUE(has_line(lines, "order .notdef a b f f_b uni0436 uni0436.alt"));
  Result<CompiledFont> compiled = load_compiled_font(*in_memory);
  ASSERT_TRUE(compiled.ok()) << compiled.message();
  ASSERT_EQ(compiled->axes.size(), 1u);
  std::vector<std::string> names = compiled->glyph_names;
  restore_source_glyph_names(names, *read);
  EXPECT_EQ(names, source_names(f));
  // ж kerned against a; its substitute is not of the group.
  for (auto [wght, name, advance] : {std::tuple{400.0f, "ж", 700.0 - 50}, std::tuple{700.0f, "ж.alt", 800.0}}) {
    SCOPED_TRACE(wght);
    std::vector<ShapedGlyph> shaped = shape_text(*compiled, "жa", {}, {AxisSetting{"wght", wght}});
    ASSERT_EQ(shaped.size(), 2u);
    EXPECT_EQ(names.at(shaped[0].glyph_id), name);
    EXPECT_EQ(shaped[0].advance, advance);
  }
  // Names stay as written; the PostScript name has no letter to keep of them.
  for (const char* line : {"name 16 Шрифт", "name 17 Обычный", "name 256 Жирность", "name 6 Fonte"}) {
    EXPECT_TRUE(has_line(lines, line)) << line;
  }
}

// The compiler's messages name glyphs as the source does.
TEST(AnyGlyphName, CompilerMessagesNameGlyphsByTheSourcesNames) {
  Font f = test::small_font(1);
  Glyph zhe = f.glyphs[0];
  zhe.name = "ж";
  zhe.unicodes = {0x436};
  f.glyphs.push_back(zhe);
  rebuild_glyph_index(f);
  // The feature syntax cannot name ж: only its compiled name reaches it.
  f.features = "feature salt {\n  sub uni0436 by a;\n  sub uni0436 by b;\n} salt;\n";
  BuildResult r = compile_font(f);
  ASSERT_FALSE(r.ok());
  EXPECT_NE(r.message().find("Already defined rule for replacing glyph \"ж\" by \"a\""), std::string::npos)
      << r.message();

  const std::string message = "glyphs uni0436, uni0436.alt and uni04360: uni0436. (uni0436:)";
  EXPECT_EQ(with_source_glyph_names(message, f), "glyphs ж, uni0436.alt and uni04360: ж. (ж:)");
  EXPECT_EQ(with_source_glyph_names(message, test::small_font(1)), message);
}

// Of the font's own texts, the vendor id goes into the OS/2 table, which
// holds ASCII only: accented letters lose their accent, other letters go.
TEST(AnyGlyphName, AVendorIdOfOtherLettersBuilds) {
  test::TempDir dir;
  const std::pair<const char*, const char*> cases[] = {
      {"ÉTÉ", "ETE"}, {"Жук", "NONE"}, {"AЖ", "A"}, {"AB C", "AB C"}};
  for (auto [id, written] : cases) {
    SCOPED_TRACE(id);
    Font f = test::small_font(1);
    f.info.vendor_id = id;
    f.info.designer = "Жорж Дюпон";
    BuildResult r = compile_font(f);
    ASSERT_TRUE(r.ok()) << r.message();
    const std::vector<std::string> lines = read_with_fonttools(*r, dir.path());
    EXPECT_TRUE(has_line(lines, std::string("vendor ") + written)) << lines.back();
    EXPECT_TRUE(has_line(lines, "name 9 Жорж Дюпон"));
  }
}

// The automatic features are made from the names the compiler sees, so a
// variant of a renamed glyph gets its feature like any other.
TEST(AnyGlyphName, AutomaticFeaturesTakeRenamedGlyphs) {
  Font f = test::small_font(1);
  for (auto [name, cps, width] : {std::tuple{"ж", std::vector<std::uint32_t>{0x436}, 700.0},
                                  std::tuple{"ж.ss01", std::vector<std::uint32_t>{}, 650.0}}) {
    Glyph g = glyph(name, cps);
    Layer l;
    l.width = width;
    l.contours.push_back(test::rectangle(40, 0, width - 40, 500));
    g.layers[f.masters[0].id] = l;
    f.glyphs.push_back(g);
  }
  f.auto_features = true;
  rebuild_glyph_index(f);
  std::vector<std::string> names;
  const Result<CompiledFont> compiled = compiled_with_source_names(f, names);
  ASSERT_TRUE(compiled.ok()) << compiled.message();
  std::vector<ShapedGlyph> shaped = shape_text(*compiled, "ж", {FeatureSetting{"ss01", 1}}, {});
  ASSERT_EQ(shaped.size(), 1u);
  EXPECT_EQ(names.at(shaped[0].glyph_id), "ж.ss01");
  EXPECT_EQ(shaped[0].advance, 650);
}


// A source that names its production glyphs is compiled under those names,
// as the designer's build does; the program reads them back as the
// source's, and only when every master's source names them.
TEST(RestoreSourceGlyphNames, ProductionNamesOfTheSourcesLib) {
  auto lib_naming = [](std::vector<std::pair<const char*, const char*>> pairs) {
    ufo::PlistDict names;
    for (const auto& [glyph, production] : pairs) names.set(glyph, ufo::PlistValue{std::string(production)});
    ufo::PlistDict lib;
    lib.set("public.postscriptNames", ufo::PlistValue{names});
    return carried_font_lib(lib);
  };
  Font f = test::small_font(2);
  f.masters[0].lib = lib_naming({{"a", "uni0061"}, {"f_b", "f_b.liga"}});
  f.masters[1].lib = lib_naming({{"a", "uni0061"}});
  std::vector<std::string> names = {".notdef", "uni0061", "b", "f", "f_b.liga"};
  restore_source_glyph_names(names, f);
  EXPECT_EQ(names, (std::vector<std::string>{".notdef", "a", "b", "f", "f_b"}));

  f.masters[1].lib.clear();
  names = {".notdef", "uni0061", "b", "f", "f_b.liga"};
  restore_source_glyph_names(names, f);
  EXPECT_EQ(names, (std::vector<std::string>{".notdef", "uni0061", "b", "f", "f_b.liga"}));
}

}  // namespace
}  // namespace compiled_names_test
}  // namespace tv
