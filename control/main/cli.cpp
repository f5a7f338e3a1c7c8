/*
 * Turns the argument list into a CliParse by matching each argument against one table, whose
 * entries hold both the effect of an option and its wording in two languages. The help text walks
 * the same table, so an entry added there is accepted and listed at once. Small parsers turn the
 * text after "=" into numbers, sizes, filters and key lists, and answer malformed text with an
 * empty optional or a default. The line is read twice: first for the help's language, then left to
 * right for the effects, ending at help or version. One effect leaves the parse and changes the
 * process environment, so parsing comes before anything that depends on the data folder.
 */
#include "control/main/cli.h"

#include <algorithm>
#include <charconv>
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <optional>

#include "control/app/text.h"
#include "control/review/settings.h"

namespace tv {

namespace {

// substr cuts the count to what is there, so an `s` shorter than the prefix compares unequal
// instead of being read past its end.
bool starts_with(std::string_view s, std::string_view prefix) {
  return s.substr(0, prefix.size()) == prefix;
}

// The value of --lang=: English when it starts with "en", else French.
bool english_value(std::string_view v) { return starts_with(v, "en"); }

// A decimal floating-point number filling the whole text: an optional sign,
// digits with an optional point and exponent, or inf, infinity, nan in any
// case. Values beyond the f32 range become infinite; the caller clamps.
std::optional<float> parse_f32(std::string_view text) {
  // from_chars accepts a leading minus but no plus, so either sign is taken off here and applied
  // to the result: "+1.5" and "1.5" give the same number.
  bool negative = false;
  if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
    negative = text[0] == '-';
    text.remove_prefix(1);
  }
  // from_chars would take a second sign; a sign belongs only in front.
  if (text.empty() || text[0] == '+' || text[0] == '-') return std::nullopt;
  // from_chars leaves `value` unchanged when the number is out of range, so that case has to set
  // it itself below.
  double value = 0.0;
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, value, std::chars_format::general);
  // Tested before the error code because an out-of-range number still moves `ptr` past its digits:
  // "1e999" goes on to the next test, while "12px" and "1e999px" stop here. Text that is no number
  // leaves `ptr` at the start and stops here too.
  if (ptr != end) return std::nullopt;
  if (ec == std::errc::result_out_of_range) {
    // Too large or too small for a double: tell them apart by the exponent.
    const bool tiny = text.find("e-") != std::string_view::npos ||
                      text.find("E-") != std::string_view::npos;
    // "1e-999" holds "e-" and becomes 0; "1e999" does not and becomes infinity.
    value = tiny ? 0.0 : std::numeric_limits<double>::infinity();
  } else if (ec != std::errc()) {
    return std::nullopt;
  }
  // Done after the range handling, so "-1e999" ends as minus infinity.
  if (negative) value = -value;
  // Converting a double beyond the float range is undefined: saturate first.
  if (std::isfinite(value) && std::fabs(value) > FLT_MAX)
    value = std::copysign(std::numeric_limits<double>::infinity(), value);
  // What arrives here is within the float range, infinite or NaN, each of which converts with a
  // defined result; "1e39", fine as a double, was made infinite just above.
  return static_cast<float>(value);
}

// Splits at the first lowercase "x": "1200x800" gives 1200 and 800. Both halves must be complete
// numbers, so "1200x" gives none, and so does "1x2x3", whose second half is "2x3". The range is
// not looked at: negative, infinite and NaN values are returned as parsed.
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
  // With digits alone left, what can fail here is overflow: 18446744073709551615 is accepted,
  // 18446744073709551616 gives none.
  if (ec != std::errc() || ptr != end) return std::nullopt;
  return n;
}

// Matches whole words in lower case. Anything else, the empty text included, falls back to All, so
// a misspelt filter shows the unfiltered list instead of stopping the start.
ReviewFilter parse_mode(std::string_view value) {
  if (value == "todo") return ReviewFilter::Todo;
  if (value == "fix") return ReviewFilter::Fix;
  if (value == "ok") return ReviewFilter::Ok;
  if (value == "changed") return ReviewFilter::Changed;
  if (value == "suspect") return ReviewFilter::Suspect;
  return ReviewFilter::All;
}

// Cuts at every comma, trims each piece and drops the empty ones: "a,, b," gives "a" and "b".
// There is no escape, so an entry cannot contain a comma: "text:a,b" becomes "text:a" and "b".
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
    // After a trailing comma `start` equals the length, which find and substr both accept; the
    // last piece is then empty and is dropped.
    start = comma + 1;
  }
  return keys;
}

}  // namespace

// Built on the first call and kept for the whole run, so references and pointers into it stay
// valid. The views point at string literals, and the lambdas capture nothing because `apply` is a
// plain function pointer. A name must not be empty, since the parser reads its last character.
const std::vector<CliOption>& cli_options() {
  using V = std::string_view;
  // Flags match exactly; a name ending in "=" takes the rest of the argument.
  static const std::vector<CliOption> table = {
      {"--help", "", "", "cette aide (aussi -h)", "this help (also -h)",
       [](CliParse& p, V) { p.action = CliAction::Help; }},
      {"--version", "", "", "le nom et la version du programme", "the program's name and version",
       [](CliParse& p, V) { p.action = CliAction::Version; }},
      {"--lang=", "fr|en", "fr|en", "langue de l'interface", "language of the interface",
       [](CliParse& p, V v) { p.options.language = english_value(v); }},
      {"--theme=", "dark|light", "dark|light", "thème sombre ou clair", "dark or light theme",
       [](CliParse& p, V v) { p.options.theme = v == "light"; }},
      {"--size=", "LxH", "WxH", "taille de la fenêtre en pixels", "window size in pixels",
       [](CliParse& p, V v) {
         // A malformed size leaves an earlier one in force: "--size=1200x800 --size=big" keeps
         // 1200x800. A malformed --pass= differs, as it clears the number given before.
         if (auto size = parse_size(v)) p.options.size = size;
       }},
      {"--data=", "dossier", "folder", "dossier des réglages et des revues",
       "folder of the settings and reviews",
       // At once, so that everything after it finds the data folder there.
       [](CliParse&, V v) { ::setenv("TARVENEL_CONTROL_DATA", std::string(v).c_str(), 1); }},
      {"--compare=", "fichier", "file", "version précédente à comparer",
       "previous version to compare with",
       [](CliParse& p, V v) { p.options.previous_version = std::string(v); }},
      {"--import=", "revue.json", "review.json", "revue exportée à importer dans la passe",
       "exported review to import into the pass",
       [](CliParse& p, V v) { p.options.import = std::string(v); }},
      {"--pass=", "N", "N", "passe N, comptée depuis 1", "pass N, counted from 1",
       [](CliParse& p, V v) { p.options.pass_number = parse_pass(v); }},
      {"--new-pass", "", "", "commencer une nouvelle passe", "start a new pass",
       [](CliParse& p, V) { p.options.new_pass = true; }},
      {"--glyph=", "nom", "name", "aller à ce glyphe ou cette paire", "go to this glyph or pair",
       [](CliParse& p, V v) { p.options.glyph = std::string(v); }},
      {"--group=", "nom", "name", "filtrer sur ce groupe de glyphes", "filter on this glyph group",
       [](CliParse& p, V v) { p.options.group = std::string(v); }},
      {"--mode=", "todo|fix|ok|changed|suspect", "todo|fix|ok|changed|suspect",
       "filtre de la liste", "filter of the list",
       [](CliParse& p, V v) { p.options.mode = parse_mode(v); }},
      {"--points", "", "", "montrer points et poignées", "show points and handles",
       [](CliParse& p, V) { p.options.points = true; }},
      {"--show-old", "", "", "montrer la version précédente", "show the previous version",
       [](CliParse& p, V) { p.options.show_old = true; }},
      {"--fix", "", "", "marquer la ligne courante à corriger", "mark the current row to fix",
       [](CliParse& p, V) { p.options.fix = true; }},
      {"--note=", "texte", "text", "note de la ligne courante", "note of the current row",
       [](CliParse& p, V v) { p.options.note = std::string(v); }},
      {"--tab=", "review|font|fix|groups", "review|font|fix|groups", "onglet montré au départ",
       "tab shown at start",
       [](CliParse& p, V v) {
         // The four words set two independent fields, so "--tab=font --tab=groups" sets both. An
         // unknown word changes neither.
         if (v == "review") p.options.side_tab = SideTab::Review;
         else if (v == "font") p.options.side_tab = SideTab::Font;
         else if (v == "fix") p.options.list_tab = ListTab::Fix;
         else if (v == "groups") p.options.list_tab = ListTab::Groups;
       }},
      {"--links", "", "", "commencer par les liaisons", "start with the joins",
       [](CliParse& p, V) { p.options.joins_mode = true; }},
      {"--keys=", "script", "script", "touches jouées au départ (voir plus bas)",
       "keys played at start (see below)",
       [](CliParse& p, V v) { p.options.key_script = parse_keys(v); }},
      {"--export=", "fichier", "file", "export écrit après le script de touches",
       "export written after the key script",
       [](CliParse& p, V v) { p.options.export_path = std::string(v); }},
      {"--screenshot=", "capture.png", "shot.png", "écrire une capture PNG et finir",
       "write a PNG screenshot and end",
       [](CliParse& p, V v) { p.options.screenshot_path = std::string(v); }},
      {"--cell-geometry", "", "", "avec --screenshot=, écrire aussi le tracé des cellules (.cells.tsv)",
       "with --screenshot=, also write where the cells are (.cells.tsv)",
       [](CliParse& p, V) { p.options.cell_geometry = true; }},
      {"--links-report=", "fichier.tsv", "file.tsv", "écrire le relevé des liaisons, sans fenêtre",
       "write the joins report, without a window",
       [](CliParse& p, V v) { p.options.report_path = std::string(v); }},
  };
  return table;
}

CliParse parse_command_line(const std::vector<std::string>& args) {
  CliParse parse;
  for (const std::string& arg_text : args) {
    // 7 is the length of "--lang=". Each match overwrites the one before, so the last on the line
    // wins.
    if (starts_with(arg_text, "--lang=")) parse.text_language = english_value(std::string_view(arg_text).substr(7));
  }
  for (const std::string& arg_text : args) {
    // Rewritten to the long name so that the table needs one entry for both. The view refers to
    // `arg_text` or to a literal, and both outlive this turn of the loop.
    const std::string_view arg = arg_text == "-h" ? std::string_view("--help") : arg_text;
    const CliOption* match = nullptr;
    std::string_view value;
    for (const CliOption& option : cli_options()) {
      const bool takes_value = option.name.back() == '=';
      // A flag must match in full, so "--points=1" is not --points and is ignored. "--note="
      // matches with an empty value, which is still handed to its effect.
      if (takes_value ? starts_with(arg, option.name) : arg == option.name) {
        match = &option;
        if (takes_value) value = arg.substr(option.name.size());
        break;
      }
    }
    if (match) {
      match->apply(parse, value);
      // The first of help and version wins, and the options applied before it stay in the result.
      if (parse.action != CliAction::Run) return parse;
    } else if (!starts_with(arg, "--")) {
      // Arguments with a single dash, other than "-h", and empty ones land here as paths too. A
      // value must be joined by "=": in "--note word", "--note" is ignored and "word" becomes a
      // font path.
      parse.options.font_paths.push_back(arg_text);
    }
    // Unknown long options (and "--" alone) are ignored.
  }
  return parse;
}

bool cli_english(const CliOptions& options) {
  return program_language(options.language) == Language::En;
}

// `options.language` would miss a --lang= standing after --help, where the parse had already
// stopped; `text_language` was collected beforehand from the whole line.
bool help_english(const CliParse& parse) {
  if (parse.text_language) return *parse.text_language;
  return cli_english(parse.options);
}

std::string version_text() {
  return std::string(kAppName) + " " + std::string(kAppVersion) + "\n";
}

std::string help_text(bool en) {
  std::string text = version_text();
  text += en ? "usage: tarvenel-control [font…] [option…]\n\noptions:\n"
             : "usage : tarvenel-control [fonte…] [option…]\n\noptions :\n";
  for (const CliOption& o : cli_options()) {
    std::string form(o.name);
    form += en ? o.value_en : o.value_fr;
    // Pads to 36 columns and keeps at least two spaces before the help: "--size=WxH" has 10
    // characters and gets 26 spaces, a form of 40 would get two. resize counts bytes, which equal
    // columns as long as names and value forms are ASCII.
    form.resize(std::max<std::size_t>(form.size() + 2, 36), ' ');
    text += "  " + form + std::string(en ? o.help_en : o.help_fr) + "\n";
  }
  text += en ? "\nkey script (--keys=, entries separated by commas):\n"
               "  a letter or a sign, space, enter, left, right, slash, escape: that key\n"
               "  text:words                          typed text\n"
               "  click:X;Y, hover:X;Y                a click, or the pointer, at window pixels\n"
               "  mark:X;Y;style;note                 a mark at font units, with its note\n"
               "  zoom:F or zoom:F@X;Y                the zoom factor, centred on X;Y\n"
             : "\nscript de touches (--keys=, entrées séparées par des virgules) :\n"
               "  une lettre ou un signe, space, enter, left, right, slash, escape : cette touche\n"
               "  text:mots                           texte tapé\n"
               "  click:X;Y, hover:X;Y                un clic, ou le pointeur, en pixels de la fenêtre\n"
               "  mark:X;Y;style;note                 un repère en unités de la fonte, avec sa note\n"
               "  zoom:F ou zoom:F@X;Y                le facteur de zoom, centré sur X;Y\n";
  return text;
}

}  // namespace tv
