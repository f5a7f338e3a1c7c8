#pragma once
// The reviewer's preferences that outlive a run, in settings.json of the
// data folder. Every failure is silent: bad files give the defaults.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/result.h"

namespace tv {

enum class Language : std::uint8_t { Fr = 0, En = 1 };
enum class Theme : std::uint8_t { Dark = 0, Light = 1 };

struct Settings {
  Language lang = Language::En;  // default_settings() takes it from the environment
  Theme theme = Theme::Dark;
  std::vector<std::vector<std::string>> recent;  // newest first, each one document's paths
  float window_w = 1380.0f;  // kept as read; the program entry clamps it
  float window_h = 880.0f;
  bool points = false;
  bool context = true;
  bool ghost = true;

  bool operator==(const Settings&) const = default;
};

// The first of LANGUAGE, LC_ALL, LC_MESSAGES, LANG that is set, valid UTF-8,
// not empty and not "C" or "POSIX"; French when it begins with "fr" in any
// case, English otherwise and when none is usable.
Language default_language();
Settings default_settings();

// The one rule for the language of everything the program says (window,
// help, report lines, errors): the command line's choice (`--lang=`, true
// for English), else the settings file's, else the environment's. The first
// form reads the settings file of the data folder.
Language program_language(std::optional<bool> english);
Language program_language(std::optional<bool> english, const Settings& settings);

std::filesystem::path settings_path();

// Pretty JSON of the eight members, and the strict reading of it (object or
// array form, no repeated member, no null, exact enumeration texts). A
// rejected text gives none.
std::string settings_to_json(const Settings& settings);
std::optional<Settings> parse_settings_text(std::string_view text);
// The same reading with the fault of a rejected text (a message, with its
// line and column): the program never shows it, a log or a test may.
Result<Settings> read_settings_text(std::string_view text);

Settings load_settings();
// Writes a temporary file of its own and renames it over settings.json, so
// that a crash mid-write leaves the previous settings; failures are ignored.
void save_settings(const Settings& settings);

// Puts the document's paths, made absolute, at the head of the list, once,
// and keeps ten.
void push_recent(std::vector<std::vector<std::string>>& recent,
                 const std::vector<std::filesystem::path>& paths);

}  // namespace tv
