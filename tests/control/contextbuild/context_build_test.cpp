#include "control/source/context_build.h"

#include <chrono>
#include <set>
#include <thread>

#include <gtest/gtest.h>

#include "control/source/build_queue.h"
#include "control/source/session.h"
#include "control/source/shaping.h"
#include "core/base/message.h"
#include "core/fontbuild/ufo_export.h"
#include "core/geom/path.h"
#include "core/model/design_space.h"

namespace tv {
namespace context_build_test {
namespace {

namespace fs = std::filesystem;

Contour box(double top) {
  Contour c;
  c.closed = true;
  for (auto [x, y] : {std::pair{50.0, 0.0}, {50.0, top}, {450.0, top}, {450.0, 0.0}}) {
    Node n;
    n.x = x;
    n.y = y;
    c.nodes.push_back(n);
  }
  return c;
}

// Glyphs a, f, b and the ligature f_b, at `masters` masters on a wght axis.
Font family(int masters) {
  Font f;
  f.info.family = "Contexte";
  f.masters.clear();
  for (int i = 0; i < masters; ++i) {
    Master m;
    m.id = "m" + std::to_string(i + 1);
    m.name = "Style " + std::to_string(i + 1);
    m.location["wght"] = 400 + 100 * i;
    f.masters.push_back(m);
  }
  f.axes.push_back(Axis{"wght", "Weight", 400, 400, 400.0 + 100 * (masters - 1), {}});
  const std::pair<const char*, std::uint32_t> names[] = {{"a", 0x61}, {"f", 0x66}, {"b", 0x62}, {"f_b", 0}};
  for (auto [name, cp] : names) {
    Glyph g = new_glyph(name, cp ? std::optional<std::uint32_t>(cp) : std::nullopt);
    for (int i = 0; i < masters; ++i) {
      Layer l;
      l.width = 500 + 50 * i;
      l.contours.push_back(box(500 + 50 * i));
      g.layers[f.masters[i].id] = l;
    }
    f.glyphs.push_back(g);
  }
  f.features = "feature liga {\n  sub f b by f_b;\n} liga;\n";
  rebuild_glyph_index(f);
  return f;
}

// Builds take seconds at most; the limit only keeps a broken build from
// hanging the test program.
ContextState wait_for(const SharedContextState& state) {
  for (int i = 0; i < 6000; ++i) {
    {
      auto guard = state->lock();
      if (!std::holds_alternative<ContextCompiling>(*guard)) return *guard;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return ContextCompiling{};
}

const ContextFont* ready(const ContextState& s) {
  const ContextReady* r = std::get_if<ContextReady>(&s);
  return r ? r->font.get() : nullptr;
}

TEST(BuildContextFont, CompatibleMastersGiveOneVariableFont) {
  SharedContextState state = make_context_state(ContextCompiling{});
  start_context_build(std::make_shared<const Font>(family(2)), state);
  ContextState s = wait_for(state);
  const ContextFont* font = ready(s);
  ASSERT_NE(font, nullptr);
  ASSERT_TRUE(std::holds_alternative<VariableContextFont>(*font));
  EXPECT_EQ(std::get<VariableContextFont>(*font).font.axes.size(), 1u);
  // The thread lets go of its share once it has published.
  for (int i = 0; i < 500 && state.use_count() > 1; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_EQ(state.use_count(), 1);
}

TEST(BuildContextFont, IncompatibleOrAxisLessFamiliesBuildPerMaster) {
  Font broken = family(3);
  broken.glyphs[0].layers["m2"].contours.push_back(box(10));
  Font single = family(1);
  single.axes.clear();
  struct Case {
    const char* what;
    Font font;
    std::size_t entries;
    const char* why;  // what the reason for a font per master names; none when nothing was refused
  };
  const Case cases[] = {{"incompatible", broken, 3, "a ("}, {"one master", single, 1, nullptr}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ContextBuildInput input{std::make_shared<const Font>(c.font), make_context_state(ContextCompiling{}), c.font.masters.size()};
    build_context_font(input);
    ContextState s = wait_for(input.state);
    const ContextFont* font = ready(s);
    ASSERT_NE(font, nullptr);
    const auto* per = std::get_if<PerMasterContextFont>(font);
    ASSERT_NE(per, nullptr);
    ASSERT_EQ(per->fonts.size(), c.entries);
    // The window says why it did not get one variable font.
    if (c.why) {
      EXPECT_NE(per->why.find(c.why), std::string::npos) << per->why;
    } else {
      EXPECT_EQ(per->why, "");
    }
    for (const auto& entry : per->fonts) {
      ASSERT_TRUE(entry.has_value());
      EXPECT_TRUE(entry->axes.empty());
    }
  }
}

TEST(BuildContextFont, NoMasterBuildsGivesTheMessage) {
  Font f = family(2);
  for (Glyph& g : f.glyphs) g.export_ = false;
  ContextBuildInput input{std::make_shared<const Font>(f), make_context_state(ContextCompiling{}), f.masters.size()};
  build_context_font(input);
  ContextState s = wait_for(input.state);
  ASSERT_TRUE(std::holds_alternative<ContextFailed>(s));
  EXPECT_EQ(message_outline(std::get<ContextFailed>(s).message), "build_context_failed");
  EXPECT_EQ(message_outline(std::get<ContextFailed>(s).cause), "build_nothing_to_export");
}

// The fallback message stays; the compiler's own last line says why.
TEST(BuildContextFont, AFailedBuildCarriesTheCompilersLastMessage) {
  Font f = family(2);
  f.features = "feature liga {\n  sub a by Euro;\n} liga;\n";
  ContextBuildInput input{std::make_shared<const Font>(f), make_context_state(ContextCompiling{}), f.masters.size()};
  build_context_font(input);
  ContextState s = wait_for(input.state);
  ASSERT_TRUE(std::holds_alternative<ContextFailed>(s));
  const ContextFailed& failed = std::get<ContextFailed>(s);
  EXPECT_EQ(message_outline(failed.message), "build_context_failed");
  // Named in the feature text, not in the build's files.
  EXPECT_EQ(message_outline(failed.cause),
            "build_feature_fault(build_font_features_line(2), The following glyph names are referenced but are "
            "missing from the glyph set: Euro)");
}

// A source opened as a session shapes its context with the compiled
// features while nothing waits for the build.
TEST(BuildContextFont, OpenedSourceShapesItsLigatureWithTheCompiledFont) {
  char pattern[] = "/tmp/tv-context-XXXXXX";
  fs::path dir = ::mkdtemp(pattern);
  Result<fs::path> source = export_designspace(family(2), dir, false);
  ASSERT_TRUE(source.ok()) << source.message();
  Result<FontSession> session = open_font_session({*source}, true);
  ASSERT_TRUE(session.ok()) << session.message();
  EXPECT_EQ(poll_context_state(*session).kind, ContextStatus::Kind::Compiling);
  EXPECT_FALSE(shape_context_text(*session, 0, "fb", {}).has_value());
  wait_for(session->context);
  ASSERT_EQ(poll_context_state(*session).kind, ContextStatus::Kind::Ready);
  for (std::size_t m = 0; m < 2; ++m) {
    SCOPED_TRACE(m);
    auto glyphs = shape_context_text(*session, m, "afb", {});
    ASSERT_TRUE(glyphs.has_value());
    ASSERT_EQ(glyphs->size(), 2u);
    EXPECT_EQ((*glyphs)[0].name, "a");
    EXPECT_EQ((*glyphs)[1].name, "f_b");
    EXPECT_EQ((*glyphs)[0].advance, 500 + 50 * m);
  }
  fs::remove_all(dir);
}

// Glyph names of a UFO are any text; the compiled font holds ASCII ones,
// yet the context line shows the source's, kerning and features applied.
TEST(BuildContextFont, GlyphsNamedInAnyScriptKeepTheirNames) {
  char pattern[] = "/tmp/tv-context-XXXXXX";
  const fs::path dir = ::mkdtemp(pattern);
  const fs::path ufo = dir / "Шрифт é" / "Noms.ufo";
  fs::create_directories(ufo.parent_path());
  fs::copy(fs::path(TV_FIXTURES) / "ufo" / "Names.ufo", ufo, fs::copy_options::recursive);
  Result<FontSession> session = open_font_session({ufo}, true);
  ASSERT_TRUE(session.ok()) << session.message();
  wait_for(session->context);
  ASSERT_EQ(poll_context_state(*session).kind, ContextStatus::Kind::Ready);
  auto glyphs = shape_context_text(*session, 0, "жaé", {});
  ASSERT_TRUE(glyphs.has_value());
  ASSERT_EQ(glyphs->size(), 3u);
  EXPECT_EQ((*glyphs)[0].name, "ж");
  EXPECT_EQ((*glyphs)[0].advance, 700 - 40);
  EXPECT_EQ((*glyphs)[1].name, "a");
  EXPECT_EQ((*glyphs)[2].name, "é");
  fs::remove_all(dir);

  // The variable font of a family names them as well.
  Font f = family(2);
  Glyph zhe = new_glyph("ж", 0x436);
  Glyph alt = new_glyph("ж.ss01");
  for (std::size_t i = 0; i < 2; ++i) {
    Layer l;
    l.width = 700;
    l.contours.push_back(box(500 + 50.0 * static_cast<double>(i)));
    zhe.layers[f.masters[i].id] = l;
    alt.layers[f.masters[i].id] = l;
  }
  f.glyphs.push_back(zhe);
  f.glyphs.push_back(alt);
  rebuild_glyph_index(f);
  ContextBuildInput input{std::make_shared<const Font>(f), make_context_state(ContextCompiling{}), f.masters.size()};
  build_context_font(input);
  ContextState s = wait_for(input.state);
  const ContextFont* font = ready(s);
  ASSERT_NE(font, nullptr);
  const auto* variable = std::get_if<VariableContextFont>(font);
  ASSERT_NE(variable, nullptr);
  const std::vector<std::string>& names = variable->font.glyph_names;
  EXPECT_EQ(std::vector<std::string>(names.end() - 2, names.end()),
            (std::vector<std::string>{"ж", "ж.ss01"}));
}

}  // namespace
}  // namespace context_build_test
}  // namespace tv

namespace tv {
namespace context_build_test {
namespace {

// An editor that saves every two seconds reloads the source as often: ten
// reloads in a row leave one build running and one waiting, never more,
// and every state gets a font: the first its own, the others the last's.
TEST(QueueContextBuild, TenReloadsInARowLeaveAtMostOneBuild) {
  const std::string document = "/tmp/dix-rechargements.designspace";
  const auto model = std::make_shared<const Font>(family(2));
  std::vector<SharedContextState> states;
  for (int i = 0; i < 10; ++i) {
    states.push_back(make_context_state(ContextCompiling{}));
    start_context_build(model, states.back(), document);
    const ContextBuildCounts counts = context_builds_of(document);
    EXPECT_EQ(counts.running, 1u);
    EXPECT_LE(counts.waiting, 1u);
  }
  const ContextState last = wait_for(states.back());
  ASSERT_NE(ready(last), nullptr);
  const ContextState first = wait_for(states.front());
  EXPECT_NE(ready(first), nullptr);
  // Those passed over share the last one's font: only builds that were
  // running when a reload came are built on their own.
  std::set<const ContextFont*> distinct = {ready(first), ready(last)};
  for (std::size_t i = 1; i + 1 < states.size(); ++i) {
    SCOPED_TRACE(i);
    const ContextState s = wait_for(states[i]);
    EXPECT_NE(ready(s), nullptr);
    distinct.insert(ready(s));
  }
  EXPECT_LE(distinct.size(), 3u);  // the first, the last, at most one between on a slow machine
  // Nothing is left of the document's builds, and no thread keeps a state.
  for (int i = 0; i < 500 && context_builds_of(document).running > 0; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_EQ(context_builds_of(document).running, 0u);
  for (int i = 0; i < 500 && states.back().use_count() > 1; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  for (const SharedContextState& s : states) EXPECT_EQ(s.use_count(), 1);
}

}  // namespace
}  // namespace context_build_test
}  // namespace tv
