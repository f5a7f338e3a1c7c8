#pragma once
// The exported review: one pass carried out of the application for people
// and other tools, and read back leniently into the entries of a pass.

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "control/review/review.h"
#include "core/base/result.h"

namespace tv {

// One mark of a row to fix; a Mark under the keys of the export.
struct Repere {
  double x = 0.0;
  double y = 0.0;
  std::string style;  // written only when not empty
  std::string note;   // always written, even empty

  bool operator==(const Repere&) const = default;
};

// One row to fix.
struct ExportItem {
  std::string nom;
  std::string car;     // item_chars, empty when the row has no character
  std::string code;    // join_strings
  std::string groupe;  // group name in the interface language
  std::string note;
  std::vector<Repere> reperes;       // written only when not empty
  std::vector<std::string> glyphes;  // joins: glyphs of the composed pair
  std::string mesure;                // joins: verdict label of the join
};

struct ExportDocument {
  std::string police;
  std::string fichier;
  std::string application;
  std::uint64_t passe = 1;
  std::string exporte;
  std::uint64_t total = 0;
  std::uint64_t vus = 0;
  std::uint64_t valides = 0;
  std::uint64_t a_corriger = 0;
  std::optional<std::string> position;  // null when there is no current row
  bool liaisons = false;                // written only when true
  std::vector<ExportItem> liste_a_corriger;
  std::map<std::string, std::string> statuts;  // row name to status, byte order
};

// Pretty JSON of the document, and of one item on its own. Mark coordinates
// that JSON cannot hold are clamped as in review files.
std::string serialize_export_document(const ExportDocument& document);
std::string serialize_export_item(const ExportItem& item);

// The character text of a row: a pair's two letters; else the first code
// point; else the representative character of an unencoded glyph; else none.
// A code point that is not a Unicode scalar value gives none.
std::optional<std::string> item_chars(std::span<const std::uint32_t> code_points,
                                      std::optional<char32_t> base_char,
                                      std::optional<std::pair<char32_t, char32_t>> pair);

// Any row of the review list with `code_points`, `base_char` and `pair`.
template <class Row>
std::optional<std::string> item_chars(const Row& row) {
  std::optional<std::pair<char32_t, char32_t>> pair;
  if (row.pair) pair = std::pair<char32_t, char32_t>(row.pair->first, row.pair->second);
  return item_chars(std::span<const std::uint32_t>(row.code_points), row.base_char, pair);
}

// "U+0041 U+1F600": each code point in upper-case hexadecimal, at least four
// digits, joined by single spaces; empty without code points. A pair row's
// code points are its two letters.
std::string join_strings(std::span<const std::uint32_t> code_points);

// The entries of an exported review: every row of `statuts` whose status is
// exactly "ok" or "fix", the "fix" ones with the note and the marks found
// for them in `liste_a_corriger`. Anything else in the document is ignored;
// only a syntax error or a missing `statuts` object fails.
Result<std::map<std::string, Entry>> read_exported_review(std::string_view text);

}  // namespace tv
