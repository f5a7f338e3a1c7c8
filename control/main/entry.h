#pragma once
// The program's front door: parse the command line, then print the help or
// the version, run the batch joins report, or start the window.

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "control/app/cli_options.h"
#include "core/base/result.h"

namespace tv {

// What the window needs to start: the parsed options and the first inner
// size (finite, at least 980 × 640).
struct WindowStart {
  CliOptions options;
  float width = 1380.0f;
  float height = 880.0f;
};

// The parts of the program that the entry hands over to.
struct ProgramParts {
  // The batch joins report, without a window.
  std::function<Status(const std::vector<std::string>& font_paths, const std::string& report,
                       bool english)>
      run_links_report;
  // Runs the window until it closes; the toolkit's error text when the
  // window or its renderer cannot be created.
  std::function<Status(WindowStart)> run_window;
  // A blocking error dialog.
  std::function<void(const std::string& title, const std::string& text)> show_error;
};

// Whether a window opening `paths` will need the compiler: some path is not
// a compiled font. The interpreter starts early only then.
bool opens_a_source(const std::vector<std::string>& paths);

// The parts as built into the program.
ProgramParts program_parts();

// The whole start-up after the program name; an error ends with status 1.
Status run_program(const std::vector<std::string>& args, const ProgramParts& parts);

// The process entry: status 0 after a normal end; otherwise "Error: "
// and the message on standard error, status 1.
int program_entry(int argc, char** argv);

// The first lines of the window-failure dialog, in the settings' language.
std::string display_failure_text(bool english);

}  // namespace tv
