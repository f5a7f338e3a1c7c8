#pragma once
// The hand-written command-line parser, its help and version texts.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "control/app/cli_options.h"
#include "control/app/product.h"

namespace tv {

inline constexpr std::string_view kAppId = "tarvenel-control";

// What the command line asks for: run with the options, or print a text and
// end (help and version act when they are met; later arguments are unread).
enum class CliAction { Run, Help, Version };

struct CliParse {
  CliAction action = CliAction::Run;
  CliOptions options;  // what was parsed up to the end, or up to help/version
  // The last --lang= of the whole line, read past help/version too: the help
  // is printed in the language asked anywhere on the line.
  std::optional<bool> text_language;
};

// One option of the parser's table: its name ("--lang=" takes a value),
// the value's form and what it does in each language, and its effect.
struct CliOption {
  std::string_view name;
  std::string_view value_fr, value_en;  // empty for a flag
  std::string_view help_fr, help_en;
  void (*apply)(CliParse& parse, std::string_view value);
};
// Every option the parser accepts, in the order the help lists them.
const std::vector<CliOption>& cli_options();

// Parses the arguments (without the program name) left to right. `--data=`
// sets TARVENEL_CONTROL_DATA in the process environment as soon as it is met.
// Never fails: unknown "--" options are ignored, malformed values handled
// option by option.
CliParse parse_command_line(const std::vector<std::string>& args);

// The language of a command-line text, as of the window: --lang= when
// given, else the settings file's, else the environment's.
bool cli_english(const CliOptions& options);
// The language the help text of `parse` is printed in: the line's --lang=,
// wherever it stands, else as `cli_english`.
bool help_english(const CliParse& parse);

// "Tarvenel Control 1.2.0\n"
std::string version_text();
// The version line, the usage line, every option of the table and the
// key-script forms, each line ending in a line break.
std::string help_text(bool english);

}  // namespace tv
