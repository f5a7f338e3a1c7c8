#include "control/ui/side_panel.h"
#include "control/view/canvas.h"

#include <gtest/gtest.h>
#include <imgui.h>
#include <unicode/ushape.h>

#include <algorithm>

#include "control/app/entries.h"
#include "control/app/moves.h"
#include "control/app/text.h"
#include "control/ui/fonts.h"
#include "control/ui/frame.h"
#include "control/ui/panels.h"
#include "control/ui/status_bar.h"
#include "control/ui/widgets.h"
#include "core/base/utf8.h"
#include "support.h"

namespace tv {
namespace side_panel_test {
namespace {

using ui_test::app_with_rows;
using ui_test::DataDir;
using ui_test::RecordingFrame;
using ui_test::Toolkit;

TEST(VisibleRowRange, OnlyTheRowsInViewOfALargeList) {
  struct Case {
    std::size_t count;
    float scroll, view;
    std::size_t first, last;
  };
  const Case cases[] = {
      {60000, 0, 336, 0, 8},                  // 336 / 44 = 7.6: eight rows meet the view
      {60000, 44 * 30000, 336, 30000, 30008},  // scrolled to the middle
      {60000, 44 * 60000 - 336, 336, 59992, 60000},
      {60000, 1e9f, 336, 60000, 60000},        // past the end: nothing
      {3, 0, 336, 0, 3},
      {0, 0, 336, 0, 0},
      {10, -50, 100, 0, 3},                    // a negative scroll counts as the top
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.count << " rows, scroll " << c.scroll);
    EXPECT_EQ(visible_row_range(c.count, 44, c.scroll, c.view),
              (std::pair<std::size_t, std::size_t>{c.first, c.last}));
  }
}

TEST(SidePanelTexts, GroupCountsRowLinesAndAxisValues) {
  EXPECT_EQ(group_count_text(0, 0, 40, true), "0/40");
  EXPECT_EQ(group_count_text(12, 0, 40, true), "12/40");
  EXPECT_EQ(group_count_text(9, 3, 40, true), "12/40 · 3 ⚑");
  EXPECT_EQ(group_count_text(1200, 1, 3000, false), "1\u00a0201/3\u00a0000 · 1 ⚑");

  struct Line {
    const char* note;
    std::size_t marks;
    bool english;
    FixRowLine expected;
  };
  const Line lines[] = {
      {"", 1, true, {"1 mark", kFix}},
      {"", 1, false, {"1 repère", kFix}},
      {"Serif too long", 2, true, {"Serif too long · 2 marks", kTextMuted}},
      {"", 0, true, {"no note", kTextFaint}},
      {"", 0, false, {"sans note", kTextFaint}},
      {"trop gras", 0, false, {"trop gras", kTextMuted}},
      {"", 0 + 3, false, {"3 repères", kFix}},
      // A note of several lines stays on the row's one line.
      {"a\nb", 0, true, {"a \u21B5 b", kTextMuted}},
      {"a\r\nb\rc", 1, true, {"a \u21B5 b \u21B5 c · 1 mark", kTextMuted}},
      {"a\tb", 0, true, {"a\tb", kTextMuted}},
  };
  for (const Line& l : lines) {
    SCOPED_TRACE(l.expected.text);
    EXPECT_EQ(fix_row_line(l.note, l.marks, l.english), l.expected);
  }

  EXPECT_EQ(format_axis_values({{"wght", 87.5f}, {"wdth", 100.0f}}),
            (std::vector<std::string>{"wght 88", "wdth 100"}));
  EXPECT_EQ(format_axis_values({{"opsz", 10.5f}}), std::vector<std::string>{"opsz 10"});
  EXPECT_EQ(format_axis_values({{"slnt", -0.3f}}), std::vector<std::string>{"slnt -0"});
  EXPECT_TRUE(format_axis_values({}).empty());
}

TEST(RowStatuses, AgreeWithTheEntriesWhateverTheNameOrder) {
  DataDir data;
  auto app = app_with_rows(7, data);
  // Names out of byte order, one repeated, one that sorts before every other.
  const char* names[] = {"zeta", "a.sc", "Zeta", "a.sc", "\xc3\xa9", "0", "a"};
  app->source->row_by_name.clear();
  for (std::size_t i = 0; i < 7; ++i) app->source->rows[i].name = names[i];
  Pass& pass = app->review.passes[0];
  pass.st["a.sc"].s = "fix";
  pass.st["zeta"].s = "ok";
  pass.st["0"].s = "fix";
  pass.st["\xc3\xa9"].s = "later";  // a status read from a file, neither ok nor fix
  pass.st["gone"].s = "fix";        // no such row
  const std::vector<RowStatus> st = row_statuses(*app);
  const std::vector<RowStatus> expected = {RowStatus::Ok,    RowStatus::Fix, RowStatus::None,
                                           RowStatus::Fix,   RowStatus::Other, RowStatus::Fix,
                                           RowStatus::None};
  EXPECT_EQ(st, expected);
  app->list = {5, 3, 1, 0};  // list order, not row order
  EXPECT_EQ(collect_fix_rows(*app), (std::vector<std::size_t>{5, 3, 1}));
  const StatusCounts c = count_row_statuses(app->list, st);
  const StatusCounts ref = count_statuses(*app, app->list);
  EXPECT_EQ(c.approved, ref.approved);
  EXPECT_EQ(c.to_fix, ref.to_fix);
  EXPECT_EQ(c.total, 4u);
}

TEST(GlyphList, GroupClicksSelectMoveAndClear) {
  DataDir data;
  auto app = app_with_rows(6, data);
  // g0, g1 in group 2; g2..g5 in group 5, g2 and g3 already seen.
  for (std::size_t i = 0; i < 6; ++i) app->source->rows[i].group = i < 2 ? 2 : 5;
  set_entry(*app, 2, std::string(kStatusOk), std::nullopt);
  set_entry(*app, 3, std::string(kStatusFix), std::nullopt);
  app->stay = true;
  click_group(*app, 5);
  EXPECT_EQ(app->group_filter, GlyphGroup{5});
  EXPECT_EQ(app->position, 4u);  // its first unseen row
  EXPECT_EQ(app->history, std::vector<std::size_t>{0});
  EXPECT_FALSE(app->stay);
  click_group(*app, 5);  // again: cleared, no move
  EXPECT_FALSE(app->group_filter);
  EXPECT_EQ(app->position, 4u);
  // A status filter hiding the whole group: the group is set, the position stays.
  app->status_filter = ReviewFilter::Ok;
  click_group(*app, 2);
  EXPECT_EQ(app->group_filter, GlyphGroup{2});
  EXPECT_EQ(app->position, 4u);
}

TEST(GlyphList, ClickOnAHiddenFixRowClearsTheFilters) {
  DataDir data;
  auto app = app_with_rows(5, data);
  set_entry(*app, 3, std::string(kStatusFix), std::nullopt);
  EXPECT_EQ(collect_fix_rows(*app), std::vector<std::size_t>{3});
  app->status_filter = ReviewFilter::Todo;
  app->group_filter = 7;
  click_fix_row(*app, 3);
  EXPECT_EQ(app->status_filter, ReviewFilter::All);
  EXPECT_FALSE(app->group_filter);
  EXPECT_EQ(app->position, 3u);
  click_fix_row(*app, 3);  // already current: the history does not grow
  EXPECT_EQ(app->history.size(), 1u);
  app->history.assign(kHistoryLimit, 0);
  move_to_position(*app, 1);
  EXPECT_EQ(app->history.size(), kHistoryLimit);
  EXPECT_EQ(app->history.back(), 3u);
}

// Whole frames of the window, the pointer pressed at `at` in the middle one.
void click_frames(App& app, ImVec2 at) {
  ImGuiIO& io = ImGui::GetIO();
  for (int state : {0, 1, 0}) {
    io.MousePos = at;
    io.MouseDown[0] = state == 1;
    RecordingFrame frame;
    update_frame(app, frame);
    ImGui::Render();
  }
}

TEST(GlyphList, ClickingARowOfTheToFixListInALiveFrameMovesThere) {
  DataDir data;
  Toolkit toolkit;
  auto app = app_with_rows(40, data);
  for (std::size_t row : {5u, 17u, 31u}) set_entry(*app, row, std::string(kStatusFix), std::nullopt);
  app->review.passes[0].st["g17"].m.push_back(Mark{1, 2, "", ""});
  // The side panel of a 1200 × 800 window: its list under the 28-point tab
  // bar, one row each 44 points.
  const Rect side = frame_layout(1200, 800, true).side;
  const float first_row_top = side.y + 28;
  click_frames(*app, ImVec2(side.x + 100, first_row_top + 44 * 1 + 20));
  EXPECT_EQ(app->position, 17u);
  EXPECT_EQ(app->history, std::vector<std::size_t>{0});
  EXPECT_TRUE(app->review_changed);
  click_frames(*app, ImVec2(side.x + 100, first_row_top + 44 * 2 + 20));
  EXPECT_EQ(app->position, 31u);
  // The Groups tab, then its one header (every row is in group 0).
  click_frames(*app, ImVec2(side.x + 120, side.y + 14));
  EXPECT_EQ(app->list_tab, ListTab::Groups);
  click_frames(*app, ImVec2(side.x + 100, first_row_top + 13));
  EXPECT_EQ(app->group_filter, GlyphGroup{0});
  EXPECT_EQ(app->position, 0u);  // the group's first unseen row
}

// The left edge of the glyph `c`, at one of the proportional `sizes`, drawn
// by the last frame inside `area`; -1 when it is not drawn.
float glyph_left(ImWchar c, const Rect& area,
                 std::initializer_list<float> sizes = {10.5f, 12.5f, 13.0f, 13.5f}) {
  for (float size : sizes) {
    const ImFontGlyph* g = font_for(UiFamily::Proportional, size)->FindGlyphNoFallback(c);
    if (!g) continue;
    const ImDrawData* data = ImGui::GetDrawData();
    for (int l = 0; l < data->CmdListsCount; ++l)
      for (const ImDrawVert& v : data->CmdLists[l]->VtxBuffer)
        if (v.uv.x == g->U0 && v.uv.y == g->V0 && v.pos.x >= area.x && v.pos.x <= area.right() &&
            v.pos.y >= area.y && v.pos.y <= area.bottom())
          return v.pos.x;
  }
  return -1;
}

// Whether the last frame drew the glyph `c` of any baked proportional size
// inside `area`.
bool drew_glyph(ImWchar c, const Rect& area) {
  return glyph_left(c, area, {10.5f, 12.5f, 13.0f, 13.5f, 15.0f}) >= 0;
}

TEST(GlyphList, NotesInScriptsOfClustersAreDrawnShaped) {
  DataDir data;
  Toolkit toolkit;
  auto app = app_with_rows(4, data);
  const std::string notes[] = {"हिन्दी क्ष", "ที่นี่ น้ำ", "emoji \U0001F600", "עברית"};
  for (std::size_t row = 0; row < std::size(notes); ++row)
    set_entry(*app, row, std::string(kStatusFix), notes[row]);
  const Rect side = frame_layout(1200, 800, true).side;
  // The first frame asks for the glyphs; the window builds the atlas that
  // holds them before the next, as it does here.
  for (int k = 0; k < 3; ++k) {
    RecordingFrame frame;
    update_frame(*app, frame);
    ImGui::Render();
    if (ui_fonts_out_of_date()) install_ui_fonts();
  }
  EXPECT_FALSE(ui_fonts_out_of_date());
  for (const std::string& note : notes) {
    SCOPED_TRACE(note);
    const std::string shown(atlas_text(note));
    for (std::size_t pos = 0; pos < shown.size();) {
      const std::uint32_t c = next_utf8(shown, pos);
      if (c == ' ') continue;
      EXPECT_TRUE(drew_glyph(static_cast<ImWchar>(c), side)) << std::hex << c;
    }
  }
  EXPECT_FALSE(drew_glyph('?', side));  // nothing the atlas lacks
}

TEST(DocumentTab, AHebrewFileNameReadsAsWritten) {
  DataDir data;
  Toolkit toolkit;
  auto app = app_with_rows(2, data);
  app->source->paths = {"/fontes/\u05D0\u05D1\u05D2.ttf"};  // alef, bet, gimel
  RecordingFrame frame;
  // As the window does: a name's new characters join the atlas before the
  // next frame.
  for (int i = 0; i < 2; ++i) {
    update_frame(*app, frame);
    ImGui::Render();
    if (ui_fonts_out_of_date()) install_ui_fonts();
  }
  update_frame(*app, frame);
  ImGui::Render();
  const Rect top{0, 0, 1200, 48};
  const float alef = glyph_left(0x05D0, top), gimel = glyph_left(0x05D2, top);
  ASSERT_GE(alef, 0);
  ASSERT_GE(gimel, 0);
  EXPECT_LT(gimel, alef);  // read from the right: gimel, the last letter, on the left
}

// The joining forms ICU gives `text`, in logical order.
std::u16string arabic_forms(std::u16string_view text) {
  std::u16string out(text.size() * 2 + 8, u'\0');
  UErrorCode status = U_ZERO_ERROR;
  const std::int32_t n = u_shapeArabic(reinterpret_cast<const UChar*>(text.data()),
                                       static_cast<std::int32_t>(text.size()),
                                       reinterpret_cast<UChar*>(out.data()),
                                       static_cast<std::int32_t>(out.size()),
                                       U_SHAPE_LETTERS_SHAPE, &status);
  EXPECT_TRUE(U_SUCCESS(status));
  out.resize(static_cast<std::size_t>(std::max(n, 0)));
  return out;
}

TEST(GlyphList, ArabicNamesAreDrawnInTheirJoiningForms) {
  DataDir data;
  Toolkit toolkit;
  auto app = app_with_rows(3, data);
  // beh-alef-beh, lam-alef, and a file name: sheen-meem-seen.
  const std::u16string names[] = {u"\u0628\u0627\u0628", u"\u0644\u0627", u"\u0634\u0645\u0633"};
  auto utf8 = [](std::u16string_view u) {
    std::string out;
    for (char16_t c : u) append_utf8(out, c);
    return out;
  };
  app->source->row_by_name.clear();
  app->source->rows[0].name = utf8(names[0]);
  app->source->rows[1].name = utf8(names[1]);
  app->source->paths = {"/fontes/" + utf8(names[2]) + ".ttf"};
  for (std::size_t row = 0; row < 2; ++row) set_entry(*app, row, std::string(kStatusFix), std::nullopt);
  RecordingFrame frame;
  for (int k = 0; k < 3; ++k) {
    update_frame(*app, frame);
    ImGui::Render();
    if (ui_fonts_out_of_date()) install_ui_fonts();
  }
  EXPECT_FALSE(ui_fonts_out_of_date());
  // Drawn by the last frame anywhere, in any family the names are drawn in.
  auto drawn = [](ImWchar c) {
    const std::pair<UiFamily, float> fonts[] = {
        {UiFamily::Proportional, 10.5f}, {UiFamily::Proportional, 12.5f}, {UiFamily::Proportional, 13.0f},
        {UiFamily::Proportional, 13.5f}, {UiFamily::Proportional, 15.0f}, {UiFamily::Monospace, 10.0f},
        {UiFamily::Monospace, 11.0f},    {UiFamily::Semibold, 11.5f},     {UiFamily::Semibold, 13.5f},
        {UiFamily::Semibold, 15.0f},     {UiFamily::Semibold, 22.0f}};
    const ImDrawData* data = ImGui::GetDrawData();
    for (const auto& [family, size] : fonts) {
      const ImFontGlyph* g = font_for(family, size)->FindGlyphNoFallback(c);
      if (!g) continue;
      for (int l = 0; l < data->CmdListsCount; ++l)
        for (const ImDrawVert& v : data->CmdLists[l]->VtxBuffer)
          if (v.uv.x == g->U0 && v.uv.y == g->V0) return true;
    }
    return false;
  };
  for (const std::u16string& name : names) {
    const std::u16string forms = arabic_forms(name);
    SCOPED_TRACE(utf8(forms));
    ASSERT_FALSE(forms.empty());
    for (char16_t c : forms) {
      EXPECT_TRUE(c >= 0xFB50 && c <= 0xFEFF) << std::hex << int(c);  // a presentation form
      EXPECT_TRUE(font_for(UiFamily::Proportional, 12.5f)->FindGlyphNoFallback(c)) << std::hex << int(c);
      EXPECT_TRUE(drawn(static_cast<ImWchar>(c))) << std::hex << int(c);
    }
  }
  EXPECT_FALSE(drawn('?'));  // nothing the atlas lacks
}

// The y of every quad of the glyph `c` (any baked proportional size) drawn
// by the last frame inside `area`.
std::vector<float> glyph_tops(ImWchar c, const Rect& area) {
  std::vector<float> tops;
  for (float size : {10.5f, 12.5f, 13.0f, 13.5f, 15.0f}) {
    const ImFontGlyph* g = font_for(UiFamily::Proportional, size)->FindGlyphNoFallback(c);
    if (!g) continue;
    const ImDrawData* data = ImGui::GetDrawData();
    for (int l = 0; l < data->CmdListsCount; ++l)
      for (const ImDrawVert& v : data->CmdLists[l]->VtxBuffer)
        if (v.uv.x == g->U0 && v.uv.y == g->V0 && v.pos.x >= area.x && v.pos.x <= area.right() &&
            v.pos.y >= area.y && v.pos.y <= area.bottom())
          tops.push_back(v.pos.y);
  }
  return tops;
}

// A note of three lines (pasted, or imported) is drawn on its row's second
// line, its breaks shown, never over the next row; its hover shows it line
// by line under the name.
TEST(GlyphList, ANoteOfSeveralLinesStaysInItsRow) {
  for (const char* note : {"\u0416 1\n\u0416 2\n\u0416 3", "\u0416 1\r\n\u0416 2\r\u0416\t3"}) {
    SCOPED_TRACE(note);
    DataDir data;
    Toolkit toolkit;
    auto app = app_with_rows(4, data);
    set_entry(*app, 0, std::string(kStatusFix), std::string(note));
    set_entry(*app, 1, std::string(kStatusFix), std::string("next"));
    const Rect side = frame_layout(1200, 800, true).side;
    const float first_row_top = side.y + 28;
    for (int k = 0; k < 3; ++k) {
      RecordingFrame frame;
      update_frame(*app, frame);
      ImGui::Render();
      if (ui_fonts_out_of_date()) install_ui_fonts();
    }
    const Rect list{side.x, first_row_top, side.w, 44 * 3};
    const std::vector<float> tops = glyph_tops(0x0416, list);
    ASSERT_EQ(tops.size(), 3u);
    for (float y : tops) {
      EXPECT_GE(y, first_row_top + 20);
      EXPECT_LE(y, first_row_top + 40);
      EXPECT_FLOAT_EQ(y, tops[0]);  // one line
    }
    EXPECT_EQ(glyph_tops(0x21B5, list).size(), 2u);

    for (int k = 0; k < 2; ++k) {  // a new tooltip shows from its second frame
      toolkit.begin_window();
      name_tooltip("g0", note);
      toolkit.end_window();
    }
    std::vector<float> hover = glyph_tops(0x0416, Rect{0, 0, 1200, 800});
    ASSERT_EQ(hover.size(), 3u);
    std::sort(hover.begin(), hover.end());
    EXPECT_GT(hover[1], hover[0] + 8);  // a line each
    EXPECT_GT(hover[2], hover[1] + 8);
  }
}

TEST(NameTooltip, ReadsAsTheListShowsIt) {
  Toolkit toolkit;
  const std::string shaped(atlas_text("क्ष"));
  add_ui_characters("\u05D0\u05D1\u05D2");  // as the window collects a name
  install_ui_fonts();  // the atlas that holds the conjunct
  for (int k = 0; k < 2; ++k) {  // a new tooltip shows from its second frame
    toolkit.begin_window();
    name_tooltip("\u05D0\u05D1\u05D2 क्ष");
    toolkit.end_window();
  }
  const Rect all{0, 0, 1200, 800};
  const float alef = glyph_left(0x05D0, all), gimel = glyph_left(0x05D2, all);
  ASSERT_GE(alef, 0);
  ASSERT_GE(gimel, 0);
  EXPECT_LT(gimel, alef);
  std::size_t pos = 0;
  EXPECT_GE(glyph_left(static_cast<ImWchar>(next_utf8(shaped, pos)), all), 0);  // the conjunct
  EXPECT_LT(glyph_left(0x0915, all), 0);  // not ka letter by letter
}

TEST(GlyphList, AStyleRowOfTheFontPageHidesItsColumn) {
  DataDir data;
  Toolkit toolkit;
  auto app = app_with_rows(3, data, {"Light", "Bold"});
  app->side_tab = SideTab::Font;
  RecordingFrame frame;
  update_frame(*app, frame);
  ImGui::Render();
  // Find the first style row by moving down the lower page.
  const Rect side = frame_layout(1200, 800, true).side;
  for (float y = side.y + 400; y < side.bottom(); y += 6) {
    click_frames(*app, ImVec2(side.x + 100, y));
    if (!app->review.hidden.empty()) break;
  }
  EXPECT_EQ(app->review.hidden, std::vector<std::string>{"Light"});
}

}  // namespace
}  // namespace side_panel_test
}  // namespace tv

namespace tv {
namespace side_panel_test {
namespace {

TEST(RowStatuses, FollowRowsRenamedInPlace) {
  ui_test::DataDir data;
  auto app = ui_test::app_with_rows(4, data);
  std::vector<SessionItem>& rows = app->source->rows;
  // Same storage, size and end names before and after: only the middle moves.
  const std::vector<std::pair<std::string, std::string>> steps = {{"c", "b"}, {"b", "c"}};
  rows[0].name = "a";
  rows[3].name = "d";
  Pass& pass = app->review.passes[app->review.current];
  pass.st["b"] = Entry{std::string(kStatusFix), {}, {}};
  for (const auto& [one, two] : steps) {
    SCOPED_TRACE(one + two);
    rows[1].name = one;
    rows[2].name = two;
    const std::vector<RowStatus> st = row_statuses(*app);
    ASSERT_EQ(st.size(), 4u);
    EXPECT_EQ(st[1], one == "b" ? RowStatus::Fix : RowStatus::None);
    EXPECT_EQ(st[2], two == "b" ? RowStatus::Fix : RowStatus::None);
    EXPECT_EQ(st[0], RowStatus::None);
  }
}

}  // namespace
}  // namespace side_panel_test
}  // namespace tv

#include "control/source/pair_rows.h"

namespace tv {
namespace side_panel_test {
namespace {

// The left edge of the first glyph `c` that the last frame drew inside
// `area`, in any family and size the atlas baked; -1 when none.
float drawn_left(char32_t c, const Rect& area) {
  const ImDrawData* data = ImGui::GetDrawData();
  float best = -1;
  for (const UiFamily family : {UiFamily::Proportional, UiFamily::Monospace, UiFamily::Semibold})
    for (float size = 9.0f; size <= 24.0f; size += 0.5f) {
      const ImFontGlyph* g = font_for(family, size)->FindGlyphNoFallback(static_cast<ImWchar>(c));
      if (!g) continue;
      for (int l = 0; l < data->CmdListsCount; ++l)
        for (const ImDrawVert& v : data->CmdLists[l]->VtxBuffer)
          if (v.uv.x == g->U0 && v.uv.y == g->V0 && v.pos.x >= area.x && v.pos.x <= area.right() &&
              v.pos.y >= area.y && v.pos.y <= area.bottom() && (best < 0 || v.pos.x < best))
            best = v.pos.x;
    }
  return best;
}

TEST(GlyphList, APairReadsAsItsHeaderDoes) {
  DataDir data;
  Toolkit toolkit;
  auto app = app_with_rows(2, data);
  // Beh then alef, right to left: alef on the left, the arrow pointing to
  // it; a then n, left to right.
  app->source->rows[0] = pair_row({GROUP_JOINS_ARABIC, U'\u0628', U'\u0627'});
  app->source->rows[1] = pair_row({GROUP_JOINS_LOWERCASE, U'a', U'n'});
  app->source->row_by_name.clear();
  for (std::size_t row = 0; row < 2; ++row) {
    app->source->row_by_name[app->source->rows[row].name] = row;
    set_entry(*app, row, std::string(kStatusFix), std::nullopt);
  }
  RecordingFrame frame;
  for (int k = 0; k < 3; ++k) {
    update_frame(*app, frame);
    ImGui::Render();
    if (ui_fonts_out_of_date()) install_ui_fonts();
  }
  const Rect side = frame_layout(1200, 800, true).side;
  struct Row {
    char32_t left, arrow, right;  // as drawn, left to right
    char32_t not_drawn;
  };
  // Isolated forms: the arrow stands between the two letters.
  const Row rows[] = {{U'\uFE8D', U'\u2190', U'\uFE8F', U'\u2192'}, {U'a', U'\u2192', U'n', U'\u2190'}};
  for (std::size_t i = 0; i < std::size(rows); ++i) {
    SCOPED_TRACE(app->source->rows[i].name);
    // The row's name line, right of its thumbnail.
    const Rect name{side.x + 45, side.y + 28 + 44 * static_cast<float>(i), side.w - 45, 20};
    const Row& r = rows[i];
    const float left = drawn_left(r.left, name), arrow = drawn_left(r.arrow, name),
                right = drawn_left(r.right, name);
    ASSERT_GE(left, 0);
    ASSERT_GE(arrow, 0);
    ASSERT_GE(right, 0);
    EXPECT_LT(left, arrow);
    EXPECT_LT(arrow, right);
    EXPECT_LT(drawn_left(r.not_drawn, name), 0);
  }
}

}  // namespace
}  // namespace side_panel_test
}  // namespace tv
