/*
 * Checks the texts of the status line, the key hints and the context panel, in English when the
 * language flag is true and in French otherwise. Except in the last test, an App or a
 * ContextStatus is made by hand, the few fields a text depends on are set, and whole strings are
 * compared, so plurals, separators and kinds of space all count. The last test opens sources from
 * disk instead, and its helpers poll the session's context build until it leaves Compiling. Tests
 * often go on changing one App, so each expectation rests on the fields set before it.
 */
#include "control/ui/status_bar.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "control/app/app.h"
#include "control/app/notice.h"
#include "control/source/session.h"
#include "core/base/message.h"
#include "support.h"

namespace tv {
namespace status_bar_test {
namespace {

using ui_test::app_with_rows;
using ui_test::app_without_document;
using ui_test::DataDir;

// Joins the items' texts with " | " so a whole line compares as one string. Colours are dropped
// here; the checks that care about them compare a BarItem instead.
std::string texts(const std::vector<BarItem>& items) {
  std::string out;
  for (const BarItem& i : items) out += (out.empty() ? "" : " | ") + i.text;
  return out;
}

TEST(StatusLine, CountsWithTheirPluralsAndGroups) {
  DataDir data;
  struct Case {
    std::size_t rows;
    bool english, joins;
    double upm;
    const char* text;
  };
  // Zero takes the singular in English too, as the first row shows. Thousands are grouped by a
  // comma in English and by a no-break space (U+00A0) in French, and a fractional UPM keeps its
  // decimals while a whole one shows none.
  const Case cases[] = {
      {0, true, false, 1000, "0 glyph · 1 style(s) · UPM 1000"},
      {1, false, false, 1000, "1 glyphe · 1 style(s) · UPM 1000"},
      {2, false, false, 2048, "2 glyphes · 1 style(s) · UPM 2048"},
      {1234, true, false, 1000, "1,234 glyphs · 1 style(s) · UPM 1000"},
      {1234, false, false, 1000, "1\u00a0234 glyphes · 1 style(s) · UPM 1000"},
      {1, true, true, 1000.5, "1 pair · 1 style(s) · UPM 1000.5"},
      {5, false, true, 1000, "5 paires · 1 style(s) · UPM 1000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    auto app = app_with_rows(c.rows, data);
    app->lang = c.english;
    app->joins_mode = c.joins;
    app->source->units_per_em = c.upm;
    EXPECT_EQ(status_counts_text(*app), c.text);
  }
}

// Only a build that runs is said: one not started shows as one that is over.
TEST(StatusLine, PreparingTheContextOnlyWhileABuildRuns) {
  DataDir data;
  auto app = app_with_rows(2, data);
  app->lang = true;
  app->source->model = std::make_shared<const Font>();
  for (const ContextState& state : {ContextState{ContextDeferred{}}, ContextState{ContextFailed{}}}) {
    app->source->context = make_context_state(state);
    EXPECT_EQ(texts(status_line_items(*app)), "2 glyphs · 1 style(s) · UPM 1000");
  }
  // Only the state differs from the loop above, so the second item can come from nothing but the
  // running build.
  app->source->context = make_context_state(ContextCompiling{});
  EXPECT_EQ(texts(status_line_items(*app)), "2 glyphs · 1 style(s) · UPM 1000 | preparing the context…");
}

TEST(StatusLine, MeasuringProgressUntilEveryUnitIsMeasured) {
  DataDir data;
  auto app = app_with_rows(100, data, {"A", "B", "C"});
  app->lang = true;
  // The total is rows times shown masters, here 100 × 3 = 300 units, so a cursor at 150 is 50%.
  app->measure_cursor = 150;
  EXPECT_EQ(measure_progress_text(*app), "");  // not in joins mode
  app->joins_mode = true;
  EXPECT_EQ(measure_progress_text(*app), "measuring joins 50%");
  EXPECT_EQ(texts(status_line_items(*app)), "100 pairs · 3 style(s) · UPM 1000 | measuring joins 50%");
  app->lang = false;
  // 299 of 300 is 99.67%, and the text says 99: the value is cut, not rounded, so 100% does not
  // show while a unit is still to be measured.
  app->measure_cursor = 299;
  EXPECT_EQ(measure_progress_text(*app), "mesure des jonctions 99%");
  // At the total the text is empty, which also takes the item off the status line.
  app->measure_cursor = 300;
  EXPECT_EQ(measure_progress_text(*app), "");
  app->review.hidden = {"A", "C"};  // one shown master: 100 units
  // Hidden masters leave the total: 25 of 100 is 25%, where counting all three masters would give
  // 8%.
  app->measure_cursor = 25;
  EXPECT_EQ(measure_progress_text(*app), "mesure des jonctions 25%");
}

TEST(KeyHints, NoticeFirstThenDropInvitationThenKeys) {
  DataDir data;
  auto none = app_without_document();
  none->lang = true;
  EXPECT_EQ(key_hints_item(*none), (BarItem{"Drop a font on the window", kTextMuted}));
  EXPECT_EQ(texts(status_line_items(*none)), "Tarvenel Control 1.2.0");
  // The notice is judged by its presence, not by its length: an empty one replaces the invitation
  // to drop a font.
  none->notice = "";
  EXPECT_EQ(key_hints_item(*none), (BarItem{"", kTextStrong}));  // an empty notice still wins

  auto app = app_with_rows(3, data);
  EXPECT_EQ(key_hints_item(*app).text,
            "Espace valider  ·  X à corriger  ·  N note  ·  ← retour  ·  P points  ·  R repère  ·  "
            "Ctrl molette zoom  ·  / aller à  ·  L liaisons");
  app->lang = true;
  app->joins_mode = true;
  // A default-made source to compare with is enough to bring in the "A before / after" hint; the
  // reset below takes it out again.
  app->compare_source.emplace();
  const std::string hints = key_hints_item(*app).text;
  // 13 is the length of "Space approve", the first hint.
  EXPECT_EQ(hints.substr(0, 13), "Space approve");
  EXPECT_NE(hints.find("  ·  L glyphs  ·  A before / after  ·  G outline"), std::string::npos);
  app->compare_source.reset();
  EXPECT_EQ(key_hints_item(*app).text.find("A before"), std::string::npos);
  // Joins mode is still on, and three rows of one master make 3 units. With the cursor there the
  // progress item is gone, so the last check sees the counts alone.
  app->measure_cursor = 3;  // every pair measured
  set_notice(*app, "Pass 2: 3 glyphs to review");
  EXPECT_EQ(key_hints_item(*app), (BarItem{"Pass 2: 3 glyphs to review", kTextStrong}));
  EXPECT_EQ(texts(status_line_items(*app)), "3 pairs · 1 style(s) · UPM 1000");  // still drawn
}

TEST(ContextPanel, StatusTexts) {
  struct Case {
    ContextStatus status;
    bool english;
    const char* text;
  };
  // A Deferred build reads as compiling here, though the status bar stays silent about it. Failed
  // has two wordings: with a message it gives the reason, without one it only says that glyphs are
  // placed without shaping. A reason made from a MessageKey follows the language, while plain text
  // such as "bad feature" passes through as it is.
  const Case cases[] = {
      {{ContextStatus::Kind::Compiling, ""}, false, "contexte : compilation en cours…"},
      {{ContextStatus::Kind::Deferred, ""}, true, "context: compiling…"},  // started as it shows
      {{ContextStatus::Kind::Ready, ""}, true, "context: OpenType shaping"},
      {{ContextStatus::Kind::Failed, "bad feature"}, true, "context without shaping: bad feature"},
      {{ContextStatus::Kind::Failed, ""}, true, "context: glyphs placed without shaping"},
      {{ContextStatus::Kind::Failed, ""}, false, "contexte : glyphes posés sans mise en forme"},
      {{ContextStatus::Kind::Failed, message(MessageKey::build_context_failed)}, true,
       "context without shaping: the font could not be built for the context"},
      {{ContextStatus::Kind::Failed, message(MessageKey::build_context_failed)}, false,
       "contexte sans mise en forme : la fonte n'a pas pu être compilée pour le contexte"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(context_status_text(c.status, c.english), c.text);
  }
}

TEST(ContextPanel, TheCompilersLastMessageHasALineOfItsOwn) {
  // The third field is the cause, kept apart from the message so that it gets its own line. Plain
  // text from the compiler stays as it came in both languages; only the words introducing it
  // change.
  const ContextStatus failed{ContextStatus::Kind::Failed, "la fonte n'a pas pu être compilée pour le contexte",
                             "glyph names referenced but missing: Euro"};
  EXPECT_EQ(context_cause_text(failed, true), "the compiler's last message: glyph names referenced but missing: Euro");
  EXPECT_EQ(context_cause_text(failed, false),
            "dernier message du compilateur : glyph names referenced but missing: Euro");
  // The library's own reason, worded in the interface language.
  const ContextStatus refused{ContextStatus::Kind::Failed, message(MessageKey::build_context_failed),
                              message(MessageKey::build_nothing_to_export)};
  EXPECT_EQ(context_cause_text(refused, true), "the compiler's last message: the font holds no glyph to export");
  EXPECT_EQ(context_cause_text(refused, false),
            "dernier message du compilateur : la fonte ne contient aucun glyphe à exporter");
  // No cause gives no line, and a cause on a Ready status is not shown either.
  EXPECT_EQ(context_cause_text({ContextStatus::Kind::Failed, "x"}, true), "");
  EXPECT_EQ(context_cause_text({ContextStatus::Kind::Ready, "", "x"}, true), "");
}

// A font per master instead of the variable one is said, with the refusal.
TEST(ContextPanel, AFontPerMasterSaysWhy) {
  // The kind is Ready, since shaping works with one font per master; the fourth field holds why
  // there is no variable font. In English the blanks before the colons go, while the other words
  // of the reason stay as given.
  const ContextStatus per_master{ContextStatus::Kind::Ready, "", "", "x (Bold : contour 1 : 7 nœuds contre 8)"};
  EXPECT_EQ(context_status_text(per_master, true), "context: OpenType shaping, one font per master");
  EXPECT_EQ(context_status_text(per_master, false), "contexte : mise en forme OpenType, une fonte par master");
  // Worded in the interface language, as the compiler's messages are.
  EXPECT_EQ(context_cause_text(per_master, true), "no variable font: x (Bold: contour 1: 7 nœuds contre 8)");
  EXPECT_EQ(context_cause_text(per_master, false), "pas de fonte variable : x (Bold : contour 1 : 7 nœuds contre 8)");
}

// The session's build, waited for with a bound.
ContextStatus settled(const FontSession& s) {
  // The steady clock keeps the bound right even if the system time is changed during the wait.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  ContextStatus st = poll_context_state(s);
  // Only Compiling is waited for, so any other kind returns without a pause. Past the deadline the
  // status returned is still Compiling, and the caller's check of the kind fails instead of the
  // test hanging.
  while (st.kind == ContextStatus::Kind::Compiling && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    st = poll_context_state(s);
  }
  return st;
}

std::unique_ptr<App> app_with_source(const std::filesystem::path& path, bool build) {
  Result<FontSession> s = open_font_session({path}, build);
  // A source that does not open is recorded as a failure and the App comes back without one.
  // ASSERT macros cannot be used in a function that returns a value, so callers assert on the
  // source before they dereference it.
  if (!s.ok()) ADD_FAILURE() << s.message();
  auto app = app_without_document();
  app->lang = true;
  if (s.ok()) app->source = std::move(s.value());
  return app;
}

TEST(StatusBarOnARealSource, CompilingThenReadyOrFailedWithTheMessage) {
  DataDir data;
  const std::filesystem::path sample =
      std::filesystem::path(TV_FIXTURES) / "../../examples/Specimen.tarvenel";
  auto app = app_with_source(sample, true);
  ASSERT_TRUE(app->source);
  // Just opened, the build runs: the bar says so at its left end.
  if (poll_context_state(*app->source).kind == ContextStatus::Kind::Compiling) {
    // Comparing the whole item checks the accent colour along with the text.
    EXPECT_EQ(status_line_items(*app).back(), (BarItem{"preparing the context…", kAccent}));
  }
  ASSERT_EQ(settled(*app->source).kind, ContextStatus::Kind::Ready);
  EXPECT_EQ(texts(status_line_items(*app)), "9 glyphs · 2 style(s) · UPM 1000");
  EXPECT_EQ(context_status_text(poll_context_state(*app->source), true), "context: OpenType shaping");
  // These counts leave out the number of styles, which the status bar gives.
  EXPECT_EQ(context_counts_text(*app->source, false, false), "9 glyphes · UPM 1000");

  // A UFO whose feature file does not compile.
  const std::filesystem::path ufo = data.path() / "Broken.ufo";
  // A UFO is a folder, hence the recursive copy; the broken feature file is written into the copy
  // and the fixture stays as it was.
  std::filesystem::copy(std::filesystem::path(TV_FIXTURES) / "ufo/Edge.ufo", ufo,
                        std::filesystem::copy_options::recursive);
  // The rule has no replacement after "by", so it cannot be parsed. The stream is a temporary,
  // closed at the end of this statement, so the text is on disk before the source is opened.
  std::ofstream(ufo / "features.fea") << "feature liga { sub a b by ; } liga;\n";
  auto broken = app_with_source(ufo, true);
  ASSERT_TRUE(broken->source);
  const ContextStatus st = settled(*broken->source);
  ASSERT_EQ(st.kind, ContextStatus::Kind::Failed);
  EXPECT_FALSE(st.message.empty());
  // The message is held as a key rather than as words, so one status can be worded in either
  // language.
  EXPECT_EQ(context_status_text(st, true), "context without shaping: the font could not be built for the context");
  EXPECT_EQ(context_status_text(st, false),
            "contexte sans mise en forme : la fonte n'a pas pu être compilée pour le contexte");
  // The fallback message, and the compiler's own words beside it.
  EXPECT_EQ(message_outline(st.message), "build_context_failed");
  // Named in the UFO the user opened, at its line.
  EXPECT_EQ(message_outline(st.cause),
            "build_feature_fault(build_feature_file_line(" +
                (std::filesystem::absolute(ufo) / "features.fea").lexically_normal().string() +
                ", 1), Expected \"by\", \"from\" or explicit lookup references)");
  // The counts are the one item left.
  EXPECT_EQ(status_line_items(*broken).size(), 1u);  // no longer preparing

  // Without a build: glyphs placed without shaping, never Compiling.
  auto plain = app_with_source(sample, false);
  EXPECT_EQ(context_status_text(poll_context_state(*plain->source), true),
            "context: glyphs placed without shaping");
}

}  // namespace
}  // namespace status_bar_test
}  // namespace tv
