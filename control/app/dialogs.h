#pragma once
// The blocking desktop dialogs the review actions use. The window supplies
// the real ones; tests use a scripted fake; StderrDialogs serves where no
// desktop exists (it answers every question as if the dialog were closed).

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
  // Files to open, in the order chosen; empty when cancelled. With
  // `several` false at most one path comes back.
  virtual std::vector<std::string> open_files(
      std::string_view title, const std::vector<FileFilter>& filters,
      bool several) = 0;
  virtual std::optional<std::string> choose_folder(std::string_view title) = 0;
  virtual std::optional<std::string> save_file(std::string_view title,
                                               std::string_view proposed_name,
                                               const FileFilter& filter) = 0;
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
  std::optional<std::string> save_file(std::string_view title,
                                       std::string_view proposed_name,
                                       const FileFilter& filter) override;
};

}  // namespace tv
