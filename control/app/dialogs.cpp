/*
 * Answers each dialog at once without waiting for input: errors and warnings leave only their text
 * on standard error, without title or button labels, and the other requests print nothing.
 */
#include "control/app/dialogs.h"

#include <iostream>

namespace tv {

void StderrDialogs::show_error(std::string_view, std::string_view text) {
  std::cerr << text << '\n';
}

std::optional<std::string> StderrDialogs::ask_warning(
    std::string_view, std::string_view text, const std::array<std::string, 3>&) {
  std::cerr << text << '\n';
  return std::nullopt;
}

// The inherited ask_yes_no_default_no forwards here, so it gets No as well.
bool StderrDialogs::ask_yes_no(std::string_view, std::string_view) { return false; }

std::vector<std::string> StderrDialogs::open_files(std::string_view,
                                                   const std::vector<FileFilter>&,
                                                   bool) {
  return {};
}

std::optional<std::string> StderrDialogs::choose_folder(std::string_view) {
  return std::nullopt;
}

SaveChoice StderrDialogs::save_file(std::string_view, std::string_view, const FileFilter&) {
  // With `failed` false the caller sees a cancelled save, not a dialog that could not be shown.
  return SaveChoice{std::nullopt, false};
}

}  // namespace tv
