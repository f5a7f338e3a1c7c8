#pragma once
// What the panels show of the list and the current pass: the status of
// every row, the rows to fix, the counts and the list's groups. Made from
// one ordered walk of the review when the review or the list changes, and
// shared by every panel of every frame until then, so that a frame costs the
// same whatever the number of rows that have a status.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "control/app/entries.h"
#include "control/links/glyph_groups.h"
#include "control/ui/side_panel.h"

namespace tv {

struct App;
struct Pass;

struct ListFigures {
  std::vector<RowStatus> statuses;     // by row index
  std::vector<std::size_t> fix_rows;   // rows of the list whose status is "fix", in list order
  StatusCounts counts;                 // over the list
  std::vector<GlyphGroup> group_ids;   // the groups of the list's rows, ascending
  std::vector<StatusCounts> group_counts;  // over the list's rows of each group, by group

  // What the figures were made from; edits of single rows since
  // `review_edits` are then brought in row by row.
  struct Key {
    const void* rows = nullptr;
    std::size_t row_count = 0;
    const Pass* pass = nullptr;
    bool operator==(const Key&) const = default;
  };
  Key key;
  std::uint64_t review_edits = 0;
  std::vector<std::size_t> list;
  // By row: its place in the list, kNowhere when absent, kRepeated when
  // the list holds it more than once.
  std::vector<std::uint32_t> place;
  static constexpr std::uint32_t kNowhere = 0xFFFFFFFF;
  static constexpr std::uint32_t kRepeated = 0xFFFFFFFE;
};

// The figures of the app's list as it is now. In the window (frame_serial
// above 0) they are made again only when the list, the document or the
// pass changed, or the review was edited other than row by row; an edit of
// one row's entry changes that row's figures only. Outside the frame loop
// they are made at every call. Hold the pointer while using them: a later call
// may make new ones.
std::shared_ptr<const ListFigures> list_figures(const App& app);

// The groups of `rows`, ascending, without repeats.
std::vector<GlyphGroup> groups_of_rows(const App& app, const std::vector<std::size_t>& rows);

}  // namespace tv
