// Saving and loading a large review: the housekeeping step saves a changed
// review every 0.8 s, so both must stay far below a frame's budget.

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

#include "control/review/store.h"

namespace {

double ms_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

int main() {
  namespace fs = std::filesystem;
  std::string pattern = (fs::temp_directory_path() / "tv-bench-review-XXXXXX").string();
  const fs::path dir = mkdtemp(pattern.data());
  const fs::path path = dir / "bench-0123456789abcdef.json";

  // 20,000 rows: every one seen, one in four to fix with a note and marks.
  tv::Review review = tv::new_review("Bench Sans", {"/fonts/BenchSans.glyphs"});
  tv::Pass& pass = review.passes[0];
  for (int i = 0; i < 20000; ++i) {
    tv::Entry e;
    const std::string name = "uni" + std::to_string(0x10000 + i) + ".alt";
    if (i % 4 == 0) {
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
  fs::remove_all(dir);
  return 0;
}
