#pragma once
// The desktop's dialogs: message boxes through the window toolkit, file
// dialogs through the desktop's own tool (zenity, else kdialog), run with
// an argument vector, never through a shell. A dialog tool that crashes
// only makes a failed dialog.

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "control/app/dialogs.h"

namespace tv {

// The file dialog tools, in the order they are tried.
enum class DialogTool { Zenity, KDialog };

struct ToolRun {
  int exit_code = -1;  // -1 when the tool could not run or did not exit normally
  std::string output;
};
// Runs a program found on PATH and waits for it, collecting its output.
ToolRun run_tool(const std::vector<std::string>& argv);

// The argument vectors of the file dialogs for a tool (the program first).
std::vector<std::string> open_files_command(DialogTool tool, std::string_view title,
                                            const std::vector<FileFilter>& filters, bool several);
std::vector<std::string> choose_folder_command(DialogTool tool, std::string_view title);
std::vector<std::string> save_file_command(DialogTool tool, std::string_view title,
                                           std::string_view proposed_name,
                                           const FileFilter& filter);

// What a tool printed, one path a line, without empty lines.
std::vector<std::string> output_paths(std::string_view output);

// Starts a program found on PATH without waiting for it; its child is
// never left a zombie. A failure to start is ignored.
void spawn_detached(const std::vector<std::string>& argv);
// The first executable file of that name on PATH.
std::optional<std::string> find_on_path(std::string_view program);

// A message box: its buttons in order; Return answers `default_button`,
// Escape and closing the box `cancel_button`.
struct MessageBox {
  bool error = false;  // else a warning
  std::string title, text;
  std::vector<std::string> buttons;
  int default_button = 0;
  int cancel_button = 0;
};
// One way of showing a box: the index of the button chosen, or none when
// the box could not be shown at all (the next way is tried then).
using MessageBoxLayer = std::function<std::optional<int>(const MessageBox&)>;

// The toolkit's own box, over `parent` (SDL_Window*) or alone.
std::optional<int> sdl_message_box(void* parent, const MessageBox& box);
// The desktop's dialog tool as a box: its argument vector, and the button
// its exit code and output name (none when the tool failed).
std::vector<std::string> message_box_command(DialogTool tool, const MessageBox& box);
std::optional<int> message_box_answer(DialogTool tool, const MessageBox& box, const ToolRun& run);
// zenity, else kdialog; none without either or without a display.
std::optional<int> tool_message_box(const MessageBox& box);

class DesktopDialogs : public Dialogs {
 public:
  // `parent` is the toolkit's window (SDL_Window*), or null.
  explicit DesktopDialogs(void* parent = nullptr);

  // Where to say that no file dialog tool is installed; standard error
  // until it is set.
  void set_notice_sink(std::function<void(const std::string&)> sink);
  void set_english(bool english) { english_ = english; }
  // The ways of showing a message box, tried in order: the toolkit's box,
  // then the desktop's tool, unless replaced; the window adds its own.
  void set_message_box_layers(std::vector<MessageBoxLayer> layers) { layers_ = std::move(layers); }
  void add_message_box_layer(MessageBoxLayer layer) { layers_.push_back(std::move(layer)); }
  // The first layer that shows the box answers; none when none could.
  std::optional<int> show_box(const MessageBox& box);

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
  std::vector<std::string> run_file_dialog(const std::vector<std::string>& argv);
  std::optional<int> show_box_layers(const MessageBox& box);

  void tell(const std::string& text);

  void* parent_;
  bool english_ = false;
  std::vector<MessageBoxLayer> layers_;
  std::function<void(const std::string&)> notice_sink_;
};

}  // namespace tv
