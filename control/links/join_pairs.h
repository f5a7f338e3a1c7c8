#pragma once
// Letter pairs of the joins review and the sample text a pair is shaped in.

#include <cstddef>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "control/links/glyph_groups.h"

namespace tv {

struct JoinPair {
  GlyphGroup group = GROUP_JOINS_LOWERCASE;  // 21..24
  char32_t first = 0;
  char32_t second = 0;

  bool operator==(const JoinPair&) const = default;
};

// Whether the open font has a character; called synchronously, never kept.
using HasChar = std::function<bool(char32_t)>;

// The pair between its context letters: `first` spans first_start..
// second_start of `text`, `second` spans second_start..end (UTF-8 bytes).
struct PairSample {
  std::string text;
  std::size_t first_start = 0;
  std::size_t second_start = 0;
  std::size_t end = 0;

  bool operator==(const PairSample&) const = default;
};

// Every pair the font can show, in review order: lowercase with lowercase
// (21), capital with lowercase (22), accented letters beside a context
// letter (23), Arabic dual-joining letters before each letter (24, only
// with at least ten of the 28 letters).
std::vector<JoinPair> build_join_pairs(const HasChar& has_char);

// The text under a pair's cells: the pair alone and twice between context
// letters, with each block's byte range of the pair.
struct PairContextText {
  std::string text;
  std::vector<std::pair<std::size_t, std::size_t>> ranges;  // three

  bool operator==(const PairContextText&) const = default;
};
PairContextText pair_context_line(const JoinPair& pair, const HasChar& has_char);

// The pair framed by the first context letter of its script that the font
// has and that is not one of the pair's letters: before a lowercase or
// Arabic first letter, after a letter that joins onwards.
PairSample choose_context_letter(const JoinPair& pair, const HasChar& has_char);

}  // namespace tv
