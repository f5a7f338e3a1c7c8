/*
 * Checks the settings: the language chosen from the environment, the JSON text in both directions,
 * loading and saving in the data folder, and the list of recent documents. The default settings
 * depend on the language variables, so tests that compare against them first clear those variables
 * through an EnvGuard. Tests that touch files hold a TempDataDir, which points the data folder at
 * a fresh one. Both put the environment back when they go out of scope.
 */
#include "control/review/settings.h"

#include <gtest/gtest.h>

#include <cmath>

#include "helpers.h"

namespace tv {
namespace settings_test {
namespace {

namespace fs = std::filesystem;
using testing::EnvGuard;
using testing::FileSizeLimit;
using testing::fixture;
using testing::folder_names;
using testing::read_bytes;
using testing::TempDataDir;
using testing::write_bytes;

// The guard belongs to the caller because it restores the variables when destroyed: one local to
// this function would undo the clearing on return. With the four unset, the default language is
// English.
void clear_language(EnvGuard& env) {
  for (const char* name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"}) env.set(name, std::nullopt);
}

// The variables are tried in the order LANGUAGE, LC_ALL, LC_MESSAGES, LANG, and the first usable
// one decides even if a later one says French. With "", "POSIX", "fr_CA" and "en_US", the first
// two are passed over and "fr_CA" gives French. "C.UTF-8" is not exactly "C", so it counts as
// usable and gives English.
TEST(Settings, LanguageFromTheEnvironment) {
  struct Case {
    std::optional<std::string> language, lc_all, lc_messages, lang;
    Language expected;
  };
  const auto none = std::nullopt;
  const Case cases[] = {
      {none, "C", none, "fr_FR.UTF-8", Language::Fr},
      {"fr:en", none, none, none, Language::Fr},
      {none, none, none, "FR", Language::Fr},
      {none, none, none, "f", Language::En},
      {none, none, none, "C.UTF-8", Language::En},
      {none, none, none, none, Language::En},
      {"", "POSIX", "fr_CA", "en_US", Language::Fr},  // empty and POSIX are skipped
      {"en_GB", none, "fr_FR", none, Language::En},   // the first usable one decides
      {"\xFF", none, none, "fr", Language::Fr},       // not UTF-8: skipped
      {"c", none, none, "fr", Language::En},          // only "C" exactly is skipped
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.language.value_or("-") + " " + c.lc_all.value_or("-") + " " +
                 c.lc_messages.value_or("-") + " " + c.lang.value_or("-"));
    // One guard for each case, so its variables are restored before the next case sets its own. A
    // nullopt unsets the variable, which is not the same as setting it to an empty string.
    EnvGuard env;
    env.set("LANGUAGE", c.language);
    env.set("LC_ALL", c.lc_all);
    env.set("LC_MESSAGES", c.lc_messages);
    env.set("LANG", c.lang);
    EXPECT_EQ(default_language(), c.expected);
    EXPECT_EQ(default_settings().lang, c.expected);
  }
}

TEST(Settings, DefaultsLayout) {
  EnvGuard env;
  clear_language(env);
  EXPECT_EQ(settings_to_json(default_settings()), fixture("default_settings.json"));
}

TEST(Settings, RoundTripKeepsEveryField) {
  Settings s;
  s.lang = Language::Fr;
  s.theme = Theme::Light;
  s.recent = {{"/a.ttf", "/b.ttf"}, {"/c.ufo"}, {}};
  // 50.5 has an exact binary form, so the equality below does not depend on how floats are rounded
  // in the text.
  s.window_w = 50.5f;
  s.window_h = 1e6f;  // kept as read: clamping is not the settings' job
  s.points = true;
  s.context = false;
  s.ghost = false;
  // parse_settings_text returns an optional, and an empty one never equals a value, so a refused
  // text fails here too.
  EXPECT_EQ(parse_settings_text(settings_to_json(s)), s);
}

TEST(Settings, Reading) {
  EnvGuard env;
  clear_language(env);
  // Built after the variables are cleared, since default_settings() takes its language from them.
  // The expected values start from the defaults because members absent from the text keep theirs.
  Settings light = default_settings();
  light.theme = Theme::Light;
  Settings array_form = light;
  array_form.lang = Language::Fr;
  array_form.recent = {{"/x"}};
  struct Case {
    std::string text;
    std::optional<Settings> expected;
  };
  // Unknown members are skipped, but a known one with a wrong type, an unknown name for its value
  // or a second occurrence refuses the whole text. Value names are matched with their case: "Fr"
  // is read, "fr" is not. The array of nine elements has one more than the eight fields there are.
  const Case cases[] = {
      {"{\"theme\": \"Light\"}", light},
      {"{\"theme\": \"Light\", \"unknown\": [1, {\"a\": null}]}", light},
      {"[\"Fr\", \"Light\", [[\"/x\"]]]", array_form},
      {"{\"lang\": \"fr\"}", std::nullopt},
      {"{\"lang\": \"French\"}", std::nullopt},
      {"{\"theme\": \"Light\", \"theme\": \"Dark\"}", std::nullopt},
      {"{\"points\": null}", std::nullopt},
      {"{\"points\": 1}", std::nullopt},
      {"{\"window_w\": \"1380\"}", std::nullopt},
      {"{\"recent\": [\"/a\"]}", std::nullopt},
      {"[\"En\", \"Dark\", [], 1, 2, true, true, true, 9]", std::nullopt},
      {"{} x", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(parse_settings_text(c.text), c.expected);
  }
}

TEST(Settings, HugeWindowSizeReadsAsInfinityAndIsSavedReadably) {
  EnvGuard env;
  clear_language(env);
  // 1e39 is a valid JSON number but lies beyond the largest float, about 3.4e38, so it becomes
  // infinity when narrowed.
  std::optional<Settings> s = parse_settings_text("{\"window_w\": 1e39, \"recent\": [[\"/a\"]]}");
  ASSERT_TRUE(s);
  EXPECT_TRUE(std::isinf(s->window_w));
  std::optional<Settings> again = parse_settings_text(settings_to_json(*s));
  ASSERT_TRUE(again);  // the recent documents survive the next start
  // JSON cannot express infinity, so the size is not kept: 1380 is read back in its place.
  EXPECT_EQ(again->window_w, 1380.0f);
  EXPECT_EQ(again->recent, s->recent);
}

TEST(Settings, LoadAndSaveInTheDataFolder) {
  TempDataDir tmp;
  EnvGuard env;
  clear_language(env);
  // The path lies in the temporary folder because TempDataDir has set the data folder's variable,
  // so the settings of whoever runs the tests are not touched.
  EXPECT_EQ(settings_path(), tmp.path() / "settings.json");
  EXPECT_EQ(load_settings(), default_settings());  // no file yet

  Settings s = default_settings();
  s.theme = Theme::Light;
  s.recent = {{"/a.ttf"}};
  write_bytes(tmp.path() / "settings.json", "old");
  // Both names now lead to the same file on disk, so a save that wrote into it in place would
  // change what "other-name" reads.
  fs::create_hard_link(tmp.path() / "settings.json", tmp.path() / "other-name");
  save_settings(s);
  EXPECT_EQ(load_settings(), s);
  // Replaced by a rename, never rewritten in place; no temporary file left.
  EXPECT_EQ(read_bytes(tmp.path() / "other-name"), "old");
  EXPECT_EQ(folder_names(tmp.path()), (std::set<std::string>{"other-name", "settings.json"}));

  // The theme is valid and differs from the default, so getting the defaults back shows that it
  // was not kept apart from the bad language.
  write_bytes(tmp.path() / "settings.json", "{\"lang\": \"Klingon\", \"theme\": \"Light\"}");
  EXPECT_EQ(load_settings(), default_settings());  // rejected as a whole
  write_bytes(tmp.path() / "settings.json", "{\"theme\": \"\xFF\"}");
  EXPECT_EQ(load_settings(), default_settings());
}

TEST(Settings, FailedSaveIsSilentAndKeepsTheOldFile) {
  TempDataDir tmp;
  const fs::path path = tmp.path() / "settings.json";
  write_bytes(path, "{\"theme\": \"Light\"}");
  Settings many = default_settings();
  // Ten distinct paths of 1000 characters, from "aaa..." to "jjj...", make more than 10000 bytes
  // of text, well past the 4096 allowed below.
  for (int i = 0; i < 10; ++i) many.recent.push_back({std::string(1000, 'a' + i)});
  {
    // The limit covers the whole process and ends with this block. Without the block it would also
    // cut short the later save, which has to succeed.
    FileSizeLimit full(4096);
    save_settings(many);
  }
  EXPECT_EQ(read_bytes(path), "{\"theme\": \"Light\"}");
  EXPECT_EQ(folder_names(tmp.path()), std::set<std::string>{"settings.json"});  // no partial file left
  // A symbolic link at the old fixed temporary name is never written through.
  write_bytes(tmp.path() / "victim", "untouched");
  fs::create_symlink(tmp.path() / "victim", tmp.path() / "settings.json.tmp");
  save_settings(many);
  EXPECT_EQ(load_settings(), many);
  EXPECT_EQ(read_bytes(tmp.path() / "victim"), "untouched");
}

TEST(Settings, PushRecent) {
  std::vector<std::vector<std::string>> recent;
  // The newest goes first, so position i now holds "/f" followed by 9 - i: "/f9" at 0, "/f4" at 5
  // and "/f0" last.
  for (int i = 0; i < 10; ++i) push_recent(recent, {"/f" + std::to_string(i)});
  ASSERT_EQ(recent.size(), 10u);
  EXPECT_EQ(recent.front(), std::vector<std::string>{"/f9"});

  // Position 5 moves to the front, not duplicated.
  push_recent(recent, {"/f4"});
  ASSERT_EQ(recent.size(), 10u);
  EXPECT_EQ(recent[0], std::vector<std::string>{"/f4"});
  // Only the entries that stood before "/f4" move down by one: "/f5" goes from 4 to 5, while "/f3"
  // stays at 6.
  EXPECT_EQ(recent[5], std::vector<std::string>{"/f5"});
  EXPECT_EQ(std::count(recent.begin(), recent.end(), std::vector<std::string>{"/f4"}), 1);

  // An eleventh distinct document drops the oldest.
  push_recent(recent, {"/new"});
  ASSERT_EQ(recent.size(), 10u);
  // "/f0" was last and is gone, which leaves "/f1" at the end.
  EXPECT_EQ(recent.back(), std::vector<std::string>{"/f1"});

  // The same paths in another order are another document.
  push_recent(recent, {"/a", "/b"});
  push_recent(recent, {"/b", "/a"});
  EXPECT_EQ(recent[0], (std::vector<std::string>{"/b", "/a"}));
  EXPECT_EQ(recent[1], (std::vector<std::string>{"/a", "/b"}));
}

// Recent is read from whatever folder the program starts in: a document
// opened by a relative path (`make run` opens examples/Specimen.tarvenel)
// is kept by its absolute one.
TEST(Settings, PushRecentKeepsAbsolutePaths) {
  namespace fs = std::filesystem;
  // The current folder belongs to the whole process, so it is noted here and put back for the
  // tests that follow.
  const fs::path here = fs::current_path();
  const fs::path base = fs::temp_directory_path();
  fs::current_path(base);
  std::vector<std::vector<std::string>> recent;
  // A relative path is resolved against the folder current at the time of the call, so this has to
  // run before the return to `here`. The second path also loses its "." and "a/.." parts, and the
  // absolute one is kept as given.
  push_recent(recent, {"examples/Specimen.tarvenel", "./a/../B.ufo", "/abs/c.ttf"});
  fs::current_path(here);
  // Comes after the folder is put back: a failed ASSERT returns at once and would otherwise leave
  // the process in the temporary folder.
  ASSERT_EQ(recent.size(), 1u);
  EXPECT_EQ(recent[0], (std::vector<std::string>{(base / "examples" / "Specimen.tarvenel").string(),
                                                 (base / "B.ufo").string(), "/abs/c.ttf"}));
}

}  // namespace
}  // namespace settings_test
}  // namespace tv
