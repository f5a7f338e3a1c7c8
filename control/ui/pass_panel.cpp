/*
 * Draws the side panel of the current review pass: its heading and counts, the switch between
 * passes, the export buttons, the start of the next pass and the comparison with an earlier font.
 * The captions come from plain functions that only build strings from numbers and flags. A click
 * changes nothing in the review here: it writes a PassAction into the slot passed down through the
 * drawing functions, for the caller to act on. The pass and the file list read at the start
 * therefore stay valid until the panel is drawn to its end.
 */
#include "control/ui/pass_panel.h"

#include <imgui.h>

#include <algorithm>
#include <filesystem>

#include "control/app/app.h"
#include "control/app/entries.h"
#include "control/app/messages.h"
#include "control/app/notice.h"
#include "control/source/path_text.h"
#include "control/ui/draw.h"
#include "control/ui/fonts.h"
#include "control/ui/theme.h"
#include "control/ui/widgets.h"
#include "core/base/utf8.h"

namespace tv {

namespace {


void label(const std::string& note, Rgba color, bool wrap = true) {
  const std::string_view text = atlas_text(note);
  ImGui::PushStyleColor(ImGuiCol_Text, u32(color));
  // A wrap position of 0 means the right edge of the window's content, so the text follows the
  // panel's width.
  if (wrap) ImGui::PushTextWrapPos(0);
  ImGui::TextUnformatted(text.data(), text.data() + text.size());
  if (wrap) ImGui::PopTextWrapPos();
  ImGui::PopStyleColor();
}

void space(float h) { ImGui::Dummy(ImVec2(0, h)); }

// A later call in the same frame replaces an earlier one. The index matters to "select"; the other
// words leave it at 0.
void store(ActionSlot& slot, const char* word, std::size_t pass = 0) {
  slot = PassAction{word, pass};
}

// A text button with a 1-point stroke, at least 24 high; off, its stroke
// and text are the theme's of its state.
bool plain_button(const Palette& p, const std::string& text, bool on = false) {
  // The state is looked up by the button's label before the button exists, so any PushID that
  // scopes the button must already be in force here.
  const WidgetVisuals& v = visuals_of(current_theme_style(), control_state(text.c_str()));
  ImGui::PushStyleColor(ImGuiCol_Text, u32(on ? p[kTextStrong] : v.foreground.color));
  ImGui::PushStyleColor(ImGuiCol_Button, u32(on ? p[kSelectedBg] : p[kControlBg]));
  ImGui::PushStyleColor(ImGuiCol_ButtonHovered, u32(p[kControlHoverBg]));
  ImGui::PushStyleColor(ImGuiCol_ButtonActive, u32(p[kControlHoverBg]));
  ImGui::PushStyleColor(ImGuiCol_Border, u32(on ? p[kAccent] : v.border.color));
  ImGui::PushStyleVar(ImGuiStyleVar_FrameBorderSize, 1.0f);
  const float h = std::max(24.0f, ImGui::GetFrameHeight());
  const bool clicked = ImGui::Button(text.c_str(), ImVec2(0, h));
  ImGui::PopStyleVar();
  ImGui::PopStyleColor(5);
  return clicked;
}

std::string_view noun(std::size_t n, bool joins, bool english) {
  return row_word(joins, n, english);
}

}  // namespace

// Passes are indexed from 0 but shown from 1: index 2 reads "Pass 3".
std::string pass_heading(std::size_t current, bool english) {
  return std::string(tr(english, "Passe", "Pass")) + " " + std::to_string(current + 1);
}

// The index is printed as it is, because it equals the shown number of the pass before: under the
// heading "Pass 3", index 2 gives "from pass 2". The first pass has no predecessor and covers
// everything.
std::string pass_scope_text(std::size_t current, bool joins, bool english) {
  if (current == 0)
    return std::string(joins ? tr(english, "Toutes les paires", "Every pair")
                             : tr(english, "Toute la fonte", "The whole font"));
  return std::string(joins ? tr(english, "Les paires à corriger de la passe",
                                "The pairs to fix from pass")
                           : tr(english, "Les glyphes à corriger de la passe",
                                "The glyphs to fix from pass")) +
         " " + std::to_string(current);
}

std::string pass_created_caption(std::string_view created, std::size_t total, bool joins,
                                 bool english) {
  // The date part only when byte 10 ends a character.
  std::string_view date;
  // A string of exactly 10 bytes is taken whole without reading byte 10. A shorter one, such as
  // the empty text passed when there is no current pass, leaves the date blank, and the rest of
  // the caption still appears.
  if (created.size() >= 10 &&
      (created.size() == 10 || (static_cast<unsigned char>(created[10]) & 0xC0) != 0x80))
    date = created.substr(0, 10);
  return std::string(tr(english, "créée le", "created")) + " " + std::string(date) + " · " +
         format_thousands(total, english) + " " + std::string(noun(total, joins, english));
}

std::string pass_counts_caption(std::size_t approved, std::size_t to_fix, std::size_t total,
                                bool english) {
  const std::size_t seen = approved + to_fix;
  // The counts are unsigned, so the test stops the subtraction from wrapping round when more rows
  // are judged than the total holds. With 1200 rows, 900 approved and 250 to fix, 50 remain to
  // see.
  const std::size_t to_see = total > seen ? total - seen : 0;
  return format_thousands(approved, english) + " " +
         std::string(english ? "approved" : approved < 2 ? "validé" : "validés") + " · " +
         format_thousands(to_fix, english) + " " + std::string(tr(english, "à corriger", "to fix")) +
         " · " + format_thousands(to_see, english) + " " + std::string(tr(english, "à voir", "to see"));
}

std::string new_pass_label(std::size_t to_fix, bool joins, bool english) {
  return std::string(tr(english, "Nouvelle passe", "New pass")) + " (" + std::to_string(to_fix) +
         " " + std::string(noun(to_fix, joins, english)) + ")";
}

// Whole sentences are stored for each case, because in French the gender of the noun changes the
// article and the negative, and the number changes the verb. Only counts from 2 up are printed as
// digits.
std::string changed_rows_sentence(std::size_t n, bool joins, bool english) {
  if (n == 0)
    return std::string(
        joins ? tr(english, "Aucune paire de la passe n'a changé depuis cette version.",
                   "No pair of this pass has changed since this version.")
              : tr(english, "Aucun glyphe de la passe n'a changé depuis cette version.",
                   "No glyph of this pass has changed since this version."));
  if (n == 1)
    return std::string(joins ? tr(english, "Une paire de la passe a changé depuis cette version.",
                                  "One pair of this pass has changed since this version.")
                             : tr(english, "Un glyphe de la passe a changé depuis cette version.",
                                  "One glyph of this pass has changed since this version."));
  return format_thousands(n, english) + " " +
         std::string(joins ? tr(english, "paires de la passe ont changé depuis cette version.",
                                "pairs of this pass have changed since this version.")
                           : tr(english, "glyphes de la passe ont changé depuis cette version.",
                                "glyphs of this pass have changed since this version."));
}

void draw_export_panel(const Palette& p, bool english, ActionSlot& slot) {
  ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(6, 6));
  // One row per button: both labels, both tooltips and the word stored on a click. A null French
  // tooltip means the button has none.
  struct Button {
    IconKind icon;
    const char* fr;
    const char* en;
    const char* hover_fr;
    const char* hover_en;
    const char* word;
  };
  static const Button kButtons[] = {
      {IconKind::Export, "Exporter", "Export", "Fichier JSON : statuts, notes, liste à corriger",
       "JSON file: statuses, notes, list to fix", "export"},
      {IconKind::Import, "Importer", "Import",
       "Reprendre une revue exportée : remplace les statuts de cette passe",
       "Resume an exported review: replaces this pass's statuses", "import"},
      {IconKind::Copy, "Copier la liste", "Copy the list", nullptr, nullptr, "copy"},
  };
  bool first = true;
  for (const Button& b : kButtons) {
    const std::string text(tr(english, b.fr, b.en));
    // The three do not fit on one line of the panel: a row ends where the next would overflow.
    if (!first) {
      const float w = text_width(text, UiFont{}) + 36;
      // SameLine moves the cursor to the right of the last button, so the width read next is what
      // remains of that row. If the coming button needs more, NewLine drops it to the next row.
      ImGui::SameLine();
      if (ImGui::GetContentRegionAvail().x < w) ImGui::NewLine();
    }
    first = false;
    const Response r = icon_button(p, b.icon, text, p[kControlBg], p[kText], p[kBorder]);
    if (r.hovered && b.hover_fr) ImGui::SetTooltip("%s", english ? b.hover_en : b.hover_fr);
    if (r.clicked) store(slot, b.word);
  }
  ImGui::PopStyleVar();
}

void draw_compare_buttons(const Palette& p, bool english, ActionSlot& slot,
                          const std::vector<std::string>& before) {
  ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(6, 6));
  if (icon_button(p, IconKind::Folder, tr(english, "Comparer avec…", "Compare with…"),
                  p[kControlBg], p[kText], p[kBorder])
          .clicked)
    store(slot, "compare");
  // Stopping is offered only while the pass has files to compare with.
  if (!before.empty()) {
    ImGui::SameLine();
    if (plain_button(p, std::string(tr(english, "Ne plus comparer", "Stop comparing"))))
      store(slot, "stop");
  }
  ImGui::PopStyleVar();
}

// Counts the statuses of the listed rows itself; a caller that already has the counts uses the
// overload below and saves the pass over the list.
void draw_pass_panel(App& app, const Palette& p, bool english, ActionSlot& slot) {
  draw_pass_panel(app, p, english, slot, count_statuses(app, app.list));
}

void draw_pass_panel(App& app, const Palette& p, bool english, ActionSlot& slot,
                     const StatusCounts& counts) {
  // The current pass may be null; the creation caption and the file list below each fall back to
  // an empty value then.
  const Pass* pass = current_pass(app);
  const std::size_t c = app.review.current;
  const bool joins = app.joins_mode;

  section_heading(p, pass_heading(c, english));
  label(pass_scope_text(c, joins, english), p[kText]);
  caption_label(p, pass_created_caption(pass ? std::string_view(pass->created) : std::string_view(),
                                        counts.total, joins, english));
  caption_label(p, pass_counts_caption(counts.approved, counts.to_fix, counts.total, english));

  // The other passes of the review, and the deletion of this one (never the first).
  if (app.review.passes.size() > 1) {
    space(4);
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(4, 4));
    for (std::size_t k = 0; k < app.review.passes.size(); ++k) {
      const std::string text = std::to_string(k + 1) + "##pass";
      if (k > 0) {
        ImGui::SameLine();
        if (ImGui::GetContentRegionAvail().x < 30) ImGui::NewLine();
      }
      // The index scopes the button's identifier, and it has to be pushed before plain_button
      // looks up the state. The "##pass" suffix belongs to the identifier and isn't displayed.
      ImGui::PushID(static_cast<int>(k));
      if (plain_button(p, text, k == c)) store(slot, "select", k);
      // This asks about the item drawn last, so it must directly follow the button.
      if (ImGui::IsItemHovered()) ImGui::SetTooltip("%s", pass_heading(k, english).c_str());
      ImGui::PopID();
    }
    // The deletion stores no index, so the action refers to the current pass and not to a pass
    // picked in the row.
    if (c > 0) {
      ImGui::SameLine();
      if (plain_button(p, std::string(tr(english, "Supprimer cette passe…", "Delete this pass…"))))
        store(slot, "delete");
    }
    ImGui::PopStyleVar();
  }

  space(8);
  draw_export_panel(p, english, slot);

  section_heading(p, tr(english, "Passe suivante", "Next pass"));
  label(std::string(
            joins ? tr(english,
                       "Corrigez les lettres des paires cochées dans votre éditeur, puis ouvrez "
                       "une nouvelle passe : seules elles reviennent, à côté de leur version "
                       "d'avant.",
                       "Fix the letters of the flagged pairs in your editor, then open a new "
                       "pass: only those pairs come back, next to their previous version.")
                  : tr(english,
                       "Corrigez les glyphes cochés dans votre éditeur, puis ouvrez une nouvelle "
                       "passe : seuls eux reviennent, à côté de leur version d'avant.",
                       "Fix the flagged glyphs in your editor, then open a new pass: only they "
                       "come back, next to their previous version.")),
        p[kTextMuted]);
  space(6);
  const std::string np = new_pass_label(counts.to_fix, joins, english);
  // With nothing to fix the button turns plain and muted, yet a click on it still stores "pass".
  const bool accent = counts.to_fix >= 1;
  // The border is given an explicit zero alpha, since a default Rgba is opaque black.
  if (icon_button(p, IconKind::History, np, accent ? p[kAccent] : p[kControlBg],
                  accent ? p[kOnAccent] : p[kTextMuted], accent ? Rgba{0, 0, 0, 0} : p[kBorder])
          .clicked)
    store(slot, "pass");

  section_heading(p, tr(english, "Version d'avant", "Previous version"));
  // A static empty list gives the reference below something that outlives the expression when
  // there is no pass, and the pass's own list is used without a copy.
  static const std::vector<std::string> kNone;
  const std::vector<std::string>& before = pass ? pass->before : kNone;
  if (before.empty()) {
    label(std::string(tr(english,
                         "Aucune. Une nouvelle passe garde une copie de la fonte telle qu'elle "
                         "est ; ou choisissez un fichier.",
                         "None. A new pass keeps a copy of the font as it is now; or pick a "
                         "file.")),
          p[kTextMuted]);
  } else {
    for (const std::string& path : before) {
      const std::string name = file_label(path);
      // The label is the short name; hovering it shows the full path, converted first because a
      // path need not be valid UTF-8.
      if (caption_label(p, name).hovered) name_tooltip(lossy_utf8(path));
    }
    // An error hides the count of changed rows. Without an error, an absent count prints nothing,
    // while a count of 0 prints the sentence saying that no row has changed.
    if (!app.compare_error.empty()) {
      label(word(app.compare_error, english), p[kError]);
    } else if (app.changed_rows) {
      label(changed_rows_sentence(app.changed_rows->size(), joins, english), p[kTextMuted]);
    }
  }
  space(6);
  draw_compare_buttons(p, english, slot, before);
  space(8);
  // The small font covers the closing note alone and is popped right after, so what the caller
  // draws next keeps its own font.
  ImGui::PushFont(font_for(text_style("Small")));
  label(std::string(tr(english, "La revue s'enregistre toute seule sur cette machine.",
                       "The review saves itself on this machine.")),
        p[kTextFaint]);
  ImGui::PopFont();
}

}  // namespace tv
