/*
 * Turns the preferences into JSON text and back, and chooses the program's language. Loading reads
 * a bounded file, checks its UTF-8 and parses it over a value already filled with defaults, so an
 * absent member keeps its default while a rejected text loses everything it held. Saving goes the
 * other way, through a temporary file. Language follows a chain: explicit choice, settings file,
 * environment. The recent list is edited in the caller's memory and reaches the disk only with the
 * next save.
 */
#include "control/review/settings.h"

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "control/review/store.h"
#include "core/base/message.h"
#include "core/base/file_read.h"
#include "core/base/utf8.h"
#include "core/json/messages.h"
#include "core/json/pull_reader.h"
#include "core/json/writer.h"

namespace tv {

namespace fs = std::filesystem;

namespace {

using json::Kind;
using json::PullReader;

// One of the two texts of an enumeration; anything else rejects the file.
template <class E>
bool read_choice(PullReader& r, std::string_view first, std::string_view second, E& out) {
  std::string_view s;
  if (!r.read_string(s)) return false;
  if (s == first) {
    // The casts tie the two texts to the enumerators' values: `first` must name the one equal to 0
    // and `second` the one equal to 1.
    out = static_cast<E>(0);
  } else if (s == second) {
    out = static_cast<E>(1);
  } else {
    return r.fail(message(MessageKey::json_unknown_variant_of_two, {message_value(s), first, second}));
  }
  return true;
}

// Any JSON number, rounded to the nearest float; a magnitude beyond the
// float range reads as an infinity, as it would by narrowing a double.
bool read_size(PullReader& r, float& out) {
  json::Number n;
  if (!r.read_number(n)) return false;
  if (std::optional<float> f = json::to_f32(n)) {
    out = *f;
    return true;
  }
  // 1e39 fits a double but not a float, so it passes here and becomes an infinity; 1e400 fits
  // neither and rejects the file.
  if (!json::to_f64(n)) return r.fail(message(MessageKey::json_out_of_range, {n.text}));
  out = n.negative ? -INFINITY : INFINITY;
  return true;
}

bool read_recent(PullReader& r, std::vector<std::vector<std::string>>& out) {
  out.clear();
  if (!r.begin_array()) return false;
  while (r.next_element()) {
    std::vector<std::string> paths;
    if (!r.begin_array()) return false;
    while (r.next_element()) {
      std::string s;
      if (!r.read_string(s)) return false;
      paths.push_back(std::move(s));
    }
    // The inner loop also ends on a fault, so this check keeps a half-read document out of the
    // list.
    if (!r.ok()) return false;
    out.push_back(std::move(paths));
  }
  return r.ok();
}

// The order is a contract: a name's index is its case in read_member, its bit in `seen` and its
// position in the array form. A new member must be added to all of these and to kCount.
constexpr const char* kNames[] = {"lang",     "theme",  "recent",  "window_w",
                                  "window_h", "points", "context", "ghost"};
constexpr std::size_t kCount = 8;

bool read_member(PullReader& r, std::size_t i, Settings& s) {
  switch (i) {
    case 0: return read_choice(r, "Fr", "En", s.lang);
    case 1: return read_choice(r, "Dark", "Light", s.theme);
    case 2: return read_recent(r, s.recent);
    case 3: return read_size(r, s.window_w);
    case 4: return read_size(r, s.window_h);
    case 5: return r.read_bool(s.points);
    case 6: return r.read_bool(s.context);
    // Stands for index 7 alone, since both callers stop at kCount before calling.
    default: return r.read_bool(s.ghost);
  }
}

bool read_settings(PullReader& r, Settings& s) {
  std::optional<Kind> kind = r.peek();
  if (!kind) return false;
  if (*kind == Kind::Object) {
    if (!r.begin_object()) return false;
    unsigned seen = 0;
    std::string_view key;
    while (r.next_key(key)) {
      std::size_t i = 0;
      while (i < kCount && key != kNames[i]) ++i;
      if (i == kCount) {
        // An unknown member is passed over, not refused.
        if (!r.skip_value()) return false;
        continue;
      }
      // One bit for each name: "theme" has index 1 and sets bit value 2, so a second "theme" finds
      // it set and rejects the text.
      if (seen & (1u << i)) return r.fail(json::duplicate_field(key));
      seen |= 1u << i;
      if (!read_member(r, i, s)) return false;
    }
    return r.ok();
  }
  if (*kind == Kind::Array) {
    if (!r.begin_array()) return false;
    std::size_t i = 0;
    while (r.next_element()) {
      // Fewer than eight elements are accepted and leave the remaining members as they were; a
      // ninth is refused.
      if (i == kCount) {
        return r.fail(json::invalid_length(
            kCount + 1, message(MessageKey::json_record_elements,
                                {"struct Settings", std::to_string(kCount)})));
      }
      if (!read_member(r, i++, s)) return false;
    }
    return r.ok();
  }
  return r.fail_type(*kind, "struct Settings");
}

std::optional<std::string> usable_env(const char* name) {
  const char* v = std::getenv(name);
  if (!v) return std::nullopt;
  std::string_view s(v);
  // A value refused here counts as unset, so the search moves on: with LANGUAGE unset, LC_ALL=C
  // and LANG=fr_FR.UTF-8, the result is French.
  if (s.empty() || s == "C" || s == "POSIX" || !is_valid_utf8(s)) return std::nullopt;
  return std::string(s);
}

}  // namespace

Language default_language() {
  std::string value = "en";
  for (const char* name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"}) {
    if (auto v = usable_env(name)) {
      value = *v;
      break;
    }
  }
  // Only the first two bytes decide, so lower-casing ASCII is enough.
  auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  if (value.size() >= 2 && lower(value[0]) == 'f' && lower(value[1]) == 'r') return Language::Fr;
  return Language::En;
}

Language program_language(std::optional<bool> english, const Settings& settings) {
  if (english) return *english ? Language::En : Language::Fr;
  return settings.lang;  // the file's, or the environment's without one
}

Language program_language(std::optional<bool> english) {
  // An explicit choice wins before `settings` is looked at, so an empty one will do and the file
  // is not read.
  if (english) return program_language(english, Settings{});
  return program_language(english, load_settings());
}

Settings default_settings() {
  Settings s;
  s.lang = default_language();
  return s;
}

// Creates the data folder on the way, through data_dir, which is why load_settings builds its path
// from data_dir_location instead.
fs::path settings_path() { return data_dir() / "settings.json"; }

std::string settings_to_json(const Settings& s) {
  // A size that JSON cannot hold would make the whole file unreadable next
  // time, recent documents included: the default is written instead.
  const Settings defaults;
  json::Writer w;
  w.begin_object();
  w.key("lang");
  w.string(s.lang == Language::Fr ? "Fr" : "En");
  w.key("theme");
  w.string(s.theme == Theme::Dark ? "Dark" : "Light");
  w.key("recent");
  w.begin_array();
  for (const auto& paths : s.recent) {
    w.begin_array();
    for (const std::string& p : paths) w.string(p);
    w.end_array();
  }
  w.end_array();
  w.key("window_w");
  // An infinity taken in by read_size ends here: a width of 1e39 in the file is written back as
  // 1380.
  w.f32(std::isfinite(s.window_w) ? s.window_w : defaults.window_w);
  w.key("window_h");
  w.f32(std::isfinite(s.window_h) ? s.window_h : defaults.window_h);
  w.key("points");
  w.boolean(s.points);
  w.key("context");
  w.boolean(s.context);
  w.key("ghost");
  w.boolean(s.ghost);
  w.end_object();
  return w.take();
}

Result<Settings> read_settings_text(std::string_view text) {
  PullReader r(text);
  Settings s = default_settings();
  // finish runs only after a complete value; the single test below then catches a fault from
  // either step, and the partly filled `s` is dropped.
  if (read_settings(r, s)) r.finish();
  if (!r.ok()) return Failure{r.fault_text()};
  return s;
}

std::optional<Settings> parse_settings_text(std::string_view text) {
  Result<Settings> s = read_settings_text(text);
  if (!s.ok()) return std::nullopt;
  return std::move(s).value();
}

Settings load_settings() {
  // Reading creates no folder: a run that may not write leaves none behind.
  // Only a short regular file: a FIFO in its place would hold the start.
  Result<std::string> read = read_regular_file(data_dir_location() / "settings.json", 1 << 20);
  // A missing file and one past the limit of 1 MiB end the same way, with the defaults.
  if (!read) return default_settings();
  const std::string& bytes = *read;
  if (!is_valid_utf8(bytes)) return default_settings();
  return parse_settings_text(bytes).value_or(default_settings());
}

void save_settings(const Settings& settings) {
  const fs::path path = settings_path();
  // Clears what ended processes left behind before this save makes a temporary of its own.
  remove_stale_temporaries(path);
  (void)write_through_temporary(path, settings_to_json(settings));  // silent by design
}

void push_recent(std::vector<std::vector<std::string>>& recent,
                 const std::vector<fs::path>& paths) {
  std::vector<std::string> entry;
  entry.reserve(paths.size());
  // Absolute: the list is read from whatever folder the program starts in.
  for (const fs::path& p : paths) {
    std::error_code ec;
    const fs::path whole = fs::absolute(p, ec);
    // Normalising works on the text alone, without following links; when no absolute form can be
    // had, the path is kept as given.
    entry.push_back(path_text(ec ? p : whole.lexically_normal()));
  }
  // Erased before the insertion, which empties `entry` by moving it. The whole list of paths is
  // compared in order, so the same files in another order count as another document.
  std::erase(recent, entry);
  recent.insert(recent.begin(), std::move(entry));
  // Reopening a listed document leaves the count unchanged; a new one on a full list makes eleven,
  // and the oldest, at the end, goes.
  if (recent.size() > 10) recent.resize(10);
}

}  // namespace tv
