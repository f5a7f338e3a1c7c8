/*
 * Builds the short texts of the bottom bar and of the font context panel, and draws them with
 * ImGui. The text functions take their state by const reference and return strings, some paired
 * with a palette entry; the draw functions call them anew at each drawing, then measure and place
 * the result. Background work shows through poll_context_state and app.measure_cursor, so its
 * lines come and go with no event of their own. The notice box depends on app.kept_copy_notice: it
 * is drawn while that holds a value, and a click on its cross empties it.
 */
#include "control/ui/status_bar.h"

#include "control/app/product.h"

#include <imgui.h>

#include <algorithm>
#include <cfloat>
#include <charconv>
#include <filesystem>

#include "control/app/app.h"
#include "control/app/messages.h"
#include "control/app/notice.h"
#include "control/app/text.h"
#include "control/source/path_text.h"
#include "control/source/session.h"
#include "control/ui/draw.h"
#include "control/ui/fonts.h"
#include "control/ui/widgets.h"
#include "core/base/utf8.h"

namespace tv {

namespace {

// Both the measuring in draw_status_bar_content and the painting in small_label use this font; if
// they differed, the right-aligned items would miss their edge.
const UiFont kMono11{11.0f, UiFamily::Monospace};
constexpr float kBarSpacing = 18.0f;

struct Hint {
  const char* key_fr;
  const char* key_en;
  const char* fr;
  const char* en;
};

// Key and action as one piece, such as "N note", so that key_hints_item only has to put separators
// between pieces.
std::string hint(std::string_view key, std::string_view label) {
  return std::string(key) + " " + std::string(label);
}

}  // namespace

// Font and colour are pushed and popped in pairs, so the caller's settings come back. The text is
// given with an explicit end because a string_view need not end in a zero byte, and
// TextUnformatted does not interpret percent signs.
void small_label(const std::string& label, Rgba color) {
  const std::string_view text = atlas_text(label);
  ImGui::PushFont(font_for(kMono11));
  ImGui::PushStyleColor(ImGuiCol_Text, straight_u32(color));
  ImGui::TextUnformatted(text.data(), text.data() + text.size());
  ImGui::PopStyleColor();
  ImGui::PopFont();
}

Rect draw_kept_copy_notice(App& app, const Rect& area) {
  // Below 40 nothing is drawn and the empty rectangle is returned. At exactly 40 the two margins
  // of 12 still leave 16, so the width and height further down stay positive.
  if (!app.kept_copy_notice || area.w < 40 || area.h < 40) return {};
  const Palette& p = *app.palette;
  const UiFont font{12.5f, UiFamily::Proportional};
  ImFont* f = font_for(font);
  // An owning copy: its pointers serve the measuring here and the drawing further down.
  const std::string shown(atlas_text(word(*app.kept_copy_notice, app.lang)));
  constexpr float kMargin = 12, kPad = 10, kClose = 20;
  const float w = area.w - 2 * kMargin;
  // Takes off the padding on both sides, the cross and a gap of 6. With area.w = 300, w is 276 and
  // wrap is 230: the text ends at 240 within the box and the cross starts at 250.
  const float wrap = std::max(w - 2 * kPad - kClose - 6, 20.0f);
  const ImVec2 size = f->CalcTextSizeA(font.size, FLT_MAX, wrap, shown.data(), shown.data() + shown.size());
  // A long text cannot push the box out of the area: the height stops at the area less both
  // margins, and the clip rectangle below cuts the lines that do not fit.
  const float h = std::min(size.y + 2 * kPad, area.h - 2 * kMargin);
  const Rect box{area.x + kMargin, area.bottom() - kMargin - h, w, h};
  // Begin takes up the position, the size and the styles, so they are set before it and the styles
  // can be popped right after.
  ImGui::SetNextWindowPos(v2(box.x, box.y));
  ImGui::SetNextWindowSize(v2(box.w, box.h));
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, v2(0, 0));
  ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0.0f);
  // The window's own ground is transparent and borderless; the rounded box is painted below from
  // the palette.
  ImGui::PushStyleColor(ImGuiCol_WindowBg, IM_COL32(0, 0, 0, 0));
  // Never focused by appearing, never reached by the keyboard: every key
  // stays the review's.
  ImGui::Begin("##kept-copy", nullptr,
               ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoResize |
                   ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoNav |
                   ImGuiWindowFlags_NoFocusOnAppearing | ImGuiWindowFlags_NoScrollWithMouse);
  ImGui::PopStyleColor();
  ImGui::PopStyleVar(2);
  ImDrawList& d = *ImGui::GetWindowDrawList();
  d.AddRectFilled(v2(box.x, box.y), v2(box.right(), box.bottom()), u32(p[kPanelBg]), 4);
  d.AddRect(v2(box.x, box.y), v2(box.right(), box.bottom()), u32(p[kBorderStrong]), 4);
  d.PushClipRect(v2(box.x, box.y), v2(box.right(), box.bottom()), true);
  d.AddText(f, font.size, v2(box.x + kPad, box.y + kPad), u32(p[kTextStrong]), shown.data(),
            shown.data() + shown.size(), wrap);
  d.PopClipRect();
  const Rect close{box.right() - kPad - kClose + 4, box.y + kPad - 4, kClose, kClose};
  ImGui::SetCursorScreenPos(v2(close.x, close.y));
  const bool clicked = ImGui::InvisibleButton("##close", v2(close.w, close.h));
  const bool hovered = ImGui::IsItemHovered();
  paint_tool_icon(d, Rect{close.x + 3, close.y + 3, 14, 14}, ToolIcon::Close,
                  hovered ? p[kTextStrong] : p[kTextMuted]);
  if (hovered) {
    const std::string_view tip = tr(app.lang, "Fermer", "Close");
    ImGui::SetTooltip("%.*s", static_cast<int>(tip.size()), tip.data());
  }
  ImGui::End();
  // Emptied only after End, so the box is drawn whole and its rectangle is still returned on the
  // frame of the click.
  if (clicked) app.kept_copy_notice.reset();
  return box;
}

// The first case that applies wins, so a notice hides the keys and also the drop invitation.
// app.lang is true for English.
BarItem key_hints_item(const App& app) {
  const bool en = app.lang;
  if (app.notice) return {word(*app.notice, en), kTextStrong};
  if (!app.source) return {std::string(tr(en, "Glissez une fonte sur la fenêtre",
                                          "Drop a font on the window")),
                           kTextMuted};
  // Both languages stand in the table, which lets it be static while the language is chosen at
  // each call.
  static const Hint kHints[] = {
      {"Espace", "Space", "valider", "approve"}, {"X", "X", "à corriger", "to fix"},
      {"N", "N", "note", "note"},                {"←", "←", "retour", "back"},
      {"P", "P", "points", "points"},            {"R", "R", "repère", "mark"},
      {"Ctrl", "Ctrl", "molette zoom", "wheel zoom"}, {"/", "/", "aller à", "go to"},
  };
  std::vector<std::string> hints;
  for (const Hint& h : kHints) hints.push_back(hint(en ? h.key_en : h.key_fr, en ? h.en : h.fr));
  // L is labelled with the mode it leads to, not the current one: in joins mode it reads "glyphs".
  hints.push_back(hint("L",
                       app.joins_mode ? tr(en, "glyphes", "glyphs") : tr(en, "liaisons", "joins")));
  // A and G are listed only while there is a second source to compare with.
  if (app.compare_source) {
    hints.push_back(hint("A", tr(en, "avant / après", "before / after")));
    hints.push_back(hint("G", tr(en, "filigrane", "outline")));
  }
  std::string text;
  for (const std::string& h : hints) text += (text.empty() ? "" : "  ·  ") + h;
  return {text, kTextMuted};
}

std::string upm_text(double units_per_em) {
  char buf[32];
  const auto end = std::to_chars(buf, buf + sizeof buf, units_per_em).ptr;
  return std::string(buf, end);
}

std::string status_counts_text(const App& app) {
  if (!app.source) return {};
  const bool en = app.lang;
  // The same count is used for the number and for choosing its word, so the two agree.
  const std::size_t rows = app.source->rows.size();
  return format_thousands(rows, en) + " " + std::string(row_word(app.joins_mode, rows, en)) +
         " · " + std::to_string(app.source->masters.size()) + " style(s) · UPM " +
         upm_text(app.source->units_per_em);
}

std::string measure_progress_text(const App& app) {
  if (!app.source || !app.joins_mode) return {};
  // One unit is one row in one shown master: 200 rows in 3 masters make 600 units.
  const std::size_t units = app.source->rows.size() * shown_masters(app).size();
  // Also keeps the division below away from zero units.
  if (units == 0 || app.measure_cursor >= units) return {};
  return std::string(tr(app.lang, "mesure des jonctions", "measuring joins")) + " " +
         std::to_string(app.measure_cursor * 100 / units) + "%";
}

std::vector<BarItem> status_line_items(const App& app) {
  // With no font open the program's name and version take the place of the counts.
  if (!app.source) return {{std::string(kAppName) + " " + std::string(kAppVersion), kTextFaint}};
  // The counts go in first and so keep the right edge; the progress items come and go on their
  // left without moving them.
  std::vector<BarItem> items{{status_counts_text(app), kTextMuted}};
  if (std::string progress = measure_progress_text(app); !progress.empty())
    items.push_back({std::move(progress), kAccent});
  // Only Compiling is announced here; a Deferred build adds nothing to the bar, though
  // context_status_text words both alike.
  if (poll_context_state(*app.source).kind == ContextStatus::Kind::Compiling)
    items.push_back({std::string(tr(app.lang, "préparation du contexte…", "preparing the context…")),
                     kAccent});
  return items;
}

std::string context_status_text(const ContextStatus& status, bool english) {
  // There is no default case, so a compiler that warns about unhandled enumerators can point here
  // when a kind is added; the empty return after the switch covers the rest.
  switch (status.kind) {
    case ContextStatus::Kind::Compiling:
    case ContextStatus::Kind::Deferred:  // started as soon as this panel shows
      return std::string(tr(english, "contexte : compilation en cours…", "context: compiling…"));
    case ContextStatus::Kind::Ready:
      // A reason in why_per_master marks the variant with one font per master; context_cause_text
      // gives the reason itself.
      if (!status.why_per_master.empty())
        return std::string(tr(english, "contexte : mise en forme OpenType, une fonte par master",
                              "context: OpenType shaping, one font per master"));
      return std::string(tr(english, "contexte : mise en forme OpenType", "context: OpenType shaping"));
    case ContextStatus::Kind::Failed:
      if (status.message.empty())
        return std::string(tr(english, "contexte : glyphes posés sans mise en forme",
                              "context: glyphs placed without shaping"));
      return std::string(tr(english, "contexte sans mise en forme : ", "context without shaping: ")) +
             word(status.message, english);
  }
  return {};
}

std::string context_cause_text(const ContextStatus& status, bool english) {
  // Two separate cases: a Ready state that carries a reason, and a Failed one that carries a
  // compiler message. The other kinds give an empty string, which draw_context_panel skips.
  if (status.kind == ContextStatus::Kind::Ready && !status.why_per_master.empty())
    return std::string(tr(english, "pas de fonte variable : ", "no variable font: ")) +
           word(status.why_per_master, english);
  if (status.kind != ContextStatus::Kind::Failed || status.cause.empty()) return {};
  return std::string(tr(english, "dernier message du compilateur : ", "the compiler's last message: ")) +
         word(status.cause, english);
}

std::string context_counts_text(const FontSession& session, bool joins_mode, bool english) {
  // In joins mode the rows are pairs, so the number of glyphs comes from the pair data; without
  // that data the row count is used.
  const std::size_t n =
      joins_mode && session.pairs ? session.pairs->glyph_rows.size() : session.rows.size();
  return format_thousands(n, english) + " " + std::string(tr(english, "glyphes", "glyphs")) +
         " · UPM " + upm_text(session.units_per_em);
}

void draw_status_bar_content(App& app) {
  const Palette& p = *app.palette;
  const ImVec2 pos = ImGui::GetWindowPos(), size = ImGui::GetWindowSize();
  // The content region is relative to the window, while the cursor is set in screen coordinates,
  // hence the added pos.x.
  const float left = pos.x + ImGui::GetWindowContentRegionMin().x;
  const float right = pos.x + ImGui::GetWindowContentRegionMax().x;
  const float y = pos.y + (size.y - line_height(kMono11)) / 2;
  ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(kBarSpacing, ImGui::GetStyle().ItemSpacing.y));

  // The status line from the right edge leftwards: measured first, then placed.
  float x = right;
  // x is the right limit of the next item. With right = 1000 and widths 200 and 100, the items
  // start at 800 and 682, and x ends at 664, one gap left of the last item.
  for (const BarItem& item : status_line_items(app)) {
    const float w = text_width(item.text, kMono11);
    x -= w;
    ImGui::SetCursorScreenPos(ImVec2(x, y));
    small_label(item.text, p[item.color]);
    x -= kBarSpacing;
  }
  // The left label is cut where the status line begins.
  const BarItem hints = key_hints_item(app);
  ImGui::SetCursorScreenPos(ImVec2(left, y));
  small_label(fit_text(hints.text, kMono11, x - left), p[hints.color]);
  ImGui::PopStyleVar();
}

void draw_context_panel(const Palette& p, const FontSession& session, bool english,
                        bool joins_mode) {
  section_heading(p, session.family);
  ImGui::PushStyleColor(ImGuiCol_Text, straight_u32(p[kText]));
  for (const std::filesystem::path& path : session.paths) {
    // Held in a variable because the view made from it is used on the next lines.
    const std::string label = file_label(path);
    const std::string_view name = atlas_text(label);
    ImGui::TextUnformatted(name.data(), name.data() + name.size());
    // Refers to the item just submitted, so nothing may be drawn between the name and this test.
    if (ImGui::IsItemHovered()) name_tooltip(lossy_utf8(path.native()));
  }
  ImGui::PopStyleColor();
  ImGui::PushStyleColor(ImGuiCol_Text, straight_u32(p[kTextMuted]));
  const std::string counts = context_counts_text(session, joins_mode, english);
  ImGui::TextUnformatted(counts.c_str());
  if (joins_mode && session.pairs) {
    const std::string pairs = format_thousands(session.rows.size(), english) + " " +
                              std::string(tr(english, "paires de liaison", "join pairs"));
    ImGui::TextUnformatted(pairs.c_str());
  }
  // Polled once, so that the status line and its cause describe the same moment.
  const ContextStatus polled = poll_context_state(session);
  const std::string status = context_status_text(polled, english);
  // Wrapped inside the caller's margins (its item width).
  ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + ImGui::CalcItemWidth());
  ImGui::TextUnformatted(status.c_str());
  if (const std::string cause = context_cause_text(polled, english); !cause.empty())
    ImGui::TextUnformatted(cause.c_str());
  ImGui::PopTextWrapPos();
  ImGui::PopStyleColor();
  // Heads the content that the caller draws next.
  section_heading(p, "Styles");
}

}  // namespace tv
