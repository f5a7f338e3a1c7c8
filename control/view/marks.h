#pragma once
// The reviewer's marks in a cell: picking the nearest one, and painting
// the numbered badges and their notes.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "control/review/review.h"
#include "control/view/cell_view.h"

namespace tv {

inline constexpr float kMarkPickRadius = 17.0f;

// Whether a mark of style `st` is drawn and picked in the column of `master`.
inline bool mark_in_cell(const Mark& m, std::string_view master) {
  return m.st.empty() || m.st == master;
}

// The first mark of the cell within 17 px, then every later one strictly
// nearer: the nearest, the earlier on a tie.
std::optional<std::size_t> nearest_mark_index(const std::vector<Mark>& marks, const CellView& view,
                                              std::string_view master, Vec2 p);
inline std::optional<std::size_t> pick_mark(const std::vector<Mark>& marks, const CellView& view,
                                            std::string_view master, Vec2 p) {
  return nearest_mark_index(marks, view, master, p);
}

// One text per mark, numbered from first + 1: the number, then a space and
// the note when it has one.
void mark_labels(const std::vector<Mark>& marks, std::size_t first, std::vector<std::string>& out);
std::vector<std::string> mark_labels(const std::vector<Mark>& marks, std::size_t first);

// Halves away from zero, as a mark's coordinates are stored.
double round_mark_coordinate(double v);

void paint_mark_badge(Painter& painter, std::size_t number, Rgba color, bool dashed, bool selected,
                      Vec2 p);
void paint_note_label(Painter& painter, std::string_view text, Rgba fill, Rgba text_color,
                      Rgba border, Vec2 p);

}  // namespace tv
