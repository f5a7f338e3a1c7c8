#pragma once
// The blocking desktop dialogs the review actions use, with the two other
// desktop services they need: the clipboard and the file manager. The
// window supplies the real ones; tests use a scripted fake; StderrDialogs
// serves where no desktop exists (it answers every question as if the
// dialog were closed).

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tv {

// A named filter of a file dialog: extensions without the dot.
struct FileFilter {
  std::string name;
  std::vector<std::string> extensions;
};

// What a save dialog gave: the chosen path; none with `failed` false when
// the user cancelled; none with `failed` true when no dialog could be shown
// (no dialog tool, or the tool crashed).
struct SaveChoice {
  std::optional<std::string> path;
  bool failed = false;
};

class Dialogs {
 public:
  virtual ~Dialogs() = default;

  // Error level, one OK button.
  virtual void show_error(std::string_view title, std::string_view text) = 0;
  // Warning level with three named buttons; the label of the button chosen,
  // none when the dialog was closed without choosing.
  virtual std::optional<std::string> ask_warning(
      std::string_view title, std::string_view text,
      const std::array<std::string, 3>& buttons) = 0;
  // Yes and No buttons; true only for Yes.
  virtual bool ask_yes_no(std::string_view title, std::string_view text) = 0;
  // The same for a question whose Yes is rarely meant. The desktop's boxes
  // answer No to Return in every question; this one says so to the fakes
  // of the tests.
  virtual bool ask_yes_no_default_no(std::string_view title, std::string_view text) {
    return ask_yes_no(title, text);
  }
  // Files to open, in the order chosen; empty when cancelled. With
  // `several` false at most one path comes back.
  virtual std::vector<std::string> open_files(
      std::string_view title, const std::vector<FileFilter>& filters,
      bool several) = 0;
  virtual std::optional<std::string> choose_folder(std::string_view title) = 0;
  virtual SaveChoice save_file(std::string_view title, std::string_view proposed_name,
                               const FileFilter& filter) = 0;
  // Plain text for the clipboard; without a desktop it goes nowhere.
  virtual void copy_text(std::string_view) {}
  // Shows a folder in the desktop's file manager, without waiting.
  virtual void show_folder(const std::string&) {}
};

// Without a desktop: errors and warnings go to standard error as lines,
// every question is answered as if the dialog had been closed.
class StderrDialogs : public Dialogs {
 public:
  void show_error(std::string_view title, std::string_view text) override;
  std::optional<std::string> ask_warning(
      std::string_view title, std::string_view text,
      const std::array<std::string, 3>& buttons) override;
  bool ask_yes_no(std::string_view title, std::string_view text) override;
  std::vector<std::string> open_files(std::string_view title,
                                      const std::vector<FileFilter>& filters,
                                      bool several) override;
  std::optional<std::string> choose_folder(std::string_view title) override;
  SaveChoice save_file(std::string_view title, std::string_view proposed_name,
                       const FileFilter& filter) override;
};

}  // namespace tv
