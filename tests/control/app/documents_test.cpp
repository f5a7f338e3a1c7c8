/*
 * Checks how the app opens, reloads, switches, replaces and closes a document, and what becomes of
 * the review attached to it. The tests that need an App build one through create_app with a fake
 * context, then drive it by direct calls or by fake frames with a chosen time. They read the
 * outcome from the App's fields, from the files on disk and from the log of the fake dialogs. A
 * review's file is derived from the family and the font's paths, so a test can put a review in
 * place before the font opens, or look up afterwards what was saved.
 */
#include "control/app/documents.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "control/app/app_new.h"
#include "control/app/entries.h"
#include "control/app/housekeeping.h"
#include "control/app/messages.h"
#include "control/app/moves.h"
#include "control/app/passes.h"
#include "control/review/store.h"
#include "documents_fixture.h"

namespace tv {
namespace documents_test {
namespace {

namespace fs = std::filesystem;
using testing_app::FakeAppContext;
using testing_app::FakeFrame;
using testing_app::TempDataDir;

using testing_app::kKarla;
using testing_app::row_of;
// Two files of one family: the first also serves as the other document that replaces Karla, and
// the pair as one document of two masters.
const char* kDejaVu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const char* kDejaVuBold = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";

// Karla copied into the test's folder, so that it may be changed.
std::string karla_copy(const TempDataDir& data) {
  // Creating a folder that already exists is no error, and the copy below overwrites, so a second
  // call in the same test gives a fresh file at the same path.
  fs::create_directories(data.path() / "fonts");
  const fs::path copy = data.path() / "fonts" / "Karla.ttf";
  fs::copy_file(kKarla, copy, fs::copy_options::overwrite_existing);
  return copy.string();
}

// Goes through the command-line options, so the paths are opened inside create_app: files the
// opening must find have to be written before this call. Passing false for `english` gives the
// French messages, which some tests compare word for word.
std::unique_ptr<App> start(FakeAppContext& ctx, std::vector<std::string> paths, bool english = true) {
  CliOptions o;
  o.font_paths = std::move(paths);
  o.language = english;
  return create_app(ctx, o);
}

TEST(OpenPaths, OpensACompiledFontWithANewReview) {
  TempDataDir data;
  FakeAppContext ctx;
  const std::string karla = karla_copy(data);
  auto app = start(ctx, {karla});
  ASSERT_TRUE(app->source) << app->notice.value_or("");
  EXPECT_EQ(app->source->masters.size(), 6u);
  // Six styles: the first, the last and Regular stay shown.
  EXPECT_EQ(app->review.hidden, (std::vector<std::string>{"Light", "Medium", "Bold"}));
  // Hiding Light, Medium and Bold takes out columns 1, 3 and 4, which leaves 0, 2 and 5. The
  // default master is the Regular at 2, not the first column.
  EXPECT_EQ(shown_masters(*app), (std::vector<std::size_t>{0, 2, 5}));
  EXPECT_EQ(default_master_index(*app), 2u);
  EXPECT_EQ(app->review.family, "Karla");
  EXPECT_EQ(app->list.size(), app->source->rows.size());
  EXPECT_EQ(app->notice, "Karla: " + std::to_string(app->source->rows.size()) + " glyphs");
  EXPECT_EQ(app->review_file, path_text(review_path("Karla", review_key({fs::path(karla)}))));
  // A recent entry is a list of paths, since one document may be made of several files; here it is
  // one entry with one path.
  EXPECT_EQ(app->settings.recent, (std::vector<std::vector<std::string>>{{karla}}));
  EXPECT_TRUE(fs::exists(settings_path()));
}

TEST(OpenPaths, AnUnreadableReviewIsKeptAsideAndSaid) {
  TempDataDir data;
  const std::string karla = karla_copy(data);
  const fs::path file = review_path("Karla", review_key({fs::path(karla)}));
  // Well-formed JSON whose family has the wrong type, so it is the reading as a review that fails,
  // not the JSON syntax. It must be in place before start(), which opens the font and looks for
  // its review.
  std::ofstream(file) << "{\"family\": 3}";
  FakeAppContext ctx;
  auto app = start(ctx, {karla});
  ASSERT_TRUE(app->source);
  ASSERT_EQ(ctx.log->errors.size(), 1u);
  // rfind with position 0 can match only at the start, so a result of 0 means "begins with". The
  // tests below use the same idiom wherever a message ends in a path or a detail that varies.
  EXPECT_EQ(ctx.log->errors[0].rfind("Unreadable review kept as ", 0), 0u) << ctx.log->errors[0];
  // The prefix "Unreadable review kept as " is 26 characters long, so what remains is the path of
  // the copy, whose text must be the refused one.
  const std::string kept = ctx.log->errors[0].substr(26);
  std::ifstream in(kept);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(text, "{\"family\": 3}");
  // The document still opens, with a new review of a single pass in place of the unreadable one.
  EXPECT_EQ(app->review.passes.size(), 1u);
}

TEST(OpenPaths, AReviewFromANewerVersionIsKeptOnceBeforeItsFirstSave) {
  struct Case {
    const char* bytes;
    bool kept;
  };
  // The first review has members this version does not keep, "by" in an entry and "layers" at the
  // top; the second has only known ones. Both give status "ok" to A, so both load, and the
  // difference shows only in whether a copy is made.
  const Case cases[] = {
      {"{\"family\": \"Karla\", \"passes\": [{\"st\": {\"A\": {\"s\": \"ok\", \"by\": \"X\"}}}], "
       "\"layers\": [1, 2]}",
       true},
      {"{\"family\": \"Karla\", \"passes\": [{\"st\": {\"A\": {\"s\": \"ok\"}}}]}", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes);
    TempDataDir data;
    const std::string karla = karla_copy(data);
    const fs::path file = review_path("Karla", review_key({fs::path(karla)}));
    std::ofstream(file) << c.bytes;
    FakeAppContext ctx;
    auto app = start(ctx, {karla});
    ASSERT_TRUE(app->source);
    EXPECT_EQ(app->review.passes[0].st.at("A").s, "ok");
    // Saved three times, and once more after opening it again.
    for (int i = 0; i < 3; ++i) {
      // Rows 1 to 3 get a status in turn, with a save after each, so a copy made at every save
      // would show up as several files.
      set_entry(*app, app->list[i + 1], std::string("fix"), std::nullopt);
      persist_review(*app);
      ASSERT_FALSE(app->save_failure) << *app->save_failure;
    }
    // Opening the review again must not bring a second copy: by now the file on disk was written
    // by this version and no longer has the unknown members.
    close_document(*app);
    open_paths(*app, {karla});
    set_entry(*app, app->list[5], std::string("ok"), std::nullopt);
    persist_review(*app);

    // Whatever stands beside the review file counts as a copy, whatever its name, so an unexpected
    // extra file fails the test too.
    std::vector<fs::path> copies;
    for (const auto& e : fs::directory_iterator(file.parent_path()))
      if (e.path() != file) copies.push_back(e.path());
    if (!c.kept) {
      EXPECT_TRUE(copies.empty()) << copies[0];
      continue;
    }
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_EQ(copies[0].filename().string().rfind(file.filename().string() + ".version-recente-", 0),
              0u)
        << copies[0];
    std::ifstream in(copies[0], std::ios::binary);
    // Read in binary and compared whole: the copy is the original bytes, not the review parsed and
    // written again, which would have lost the unknown members.
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), c.bytes);
    // The review itself holds this version's work, without the unknown members.
    EXPECT_EQ(load_review(file)->passes[0].st.count(*row_name(*app, app->list[5])), 1u);
    std::ifstream now(file, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(now), {}).find("layers"), std::string::npos);
  }
}

TEST(OpenPaths, TheCopyOfANewerReviewIsSaid) {
  TempDataDir data;
  const std::string karla = karla_copy(data);
  const fs::path file = review_path("Karla", review_key({fs::path(karla)}));
  std::ofstream(file) << "{\"family\": \"Karla\", \"layers\": []}";
  FakeAppContext ctx;
  auto app = start(ctx, {karla});
  // Opening alone does not write the copy this test waits for; the first save does, and its notice
  // gives the path. An entry is set first so that there is something to save.
  set_entry(*app, app->list[0], std::string("ok"), std::nullopt);
  persist_review(*app);
  ASSERT_TRUE(app->notice);
  EXPECT_EQ(app->notice->rfind("Review from a newer version kept as " + file.string() +
                                   ".version-recente-",
                               0),
            0u)
      << *app->notice;
}

// Another instance saved the review meanwhile: where its version went is
// kept for the window to say in full, with no dialog (which would take the
// next review key), and the status line keeps its keys.
TEST(OpenPaths, TheCopyOfAnotherInstancesVersionIsSaidInTheWindowNotInADialog) {
  TempDataDir data;
  const std::string karla = karla_copy(data);
  FakeAppContext ctx;
  auto app = start(ctx, {karla});
  set_entry(*app, app->list[0], std::string("ok"), std::nullopt);
  persist_review(*app);
  ASSERT_FALSE(app->kept_copy_notice);
  const fs::path file = review_path("Karla", review_key({fs::path(karla)}));
  // Plays the other instance: it starts from what this one just saved, changes the position and
  // writes the file behind the App's back. The next persist_review then finds a version on disk
  // that is not the one it last wrote.
  Review other = *load_review(file);
  other.passes[0].pos = "another instance's place";
  ASSERT_TRUE(save_review(other, file).ok());
  // Cleared so that the last check proves that neither the new entry nor the save put anything in
  // the status line.
  app->notice.reset();
  set_entry(*app, app->list[1], std::string("ok"), std::nullopt);
  persist_review(*app);
  ASSERT_TRUE(app->kept_copy_notice);
  const std::string said = "Review changed by another instance, its version kept as " + file.string() +
                           ".autre-instance-";
  EXPECT_EQ(app->kept_copy_notice->rfind(said, 0), 0u) << *app->kept_copy_notice;
  // `said` is the sentence, then the file's path, then ".autre-instance-", which is 16 characters.
  // Taking the last two lengths away gives the index where the path begins, so the rest of the
  // notice is the full name of the copy and must exist as it stands.
  const fs::path copy = app->kept_copy_notice->substr(said.size() - file.string().size() - 16);
  EXPECT_TRUE(fs::exists(copy)) << copy;
  EXPECT_TRUE(ctx.log->errors.empty());
  EXPECT_FALSE(app->notice);
}

TEST(OpenPaths, NewReviewHidesInnerMasters) {
  struct Case {
    std::vector<std::string> masters;
    std::vector<std::string> hidden;
  };
  // The first and last masters stay, with one between them: Regular, or without one the master at
  // index size / 2. Six masters A to F give 6 / 2 = 3, so D stays and B, C and E are hidden. Four
  // masters are few enough to hide none. With two named Regular the first one stays, at index 1,
  // and the second is hidden like the others.
  const Case cases[] = {
      {{"Thin", "Light", "Regular", "Medium", "Bold", "Black"}, {"Light", "Medium", "Bold"}},
      {{"A", "B", "C", "D", "E", "F"}, {"B", "C", "E"}},  // index 3 stays
      {{"A", "B", "C", "D"}, {}},
      {{"A", "Regular", "C", "Regular", "E"}, {"C", "Regular"}},
  };
  for (const Case& c : cases) {
    // These masters have no id, so their order in the vector stands for the file's order.
    std::vector<SessionMaster> masters;
    for (const auto& name : c.masters) {
      SessionMaster m;
      m.name = name;
      masters.push_back(m);
    }
    EXPECT_EQ(hidden_masters_of_new_review(masters), c.hidden);
  }
}

// A source's importer puts its default master first; the masters kept in
// view are still the file's first and last, and Regular.
TEST(OpenPaths, NewReviewKeepsTheFilesFirstAndLastMasters) {
  struct Case {
    std::vector<std::pair<std::string, std::string>> masters;  // id, name, as imported
    std::vector<std::string> hidden;
  };
  // Ids such as m05 carry the place in the file, while the hidden names come out in the imported
  // order. In the second case the file's order is A to F, whose middle is index 3, D; A, D and F
  // stay, and C, B and E are listed as imported. In the last case "x" gives no place, so the
  // column order counts for all five: A, C (5 / 2 = 2) and E stay.
  const Case cases[] = {
      {{{"m05", "Regular"}, {"m01", "Thin"}, {"m02", "Light"}, {"m03", "Book"}, {"m04", "Text"},
        {"m06", "Bold"}},
       {"Light", "Book", "Text"}},
      // No Regular: the file's middle one.
      {{{"m03", "C"}, {"m01", "A"}, {"m02", "B"}, {"m04", "D"}, {"m05", "E"}, {"m06", "F"}},
       {"C", "B", "E"}},
      // Places of two digits.
      {{{"m07", "Regular"}, {"m01", "A"}, {"m02", "B"}, {"m03", "C"}, {"m04", "D"}, {"m05", "E"},
        {"m06", "F"}, {"m08", "G"}, {"m09", "H"}, {"m10", "I"}, {"m11", "J"}},
       {"B", "C", "D", "E", "F", "G", "H", "I"}},
      // Ids that are no places: the columns' order.
      {{{"x", "A"}, {"m01", "B"}, {"m02", "C"}, {"m03", "D"}, {"m04", "E"}}, {"B", "D"}},
  };
  for (const Case& c : cases) {
    std::vector<SessionMaster> masters;
    for (const auto& [id, name] : c.masters) {
      SessionMaster m;
      m.id = id;
      m.name = name;
      masters.push_back(m);
    }
    EXPECT_EQ(hidden_masters_of_new_review(masters), c.hidden);
  }
}

// A Glyphs file of nine masters whose default is not its first.
std::string nine_master_glyphs(const fs::path& folder, std::string_view origin) {
  // Each name also serves as the master's id, so `origin` can name a master directly and the
  // layers below can refer to theirs.
  const char* names[] = {"Thin", "ExtraLight", "Light", "SemiLight", "Regular",
                         "Medium", "SemiBold", "Bold", "Black"};
  std::ostringstream g;
  g << ".formatVersion = 3;\naxes = (\n{\nname = Weight;\ntag = wght;\n}\n);\n"
    << "customParameters = (\n{\nname = \"Variable Font Origin\";\nvalue = \"" << origin
    << "\";\n}\n);\nfamilyName = \"Nine\";\nfontMaster = (\n";
  // Weights run from 100 for Thin to 900 for Black in steps of 100, so each master has its own
  // place on the axis. The separator goes before each item but the first, as the list must not end
  // with a comma.
  for (int i = 0; i < 9; ++i)
    g << (i ? ",\n" : "") << "{\naxesValues = (\n" << 100 + 100 * i << "\n);\nid = \"" << names[i]
      << "\";\nname = " << names[i] << ";\n}";
  g << "\n);\nglyphs = (\n{\nglyphname = I;\nlayers = (\n";
  // One closed rectangle per master, 700 high, with the same four nodes in the same order so that
  // the outlines match across masters. Only the width changes: 50 for i = 0, up to 50 + 20 * 8 =
  // 210 for the last.
  for (int i = 0; i < 9; ++i)
    g << (i ? ",\n" : "") << "{\nlayerId = \"" << names[i]
      << "\";\nshapes = (\n{\nclosed = 1;\nnodes = (\n(0,0,l),\n(" << 50 + 20 * i
      << ",0,l),\n(" << 50 + 20 * i << ",700,l),\n(0,700,l)\n);\n}\n);\nwidth = 300;\n}";
  // 73 is the decimal code of the letter I. The last brace closes the one written ahead of the
  // text when the file is saved.
  g << "\n);\nunicode = 73;\n}\n);\nunitsPerEm = 1000;\n}\n";
  const fs::path file = folder / "Nine.glyphs";
  std::ofstream(file) << "{\n" << g.str();
  return file.string();
}

TEST(OpenPaths, ANineMasterGlyphsSourceOpensWithItsFirstLastAndRegular) {
  // The origin is tried in the middle, at the end and at the start of the file, since the import
  // moves that master to the front and so shifts the columns of those that stood before it.
  for (const char* origin : {"Regular", "Black", "Thin"}) {
    SCOPED_TRACE(origin);
    TempDataDir data;
    FakeAppContext ctx;
    auto app = start(ctx, {nine_master_glyphs(data.path(), origin)});
    ASSERT_TRUE(app->source) << app->notice.value_or("");
    ASSERT_EQ(app->source->masters.size(), 9u);
    EXPECT_EQ(app->source->masters[0].name, origin);  // the import's order
    std::vector<std::string> shown;
    for (std::size_t i : shown_masters(*app)) shown.push_back(app->source->masters[i].name);
    // The same three masters are expected each time, but in column order: the origin first, then
    // the other two in the file's order. With Thin as origin nothing moves.
    std::vector<std::string> expected = {"Thin", "Regular", "Black"};
    if (std::string(origin) == "Regular") expected = {"Regular", "Thin", "Black"};
    if (std::string(origin) == "Black") expected = {"Black", "Thin", "Regular"};
    EXPECT_EQ(shown, expected);
    EXPECT_EQ(app->review.hidden.size(), 6u);
    // The default master follows the name Regular, not the import's first column: with Black as
    // origin, column 0 is Black and the default is still Regular.
    EXPECT_EQ(app->source->masters[*default_master_index(*app)].name, "Regular");
  }
}

TEST(OpenPaths, AFailureLeavesTheStateAsItWas) {
  TempDataDir data;
  FakeAppContext ctx;
  auto app = start(ctx, {karla_copy(data)}, false);
  ASSERT_TRUE(app->source);
  const std::string file = app->review_file;
  // Only a single review file is taken as an import. Two of them go the way of fonts, and the
  // reader refuses the first.
  open_paths(*app, {"a.json", "b.JSON"});  // two reviews are no font
  ASSERT_EQ(ctx.log->errors.size(), 1u);
  // The reader names the file it refused: the message names it once.
  EXPECT_EQ(ctx.log->errors[0], "a.json : format non reconnu");
  // The notice is stored as a message and turned into text by word() in the app's language; the
  // dialog must have said the same text.
  EXPECT_EQ(word(*app->notice, app->lang), ctx.log->errors[0]);
  EXPECT_EQ(app->source->family, "Karla");
  EXPECT_EQ(app->review_file, file);
}

// Advances by one character after each match, so overlapping matches count too: "aa" is found
// twice in "aaa". `part` is expected not to be empty.
std::size_t occurrences(const std::string& text, const std::string& part) {
  std::size_t n = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

TEST(OpenPaths, TheMessageOfAFailureNamesThePathOnce) {
  TempDataDir data;
  const fs::path junk = data.path() / "junk.ttf";
  std::ofstream(junk) << "not a font";
  const fs::path text = data.path() / "notes.txt";
  std::ofstream(text) << "hello";
  struct Case {
    const char* what;
    std::string path;
    const char* says;
  };
  // An empty `says` is found in any text, so for the two compiled fonts the reason is left open
  // and only the place of the path is checked.
  const Case cases[] = {
      {"a missing source folder", (data.path() / "Missing.ufo").string(), "folder not found"},
      {"a missing compiled font", (data.path() / "Missing.ttf").string(), ""},
      {"bytes that are no font", junk.string(), ""},
      {"an unknown format", text.string(), "unknown format"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FakeAppContext ctx;
    auto app = start(ctx, {c.path});
    ASSERT_FALSE(app->source);
    ASSERT_EQ(ctx.log->errors.size(), 1u);
    const std::string& message = ctx.log->errors[0];
    EXPECT_EQ(occurrences(message, c.path), 1u) << message;
    // English puts the colon right after the path; the French form has a space before it, as in
    // "a.json : format non reconnu".
    EXPECT_EQ(message.rfind(c.path + ": ", 0), 0u) << message;  // in English
    EXPECT_NE(message.find(c.says), std::string::npos) << message;
  }
}

TEST(OpenPaths, AScreenshotRunKeepsTheFailureForTheEndOfTheRun) {
  TempDataDir data;
  FakeAppContext ctx;
  CliOptions o;
  o.screenshot_path = (data.path() / "x.png").string();
  const std::string missing = (data.path() / "Missing.ufo").string();
  o.font_paths = {missing};
  // The capture has to start before create_app, because the opening, and so the failure, happens
  // inside it.
  testing::internal::CaptureStderr();
  auto app = create_app(ctx, o);
  // Said once, when the run ends with it, not also now.
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_TRUE(ctx.log->errors.empty());
  // The outline shows the message's key instead of its wording, so this check does not depend on
  // the language.
  EXPECT_EQ(message_outline(*app->run_failure), missing + " : folder_missing");
  EXPECT_EQ(app->notice, app->run_failure);
}

TEST(OpenPaths, AReviewFileAloneIsImportedOnlyWithAFontOpen) {
  TempDataDir data;
  FakeAppContext ctx;
  auto app = start(ctx, {}, true);
  // The extension is in capitals on purpose: it must be recognised as a review whatever its case.
  const fs::path exported = data.path() / "REVUE.JSON";
  std::ofstream(exported) << R"({"statuts": {"A": "fix", "B": "ok"},
    "liste_a_corriger": [{"nom": "A", "note": "trop large"}]})";
  open_paths(*app, {exported.string()});
  EXPECT_EQ(app->notice, "Open the font first, then import the review.");
  EXPECT_TRUE(ctx.log->errors.empty());

  // The same file is offered again once a font is open, which also shows that the first refusal
  // left nothing behind that blocks a later import.
  open_paths(*app, {karla_copy(data)});
  open_paths(*app, {exported.string()});
  // Two entries in "statuts" make two statuses. The note for A comes from the other list, joins
  // A's entry and is not counted.
  EXPECT_EQ(app->notice, "2 status(es) imported into pass 1");
  EXPECT_EQ(find_entry(*app, row_of(*app, "A"))->n, "trop large");
  EXPECT_EQ(entry_status_of_row(*app, row_of(*app, "B")), "ok");
}

TEST(OpenPaths, TwoDroppedFontsAreOneDocument) {
  TempDataDir data;
  FakeAppContext ctx;
  auto app = start(ctx, {});
  FakeFrame f;
  // Dropped files reach the app through the frame, not through a direct call to open_paths. Both
  // arrive in the same frame and so make one document with two masters.
  f.drops = {kDejaVuBold, kDejaVu};
  f.time = 1.0;
  review_frame_step(*app, f);
  ASSERT_TRUE(app->source) << app->notice.value_or("");
  EXPECT_EQ(app->source->paths.size(), 2u);
  EXPECT_EQ(app->source->masters.size(), 2u);
}

TEST(OpenPaths, ScreenshotRunLeavesTheRecentListAlone) {
  TempDataDir data;
  FakeAppContext ctx;
  CliOptions o;
  o.font_paths = {karla_copy(data)};
  o.screenshot_path = (data.path() / "shot.png").string();
  auto app = create_app(ctx, o);
  ASSERT_TRUE(app->source);
  // The list in memory stays empty and no settings file is written, so a screenshot run does not
  // disturb what the user finds at the next start.
  EXPECT_TRUE(app->settings.recent.empty());
  EXPECT_FALSE(fs::exists(settings_path()));
}

TEST(SwitchMode, BackToGlyphsRestoresThePosition) {
  TempDataDir data;
  FakeAppContext ctx;
  auto app = start(ctx, {karla_copy(data)});
  const std::string glyph_file = app->review_file;
  app->position = 40;
  // The name is noted as well as the index, because the saved position is a glyph name and the
  // list is built again on the way back.
  const std::string name = *row_name(*app, app->list[40]);
  switch_mode(*app, true);
  EXPECT_TRUE(app->joins_mode);
  EXPECT_NE(app->review_file, glyph_file);  // a review of its own
  // The key of the joins document ends in a line break and "liaisons", 1 + 8 = 9 characters, which
  // sets it apart from the glyph document of the same font.
  EXPECT_EQ(app->document_key.substr(app->document_key.size() - 9), "\nliaisons");
  EXPECT_TRUE(app->notice->rfind("Joins: ", 0) == 0) << *app->notice;
  // The glyph review was saved with its position.
  EXPECT_EQ(load_review(glyph_file)->passes[0].pos, name);

  switch_mode(*app, false);
  EXPECT_EQ(app->review_file, glyph_file);
  EXPECT_EQ(*row_name(*app, app->list[app->position]), name);
  EXPECT_EQ(app->notice, "Glyphs: " + std::to_string(app->source->rows.size()) + " glyphs");
}

TEST(ReloadFont, ReloadsOnceAfterTheSourceChanges) {
  TempDataDir data;
  FakeAppContext ctx;
  const std::string karla = karla_copy(data);
  auto app = start(ctx, {karla});
  ASSERT_TRUE(app->source);
  app->position = 12;
  set_entry(*app, app->list[12], std::string("fix"), std::string("courbe"));
  FakeFrame f;
  // Runs one frame at time t. The source is looked at again only when 1.5 s have passed since the
  // last check, so the times below decide which frames check: 1.5, 3.0, 4.5 and 6.0 do, 2.0 does
  // not.
  auto step = [&](double t) {
    f.time = t;
    review_frame_step(*app, f);
  };
  step(1.5);
  EXPECT_NE(app->notice, "Font reloaded");
  // The bytes stay the same; only the modification time moves. Five seconds forward makes the
  // change visible even where file times are coarse, without the test having to sleep.
  fs::last_write_time(karla, fs::last_write_time(karla) + std::chrono::seconds(5));
  step(2.0);  // not yet 1.5 s after the last check
  EXPECT_NE(app->notice, "Font reloaded");
  step(3.0);
  EXPECT_EQ(app->notice, "Font reloaded");
  // A reload keeps the place in the list and the entries not yet saved, here the note set on row
  // 12.
  EXPECT_EQ(app->position, 12u);
  EXPECT_EQ(find_entry(*app, app->list[12])->n, "courbe");
  app->notice.reset();
  step(4.5);
  EXPECT_FALSE(app->notice);  // once only

  // A failed reload keeps the document already in memory, so the user can go on reviewing without
  // the file.
  fs::remove(karla);  // a source that disappears is reloaded, which fails
  step(6.0);
  EXPECT_EQ(app->notice->rfind("Could not reload: ", 0), 0u) << *app->notice;
  EXPECT_TRUE(app->source);
}

// A save that keeps failing: before another document replaces the review,
// a rescue copy is written, beside the review file or else in the
// temporary folder, and the user is told where.
TEST(ReplacingAReview, AFailedSaveLeavesARescueCopy) {
  // Four ways to make the save fail, which differ in what is still writable: the reviews folder
  // itself, only the temporary folder, or neither.
  enum class Break { ReviewIsAFolder, FolderIsAFile, FolderReadOnly, Everything };
  struct Case {
    const char* what;
    Break how;
    bool beside;    // else in the temporary folder
    bool replaced;  // the other document opened
  };
  const Case cases[] = {
      {"a folder stands at the review file's name", Break::ReviewIsAFolder, true, true},
      {"the reviews folder became a file", Break::FolderIsAFile, false, true},
      {"the data folder made read-only", Break::FolderReadOnly, false, true},
      {"nowhere to write", Break::Everything, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Permission bits do not stop root, so under root the save would succeed and this case would
    // test nothing.
    if (c.how == Break::FolderReadOnly && geteuid() == 0) continue;  // root writes anyway
    ::unsetenv("TMPDIR");  // the last case's folder is gone
    TempDataDir data;
    fs::create_directories(data.path() / "tmp");
    // Nowhere to write: a temporary folder under a plain file, which no one
    // (the background build included, which makes a missing one) can make.
    std::ofstream(data.path() / "blocked") << "a file";
    ::setenv("TMPDIR", (data.path() / (c.how == Break::Everything ? "blocked/none" : "tmp")).c_str(), 1);
    FakeAppContext ctx;
    auto app = start(ctx, {karla_copy(data)});
    ASSERT_TRUE(app->source);
    // Copied now, because app->review_file may name the other document's review once open_paths
    // has run.
    const fs::path review = app->review_file;
    const fs::path folder = review.parent_path();
    set_entry(*app, app->list[1], std::string("fix"), std::string("à reprendre"));
    switch (c.how) {
      // The name is taken by a folder that is not empty, so a finished file cannot be renamed over
      // it. The reviews folder stays writable, which is why the rescue copy can go beside it.
      case Break::ReviewIsAFolder:  // the save's rename cannot replace it
        fs::remove(review);
        fs::create_directories(review / "x");
        break;
      case Break::FolderReadOnly:
        // Read and execute without write: the folder can still be listed and the files in it
        // opened, but none can be created, so the copy has to go to the temporary folder.
        fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec);
        break;
      case Break::FolderIsAFile:
      case Break::Everything:
        // A plain file at the folder's name means that no path below it can be opened or created.
        // With `Everything` the temporary folder is blocked in the same way.
        fs::remove_all(folder);
        std::ofstream(folder) << "in the way";
        break;
    }
    persist_review(*app);
    ASSERT_TRUE(app->save_failure);
    // Drops what the failed save may have said, so that the single message counted below comes
    // from replacing the review.
    ctx.log->errors.clear();

    open_paths(*app, {kDejaVu});
    // Given back before the checks, so that a failing one does not leave a folder that cannot be
    // emptied.
    fs::permissions(folder, fs::perms::owner_all);
    EXPECT_EQ(app->source->family == "DejaVu Sans", c.replaced);
    ASSERT_EQ(ctx.log->errors.size(), 1u);
    const std::string& said = ctx.log->errors[0];
    std::optional<fs::path> rescue;
    // Both places are searched in each case, so a copy in the wrong one is found and fails the
    // `beside` check. With an error code, a place that is a plain file gives an empty listing
    // instead of an exception.
    for (const fs::path& place : {folder, data.path() / "tmp"}) {
      std::error_code ec;
      for (const auto& e : fs::directory_iterator(place, ec))
        if (e.path().filename().string().find(".sauvetage-") != std::string::npos) rescue = e.path();
    }
    if (!c.replaced) {
      EXPECT_FALSE(rescue);
      EXPECT_NE(said.find("no rescue copy could be written"), std::string::npos) << said;
      EXPECT_TRUE(app->review_changed);  // still in memory, still to save
      continue;
    }
    ASSERT_TRUE(rescue);
    EXPECT_EQ(rescue->parent_path() == folder, c.beside);
    EXPECT_NE(said.find(rescue->string()), std::string::npos) << said;
    std::ifstream in(*rescue);
    std::ostringstream text;
    text << in.rdbuf();
    // The copy must be a whole review that can be read again, with the one status set above, and
    // not just a file with the right name.
    ASSERT_TRUE(parse_review_text(text.str()).ok());
    EXPECT_EQ(parse_review_text(text.str()).value().passes[0].st.size(), 1u);
  }
  ::unsetenv("TMPDIR");
}

// The files of the folder holding a review with `rows` statuses.
std::vector<fs::path> reviews_with(const fs::path& folder, std::size_t rows) {
  std::vector<fs::path> found;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(folder, ec)) {
    std::ifstream in(e.path());
    std::ostringstream text;
    text << in.rdbuf();
    Result<Review> r = parse_review_text(text.str());
    if (r.ok() && !r.value().passes.empty() && r.value().passes[0].st.size() == rows) found.push_back(e.path());
  }
  return found;
}

// Another instance, stopped (SIGSTOP) in the middle of its save, holds the
// lock on the reviews folder. The window approved five rows, two saves of
// them under way or waiting, and closes as a stop signal makes it: it waits
// for the lock once, and before it waits a second time a rescue copy holds
// all five, so that a stop's grace ending in that wait loses nothing.
TEST(ReplacingAReview, AStopWhileAnotherInstanceHoldsTheLockLosesNothing) {
  TempDataDir data;
  FakeAppContext ctx;
  auto app = start(ctx, {karla_copy(data)});
  ASSERT_TRUE(app->source);
  const fs::path folder = fs::path(app->review_file).parent_path();
  // The folder may not exist before the first save, and the child process needs it to take the
  // lock.
  fs::create_directories(folder);
  // The seams are shared by the whole process, so the reference changes them for the store too.
  // The copy in `kept` puts them back at the end, before the local vector that on_wait captures
  // goes away.
  StoreSeams& seams = store_seams();
  const StoreSeams kept = seams;
  seams.lock_wait = std::chrono::milliseconds(200);
  std::vector<bool> rescued_at_wait;
  // Notes, as each wait for the lock begins, whether a file with all five rows is already on disk.
  seams.on_wait = [&] { rescued_at_wait.push_back(!reviews_with(folder, 5).empty()); };
  const pid_t other = fork();
  ASSERT_GE(other, 0);
  if (other == 0) {
    // The lock is taken on the folder itself, not on a file in it. It belongs to the open
    // descriptor, so the child goes on holding it while stopped.
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY);
    // _exit ends the child without running the exit handlers or flushing the buffers it got from
    // the test process.
    if (fd < 0 || ::flock(fd, LOCK_EX) != 0) _exit(1);
    ::raise(SIGSTOP);
    _exit(0);
  }
  int status = 0;
  // WUNTRACED makes waitpid return when the child stops, not only when it ends. As the child stops
  // after taking the lock, the lock is surely held from here on; had it failed to take it, the
  // child would have exited and WIFSTOPPED would be false.
  ASSERT_EQ(waitpid(other, &status, WUNTRACED), other);
  ASSERT_TRUE(WIFSTOPPED(status));
  for (std::size_t i = 0; i < 5; ++i) {
    set_entry(*app, app->list[i], std::string(kStatusOk), std::string());
    // The first save starts with three rows and the second with all five, so whatever the first
    // one carries is already out of date when the window closes.
    if (i == 2 || i == 4) start_review_save(*app);  // the first waits, the second queues
  }
  // True although the lock was never given up: the rescue copy is enough for the review to count
  // as kept.
  EXPECT_TRUE(keep_review_before_replacing(*app));
  ::kill(other, SIGKILL);
  // Collects the killed child, so that no zombie process stays behind for the rest of the run.
  waitpid(other, &status, 0);
  seams = kept;
  // Without at least one wait, the loop below would pass without having tested anything.
  ASSERT_GE(rescued_at_wait.size(), 1u);
  // Starts at the second wait, index 1: the first may begin with nothing on disk yet, but each
  // later one must find the five rows already written.
  for (std::size_t w = 1; w < rescued_at_wait.size(); ++w)
    EXPECT_TRUE(rescued_at_wait[w]) << "wait " << w + 1 << " began with no copy of the five rows";
  const std::vector<fs::path> holding = reviews_with(folder, 5);
  // Exactly one file has the five rows, and it is the rescue copy: the review file could not be
  // written while the other process held the lock.
  ASSERT_EQ(holding.size(), 1u);
  EXPECT_NE(holding[0].filename().string().find(".sauvetage-"), std::string::npos) << holding[0];
  EXPECT_FALSE(app->review_changed);
}

TEST(CloseDocument, SavesAndKeepsTheReview) {
  TempDataDir data;
  FakeAppContext ctx;
  auto app = start(ctx, {karla_copy(data)});
  set_entry(*app, app->list[0], std::string("ok"), std::nullopt);
  close_document(*app);
  EXPECT_FALSE(app->source);
  EXPECT_TRUE(app->list.empty());
  EXPECT_FALSE(app->review_changed);
  // The path outlives the document, which is what lets the review be read back here and leaves the
  // commands below a file they could wrongly write to.
  EXPECT_FALSE(app->review_file.empty());
  EXPECT_EQ(load_review(app->review_file)->passes[0].st.size(), 1u);
  // Nothing reads out of range without a document.
  EXPECT_TRUE(shown_masters(*app).empty());
  EXPECT_FALSE(default_master_index(*app));
  // The review commands without a document change nothing, in memory or on disk.
  const std::string kept = app->review_file;
  const std::size_t passes = app->review.passes.size();
  const auto statuses = app->review.passes.empty() ? 0 : app->review.passes[0].st.size();
  struct Command {
    const char* what;
    void (*run)(App&);
  };
  // Lambdas without captures convert to plain function pointers. The commands run one after
  // another on the same App, so a change made by one would also show in the checks of the next.
  const Command commands[] = {{"approve", [](App& a) { approve_and_next(a); }},
                              {"back", [](App& a) { go_back(a); }},
                              {"to fix", [](App& a) { toggle_fix(a); }},
                              {"new pass", [](App& a) { new_pass(a); }}};
  for (const Command& c : commands) {
    SCOPED_TRACE(c.what);
    c.run(*app);
    EXPECT_FALSE(app->source);
    EXPECT_FALSE(app->review_changed);
    EXPECT_EQ(app->position, 0u);
    EXPECT_EQ(app->review.passes.size(), passes);
    EXPECT_EQ(app->review.passes.empty() ? 0 : app->review.passes[0].st.size(), statuses);
    // Read again from disk after each command, since a save could change the file while the values
    // in memory look untouched.
    EXPECT_EQ(load_review(kept)->passes.size(), 1u);
    EXPECT_EQ(load_review(kept)->passes[0].st.size(), 1u);
  }
}

TEST(Dialogs, OpenAndFolderDialogsLeadToOpenPaths) {
  TempDataDir data;
  FakeAppContext ctx;
  auto app = start(ctx, {}, false);
  // No answer is queued in the log, so the fake dialog returns nothing, as when the user cancels.
  // The title and the filters are recorded all the same.
  open_font_dialog(*app);  // cancelled
  EXPECT_FALSE(app->source);
  ASSERT_EQ(ctx.log->titles.size(), 1u);
  EXPECT_EQ(ctx.log->titles[0], "Ouvrir une fonte à contrôler");
  ASSERT_EQ(ctx.log->filters[0].size(), 6u);
  EXPECT_EQ(ctx.log->filters[0][0].name, "Fontes et sources");
  EXPECT_EQ(ctx.log->filters[0][0].extensions.size(), 10u);
  // A folder source is chosen by one of its files.
  EXPECT_EQ(ctx.log->filters[0][3].name, "Dossier UFO ou .glyphspackage : un de ses fichiers");
  EXPECT_EQ(ctx.log->filters[0][3].extensions, (std::vector<std::string>{"plist", "glif"}));
  EXPECT_EQ(ctx.log->filters[0][5].name, "TrueType / OpenType / WOFF");

  // Queued before the dialog opens: the fake hands out this answer as the user's choice.
  ctx.log->open_files.push_back({karla_copy(data)});
  open_font_dialog(*app);
  EXPECT_TRUE(app->source);

  // The folder does not exist, so the path goes from the dialog to open_paths and fails there. The
  // Karla document opened just before must survive it.
  ctx.log->folders.push_back((data.path() / "nothing.ufo").string());
  choose_ufo_folder(*app);
  EXPECT_EQ(ctx.log->titles.back(), "Choisir un dossier .ufo ou .glyphspackage");
  EXPECT_EQ(ctx.log->errors.size(), 1u);  // the folder does not open
  EXPECT_EQ(app->source->family, "Karla");
}

// The file dialogs return files only: a file chosen inside a UFO or a
// .glyphspackage (at any depth) stands for that folder; any other path for
// itself, made absolute.
TEST(Dialogs, AFileInsideAFolderSourceChoosesTheFolder) {
  TempDataDir data;
  // Capitals again: the folder's extension is matched whatever its case, and the path comes back
  // as written on disk.
  const fs::path ufo = data.path() / "src" / "Font.UFO";
  const fs::path package = data.path() / "src" / "Font.glyphspackage";
  fs::create_directories(ufo / "glyphs");
  fs::create_directories(package / "glyphs");
  // A real folder whose extension merely begins with ".ufo": the whole extension has to match, so
  // a file in it stands for itself.
  fs::create_directories(data.path() / "plain.ufo-not");
  const struct {
    fs::path chosen;
    fs::path source;
  } cases[] = {
      {ufo / "metainfo.plist", ufo},
      {ufo / "glyphs" / "A_.glif", ufo},
      {package / "fontinfo.plist", package},
      {package / "glyphs" / "a.glyph", package},
      {data.path() / "plain.ufo-not" / "x.plist", data.path() / "plain.ufo-not" / "x.plist"},
      {data.path() / "Font.designspace", data.path() / "Font.designspace"},
      // A name that only looks like a UFO, not a folder.
      {data.path() / "fake.ufo" / "metainfo.plist", data.path() / "fake.ufo" / "metainfo.plist"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.chosen.string());
    EXPECT_EQ(chosen_source(c.chosen.string()), c.source.string());
  }
  // The working folder belongs to the whole process, so it is put back at the end. The checks in
  // between are EXPECT, which do not leave the function, so the restoring line is reached when one
  // of them fails.
  const fs::path here = fs::current_path();
  fs::current_path(data.path());
  EXPECT_EQ(chosen_source("src/Font.UFO/glyphs/A_.glif"), ufo.string());
  // This file does not exist: making a path absolute does not depend on finding it.
  EXPECT_EQ(chosen_source("a.ttf"), (data.path() / "a.ttf").string());
  fs::current_path(here);
}

TEST(Notify, ScreenshotRunWritesToStandardError) {
  TempDataDir data;
  FakeAppContext ctx;
  CliOptions o;
  o.screenshot_path = "x.png";
  auto app = create_app(ctx, o);
  // Started after create_app, so that what is captured comes from notify alone. The text goes to
  // standard error with a line break added, and to the notice without one.
  testing::internal::CaptureStderr();
  notify(*app, "fonte absente");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "fonte absente\n");
  EXPECT_TRUE(ctx.log->errors.empty());
  EXPECT_EQ(app->notice, "fonte absente");
}

}  // namespace
}  // namespace documents_test
}  // namespace tv
