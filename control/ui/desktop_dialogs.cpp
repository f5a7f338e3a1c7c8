/*
 * Shows message boxes and file choosers, and hands text to the clipboard and folders to the
 * desktop. A file chooser is a zenity or kdialog child process: one function builds its argument
 * list, run_tool waits for it and gathers its output, and another function reads the result.
 * Message boxes go through an ordered list of layers, SDL first and then the same tools, until one
 * gives an answer. Each command builder and the reader of its result must agree on button order
 * and exit codes. After a dialog, the input that queued up behind it is thrown away.
 */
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

#include "control/ui/stop_signals.h"

namespace tv {

namespace {

// Extensions png and svg give "*.png *.svg"; an empty list gives an empty string.
std::string patterns(const FileFilter& filter) {
  std::string out;
  for (const std::string& ext : filter.extensions) {
    if (!out.empty()) out += ' ';
    out += "*." + ext;
  }
  return out;
}

// One argument for each filter, in zenity's "name | patterns" form.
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

// Each element reaches the program as one argument, with no shell between, so titles and filter
// names with spaces or quotes need no escaping.
std::vector<std::string> open_files_command(DialogTool tool, std::string_view title,
                                            const std::vector<FileFilter>& filters,
                                            bool several) {
  if (tool == DialogTool::Zenity) {
    std::vector<std::string> argv = {"zenity", "--file-selection",
                                     "--title=" + std::string(title)};
    if (several) {
      argv.push_back("--multiple");
      // Zenity's own separator is "|", which a file name may contain. The argument holds a real
      // line break, so that output_paths can split the answer.
      argv.push_back("--separator=\n");
    }
    for (std::string& f : zenity_filters(filters)) argv.push_back(std::move(f));
    return argv;
  }
  std::vector<std::string> argv = {"kdialog", "--title", std::string(title), "--getopenfilename",
                                   "."};
  // kdialog reads its arguments by position: the filter counts as one only after the start folder
  // ".".
  if (!filters.empty()) argv.push_back(kdialog_filter(filters));
  if (several) {
    argv.push_back("--multiple");
    // Puts each path on its own line, the form output_paths expects.
    argv.push_back("--separate-output");
  }
  return argv;
}

std::vector<std::string> choose_folder_command(DialogTool tool, std::string_view title) {
  if (tool == DialogTool::Zenity)
    return {"zenity", "--file-selection", "--directory", "--title=" + std::string(title)};
  return {"kdialog", "--title", std::string(title), "--getexistingdirectory", "."};
}

// The proposed name goes in as the initial selection. Only zenity is given an explicit flag to
// confirm an overwrite.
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

// Gives one path for each non-empty line and drops a carriage return at its end: "a\r\n\nb" gives
// "a" and "b". Spaces are kept, since they may belong to a file name.
std::vector<std::string> output_paths(std::string_view output) {
  std::vector<std::string> paths;
  while (!output.empty()) {
    const std::size_t end = output.find('\n');
    // Without a further line break, end is npos and substr takes all that is left, so an
    // unterminated last line still counts.
    std::string_view line = output.substr(0, end);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (!line.empty()) paths.emplace_back(line);
    if (end == std::string_view::npos) break;
    output.remove_prefix(end + 1);
  }
  return paths;
}

// Walks PATH in order, as execvp does, and gives the first match. "/usr/bin::/bin" tries /usr/bin,
// then the current folder for the empty entry, then /bin.
std::optional<std::string> find_on_path(std::string_view program) {
  const char* path = std::getenv("PATH");
  std::string_view dirs = path ? path : "/usr/local/bin:/usr/bin:/bin";
  while (true) {
    const std::size_t colon = dirs.find(':');
    std::string dir(dirs.substr(0, colon));
    if (dir.empty()) dir = ".";
    const std::string candidate = dir + "/" + std::string(program);
    struct stat st;
    // A folder usually passes the X_OK test too, hence the check for a regular file.
    if (::stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
        ::access(candidate.c_str(), X_OK) == 0)
      return candidate;
    if (colon == std::string_view::npos) break;
    dirs.remove_prefix(colon + 1);
  }
  return std::nullopt;
}

// Runs the program and blocks until it ends. exit_code is set only on a normal exit; if the pipe
// or fork fails, or a signal kills the child, it keeps its initial value, which the callers read
// as a failure.
ToolRun run_tool(const std::vector<std::string>& argv) {
  ToolRun run;
  if (argv.empty() || stop_signal_received()) return run;
  int out[2];
  // Close-on-exec keeps both pipe ends out of the program started. The copy that dup2 makes on
  // standard output does not inherit the flag, so that one stays open.
  if (::pipe2(out, O_CLOEXEC) != 0) return run;
  // The pointers borrow from argv, which outlives the call. The list is built before the fork, so
  // the child allocates nothing, and execvp needs the null at its end.
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  const pid_t pid = ::fork();
  if (pid < 0) {
    ::close(out[0]);
    ::close(out[1]);
    return run;
  }
  // The child leaves through _exit if exec fails, so it neither flushes the parent's copied stream
  // buffers nor runs its exit handlers. 127 is the shell's code for a command not found.
  if (pid == 0) {
    ::dup2(out[1], STDOUT_FILENO);
    // The tool gets an empty standard input and so cannot take what is typed in the terminal.
    const int null = ::open("/dev/null", O_RDONLY);
    if (null >= 0) ::dup2(null, STDIN_FILENO);
    ::execvp(args[0], args.data());
    ::_exit(127);
  }
  ::close(out[1]);
  // The parent's write end had to be closed first: while it stays open, read would never report
  // the end of the output.
  char buffer[4096];
  while (true) {
    // The output is drained before waitpid. Waiting first could hang for good, with the child
    // blocked on a full pipe.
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

// Starts a program without waiting for it to finish. The first child forks again and exits at
// once, so the wait below is short; the grandchild is then adopted and reaped by the system and
// leaves no zombie here. A failed start is not reported.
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

// Gives the index of the chosen button, or none when SDL could not show the box, which lets the
// next layer try.
std::optional<int> sdl_message_box(void* parent, const MessageBox& box) {
  const int n = static_cast<int>(box.buttons.size());
  // The entries point into the strings of box, so both must live until SDL_ShowMessageBox returns.
  std::vector<SDL_MessageBoxButtonData> data(box.buttons.size());
  for (int i = 0; i < n; ++i) {
    data[i].flags = 0;
    // The two tests are independent: one button can answer both Return and Escape, as the single
    // OK of show_error does.
    if (i == box.default_button) data[i].flags |= SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT;
    if (i == box.cancel_button) data[i].flags |= SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT;
    data[i].buttonid = i;
    data[i].text = box.buttons[i].c_str();
  }
  SDL_MessageBoxData m{};
  m.flags = box.error ? SDL_MESSAGEBOX_ERROR : SDL_MESSAGEBOX_WARNING;
  m.window = static_cast<SDL_Window*>(parent);
  m.title = box.title.c_str();
  m.message = box.text.c_str();
  m.numbuttons = n;
  m.buttons = data.data();
  int chosen = -1;
  if (SDL_ShowMessageBox(&m, &chosen) != 0) return std::nullopt;
  // Closed by the window manager: as Escape.
  if (chosen < 0 || chosen >= n) return box.cancel_button;
  return chosen;
}

// Builds the command whose result message_box_answer decodes; a change to which button takes which
// role must be made in both. With two or more buttons, cancel_button must be a valid index.
std::vector<std::string> message_box_command(DialogTool tool, const MessageBox& box) {
  const std::size_t n = box.buttons.size();
  const auto label = [&](int i) { return box.buttons[static_cast<std::size_t>(i)]; };
  if (tool == DialogTool::Zenity) {
    // Without markup, characters such as & and < in the text are shown as they are instead of
    // being parsed.
    std::vector<std::string> argv = {"zenity", "--title=" + box.title, "--text=" + box.text,
                                     "--no-markup"};
    if (n <= 1) {
      argv.insert(argv.begin() + 1, box.error ? "--error" : "--warning");
      if (n == 1) argv.push_back("--ok-label=" + label(0));
      return argv;
    }
    // The question: OK is the first button that is not the cancel one,
    // Cancel the cancel one, and any third an extra button.
    argv.insert(argv.begin() + 1, "--question");
    // With {"No", "Yes"} and cancel 0, OK becomes button 1, "Yes". With three buttons and cancel
    // 2, OK is button 0 and button 1 becomes the extra one.
    const int ok = box.cancel_button == 0 ? 1 : 0;
    argv.push_back("--ok-label=" + label(ok));
    argv.push_back("--cancel-label=" + label(box.cancel_button));
    for (int i = 0; i < static_cast<int>(n); ++i)
      if (i != ok && i != box.cancel_button) argv.push_back("--extra-button=" + label(i));
    // Zenity otherwise gives Return to OK.
    if (box.default_button == box.cancel_button) argv.push_back("--default-cancel");
    return argv;
  }
  if (n <= 1) return {"kdialog", "--title", box.title, box.error ? "--error" : "--sorry", box.text};
  // kdialog's yes, no and cancel; Escape is its cancel, or its no with two.
  std::vector<std::string> argv = {"kdialog", "--title", box.title};
  const int yes = box.cancel_button == 0 ? 1 : 0;
  if (n == 2) {
    argv.insert(argv.end(), {"--warningyesno", box.text, "--yes-label", label(yes), "--no-label",
                             label(box.cancel_button)});
  } else {
    // The lowest index not yet taken: yes 0 and cancel 2 leave 1. The search relies on there being
    // at least three buttons.
    int no = 0;
    while (no == yes || no == box.cancel_button) ++no;
    argv.insert(argv.end(), {"--warningyesnocancel", box.text, "--yes-label", label(yes),
                             "--no-label", label(no), "--cancel-label", label(box.cancel_button)});
  }
  return argv;
}

// Turns an exit code and output back into a button index. None means that the tool failed, which
// is kept apart from a cancel.
std::optional<int> message_box_answer(DialogTool tool, const MessageBox& box, const ToolRun& run) {
  const int n = static_cast<int>(box.buttons.size());
  if (n <= 1) {
    // With a single button, pressing it (0) and closing the box (1) both mean the message was
    // seen.
    if (run.exit_code < 0 || run.exit_code > 1) return std::nullopt;
    return 0;
  }
  const int first = box.cancel_button == 0 ? 1 : 0;
  if (tool == DialogTool::Zenity) {
    if (run.exit_code == 0) return first;
    // Codes other than 0 and 1, such as 127 from a failed exec, are no answer from the user.
    if (run.exit_code != 1) return std::nullopt;
    // An extra button prints its label; Cancel and closing print nothing.
    for (const std::string& line : output_paths(run.output))
      for (int i = 0; i < n; ++i)
        if (i != first && i != box.cancel_button && line == box.buttons[i]) return i;
    // Cancel and an extra button share exit code 1; only the printed label tells them apart.
    return box.cancel_button;
  }
  if (run.exit_code == 0) return first;
  if (n == 2 && run.exit_code == 1) return box.cancel_button;
  // kdialog answers 1 for no and 2 for cancel. The search repeats the one in message_box_command,
  // so the index is that of the button shown as no.
  if (n > 2 && run.exit_code == 1) {
    int no = 0;
    while (no == first || no == box.cancel_button) ++no;
    return no;
  }
  if (n > 2 && run.exit_code == 2) return box.cancel_button;
  return std::nullopt;
}

std::optional<int> tool_message_box(const MessageBox& box) {
  // Without a display the tool fails in a way that reads as a "no".
  const char* x = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  // A variable that is set but empty counts as no display.
  if ((!x || !*x) && (!wayland || !*wayland)) return std::nullopt;
  for (DialogTool tool : {DialogTool::Zenity, DialogTool::KDialog}) {
    if (!find_on_path(tool == DialogTool::Zenity ? "zenity" : "kdialog")) continue;
    // Only the first tool found is tried: if zenity is installed but fails, kdialog is not asked.
    return message_box_answer(tool, box, run_tool(message_box_command(tool, box)));
  }
  return std::nullopt;
}

// The order of the layers is the order of the attempts. A null parent stands for the time before
// the window exists, and show_box_layers treats signals differently then.
DesktopDialogs::DesktopDialogs(void* parent) : parent_(parent) {
  layers_ = {[parent](const MessageBox& box) { return sdl_message_box(parent, box); },
             tool_message_box};
}

void DesktopDialogs::set_notice_sink(std::function<void(const std::string&)> sink) {
  notice_sink_ = std::move(sink);
}

void DesktopDialogs::tell(const std::string& text) {
  if (notice_sink_) {
    notice_sink_(text);
  } else {
    std::cerr << text << '\n';
  }
}

namespace {

// The main window keeps the keyboard while a dialog is up, and what is
// typed there waits in its queue: answering the question must not also
// approve a row with the Return that reached the window. Releases stay, so
// that no key is left held.
void drop_input_given_meanwhile() {
  // Pumping events needs SDL's video subsystem, which may not be running when a box opens early.
  if (!SDL_WasInit(SDL_INIT_VIDEO)) return;
  // Flushing removes only what is already in SDL's queue, so the system's pending events must be
  // pulled in first.
  SDL_PumpEvents();
  SDL_FlushEvent(SDL_KEYDOWN);
  SDL_FlushEvent(SDL_TEXTEDITING);
  SDL_FlushEvent(SDL_TEXTINPUT);
  SDL_FlushEvent(SDL_MOUSEBUTTONDOWN);
  SDL_FlushEvent(SDL_MOUSEWHEEL);
}

}  // namespace

// The input is dropped even when no layer answered, since a box may have been up for a while
// before it failed.
std::optional<int> DesktopDialogs::show_box(const MessageBox& box) {
  const std::optional<int> answer = show_box_layers(box);
  drop_input_given_meanwhile();
  return answer;
}

std::optional<int> DesktopDialogs::show_box_layers(const MessageBox& box) {
  // Before the window, nothing turns a request to end into an event, and
  // a box waited on must not outlive it.
  if (!parent_) {
    // With the default action restored, either signal ends the process at once, even while it
    // waits for a dialog tool.
    std::signal(SIGTERM, SIG_DFL);
    std::signal(SIGINT, SIG_DFL);
  }
  // Asked to stop: no box opens on the way out, and one ended by the stop
  // is not asked again through the next layer.
  if (stop_signal_received()) return std::nullopt;
  // A cancel is an answer too and ends the loop; only none moves on to the next layer.
  for (const MessageBoxLayer& layer : layers_)
    if (const std::optional<int> answer = layer(box)) return answer;
  return std::nullopt;
}

// The one button is both default and cancel, so Return and Escape each dismiss the box. If no box
// could be shown, the text goes to standard error.
void DesktopDialogs::show_error(std::string_view title, std::string_view text) {
  MessageBox box{true, std::string(title), std::string(text), {"OK"}, 0, 0};
  if (!show_box(box)) std::cerr << text << '\n';
}

// Gives the label of the chosen button, not its index, so the caller compares it with the strings
// it passed. Escape gives the third label; none means that the question could not be shown.
std::optional<std::string> DesktopDialogs::ask_warning(std::string_view title,
                                                       std::string_view text,
                                                       const std::array<std::string, 3>& buttons) {
  // The last button is the one that does nothing now.
  MessageBox box{false, std::string(title), std::string(text),
                 {buttons[0], buttons[1], buttons[2]}, 2, 2};
  const std::optional<int> answer = show_box(box);
  if (!answer) {
    std::cerr << text << '\n';
    return std::nullopt;
  }
  return buttons[static_cast<std::size_t>(*answer)];
}

bool DesktopDialogs::ask_yes_no(std::string_view title, std::string_view text) {
  // A question before a change: Return, Escape and closing the box all keep
  // things as they are.
  MessageBox box{false, std::string(title), std::string(text),
                 {english_ ? "No" : "Non", english_ ? "Yes" : "Oui"}, 0, 0};
  const std::optional<int> answer = show_box(box);
  if (!answer) {
    tell(english_ ? "The question could not be asked: nothing was changed."
                  : "La question n'a pas pu être posée : rien n'a été changé.");
    return false;
  }
  return *answer == 1;
}

// ask_yes_no already makes "No" the default.
bool DesktopDialogs::ask_yes_no_default_no(std::string_view title, std::string_view text) {
  return ask_yes_no(title, text);
}

// Looks the tools up again on each call, so one installed while the program runs is found the next
// time. Zenity is preferred when both are there.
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

// An empty list stands for a cancel as well as a failure; save_file runs its tool itself because
// it must tell the two apart.
std::vector<std::string> DesktopDialogs::run_file_dialog(const std::vector<std::string>& argv) {
  const ToolRun run = run_tool(argv);
  drop_input_given_meanwhile();
  if (run.exit_code != 0) return {};  // cancelled, or the tool failed
  return output_paths(run.output);
}

std::vector<std::string> DesktopDialogs::open_files(std::string_view title,
                                                    const std::vector<FileFilter>& filters,
                                                    bool several) {
  const std::optional<DialogTool> t = tool();
  if (!t) return {};
  std::vector<std::string> paths = run_file_dialog(open_files_command(*t, title, filters, several));
  // Holds the result to one path when only one was asked for, however many lines the tool printed.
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
  // The second value says whether the dialog failed: true here, as no tool could run, and false
  // for a plain cancel.
  if (!t) return SaveChoice{std::nullopt, true};
  const ToolRun run = run_tool(save_file_command(*t, title, proposed_name, filter));
  drop_input_given_meanwhile();
  // Both tools answer 1 to a cancel; anything else but 0 is a failure.
  if (run.exit_code != 0) return SaveChoice{std::nullopt, run.exit_code != 1};
  const std::vector<std::string> paths = output_paths(run.output);
  // A successful exit with no path counts as a cancel, not as a failure.
  if (paths.empty()) return SaveChoice{std::nullopt, false};
  return SaveChoice{paths.front(), false};
}

void DesktopDialogs::copy_text(std::string_view text) {
  // SDL needs a null-terminated string, which a string_view does not promise.
  const std::string t(text);
  SDL_SetClipboardText(t.c_str());
}

void DesktopDialogs::show_folder(const std::string& folder) {
  // Detached, so the window does not wait for the file manager.
  spawn_detached({"xdg-open", folder});
}

}  // namespace tv
