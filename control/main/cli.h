#pragma once
// The hand-written command-line parser, its help and version texts.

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
};

// Parses the arguments (without the program name) left to right. `--data=`
// sets TARVENEL_CONTROL_DATA in the process environment as soon as it is met.
// Never fails: unknown "--" options are ignored, malformed values handled
// option by option.
CliParse parse_command_line(const std::vector<std::string>& args);

// "Tarvenel Control 1.2.0\n"
std::string version_text();
// The version line and the three usage lines, each ending in a line break.
std::string help_text();

}  // namespace tv
