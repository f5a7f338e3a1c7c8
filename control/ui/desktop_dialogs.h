#pragma once
// The desktop's dialogs: message boxes through the window toolkit, file
// dialogs through the desktop's own tool (zenity, else kdialog), run with
// an argument vector, never through a shell. A dialog tool that crashes
// only makes a failed dialog.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "control/app/dialogs.h"

namespace tv {

// The file dialog tools, in the order they are tried.
enum class DialogTool { Zenity, KDialog };

// The argument vectors of the file dialogs for a tool (the program first).
std::vector<std::string> open_files_command(DialogTool tool, std::string_view title,
                                            const std::vector<FileFilter>& filters, bool several);
std::vector<std::string> choose_folder_command(DialogTool tool, std::string_view title);
std::vector<std::string> save_file_command(DialogTool tool, std::string_view title,
                                           std::string_view proposed_name,
                                           const FileFilter& filter);

// What a tool printed, one path a line, without empty lines.
std::vector<std::string> output_paths(std::string_view output);

struct ToolRun {
  int exit_code = -1;  // -1 when the tool could not run or did not exit normally
  std::string output;
};
// Runs a program found on PATH and waits for it, collecting its output.
ToolRun run_tool(const std::vector<std::string>& argv);
// Starts a program found on PATH without waiting for it; its child is
// never left a zombie. A failure to start is ignored.
void spawn_detached(const std::vector<std::string>& argv);
// The first executable file of that name on PATH.
std::optional<std::string> find_on_path(std::string_view program);

class DesktopDialogs : public Dialogs {
 public:
  // `parent` is the toolkit's window (SDL_Window*), or null.
  explicit DesktopDialogs(void* parent = nullptr);

  // Where to say that no file dialog tool is installed; standard error
  // until it is set.
  void set_notice_sink(std::function<void(const std::string&)> sink);
  void set_english(bool english) { english_ = english; }

  void show_error(std::string_view title, std::string_view text) override;
  std::optional<std::string> ask_warning(std::string_view title, std::string_view text,
                                         const std::array<std::string, 3>& buttons) override;
  bool ask_yes_no(std::string_view title, std::string_view text) override;
  bool ask_yes_no_default_no(std::string_view title, std::string_view text) override;
  std::vector<std::string> open_files(std::string_view title,
                                      const std::vector<FileFilter>& filters,
                                      bool several) override;
  std::optional<std::string> choose_folder(std::string_view title) override;
  SaveChoice save_file(std::string_view title, std::string_view proposed_name,
                       const FileFilter& filter) override;
  void copy_text(std::string_view text) override;
  void show_folder(const std::string& folder) override;

 private:
  std::optional<DialogTool> tool();
  bool ask_yes_or_no(std::string_view title, std::string_view text, bool return_says_yes);
  std::vector<std::string> run_file_dialog(const std::vector<std::string>& argv);

  void* parent_;
  bool english_ = false;
  std::function<void(const std::string&)> notice_sink_;
};

}  // namespace tv
