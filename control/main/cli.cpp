#include "control/main/cli.h"

#include <charconv>
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <optional>

#include "control/app/text.h"

namespace tv {

namespace {

bool starts_with(std::string_view s, std::string_view prefix) {
  return s.substr(0, prefix.size()) == prefix;
}

// A decimal floating-point number filling the whole text: an optional sign,
// digits with an optional point and exponent, or inf, infinity, nan in any
// case. Values beyond the f32 range become infinite; the caller clamps.
std::optional<float> parse_f32(std::string_view text) {
  bool negative = false;
  if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
    negative = text[0] == '-';
    text.remove_prefix(1);
  }
  // from_chars would take a second sign; a sign belongs only in front.
  if (text.empty() || text[0] == '+' || text[0] == '-') return std::nullopt;
  double value = 0.0;
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, value, std::chars_format::general);
  if (ptr != end) return std::nullopt;
  if (ec == std::errc::result_out_of_range) {
    // Too large or too small for a double: tell them apart by the exponent.
    const bool tiny = text.find("e-") != std::string_view::npos ||
                      text.find("E-") != std::string_view::npos;
    value = tiny ? 0.0 : std::numeric_limits<double>::infinity();
  } else if (ec != std::errc()) {
    return std::nullopt;
  }
  if (negative) value = -value;
  // Converting a double beyond the float range is undefined: saturate first.
  if (std::isfinite(value) && std::fabs(value) > FLT_MAX)
    value = std::copysign(std::numeric_limits<double>::infinity(), value);
  return static_cast<float>(value);
}

std::optional<std::pair<float, float>> parse_size(std::string_view value) {
  const std::size_t x = value.find('x');
  if (x == std::string_view::npos) return std::nullopt;
  auto w = parse_f32(value.substr(0, x));
  auto h = parse_f32(value.substr(x + 1));
  if (!w || !h) return std::nullopt;
  return std::make_pair(*w, *h);
}

// An optional "+" then decimal digits, as an unsigned 64-bit number.
std::optional<std::uint64_t> parse_pass(std::string_view value) {
  if (!value.empty() && value[0] == '+') value.remove_prefix(1);
  if (value.empty()) return std::nullopt;
  for (char c : value)
    if (c < '0' || c > '9') return std::nullopt;
  std::uint64_t n = 0;
  const char* end = value.data() + value.size();
  auto [ptr, ec] = std::from_chars(value.data(), end, n);
  if (ec != std::errc() || ptr != end) return std::nullopt;
  return n;
}

ReviewFilter parse_mode(std::string_view value) {
  if (value == "todo") return ReviewFilter::Todo;
  if (value == "fix") return ReviewFilter::Fix;
  if (value == "ok") return ReviewFilter::Ok;
  if (value == "changed") return ReviewFilter::Changed;
  if (value == "suspect") return ReviewFilter::Suspect;
  return ReviewFilter::All;
}

std::vector<std::string> parse_keys(std::string_view value) {
  std::vector<std::string> keys;
  std::size_t start = 0;
  while (true) {
    const std::size_t comma = value.find(',', start);
    std::string_view piece = value.substr(start, comma == std::string_view::npos
                                                     ? std::string_view::npos
                                                     : comma - start);
    piece = trim_white_space(piece);
    if (!piece.empty()) keys.emplace_back(piece);
    if (comma == std::string_view::npos) break;
    start = comma + 1;
  }
  return keys;
}

}  // namespace

CliParse parse_command_line(const std::vector<std::string>& args) {
  CliParse parse;
  CliOptions& o = parse.options;
  for (const std::string& arg_text : args) {
    const std::string_view arg = arg_text;
    // A value option: its name including "=" and the rest as the value.
    std::string_view value;
    auto with_value = [&](std::string_view name) {
      if (!starts_with(arg, name)) return false;
      value = arg.substr(name.size());
      return true;
    };

    if (arg == "-h" || arg == "--help") {
      parse.action = CliAction::Help;
      return parse;
    }
    if (arg == "--version") {
      parse.action = CliAction::Version;
      return parse;
    }
    if (with_value("--data=")) {
      // At once, so that everything after it finds the data folder there.
      ::setenv("TARVENEL_CONTROL_DATA", std::string(value).c_str(), 1);
    } else if (with_value("--lang=")) {
      o.language = starts_with(value, "en");
    } else if (with_value("--theme=")) {
      o.theme = value == "light";
    } else if (with_value("--size=")) {
      if (auto size = parse_size(value)) o.size = size;
    } else if (with_value("--compare=")) {
      o.previous_version = std::string(value);
    } else if (with_value("--import=")) {
      o.import = std::string(value);
    } else if (with_value("--pass=")) {
      o.pass_number = parse_pass(value);
    } else if (arg == "--new-pass") {
      o.new_pass = true;
    } else if (with_value("--glyph=")) {
      o.glyph = std::string(value);
    } else if (with_value("--group=")) {
      o.group = std::string(value);
    } else if (with_value("--mode=")) {
      o.mode = parse_mode(value);
    } else if (arg == "--points") {
      o.points = true;
    } else if (arg == "--show-old") {
      o.show_old = true;
    } else if (arg == "--fix") {
      o.fix = true;
    } else if (with_value("--note=")) {
      o.note = std::string(value);
    } else if (with_value("--tab=")) {
      if (value == "review") o.side_tab = SideTab::Review;
      else if (value == "font") o.side_tab = SideTab::Font;
      else if (value == "fix") o.list_tab = ListTab::Fix;
      else if (value == "groups") o.list_tab = ListTab::Groups;
    } else if (arg == "--links") {
      o.joins_mode = true;
    } else if (with_value("--keys=")) {
      o.key_script = parse_keys(value);
    } else if (with_value("--export=")) {
      o.export_path = std::string(value);
    } else if (with_value("--screenshot=")) {
      o.screenshot_path = std::string(value);
    } else if (arg == "--cell-geometry") {
      o.cell_geometry = true;
    } else if (with_value("--links-report=")) {
      o.report_path = std::string(value);
    } else if (starts_with(arg, "--")) {
      // Unknown long options (and "--" alone) are ignored.
    } else {
      o.font_paths.push_back(arg_text);
    }
  }
  return parse;
}

std::string version_text() {
  return std::string(kAppName) + " " + std::string(kAppVersion) + "\n";
}

std::string help_text() {
  return version_text() +
         "usage : tarvenel-control [fonte…] [--lang=fr|en] [--theme=dark|light] "
         "[--compare=fichier] [--import=revue.json]\n"
         "        [--pass=N] [--new-pass] [--glyph=nom] [--mode=todo|fix|ok|changed] "
         "[--points] [--show-old]\n"
         "        [--size=LxH] [--data=dossier] [--screenshot=capture.png]\n";
}

}  // namespace tv
