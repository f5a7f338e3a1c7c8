#pragma once
// Hand-made documents for the review actions: rows and masters without a
// font behind them, installed in an App as an opened document would be.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "control/app/app.h"
#include "control/app/passes.h"
#include "control/review/store.h"
#include "fakes.h"

namespace tv::testing_app {

inline const char* const kKarla = "/usr/share/fonts/truetype/karla-variable/Karla[wght].ttf";

// The row of the glyph `name` in the app's open document.
inline std::size_t row_of(const App& app, const std::string& name) { return app.source->row_by_name.at(name); }

struct RowSpec {
  std::string name;
  std::vector<std::uint32_t> code_points;
  GlyphGroup group = 0;
};

inline FontSession make_session(const std::vector<RowSpec>& rows,
                                const std::vector<std::string>& masters = {"Regular"}) {
  FontSession s;  // no model: a compiled-font document, whose context is ready
  s.family = "Essai";
  for (const std::string& m : masters) {
    SessionMaster master;
    master.name = m;
    s.masters.push_back(master);
  }
  for (const RowSpec& r : rows) {
    SessionItem item;
    item.name = r.name;
    item.code_points = r.code_points;
    item.group = r.group;
    s.row_by_name[r.name] = s.rows.size();
    s.rows.push_back(item);
  }
  return s;
}

// Rows g000, g001, ... in group 0, each with its own private-use code point.
inline std::vector<RowSpec> numbered_rows(std::size_t n) {
  std::vector<RowSpec> rows;
  for (std::size_t i = 0; i < n; ++i) {
    std::string name = std::to_string(i);
    name = "g" + std::string(name.size() < 3 ? 3 - name.size() : 0, '0') + name;
    rows.push_back({name, {static_cast<std::uint32_t>(0xE000 + i)}, 0});
  }
  return rows;
}

// An App holding the document with a new review saved in the data folder.
inline std::unique_ptr<App> app_with(FontSession session, const TempDataDir& data,
                                     std::shared_ptr<DialogLog> log = nullptr) {
  auto app = std::make_unique<App>();
  if (!log) log = std::make_shared<DialogLog>();
  app->dialogs = std::make_unique<FakeDialogs>(log);
  app->review = new_review(session.family, {});
  app->review_file = (data.path() / "review.json").string();
  app->document_key = "essai";
  app->source = std::move(session);
  pass_rows(*app);
  return app;
}

}  // namespace tv::testing_app
