#pragma once
// Join pairs as composed for display and measurement: the shaped glyphs of
// a pair's two letters at one master, cached per pair and master.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "control/links/join_pairs.h"
#include "control/source/locked.h"
#include "control/source/rows.h"
#include "core/model/outline_path.h"

namespace tv {

struct PairGlyph {
  std::string name;
  double x = 0.0;  // from the pair's leftmost pen position, offset included
  double y = 0.0;
  bool second = false;  // comes from the second letter

  bool operator==(const PairGlyph&) const = default;
};

// Immutable once made; shared by the cache and its readers.
struct PairLayout {
  std::vector<PairGlyph> glyphs;  // shaped order; context letters left out
  double advance = 0.0;
  bool ligature = false;  // no glyph comes from the second letter
};

// The names of the glyphs, in order.
std::vector<std::string> collect_glyph_names(const std::vector<PairGlyph>& glyphs);

// The layout's glyph names in reading order: a right-to-left pair, laid
// out second letter first, is named first letter first.
std::vector<std::string> reading_order_glyph_names(const PairLayout& layout);

// The layout's glyph names in reading order, joined by `separator` (" + " in the
// row header, a blank in the batch report).
std::string join_glyph_names(std::shared_ptr<const PairLayout> layout,
                             std::string_view separator = " + ");

struct PairOutlines {
  OutlinePath first;
  OutlinePath second;
  bool ligature = false;
};

struct PairKey {
  std::size_t pair = 0;
  std::size_t master = 0;

  bool operator==(const PairKey&) const = default;
};

struct PairKeyHash {
  std::size_t operator()(const PairKey& k) const {
    return std::hash<std::size_t>{}(k.pair * 1'000'003u ^ k.master);
  }
};

using LayoutMap = std::unordered_map<PairKey, std::shared_ptr<const PairLayout>, PairKeyHash>;

// Present in a session only while joins mode is on.
struct JoinPairData {
  std::vector<JoinPair> pairs;  // pair row i is pairs[i]
  std::vector<SessionItem> glyph_rows;  // set aside while pair rows are shown
  RowByName glyph_row_by_name;
  // Its own lock, never held with the context state's.
  std::unique_ptr<Locked<LayoutMap>> layouts = std::make_unique<Locked<LayoutMap>>();
};

}  // namespace tv
