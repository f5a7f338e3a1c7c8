#pragma once
// Stand-ins for the window in headless tests: scripted dialogs, a frame
// context with a hand-moved clock, and a creation context that builds no
// artwork. Each records what the application asked of it.

#include <cstdint>
#include <deque>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "control/app/context.h"
#include "control/app/dialogs.h"

namespace tv::testing_app {

struct DialogLog {
  std::vector<std::string> errors;     // texts of error dialogs
  std::vector<std::string> questions;  // texts of yes/no and warning dialogs
  std::vector<std::string> default_no;  // those of them whose Return key says No
  std::vector<std::string> titles;     // titles of file dialogs
  std::vector<std::vector<FileFilter>> filters;
  // Scripted answers, taken in order; an empty queue answers "closed".
  std::deque<bool> yes_no;
  std::deque<std::optional<std::string>> warnings;
  std::deque<std::vector<std::string>> open_files;
  std::deque<std::optional<std::string>> folders;
  std::deque<SaveChoice> saves;
  std::vector<std::string> proposed_names;  // of save dialogs
  std::vector<std::string> clipboard;       // texts copied
  std::vector<std::string> shown_folders;   // handed to the file manager
};

class FakeDialogs : public Dialogs {
 public:
  explicit FakeDialogs(std::shared_ptr<DialogLog> log) : log_(std::move(log)) {}

  void show_error(std::string_view, std::string_view text) override {
    log_->errors.emplace_back(text);
  }
  std::optional<std::string> ask_warning(std::string_view, std::string_view text,
                                         const std::array<std::string, 3>&) override {
    log_->questions.emplace_back(text);
    return take(log_->warnings, std::optional<std::string>());
  }
  bool ask_yes_no(std::string_view, std::string_view text) override {
    log_->questions.emplace_back(text);
    return take(log_->yes_no, false);
  }
  bool ask_yes_no_default_no(std::string_view title, std::string_view text) override {
    log_->default_no.emplace_back(text);
    return ask_yes_no(title, text);
  }
  std::vector<std::string> open_files(std::string_view title,
                                      const std::vector<FileFilter>& filters,
                                      bool) override {
    log_->titles.emplace_back(title);
    log_->filters.push_back(filters);
    return take(log_->open_files, std::vector<std::string>());
  }
  std::optional<std::string> choose_folder(std::string_view title) override {
    log_->titles.emplace_back(title);
    return take(log_->folders, std::optional<std::string>());
  }
  SaveChoice save_file(std::string_view title, std::string_view proposed_name,
                       const FileFilter&) override {
    log_->titles.emplace_back(title);
    log_->proposed_names.emplace_back(proposed_name);
    return take(log_->saves, SaveChoice{});
  }
  void copy_text(std::string_view text) override { log_->clipboard.emplace_back(text); }
  void show_folder(const std::string& folder) override { log_->shown_folders.push_back(folder); }

 private:
  template <class T>
  static T take(std::deque<T>& queue, T closed) {
    if (queue.empty()) return closed;
    T answer = std::move(queue.front());
    queue.pop_front();
    return answer;
  }
  std::shared_ptr<DialogLog> log_;
};

class FakeAppContext : public AppContext {
 public:
  std::shared_ptr<DialogLog> log = std::make_shared<DialogLog>();
  int fonts_installed = 0;
  std::vector<bool> themes_applied;
  std::vector<bool> palettes_asked;

  void install_ui_fonts() override { ++fonts_installed; }
  void apply_theme(bool light) override { themes_applied.push_back(light); }
  std::shared_ptr<const Palette> theme_palette(bool light) override {
    palettes_asked.push_back(light);
    return nullptr;
  }
  std::vector<WordmarkLetter> build_wordmark() override { return {}; }
  std::unique_ptr<Dialogs> make_dialogs() override { return std::make_unique<FakeDialogs>(log); }
};

class FakeFrame : public FrameContext {
 public:
  double time = 0.0;           // input time of the next frame
  std::int64_t clock_ns = 0;   // monotonic clock
  std::int64_t tick_ns = 0;    // added at every reading of the clock
  std::vector<std::string> drops;
  int repaints = 0;
  std::vector<double> repaint_after;

  double input_time() override { return time; }
  std::vector<std::string> dropped_files() override { return std::exchange(drops, {}); }
  void request_repaint() override { ++repaints; }
  void request_repaint_after(double seconds) override { repaint_after.push_back(seconds); }
  std::int64_t monotonic_ns() override {
    const std::int64_t now = clock_ns;
    clock_ns += tick_ns;
    return now;
  }
};

// The whole content of a file; empty when it cannot be read.
inline std::string file_text(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// A fresh data folder for one test, set as TARVENEL_CONTROL_DATA, removed
// at the end.
class TempDataDir {
 public:
  TempDataDir();
  ~TempDataDir();
  TempDataDir(const TempDataDir&) = delete;
  TempDataDir& operator=(const TempDataDir&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

}  // namespace tv::testing_app
