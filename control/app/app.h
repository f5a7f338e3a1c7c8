#pragma once
// The one application state of the window: the open document and its
// review, the list and position, the settings, the notice, the timers and
// the drawing caches. Every review action reads and writes it on the
// interface thread; the review writer only ever gets copies.

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "control/app/cli_options.h"
#include "control/app/context.h"
#include "control/app/dialogs.h"
#include "control/links/glyph_groups.h"
#include "control/review/review.h"
#include "control/review/review_writer.h"
#include "control/review/settings.h"
#include "control/review/store.h"
#include "control/source/session.h"
#include "core/geom/point.h"

namespace tv {

// Values the canvas and the joins analysis define; the state only keeps
// and empties them.
struct CachedOutline;  // a row's outline and fill mesh at one master
struct ContextLine;    // a cell's shaped sample and context text
struct JoinMeasure;    // how a pair's two letters meet at one master

// One glyph cell as drawn: its rectangle and its placement, in screen
// points (x right, y down): a font point (x, y) is drawn at
// (origin_x + scale·x, origin_y − scale·y).
struct DrawnCell {
  std::string name;
  std::size_t master = 0;
  float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  double scale = 1.0;
  double origin_x = 0.0, origin_y = 0.0;
};

// (row name, master index, previous-version flag, flattening step: 0 for
// the normal view, each further step halving the tolerance as it zooms in)
struct MeshKey {
  std::string name;
  std::size_t master = 0;
  bool previous = false;
  int step = 0;
  auto operator<=>(const MeshKey&) const = default;
};

// (row index, master index)
using RowMaster = std::pair<std::size_t, std::size_t>;

struct ListFigures;
struct ComparingRows {
  std::size_t next = 0;
  std::set<std::string> found;
};
struct VersionJob;  // control/app/version_work.h

struct App {
  // Documents.
  std::optional<FontSession> source;
  std::optional<FontSession> compare_source;
  std::vector<std::string> compare_paths;
  std::string compare_error;
  std::optional<std::set<std::string>> changed_rows;
  bool changed_rows_stale = false;
  // How far compute_changed_rows is through the list: the next place, and
  // the changed rows found before it.
  ComparingRows comparing_rows;
  // The previous version being made ready off the interface thread (a new
  // pass's copy, a comparison being opened); see version_work.h.
  std::shared_ptr<VersionJob> version_job;
  // What a new pass asked for on the command line holds until it is made:
  // the options after it, and files dropped meanwhile.
  std::optional<CliOptions> held_options;
  std::vector<std::string> held_drops;

  // Review.
  Review review;
  std::string review_file;   // empty: nothing is saved
  std::string document_key;  // review key, plus "\nliaisons" in joins mode
  bool review_changed = false;
  double last_save_time = 0.0;
  // The last save failure, kept until a save succeeds: the change stays
  // unsaved and is tried again at the next save time.
  std::optional<std::string> save_failure;
  // What the review file held when the review was read (its hash, and its
  // bytes when a newer version wrote them), handed to the writer with the
  // next save.
  std::optional<ReviewFileStart> review_start;
  // Writes the saves off the interface thread, in order; made by the first
  // save. Their outcomes come back through collect_review_saves.
  std::unique_ptr<ReviewWriter> review_writer;
  // What the writer was last handed, so that the next save hands over the
  // rows edited since instead of a copy of the whole review.
  struct HandedSave {
    std::string file;
    std::uint64_t edits = 0;
    const void* rows = nullptr;
    std::size_t row_count = 0;
    std::size_t passes = 0;
    std::uint64_t current = 0;
  };
  std::optional<HandedSave> handed_save;

  // Settings and language.
  Settings settings;
  bool lang = false;  // true: English
  std::shared_ptr<const Palette> palette;
  std::vector<WordmarkLetter> wordmark;

  // List and position.
  std::vector<std::size_t> list;  // row indices of the current pass
  std::size_t position = 0;       // no current row when not below list.size()
  std::vector<std::size_t> history;
  std::optional<GlyphGroup> group_filter;
  ReviewFilter status_filter = ReviewFilter::All;
  bool stay = false;
  ListTab list_tab = ListTab::Fix;
  SideTab side_tab = SideTab::Review;

  // Canvas view.
  bool joins_mode = false;
  float zoom = 1.0f;
  std::optional<Point> pan_center;
  bool show_before = false;
  bool mark_mode = false;
  std::optional<std::size_t> selected_mark;
  std::optional<std::string> view_row;

  // Text boxes and focus requests.
  std::string note_text;
  std::optional<std::string> note_row;
  std::string mark_note_text;
  std::string goto_text;
  bool focus_note = false;
  bool focus_goto = false;
  bool focus_mark_note = false;

  // Notice, timing and start-up work.
  std::optional<std::string> notice;
  double notice_time = 0.0;
  // Where another instance's version of the review was kept: said in the
  // window, in full, until the reviewer closes it (a dialog would take the
  // next review key).
  std::optional<std::string> kept_copy_notice;
  double frame_time = 0.0;
  double last_source_check = 0.0;
  std::optional<std::string> rescued_export;
  std::uint32_t rescue_frames = 0;
  std::optional<std::string> screenshot_path;
  std::uint32_t screenshot_frames = 0;
  // When a screenshot run began waiting for an incomplete view.
  std::optional<double> screenshot_wait_since;
  // Why a screenshot run must end with a failure once its picture is
  // written (the font it was given did not open, say).
  std::optional<std::string> run_failure;
  // A screenshot run that also writes where each cell of its picture lies:
  // the cells drawn in this frame, and those of the frame captured.
  bool cell_geometry = false;
  std::vector<DrawnCell> drawn_cells;
  std::vector<DrawnCell> captured_cells;
  std::vector<std::string> key_script;
  std::uint32_t script_frames = 0;
  std::optional<std::string> pending_export;

  // Caches.
  std::map<MeshKey, std::shared_ptr<const CachedOutline>> mesh_cache;
  std::map<RowMaster, std::shared_ptr<const ContextLine>> sample_cache;
  std::map<RowMaster, std::shared_ptr<const JoinMeasure>> join_measures;
  std::size_t measure_cursor = 0;
  // The pace of the joins measuring, on the monotonic clock: when it began,
  // how long its slices took and how many there were.
  struct MeasurePace {
    std::int64_t started = 0;
    std::int64_t spent = 0;
    std::size_t slices = 0;
  };
  MeasurePace measure_pace;
  std::set<GlyphGroup> touching_groups;
  // Counted by every frame of the window and every change of a status or a
  // note, so that what a frame shows of the review is made once
  // (list_figures), and its characters looked at once (the interface atlas).
  std::uint64_t frame_serial = 0;
  std::uint64_t review_edits = 0;
  // The edits of one row's entry, each with the review_edits it made, so
  // that what is made from the review (the list figures, the rows shown,
  // the characters of notes) follows the changed rows only. Any other edit
  // leaves a gap in the numbers, and all is made again.
  std::vector<std::pair<std::uint64_t, std::size_t>> row_edits;
  // Counts every new set of changed_rows.
  std::uint64_t changed_rows_serial = 0;
  // How many rows of the list the filters show, and what it was counted
  // from (shown_row_count).
  struct ShownCount {
    bool made = false;
    std::vector<std::size_t> list;
    const void* rows = nullptr;
    std::size_t row_count = 0;
    const Pass* pass = nullptr;
    std::optional<GlyphGroup> group;
    ReviewFilter filter = ReviewFilter::All;
    std::uint64_t edits = 0;
    std::uint64_t changed = 0;
    std::size_t measured = 0, measures = 0, touching = 0, hidden = 0;
    std::vector<std::uint32_t> weight;  // by row: its places in the list within the group
    std::vector<std::uint8_t> passes;   // by row: its status passes the filter
    std::vector<std::uint32_t> places;  // by row: its places in the list
    std::vector<std::uint8_t> status;   // by row: none, ok, fix, other
    std::size_t count = 0;
    std::size_t approved = 0, to_fix = 0;  // over the list
  };
  mutable ShownCount shown_count;
  // What the atlas last took its characters from: the document's names
  // and the recent list, and the review's notes.
  struct ShownNames {
    const void* rows = nullptr;
    std::size_t row_count = 0;
    std::size_t recent = ~std::size_t{0};
    bool operator==(const ShownNames&) const = default;
  };
  ShownNames shown_names;
  std::optional<std::pair<std::uint64_t, std::size_t>> shown_review;  // edits, passes
  std::array<std::string, 3> shown_typed;  // the note, mark note and go-to fields
  mutable std::shared_ptr<const ListFigures> list_figures_memo;

  // The blocking dialogs; never null after app_new.
  std::unique_ptr<Dialogs> dialogs;
};

// The masters of `source` not hidden by the review, in master order; [0]
// when all are hidden; empty without a document or without masters.
std::vector<std::size_t> shown_masters(const App& app);
// The first shown master named "Regular", else the first shown master.
std::optional<std::size_t> default_master_index(const App& app);
// Shows or hides one master; the last shown master stays shown.
void toggle_style_shown(App& app, std::size_t master);

// The current pass, or null when the review has none (before any document).
Pass* current_pass(App& app);
const Pass* current_pass(const App& app);
// The row index of list[position], when there is a current row.
std::optional<std::size_t> current_row(const App& app);
// The name of a row of the open document; null when out of range.
const std::string* row_name(const App& app, std::size_t row);

// False in a screenshot run on the user's own data folder (no explicit
// TARVENEL_CONTROL_DATA): such a run reads the reviews and settings there
// and writes nothing into that folder.
bool may_write_data(const App& app);

}  // namespace tv
