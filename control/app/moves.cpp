/*
 * Decides which positions of app.list the filters let through, counts them, and moves app.position
 * among them. Positions index app.list, whose elements index the source's rows, so both steps are
 * bounds-checked where the filters are tested. Forward moves and searches end in move_to_position,
 * which records the position left; go_back takes it off again. app.stay marks that the end was
 * reached with no row left to show, and a later move clears it. The counts come from a memo in
 * app.shown_count, corrected row by row after edits and rebuilt when anything else it depends on
 * changes.
 */
#include "control/app/moves.h"

#include <algorithm>
#include <optional>
#include <string>

#include "control/app/app.h"
#include "control/app/version_work.h"
#include "control/app/entries.h"
#include "control/app/joins.h"
#include "control/app/notice.h"
#include "control/app/text.h"
#include "control/review/export_document.h"

namespace tv {

namespace {

void end_notice(App& app) {
  set_notice(app, std::string(app.group_filter
                                  ? tr(app.lang, "Fin du groupe : retour au début",
                                       "End of group: back to the start")
                                  : tr(app.lang, "Fin de la liste : retour au début",
                                       "End of the list: back to the start")));
}

// True for an empty text as well, so the caller has to check the length itself.
bool is_hex(std::string_view s) {
  return std::all_of(s.begin(), s.end(), [](char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
  });
}

bool starts_with(std::string_view s, std::string_view p) { return s.substr(0, p.size()) == p; }

// The prefix must not be empty, or the loop would never end. The result is a view into the same
// characters as `s`.
std::string_view strip_repeated(std::string_view s, std::string_view prefix) {
  while (starts_with(s, prefix)) s.remove_prefix(prefix.size());
  return s;
}

bool has_code_point(const SessionItem& item, std::uint32_t cp) {
  return std::find(item.code_points.begin(), item.code_points.end(), cp) !=
         item.code_points.end();
}

}  // namespace

// The group is tested first, then the one status filter in force. A stale position or row gives
// false rather than an out-of-range read.
bool row_matches_filter(const App& app, std::size_t i) {
  if (!app.source || i >= app.list.size()) return false;
  const std::size_t row = app.list[i];
  if (row >= app.source->rows.size()) return false;
  const SessionItem& item = app.source->rows[row];
  if (app.group_filter && item.group != *app.group_filter) return false;
  const std::string s = entry_status_of_row(app, row);
  switch (app.status_filter) {
    case ReviewFilter::All: return true;
    case ReviewFilter::Todo: return s.empty();
    case ReviewFilter::Fix: return s == kStatusFix;
    case ReviewFilter::Ok: return s == kStatusOk;
    case ReviewFilter::Changed:
      // With no set of changed rows at hand every row passes, so the filter hides nothing until
      // there is one.
      return !app.changed_rows || app.changed_rows->count(item.name) > 0;
    case ReviewFilter::Suspect: return pair_suspect(app, row) == Suspicion::Suspect;
  }
  return false;
}

namespace {

// Whether the row's status passes a filter that reads statuses; true for
// the others.
bool status_passes(const App& app, std::size_t row) {
  switch (app.status_filter) {
    case ReviewFilter::Todo: return entry_status_of_row(app, row).empty();
    case ReviewFilter::Fix: return entry_status_of_row(app, row) == kStatusFix;
    case ReviewFilter::Ok: return entry_status_of_row(app, row) == kStatusOk;
    default: return true;
  }
}

// Has to name the same filters as the cases of status_passes: shown_now skips the recount of an
// edited row for any filter left out here.
bool reads_statuses(ReviewFilter f) {
  return f == ReviewFilter::Todo || f == ReviewFilter::Fix || f == ReviewFilter::Ok;
}

}  // namespace

namespace {

// 0 is no entry, 1 approved, 2 to fix, 3 an entry with any other status. The small code lets
// shown_now see whether an edit changed the status without comparing strings.
std::uint8_t status_code(const App& app, std::size_t row) {
  const Entry* entry = find_entry(app, row);
  if (!entry) return 0;
  return entry->s == kStatusOk ? 1 : entry->s == kStatusFix ? 2 : 3;
}

// Codes 0 and 3 belong to neither total and change nothing. Subtracting is sound only for places
// added earlier under the same status, since the totals are unsigned.
void count_status(App::ShownCount& c, std::uint8_t status, std::size_t places, bool add) {
  std::size_t& n = status == 1 ? c.approved : c.to_fix;
  if (status == 1 || status == 2) n = add ? n + places : n - places;
}

// The memo of the rows shown and the list's statuses, brought up to date.
const App::ShownCount& shown_now(const App& app) {
  // Written through a const App, as it is only a cache. The measuring fields count only under the
  // Suspect filter, so that progress there does not force a rebuild under the others.
  App::ShownCount& c = app.shown_count;
  const Pass* pass = current_pass(app);
  const void* rows = app.source ? app.source->rows.data() : nullptr;
  const std::size_t row_count = app.source ? app.source->rows.size() : 0;
  const bool suspect = app.status_filter == ReviewFilter::Suspect;
  // What the count was made from, but for the statuses of edited rows.
  const bool same = c.made && c.rows == rows && c.row_count == row_count && c.pass == pass &&
                    c.group == app.group_filter && c.filter == app.status_filter &&
                    c.changed == app.changed_rows_serial &&
                    (!suspect || (c.measured == app.measure_cursor &&
                                  c.measures == app.join_measures.size() &&
                                  c.touching == app.touching_groups.size() &&
                                  c.hidden == app.review.hidden.size())) &&
                    c.list == app.list;
  if (same && c.edits == app.review_edits) return c;
  if (same) {
    // Without a list of the rows edited since c.edits, control falls through to the full rebuild
    // below.
    if (const auto edited = rows_edited_since(app, c.edits)) {
      c.edits = app.review_edits;
      for (const std::size_t row : *edited) {
        if (row >= c.passes.size()) continue;
        const std::uint8_t status = status_code(app, row);
        if (status != c.status[row]) {
          // The old status is taken out before the new one is added, for all places of the row: a
          // row listed twice that goes from to fix to approved takes 2 from to_fix and adds 2 to
          // approved.
          count_status(c, c.status[row], c.places[row], false);
          count_status(c, status, c.places[row], true);
          c.status[row] = status;
        }
        // Under All, Changed and Suspect an edited status does not alter which rows are shown, so
        // the count stands.
        if (!reads_statuses(app.status_filter)) continue;
        const std::uint8_t now = status_passes(app, row);
        if (now == c.passes[row]) continue;
        // The weight is 0 for a row outside the list or the group, so its edits leave the count as
        // it was.
        c.count = now ? c.count + c.weight[row] : c.count - c.weight[row];
        c.passes[row] = now;
      }
      return c;
    }
  }
  c.made = true;
  c.rows = rows;
  c.row_count = row_count;
  c.pass = pass;
  c.group = app.group_filter;
  c.filter = app.status_filter;
  c.changed = app.changed_rows_serial;
  c.measured = app.measure_cursor;
  c.measures = app.join_measures.size();
  c.touching = app.touching_groups.size();
  c.hidden = app.review.hidden.size();
  // Kept whole, because the list can change content while its length and the source stay the same.
  c.list = app.list;
  c.edits = app.review_edits;
  c.weight.assign(row_count, 0);
  c.passes.assign(row_count, 0);
  c.places.assign(row_count, 0);
  c.status.assign(row_count, 0);
  c.count = c.approved = c.to_fix = 0;
  // Covers rows outside the list too, so that a later edit of any row has an old code to compare
  // with.
  for (std::size_t row = 0; row < row_count; ++row) c.status[row] = status_code(app, row);
  for (std::size_t i = 0; i < app.list.size(); ++i) {
    const std::size_t row = app.list[i];
    if (row >= row_count) continue;
    // Places and status totals are taken before the group test, because list_status_counts ignores
    // the filters; the weight after it counts only places within the group.
    ++c.places[row];
    count_status(c, c.status[row], 1, true);
    if (app.group_filter && app.source->rows[row].group != *app.group_filter) continue;
    ++c.weight[row];
    if (row_matches_filter(app, i)) {
      c.passes[row] = 1;
      ++c.count;
    }
  }
  return c;
}

}  // namespace

std::size_t shown_row_count(const App& app) { return shown_now(app).count; }

StatusCounts list_status_counts(const App& app) {
  const App::ShownCount& c = shown_now(app);
  return {c.approved, c.to_fix, app.list.size()};
}

bool nothing_shown(const App& app) {
  if (app.stay) return true;
  return shown_row_count(app) == 0;
}

void approve_and_next(App& app) {
  const auto row = current_row(app);
  if (!row || nothing_shown(app)) return;
  if (review_held(app)) return say_review_held(app);
  if (entry_status_of_row(app, *row) != kStatusFix)
    set_entry(app, *row, std::string(kStatusOk), std::nullopt);
  const std::size_t n = app.list.size();
  const std::size_t p = app.position;
  std::optional<std::size_t> found;
  // Ends with k = n, the current position itself. With 5 places and p = 3 it tries 4, 0, 1, 2, 3;
  // a hit at or before p means the search wrapped, which brings the notice.
  for (std::size_t k = 1; k <= n; ++k) {
    const std::size_t t = (p + k) % n;
    if (row_matches_filter(app, t)) {
      found = t;
      break;
    }
  }
  if (!found) {
    app.stay = true;
    return;
  }
  const std::size_t t = *found;
  if (t <= p) end_notice(app);
  move_to_position(app, t);
}

void push_history(App& app, std::size_t old_position) {
  // At 500 entries this erases 500 - 500 + 1 = 1, leaving room for the one added next.
  if (app.history.size() >= kHistoryLimit)
    app.history.erase(app.history.begin(),
                      app.history.begin() + (app.history.size() - kHistoryLimit + 1));
  app.history.push_back(old_position);
}

// Going to the current position again adds no history but still clears app.stay, which brings the
// row back into view.
void move_to_position(App& app, std::size_t p) {
  if (p >= app.list.size()) return;
  if (p != app.position) push_history(app, app.position);
  app.position = p;
  app.stay = false;
  app.review_changed = true;
  app.show_before = false;
}

// Undoes one thing per call: first the end-of-list state, which shows the current row again, then
// the latest history entry, whatever the filters say of it. Only with no history does it search
// backwards.
void go_back(App& app) {
  if (app.stay) {
    app.stay = false;
    return;
  }
  if (!app.history.empty()) {
    app.position = app.history.back();
    app.history.pop_back();
    app.show_before = false;
    return;
  }
  const std::size_t n = app.list.size();
  if (n == 0) return;
  const std::size_t p = app.position % n;
  for (std::size_t k = 1; k <= n; ++k) {
    // Adding n first keeps the unsigned subtraction from going below zero. With n = 5 and p = 1
    // the order is 0, 4, 3, 2, 1.
    const std::size_t t = (p + n - (k % n)) % n;
    if (row_matches_filter(app, t)) {
      app.position = t;
      app.stay = false;
      app.review_changed = true;
      app.show_before = false;
      return;
    }
  }
}

// Tries one kind of match after another over the whole list, and the first kind that finds a row
// wins. The filters play no part in the search.
bool go_to(App& app, std::string_view text) {
  const std::string_view t = trim_white_space(text);
  if (t.empty() || !app.source) return false;
  const auto& rows = app.source->rows;

  // A code point: prefixes U+, u+ and 0x, each repeated, in this order.
  std::optional<std::uint32_t> cp;
  {
    std::string_view s = strip_repeated(strip_repeated(strip_repeated(t, "U+"), "u+"), "0x");
    // At most six hex digits reach std::stoul, so it can neither throw nor overflow 32 bits.
    // "U+0041" gives 0x41, while "U+41" is too short and gives no code point.
    if (s.size() >= 4 && s.size() <= 6 && is_hex(s))
      cp = static_cast<std::uint32_t>(std::stoul(std::string(s), nullptr, 16));
  }
  const std::string lt = to_lower_unicode(t);
  const std::u32string chars = utf8_code_points(t);

  auto first = [&](auto&& matches) -> std::optional<std::size_t> {
    for (std::size_t p = 0; p < app.list.size(); ++p) {
      const std::size_t row = app.list[p];
      if (row < rows.size() && matches(rows[row])) return p;
    }
    return std::nullopt;
  };

  std::optional<std::size_t> found;
  // A prefix puts the code point ahead of names. Bare digits such as "face" are tried as a name
  // first, and as U+FACE only when no name equals them.
  const bool prefixed = starts_with(t, "U+") || starts_with(t, "u+") || starts_with(t, "0x");
  if (prefixed && cp)
    found = first([&](const SessionItem& r) { return has_code_point(r, *cp); });
  if (!found && app.joins_mode) {
    const std::string w = remove_white_space(t);
    if (utf8_code_points(w).size() == 2)
      found = first([&](const SessionItem& r) { return item_chars(r) == w; });
  }
  if (!found && chars.size() == 1) {
    const auto c = static_cast<std::uint32_t>(chars[0]);
    found = first([&](const SessionItem& r) { return has_code_point(r, c); });
  }
  if (!found) found = first([&](const SessionItem& r) { return r.name == t; });
  if (!found)
    found = first([&](const SessionItem& r) { return to_lower_unicode(r.name) == lt; });
  if (!found && cp)
    found = first([&](const SessionItem& r) { return has_code_point(r, *cp); });
  if (!found)
    found = first([&](const SessionItem& r) {
      return starts_with(to_lower_unicode(r.name), lt);
    });

  if (!found) {
    const bool english = app.lang;
    if (app.review.current == 0)
      set_notice(app, std::string(tr(english, "Introuvable", "Not found")) +
                          std::string(sep(english)) + shown_pair_name(t));
    else
      set_notice(app, std::string(tr(english, "Pas dans la passe", "Not in pass")) + " " +
                          std::to_string(app.review.current + 1) + std::string(sep(english)) +
                          shown_pair_name(t));
    return false;
  }
  const std::size_t p = *found;
  // A match hidden by either filter drops both, as otherwise the row moved to would not be among
  // those shown.
  if (!row_matches_filter(app, p)) {
    app.group_filter.reset();
    app.status_filter = ReviewFilter::All;
  }
  move_to_position(app, p);
  return true;
}

}  // namespace tv
