/*
 * Carries the process from its arguments to its exit status. The line is parsed once, then one of
 * four ends is taken: help, version, joins report or window. The last two and the error dialog are
 * reached through ProgramParts, so a caller can supply other callables. Order matters: parsing may
 * set the data folder, which is settled before the settings are loaded. A failure travels back as
 * a Status and becomes one line on standard error.
 */
#include "control/main/entry.h"

#include <algorithm>
#include <iostream>
#include <thread>

#include "control/app/messages.h"
#include "control/main/cli.h"
#include "control/main/seams.h"
#include "control/main/window_size.h"
#include "control/review/settings.h"
#include "control/review/store.h"
#include "control/source/path_text.h"
#include "core/fontbuild/compiler.h"

namespace tv {

// Judges by the extension alone, without opening a file; an empty list gives false.
bool opens_a_source(const std::vector<std::string>& paths) {
  return std::any_of(paths.begin(), paths.end(), [](const std::string& path) {
    return !is_compiled_extension(file_extension(path));
  });
}

ProgramParts program_parts() {
  ProgramParts parts;
  parts.run_links_report = run_links_report;
  parts.run_window = [](WindowStart start) {
    // The interpreter's start-up is paid here, off the interface thread,
    // rather than by the first context build; a window of compiled fonts
    // alone, or of none, never builds and leaves it for the first source.
    if (opens_a_source(start.options.font_paths)) std::thread(start_compiler).detach();
    // The paths are examined above because `start` is given away here. The thread is detached, so
    // the window does not wait for the compiler.
    return run_window(std::move(start));
  };
  parts.show_error = [](const std::string& title, const std::string& text) {
    desktop_dialogs()->show_error(title, text);
  };
  return parts;
}

std::string display_failure_text(bool english) {
  return english ? "Could not initialise the display (a Metal, Vulkan or DirectX 12 capable "
                   "graphics card is required)."
                 : "Impossible d'initialiser l'affichage (carte graphique compatible Metal, "
                   "Vulkan ou DirectX 12 requise).";
}

Status run_program(const std::vector<std::string>& args, const ProgramParts& parts) {
  CliParse parse = parse_command_line(args);
  if (parse.action == CliAction::Help) {
    std::cout << help_text(help_english(parse)) << std::flush;
    return ok_status();
  }
  if (parse.action == CliAction::Version) {
    std::cout << version_text() << std::flush;
    return ok_status();
  }
  CliOptions& options = parse.options;
  settle_data_dir();  // before anything names a path inside it
  // The built-in report part ends the process itself with its own exit code, so this call returns
  // only with other parts.
  if (options.report_path)
    return parts.run_links_report(options.font_paths, *options.report_path, cli_english(options));

  const Settings settings = load_settings();
  const auto [width, height] =
      initial_window_size(options.size, settings.window_w, settings.window_h);
  // Copied before `options` is moved into `start`; the failure dialog below still needs it.
  const std::optional<bool> start_language = options.language;
  WindowStart start;
  start.options = std::move(options);
  start.width = width;
  start.height = height;
  Status window = parts.run_window(std::move(start));
  if (!window.ok()) {
    const bool english = program_language(start_language, settings) == Language::En;
    parts.show_error(std::string(kAppName),
                     display_failure_text(english) + "\n\n" + word(window.message(), english));
  }
  // Returned even after the dialog, so program_entry also prints the message and gives status 1.
  return window;
}

int program_entry(int argc, char** argv) {
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
  const Status status = run_program(args, program_parts());
  if (!status.ok()) {
    // run_program keeps its parse to itself, so the line is parsed again for the language, which
    // also applies --data= a second time.
    const bool english = cli_english(parse_command_line(args).options);
    std::cerr << (english ? "Error: " : "Erreur : ") << word(status.message(), english) << '\n';
    return 1;
  }
  return 0;
}

}  // namespace tv
