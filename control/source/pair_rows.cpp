/*
 * Switches a session between glyph rows and letter-pair rows by moving the glyph rows and their
 * name map into the pair data and back. The character map stays in place throughout, which is why
 * has_char can be asked while the pairs are built and afterwards.
 */
#include "control/source/pair_rows.h"

#include "core/base/utf8.h"

namespace tv {

SessionItem pair_row(const JoinPair& pair) {
  SessionItem row;
  append_utf8(row.name, pair.first);
  row.name += "\u2192";
  append_utf8(row.name, pair.second);
  row.code_points = {static_cast<std::uint32_t>(pair.first), static_cast<std::uint32_t>(pair.second)};
  row.pair = std::pair{pair.first, pair.second};
  row.group = pair.group;
  return row;
}

void set_pairs_mode(FontSession& session, bool on) {
  if (on == session.pairs.has_value()) return;
  if (on) {
    JoinPairData data;
    data.pairs = build_join_pairs([&session](char32_t c) { return has_char(session, c); });
    data.glyph_rows = std::move(session.rows);
    data.glyph_row_by_name = std::move(session.row_by_name);
    // A moved-from container has unspecified contents, so both are cleared before the pair rows go
    // in.
    session.rows.clear();
    session.row_by_name.clear();
    session.rows.reserve(data.pairs.size());
    for (const JoinPair& p : data.pairs) {
      session.rows.push_back(pair_row(p));
      session.row_by_name[session.rows.back().name] = session.rows.size() - 1;
    }
    session.pairs = std::move(data);
  } else {
    // The rows must be taken out before the reset below, which destroys the pair data along with
    // its cached layouts.
    session.rows = std::move(session.pairs->glyph_rows);
    session.row_by_name = std::move(session.pairs->glyph_row_by_name);
    session.pairs.reset();
  }
}

}  // namespace tv
