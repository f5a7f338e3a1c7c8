/*
 * Checks the command line from raw arguments to options, then the help text and the language it is
 * written in. Parsing returns an action and an options struct; in the cases here an invalid value
 * raises no error but clears the option, falls back to a default or keeps an earlier value,
 * depending on the option. Parsing also has one effect outside its result, since --data= sets an
 * environment variable, so the tests that touch the environment set it up and clean it afterwards.
 * The help tests walk the parser's own option table, which keeps text and parser in step.
 */
#include "control/main/cli.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <unistd.h>

namespace tv {
namespace cli_test {
namespace {

// One row of the table: arguments in, checks on the parse out. A function is used instead of an
// expected struct so that each row names only the fields it is about.
struct CliCase {
  const char* what;
  std::vector<std::string> args;
  std::function<void(const CliParse&)> check;
};

TEST(ParseCommandLine, EveryRuleOfTheTable) {
  const std::vector<CliCase> cases = {
      {"no arguments", {}, [](const CliParse& p) {
         EXPECT_EQ(p.action, CliAction::Run);
         EXPECT_TRUE(p.options.font_paths.empty());
         EXPECT_FALSE(p.options.size);
         EXPECT_FALSE(p.options.language);
       }},
      {"paths in order, single dash and empty argument are paths",
       {"a.ufo", "-x", "", "--", "--unknown=3", "--nope", "b.ttf"},
       [](const CliParse& p) {
         // Anything starting with two dashes that matches no option is dropped, even a bare "--".
         // A single dash and an empty argument stay in the list, in their original place.
         EXPECT_EQ(p.options.font_paths,
                   (std::vector<std::string>{"a.ufo", "-x", "", "b.ttf"}));
       }},
      {"lang", {"--lang=english"}, [](const CliParse& p) { EXPECT_EQ(p.options.language, true); }},
      {"lang en exactly", {"--lang=en"}, [](const CliParse& p) { EXPECT_EQ(p.options.language, true); }},
      {"lang one letter", {"--lang=e"}, [](const CliParse& p) { EXPECT_EQ(p.options.language, false); }},
      {"lang capitals", {"--lang=EN"}, [](const CliParse& p) { EXPECT_EQ(p.options.language, false); }},
      {"lang empty", {"--lang="}, [](const CliParse& p) { EXPECT_EQ(p.options.language, false); }},
      {"lang later wins", {"--lang=fr", "--lang=en"}, [](const CliParse& p) { EXPECT_EQ(p.options.language, true); }},
      {"theme light", {"--theme=light"}, [](const CliParse& p) { EXPECT_EQ(p.options.theme, true); }},
      {"theme Light", {"--theme=Light"}, [](const CliParse& p) { EXPECT_EQ(p.options.theme, false); }},
      {"size", {"--size=1200x800"}, [](const CliParse& p) {
         // ASSERT leaves only this lambda when the optional is empty, so the lines below never
         // dereference nothing and the remaining cases still run.
         ASSERT_TRUE(p.options.size);
         EXPECT_EQ(p.options.size->first, 1200.0f);
         EXPECT_EQ(p.options.size->second, 800.0f);
       }},
      {"size with fraction", {"--size=800.5x600"}, [](const CliParse& p) {
         ASSERT_TRUE(p.options.size);
         EXPECT_EQ(p.options.size->first, 800.5f);
       }},
      {"size invalid keeps earlier", {"--size=1200x800", "--size=1200", "--size=axb", "--size=x", "--size=1x2x3"},
       [](const CliParse& p) {
         // Four malformed sizes follow the good one: no separator, no numbers, nothing around the
         // x, and one x too many. None of them clears or changes 1200 × 800, unlike --pass, where
         // a bad value clears the earlier one.
         ASSERT_TRUE(p.options.size);
         EXPECT_EQ(p.options.size->first, 1200.0f);
         EXPECT_EQ(p.options.size->second, 800.0f);
       }},
      {"size alone invalid", {"--size=1200"}, [](const CliParse& p) { EXPECT_FALSE(p.options.size); }},
      {"size sign forms", {"--size=+1e3x-5"}, [](const CliParse& p) {
         ASSERT_TRUE(p.options.size);
         // Sign and exponent are accepted, so "+1e3" reads as 1000. Negative sizes pass too: the
         // parser checks the form of a number, not its range.
         EXPECT_EQ(p.options.size->first, 1000.0f);
         EXPECT_EQ(p.options.size->second, -5.0f);
       }},
      {"size two signs", {"--size=+-1x2"}, [](const CliParse& p) { EXPECT_FALSE(p.options.size); }},
      {"size nan and huge accepted as numbers", {"--size=nanx1e60"}, [](const CliParse& p) {
         ASSERT_TRUE(p.options.size);
         // NaN is never equal to itself, so it needs isnan. 1e60 is beyond the largest float,
         // about 3.4e38, and becomes infinity instead of being refused.
         EXPECT_TRUE(std::isnan(p.options.size->first));
         EXPECT_TRUE(std::isinf(p.options.size->second));
       }},
      {"pass plus", {"--pass=+3"}, [](const CliParse& p) { EXPECT_EQ(p.options.pass_number, 3u); }},
      {"pass zero", {"--pass=0"}, [](const CliParse& p) { EXPECT_EQ(p.options.pass_number, 0u); }},
      {"pass letter clears", {"--pass=2", "--pass=2a"}, [](const CliParse& p) { EXPECT_FALSE(p.options.pass_number); }},
      {"pass empty", {"--pass="}, [](const CliParse& p) { EXPECT_FALSE(p.options.pass_number); }},
      {"pass minus", {"--pass=-1"}, [](const CliParse& p) { EXPECT_FALSE(p.options.pass_number); }},
      {"pass plus alone", {"--pass=+"}, [](const CliParse& p) { EXPECT_FALSE(p.options.pass_number); }},
      {"pass max", {"--pass=18446744073709551615"}, [](const CliParse& p) {
         // This is 2^64 - 1, the largest 64-bit value. One more, in the next case, gives no pass
         // number at all rather than wrapping to 0.
         EXPECT_EQ(p.options.pass_number, 18446744073709551615ull);
       }},
      {"pass overflow", {"--pass=18446744073709551616"}, [](const CliParse& p) { EXPECT_FALSE(p.options.pass_number); }},
      {"cell geometry", {"--cell-geometry"}, [](const CliParse& p) { EXPECT_TRUE(p.options.cell_geometry); }},
      {"flags", {"--new-pass", "--points", "--show-old", "--fix", "--links"}, [](const CliParse& p) {
         EXPECT_TRUE(p.options.new_pass);
         EXPECT_TRUE(p.options.points);
         EXPECT_TRUE(p.options.show_old);
         EXPECT_TRUE(p.options.fix);
         EXPECT_TRUE(p.options.joins_mode);
       }},
      {"flags must match exactly", {"--points=1", "--fixes", "--links-report"}, [](const CliParse& p) {
         // A flag with a value, a longer word and a value option without its "=" are all unknown.
         // They set nothing and, having two dashes, are not taken for paths either.
         EXPECT_FALSE(p.options.points);
         EXPECT_FALSE(p.options.fix);
         EXPECT_FALSE(p.options.joins_mode);
         EXPECT_FALSE(p.options.report_path);
         EXPECT_TRUE(p.options.font_paths.empty());
       }},
      {"mode words", {"--mode=todo"}, [](const CliParse& p) { EXPECT_EQ(p.options.mode, ReviewFilter::Todo); }},
      {"mode suspect", {"--mode=suspect"}, [](const CliParse& p) { EXPECT_EQ(p.options.mode, ReviewFilter::Suspect); }},
      {"mode capitals", {"--mode=TODO"}, [](const CliParse& p) { EXPECT_EQ(p.options.mode, ReviewFilter::All); }},
      {"mode empty", {"--mode="}, [](const CliParse& p) { EXPECT_EQ(p.options.mode, ReviewFilter::All); }},
      {"two tabs", {"--tab=fix", "--tab=font"}, [](const CliParse& p) {
         // One option feeds two fields: "fix" names a tab of the list and "font" a tab of the side
         // panel, so the second use does not undo the first.
         EXPECT_EQ(p.options.list_tab, ListTab::Fix);
         EXPECT_EQ(p.options.side_tab, SideTab::Font);
       }},
      {"tab empty or unknown", {"--tab=", "--tab=Groups"}, [](const CliParse& p) {
         EXPECT_FALSE(p.options.list_tab);
         EXPECT_FALSE(p.options.side_tab);
       }},
      {"keys trimmed, blanks dropped",
       {"--keys=\xC2\xA0space ,   ,x,,enter\xE3\x80\x80"}, [](const CliParse& p) {
         // The value splits into five parts, of which two are blank. Trimming covers Unicode
         // spaces as well: the bytes C2 A0 are a no-break space and E3 80 80 an ideographic one.
         EXPECT_EQ(p.options.key_script, (std::vector<std::string>{"space", "x", "enter"}));
       }},
      {"keys replaced whole", {"--keys=a,b", "--keys=c"}, [](const CliParse& p) {
         EXPECT_EQ(p.options.key_script, (std::vector<std::string>{"c"}));
       }},
      {"values kept as given",
       {"--compare=old.ufo", "--import=r.json", "--glyph=a.sc", "--group=Grec", "--note= x ",
        "--export=e.json", "--screenshot=s.png", "--links-report=r.tsv"},
       [](const CliParse& p) {
         EXPECT_EQ(p.options.previous_version, "old.ufo");
         EXPECT_EQ(p.options.import, "r.json");
         EXPECT_EQ(p.options.glyph, "a.sc");
         EXPECT_EQ(p.options.group, "Grec");
         // Unlike the parts of --keys, a note keeps its outer spaces.
         EXPECT_EQ(p.options.note, " x ");
         EXPECT_EQ(p.options.export_path, "e.json");
         EXPECT_EQ(p.options.screenshot_path, "s.png");
         EXPECT_EQ(p.options.report_path, "r.tsv");
       }},
      {"empty values are values", {"--glyph=", "--links-report="}, [](const CliParse& p) {
         EXPECT_EQ(p.options.glyph, "");
         // An empty value still counts as given, so report_path holds an empty string here,
         // whereas "--links-report" without "=" leaves it unset.
         EXPECT_EQ(p.options.report_path, "");
       }},
      {"help stops reading", {"a.ufo", "-h", "b.ufo", "--lang=en"}, [](const CliParse& p) {
         // Arguments before -h are kept; the path and the language after it do not reach the
         // options. In the same way --version wins over a later --help because it comes first.
         EXPECT_EQ(p.action, CliAction::Help);
         EXPECT_EQ(p.options.font_paths, (std::vector<std::string>{"a.ufo"}));
         EXPECT_FALSE(p.options.language);
       }},
      {"long help", {"--help"}, [](const CliParse& p) { EXPECT_EQ(p.action, CliAction::Help); }},
      {"version", {"--version", "--help"}, [](const CliParse& p) { EXPECT_EQ(p.action, CliAction::Version); }},
  };
  for (const CliCase& c : cases) {
    SCOPED_TRACE(c.what);
    c.check(parse_command_line(c.args));
  }
}

TEST(ParseCommandLine, DataFolderIsSetWhenMet) {
  ::unsetenv("TARVENEL_CONTROL_DATA");
  // The variable is set while the arguments are being read, so the folder before --help counts and
  // the one after it is never reached.
  CliParse p = parse_command_line({"--data=/tmp/one", "--help", "--data=/tmp/two"});
  EXPECT_EQ(p.action, CliAction::Help);
  ASSERT_NE(std::getenv("TARVENEL_CONTROL_DATA"), nullptr);
  EXPECT_STREQ(std::getenv("TARVENEL_CONTROL_DATA"), "/tmp/one");

  // An empty value sets the variable to an empty string; getenv then returns a pointer to "" and
  // not null, which tells it apart from an unset variable.
  parse_command_line({"--data="});
  ASSERT_NE(std::getenv("TARVENEL_CONTROL_DATA"), nullptr);
  EXPECT_STREQ(std::getenv("TARVENEL_CONTROL_DATA"), "");
  ::unsetenv("TARVENEL_CONTROL_DATA");
}

TEST(HelpText, ListsEveryOptionOfTheParserInEachLanguage) {
  EXPECT_EQ(version_text(), "Tarvenel Control 1.2.0\n");
  const std::string fr = help_text(false), en = help_text(true);
  // Searching backwards from position 0 can only match at the very start, so this tests a prefix
  // without scanning the whole text.
  EXPECT_EQ(fr.rfind("Tarvenel Control 1.2.0\nusage : tarvenel-control [fonte…] [option…]\n", 0), 0u);
  EXPECT_EQ(en.rfind("Tarvenel Control 1.2.0\nusage: tarvenel-control [font…] [option…]\n", 0), 0u);
  ASSERT_GE(cli_options().size(), 23u);  // -h is --help
  for (const CliOption& o : cli_options()) {
    SCOPED_TRACE(o.name);
    // Each option on a line of its own: its name, its value's form, its use.
    const std::string line_fr = "\n  " + std::string(o.name) + std::string(o.value_fr) + " ";
    // The newline and two spaces in front and the space behind pin the whole entry. Without them
    // "--links" would also be found inside "--links-report=".
    const std::string line_en = "\n  " + std::string(o.name) + std::string(o.value_en) + " ";
    EXPECT_NE(fr.find(line_fr), std::string::npos);
    EXPECT_NE(en.find(line_en), std::string::npos);
    // The closing newline makes the description end its line, so text added after it would fail.
    EXPECT_NE(fr.find(std::string(o.help_fr) + "\n"), std::string::npos);
    EXPECT_NE(en.find(std::string(o.help_en) + "\n"), std::string::npos);
    EXPECT_NE(o.help_fr, o.help_en);
  }
  // The key script's forms, and no French in the English text.
  for (const char* form : {"text:", "click:X;Y", "hover:X;Y", "mark:X;Y;style;note", "zoom:F@X;Y"}) {
    EXPECT_NE(fr.find(form), std::string::npos) << form;
    EXPECT_NE(en.find(form), std::string::npos) << form;
  }
  // The space before a colon is French typography, as in "usage :", so it counts as a trace of
  // French like the accents.
  for (const char* accent : {"é", "è", "à", "ç", " :"}) EXPECT_EQ(en.find(accent), std::string::npos) << accent;
}

TEST(HelpText, EveryOptionOfTheTableIsParsed) {
  // A value or flag the parser knows never becomes a font path.
  for (const CliOption& o : cli_options()) {
    // Parsing it here would also leave the variable set for whatever runs later in the process.
    if (o.name == "--data=") continue;  // sets the environment, tested above
    SCOPED_TRACE(o.name);
    // Names ending in "=" take a value and get "en"; flags are passed as they stand. The value
    // need not be valid for the option, since only the absence of a font path is checked.
    const std::string arg = std::string(o.name) + (o.name.back() == '=' ? "en" : "");
    const CliParse p = parse_command_line({arg});
    EXPECT_TRUE(p.options.font_paths.empty());
  }
  EXPECT_EQ(parse_command_line({"--links-report=r.tsv"}).options.report_path, "r.tsv");
  EXPECT_EQ(parse_command_line({"--keys=a, space"}).options.key_script,
            (std::vector<std::string>{"a", "space"}));
  EXPECT_EQ(parse_command_line({"-h"}).action, CliAction::Help);
}

// Three sources are tried in order: --lang= on the line, then the settings file in the data
// folder, then the environment. Each step below sets a lower source to the opposite language where
// it can, so a pass shows which one decided.
TEST(HelpText, SpeaksTheLanguageOfTheLineOrOfTheEnvironment) {
  const char* saved = std::getenv("LC_ALL");
  // The text is copied because setenv may invalidate the pointer from getenv. After that the
  // pointer itself is only compared with null, to know whether there was a value to restore.
  const std::string keep = saved ? saved : "";
  const char* saved_language = std::getenv("LANGUAGE");
  const std::string keep_language = saved_language ? saved_language : "";
  ::unsetenv("LANGUAGE");
  // A data folder without settings: the environment decides.
  const std::filesystem::path data =
      std::filesystem::temp_directory_path() / ("tv-cli-lang-" + std::to_string(::getpid()));
  // The process id in the name keeps test runs at the same time from sharing a settings file.
  std::filesystem::create_directories(data);
  ::setenv("TARVENEL_CONTROL_DATA", data.c_str(), 1);
  EXPECT_EQ(parse_command_line({"--lang=en", "--help"}).options.language, true);
  ::setenv("LC_ALL", "en_GB.UTF-8", 1);
  // Default options carry no language, and the folder is still empty, so LC_ALL is all that is
  // left to decide.
  EXPECT_TRUE(cli_english(CliOptions{}));
  EXPECT_FALSE(cli_english(parse_command_line({"--lang=fr"}).options));
  ::setenv("LC_ALL", "fr_FR.UTF-8", 1);
  EXPECT_FALSE(cli_english(CliOptions{}));
  EXPECT_TRUE(cli_english(parse_command_line({"--lang=en"}).options));
  // Help stops reading the options, but its text speaks the line's --lang=
  // wherever it stands; the last one counts.
  EXPECT_TRUE(help_english(parse_command_line({"--help", "--lang=en"})));
  // The options themselves stop at -h, so help_english relies on a language that the parse keeps
  // apart from them; cli_english sees only the options.
  EXPECT_TRUE(help_english(parse_command_line({"-h", "a.ufo", "--lang=fr", "--lang=en"})));
  EXPECT_FALSE(help_english(parse_command_line({"--lang=en", "--help", "--lang=fr"})));
  // No --lang= on the line and no settings yet: the French LC_ALL decides.
  EXPECT_FALSE(help_english(parse_command_line({"--help"})));
  // A settings file speaks before the environment.
  std::ofstream(data / "settings.json") << R"({"lang": "En"})";
  // LC_ALL is still French, so English can only come from the file. The temporary stream that
  // wrote it is destroyed at the end of its statement, which flushes the text before this read.
  // "En" is accepted here, while --lang=EN on the line is not English.
  EXPECT_TRUE(help_english(parse_command_line({"--help"})));
  EXPECT_TRUE(cli_english(CliOptions{}));
  // The line still wins over the file, which says English.
  EXPECT_FALSE(cli_english(parse_command_line({"--lang=fr"}).options));
  ::unsetenv("TARVENEL_CONTROL_DATA");
  std::filesystem::remove_all(data);
  // LANGUAGE was removed at the start, so it needs putting back only if it existed. LC_ALL was
  // overwritten, so it must be either restored or removed.
  if (saved_language) ::setenv("LANGUAGE", keep_language.c_str(), 1);
  if (saved) ::setenv("LC_ALL", keep.c_str(), 1);
  else ::unsetenv("LC_ALL");
}

}  // namespace
}  // namespace cli_test
}  // namespace tv
