#include "control/ui/desktop_dialogs.h"

#include <SDL.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <iostream>

namespace tv {

namespace {

std::string patterns(const FileFilter& filter) {
  std::string out;
  for (const std::string& ext : filter.extensions) {
    if (!out.empty()) out += ' ';
    out += "*." + ext;
  }
  return out;
}

std::vector<std::string> zenity_filters(const std::vector<FileFilter>& filters) {
  std::vector<std::string> args;
  for (const FileFilter& f : filters) args.push_back("--file-filter=" + f.name + " | " + patterns(f));
  return args;
}

// kdialog takes "patterns|name" filters, one a line.
std::string kdialog_filter(const std::vector<FileFilter>& filters) {
  std::string out;
  for (const FileFilter& f : filters) {
    if (!out.empty()) out += '\n';
    out += patterns(f) + '|' + f.name;
  }
  return out;
}

}  // namespace

std::vector<std::string> open_files_command(DialogTool tool, std::string_view title,
                                            const std::vector<FileFilter>& filters,
                                            bool several) {
  if (tool == DialogTool::Zenity) {
    std::vector<std::string> argv = {"zenity", "--file-selection",
                                     "--title=" + std::string(title)};
    if (several) {
      argv.push_back("--multiple");
      argv.push_back("--separator=\n");
    }
    for (std::string& f : zenity_filters(filters)) argv.push_back(std::move(f));
    return argv;
  }
  std::vector<std::string> argv = {"kdialog", "--title", std::string(title), "--getopenfilename",
                                   "."};
  if (!filters.empty()) argv.push_back(kdialog_filter(filters));
  if (several) {
    argv.push_back("--multiple");
    argv.push_back("--separate-output");
  }
  return argv;
}

std::vector<std::string> choose_folder_command(DialogTool tool, std::string_view title) {
  if (tool == DialogTool::Zenity)
    return {"zenity", "--file-selection", "--directory", "--title=" + std::string(title)};
  return {"kdialog", "--title", std::string(title), "--getexistingdirectory", "."};
}

std::vector<std::string> save_file_command(DialogTool tool, std::string_view title,
                                           std::string_view proposed_name,
                                           const FileFilter& filter) {
  if (tool == DialogTool::Zenity) {
    std::vector<std::string> argv = {"zenity", "--file-selection", "--save",
                                     "--confirm-overwrite", "--title=" + std::string(title),
                                     "--filename=" + std::string(proposed_name)};
    for (std::string& f : zenity_filters({filter})) argv.push_back(std::move(f));
    return argv;
  }
  return {"kdialog", "--title", std::string(title), "--getsavefilename",
          std::string(proposed_name), kdialog_filter({filter})};
}

std::vector<std::string> output_paths(std::string_view output) {
  std::vector<std::string> paths;
  while (!output.empty()) {
    const std::size_t end = output.find('\n');
    std::string_view line = output.substr(0, end);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (!line.empty()) paths.emplace_back(line);
    if (end == std::string_view::npos) break;
    output.remove_prefix(end + 1);
  }
  return paths;
}

std::optional<std::string> find_on_path(std::string_view program) {
  const char* path = std::getenv("PATH");
  std::string_view dirs = path ? path : "/usr/local/bin:/usr/bin:/bin";
  while (true) {
    const std::size_t colon = dirs.find(':');
    std::string dir(dirs.substr(0, colon));
    if (dir.empty()) dir = ".";
    const std::string candidate = dir + "/" + std::string(program);
    struct stat st;
    if (::stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
        ::access(candidate.c_str(), X_OK) == 0)
      return candidate;
    if (colon == std::string_view::npos) break;
    dirs.remove_prefix(colon + 1);
  }
  return std::nullopt;
}

ToolRun run_tool(const std::vector<std::string>& argv) {
  ToolRun run;
  if (argv.empty()) return run;
  int out[2];
  if (::pipe2(out, O_CLOEXEC) != 0) return run;
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  const pid_t pid = ::fork();
  if (pid < 0) {
    ::close(out[0]);
    ::close(out[1]);
    return run;
  }
  if (pid == 0) {
    ::dup2(out[1], STDOUT_FILENO);
    const int null = ::open("/dev/null", O_RDONLY);
    if (null >= 0) ::dup2(null, STDIN_FILENO);
    ::execvp(args[0], args.data());
    ::_exit(127);
  }
  ::close(out[1]);
  char buffer[4096];
  while (true) {
    const ssize_t n = ::read(out[0], buffer, sizeof buffer);
    if (n > 0) {
      run.output.append(buffer, static_cast<std::size_t>(n));
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      break;
    }
  }
  ::close(out[0]);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (WIFEXITED(status)) run.exit_code = WEXITSTATUS(status);
  return run;
}

void spawn_detached(const std::vector<std::string>& argv) {
  if (argv.empty()) return;
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  const pid_t pid = ::fork();
  if (pid == 0) {
    if (::fork() == 0) {
      ::execvp(args[0], args.data());
      ::_exit(127);
    }
    ::_exit(0);
  }
  if (pid > 0)
    while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
    }
}

DesktopDialogs::DesktopDialogs(void* parent) : parent_(parent) {}

void DesktopDialogs::set_notice_sink(std::function<void(const std::string&)> sink) {
  notice_sink_ = std::move(sink);
}

void DesktopDialogs::show_error(std::string_view title, std::string_view text) {
  const std::string t(title), m(text);
  if (SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, t.c_str(), m.c_str(),
                               static_cast<SDL_Window*>(parent_)) != 0)
    std::cerr << m << '\n';
}

std::optional<std::string> DesktopDialogs::ask_warning(std::string_view title,
                                                       std::string_view text,
                                                       const std::array<std::string, 3>& buttons) {
  const std::string t(title), m(text);
  SDL_MessageBoxButtonData data[3];
  for (int i = 0; i < 3; ++i) {
    data[i].flags = 0;
    data[i].buttonid = i;
    data[i].text = buttons[i].c_str();
  }
  SDL_MessageBoxData box{};
  box.flags = SDL_MESSAGEBOX_WARNING;
  box.window = static_cast<SDL_Window*>(parent_);
  box.title = t.c_str();
  box.message = m.c_str();
  box.numbuttons = 3;
  box.buttons = data;
  int chosen = -1;
  if (SDL_ShowMessageBox(&box, &chosen) != 0) {
    std::cerr << m << '\n';
    return std::nullopt;
  }
  if (chosen < 0 || chosen > 2) return std::nullopt;
  return buttons[chosen];
}

bool DesktopDialogs::ask_yes_no(std::string_view title, std::string_view text) {
  return ask_yes_or_no(title, text, true);
}

bool DesktopDialogs::ask_yes_no_default_no(std::string_view title, std::string_view text) {
  return ask_yes_or_no(title, text, false);
}

bool DesktopDialogs::ask_yes_or_no(std::string_view title, std::string_view text,
                                   bool return_says_yes) {
  const std::string t(title), m(text);
  SDL_MessageBoxButtonData data[2] = {
      {static_cast<Uint32>(SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT |
                           (return_says_yes ? 0 : SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT)),
       0, english_ ? "No" : "Non"},
      {static_cast<Uint32>(return_says_yes ? SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT : 0), 1,
       english_ ? "Yes" : "Oui"},
  };
  SDL_MessageBoxData box{};
  box.flags = SDL_MESSAGEBOX_WARNING;
  box.window = static_cast<SDL_Window*>(parent_);
  box.title = t.c_str();
  box.message = m.c_str();
  box.numbuttons = 2;
  box.buttons = data;
  int chosen = -1;
  if (SDL_ShowMessageBox(&box, &chosen) != 0) return false;
  return chosen == 1;
}

std::optional<DialogTool> DesktopDialogs::tool() {
  if (find_on_path("zenity")) return DialogTool::Zenity;
  if (find_on_path("kdialog")) return DialogTool::KDialog;
  const std::string text =
      english_ ? "no file dialog is available: install zenity or kdialog"
               : "aucune boîte de dialogue de fichiers n'est disponible : installez zenity ou "
                 "kdialog";
  if (notice_sink_) {
    notice_sink_(text);
  } else {
    std::cerr << text << '\n';
  }
  return std::nullopt;
}

std::vector<std::string> DesktopDialogs::run_file_dialog(const std::vector<std::string>& argv) {
  const ToolRun run = run_tool(argv);
  if (run.exit_code != 0) return {};  // cancelled, or the tool failed
  return output_paths(run.output);
}

std::vector<std::string> DesktopDialogs::open_files(std::string_view title,
                                                    const std::vector<FileFilter>& filters,
                                                    bool several) {
  const std::optional<DialogTool> t = tool();
  if (!t) return {};
  std::vector<std::string> paths = run_file_dialog(open_files_command(*t, title, filters, several));
  if (!several && paths.size() > 1) paths.resize(1);
  return paths;
}

std::optional<std::string> DesktopDialogs::choose_folder(std::string_view title) {
  const std::optional<DialogTool> t = tool();
  if (!t) return std::nullopt;
  const std::vector<std::string> paths = run_file_dialog(choose_folder_command(*t, title));
  if (paths.empty()) return std::nullopt;
  return paths.front();
}

SaveChoice DesktopDialogs::save_file(std::string_view title, std::string_view proposed_name,
                                     const FileFilter& filter) {
  const std::optional<DialogTool> t = tool();
  if (!t) return SaveChoice{std::nullopt, true};
  const ToolRun run = run_tool(save_file_command(*t, title, proposed_name, filter));
  // Both tools answer 1 to a cancel; anything else but 0 is a failure.
  if (run.exit_code != 0) return SaveChoice{std::nullopt, run.exit_code != 1};
  const std::vector<std::string> paths = output_paths(run.output);
  if (paths.empty()) return SaveChoice{std::nullopt, false};
  return SaveChoice{paths.front(), false};
}

void DesktopDialogs::copy_text(std::string_view text) {
  const std::string t(text);
  SDL_SetClipboardText(t.c_str());
}

void DesktopDialogs::show_folder(const std::string& folder) {
  spawn_detached({"xdg-open", folder});
}

}  // namespace tv
