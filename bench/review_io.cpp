// Saving and loading a large review: the housekeeping step saves a changed
// review every 0.8 s, so both must stay far below a frame's budget. Also the
// time a save of a 100,000-row review holds the interface thread, written
// there as it once was and handed to the writer thread as now; the export
// of a 20,000-row pass, and the search for changed rows when a previous
// version of a 6,000-glyph font is opened (one frame each).
//
// usage: bench_review_io [FONT PREVIOUS]   two versions of one font to
// compare; without them, a generated two-master font and a copy with 100
// glyphs changed.

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "control/app/app.h"
#include "control/app/comparison.h"
#include "control/app/documents.h"
#include "control/app/export.h"
#include "control/app/passes.h"
#include "control/review/store.h"

namespace {

double ms_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// A native source of `glyphs` glyphs at two masters; the first `changed`
// glyphs have a corner moved.
std::string generated_font(int glyphs, int changed) {
  std::string text =
      "{\"format\": \"tarvenel/1\", \"info\": {\"family\": \"Bench\", \"upm\": 1000},"
      "\"axes\": [{\"tag\": \"wght\", \"name\": \"Weight\", \"min\": 300, \"default\": 300, "
      "\"max\": 700}], \"masters\": [{\"id\": \"l\", \"name\": \"Light\", \"location\": "
      "{\"wght\": 300}}, {\"id\": \"b\", \"name\": \"Bold\", \"location\": {\"wght\": 700}}], "
      "\"glyphs\": [";
  for (int i = 0; i < glyphs; ++i) {
    if (i) text += ",";
    const int d = i < changed ? 7 : 0;
    auto layer = [&](int w) {
      std::string c = "{\"width\": 600, \"contours\": [";
      for (int k = 0; k < 3; ++k) {
        const int o = k * 150;
        if (k) c += ",";
        c += "{\"nodes\": [[" + std::to_string(o + 10) + ", 0, \"Line\"], [" +
             std::to_string(o + 10 + w) + ", 0, \"Line\"], [" + std::to_string(o + 10 + w + d) +
             ", 700, \"Curve\"], [" + std::to_string(o + 60) + ", 720, \"Off\"], [" +
             std::to_string(o + 30) + ", 710, \"Off\"], [" + std::to_string(o + 10) +
             ", 700, \"Curve\"]], \"closed\": true}";
      }
      return c + "]}";
    };
    text += "{\"name\": \"g" + std::to_string(10000 + i) + "\", \"unicodes\": [" +
            std::to_string(0xE000 + i) + "], \"export\": true, \"layers\": {\"l\": " +
            layer(40) + ", \"b\": " + layer(90) + "}}";
  }
  return text + "]}";
}

// `rows` rows, every one seen; unless `plain`, one in four to fix with a
// note and marks.
tv::Review large_review(int rows, bool plain = false) {
  tv::Review review = tv::new_review("Bench Sans", {"/fonts/BenchSans.glyphs"});
  tv::Pass& pass = review.passes[0];
  for (int i = 0; i < rows; ++i) {
    tv::Entry e;
    const std::string name = "uni" + std::to_string(0x10000 + i) + ".alt";
    if (!plain && i % 4 == 0) {
      e.s = "fix";
      e.n = "contreforme trop étroite, reprendre la jonction " + std::to_string(i);
      for (int k = 0; k < 3; ++k) {
        e.m.push_back(tv::Mark{120.5 + i * 0.25 + k, -18.0 + k * 33.125, k == 0 ? "Bold" : "",
                               k == 1 ? "ici" : ""});
      }
    } else {
      e.s = "ok";
    }
    pass.st.emplace(name, std::move(e));
  }
  pass.pos = "uni65536.alt";
  return review;
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// What a frame that saves spends on the interface thread: the whole save
// (text, the other-instance check, write, sync, rename), or the copy
// handed to the writer thread, whose writing is waited for outside the
// measure.
int bench_interface_save(const std::filesystem::path& dir, bool plain) {
  const int rows = 100000, rounds = 10;
  std::vector<double> before, after;
  {
    const tv::Review review = large_review(rows, plain);
    const std::filesystem::path path =
        dir / (std::string(plain ? "plain" : "full") + "-before-0123456789abcdef.json");
    tv::ReviewSaves saves;
    for (int r = 0; r < rounds; ++r) {
      const auto start = std::chrono::steady_clock::now();
      const tv::Status s = tv::save_review(review, path, &saves);
      before.push_back(ms_since(start));
      if (!s.ok()) {
        std::fprintf(stderr, "save failed: %s\n", s.message().c_str());
        return 1;
      }
    }
  }
  tv::App app;
  app.review = large_review(rows, plain);
  app.review_file =
      (dir / (std::string(plain ? "plain" : "full") + "-after-0123456789abcdef.json")).string();
  for (int r = 0; r < rounds; ++r) {
    app.review.passes[0].st["uni65536.alt"].n = "note " + std::to_string(r);
    app.review_changed = true;
    const auto start = std::chrono::steady_clock::now();
    tv::start_review_save(app);
    after.push_back(ms_since(start));
    tv::finish_review_saves(app);
    if (app.save_failure) {
      std::fprintf(stderr, "save failed: %s\n", app.save_failure->c_str());
      return 1;
    }
  }
  std::printf("save of %d rows%s, on the interface thread: %.2f ms written there, %.2f ms "
              "handed to the writer (median of %d)\n",
              rows, plain ? " approved" : ", a quarter to fix with notes and marks", median(before),
              median(after), rounds);
  return 0;
}

int bench_export() {
  tv::App app;
  tv::FontSession session;
  session.family = "Bench Sans";
  session.masters.resize(1);
  session.masters[0].name = "Regular";
  app.review = tv::new_review(session.family, {});
  tv::Pass& pass = app.review.passes[0];
  for (int i = 0; i < 20000; ++i) {
    tv::SessionItem item;
    item.name = "uni" + std::to_string(0x10000 + i) + ".alt";
    item.code_points = {static_cast<std::uint32_t>(0x10000 + i)};
    item.group = static_cast<tv::GlyphGroup>(i % 25);
    tv::Entry e;
    if (i % 4 == 0) {
      e.s = "fix";
      e.n = "contreforme trop étroite " + std::to_string(i);
      e.m = {tv::Mark{120.5 + i, -18.5, "Regular", "ici"}};
    } else {
      e.s = "ok";
    }
    pass.st.emplace(item.name, std::move(e));
    session.row_by_name[item.name] = session.rows.size();
    session.rows.push_back(std::move(item));
  }
  app.source = std::move(session);
  tv::pass_rows(app);
  double best = 1e9;
  std::size_t bytes = 0;
  for (int r = 0; r < 10; ++r) {
    const auto start = std::chrono::steady_clock::now();
    tv::Result<std::string> text = tv::export_review_json(app);
    best = std::min(best, ms_since(start));
    if (!text.ok()) return 1;
    bytes = text->size();
  }
  std::printf("export of a 20000-row pass (5000 to fix), %zu bytes: %.2f ms (best of 10, goal 50)\n",
              bytes, best);
  return 0;
}

int bench_changed_rows(const std::filesystem::path& font, const std::filesystem::path& previous) {
  tv::App app;
  auto opened = tv::open_font_session({font}, false);
  if (!opened.ok()) {
    std::fprintf(stderr, "%s\n", opened.message().c_str());
    return 1;
  }
  app.source = std::move(opened).value();
  app.review = tv::new_review(app.source->family, {});
  tv::pass_rows(app);
  app.review.passes[0].before = {previous.string()};
  tv::load_comparison(app);
  if (!app.compare_source) {
    std::fprintf(stderr, "%s\n", app.compare_error.c_str());
    return 1;
  }
  double best = 1e9;
  for (int r = 0; r < 10; ++r) {
    app.changed_rows_stale = true;
    const auto start = std::chrono::steady_clock::now();
    tv::compute_changed_rows(app);
    best = std::min(best, ms_since(start));
  }
  std::printf("changed rows of %zu glyphs at %zu masters: %zu changed, %.2f ms (best of 10, goal 50)\n",
              app.source->rows.size(), app.source->masters.size(),
              app.changed_rows ? app.changed_rows->size() : 0, best);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  namespace fs = std::filesystem;
  std::string pattern = (fs::temp_directory_path() / "tv-bench-review-XXXXXX").string();
  const fs::path dir = mkdtemp(pattern.data());
  const fs::path path = dir / "bench-0123456789abcdef.json";

  const tv::Review review = large_review(20000);

  const int rounds = 10;
  double save_best = 1e9, load_best = 1e9;
  std::size_t bytes = 0;
  for (int r = 0; r < rounds; ++r) {
    auto start = std::chrono::steady_clock::now();
    tv::Status s = tv::save_review(review, path);
    save_best = std::min(save_best, ms_since(start));
    if (!s.ok()) {
      std::fprintf(stderr, "save failed: %s\n", s.message().c_str());
      return 1;
    }
    bytes = fs::file_size(path);

    start = std::chrono::steady_clock::now();
    std::optional<tv::Review> back = tv::load_review(path);
    load_best = std::min(load_best, ms_since(start));
    if (!back || back->passes[0].st.size() != 20000) {
      std::fprintf(stderr, "load failed\n");
      return 1;
    }
  }
  std::printf("review of 20000 rows, %zu bytes: save %.2f ms, load %.2f ms (best of %d)\n", bytes,
              save_best, load_best, rounds);
  if (bench_interface_save(dir, true) != 0 || bench_interface_save(dir, false) != 0) return 1;
  if (bench_export() != 0) return 1;
  if (argc == 3) {
    if (bench_changed_rows(argv[1], argv[2]) != 0) return 1;
  } else {
    std::ofstream(dir / "Now.tarvenel") << generated_font(6000, 100);
    std::ofstream(dir / "Before.tarvenel") << generated_font(6000, 0);
    if (bench_changed_rows(dir / "Now.tarvenel", dir / "Before.tarvenel") != 0) return 1;
  }
  fs::remove_all(dir);
  return 0;
}
