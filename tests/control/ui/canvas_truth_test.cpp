// The canvas against the outlines it shows: screenshot runs of the program
// on a small font (a large cubic ring, a ring of control points only, a
// star, nested rings, a cusp), at ×1 and at ×40 panned onto a curve, filled,
// with points and with the ghost of a shifted previous version. Each
// picture is checked against the glyph's outline read from its file and
// placed by the cell geometry the run writes beside it: the fill against a
// non-zero fill of a fine flattening made here, the 1 px outline and the
// ghost by where the centre of their line lies across the curve.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <pugixml.hpp>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "control/ui/palette.h"
#include "control/ui/png.h"
#include "control/view/cell_view.h"
#include "core/geom/point.h"
#include "support.h"

namespace tv {
namespace canvas_truth_test {
namespace {

namespace fs = std::filesystem;

using ui_test::kProgram;
const std::string kFont = std::string(TV_FIXTURES) + "/ufo/Truth.ufo";
const std::string kShifted = std::string(TV_FIXTURES) + "/ufo/TruthShifted.ufo";
const std::string kSides = std::string(TV_FIXTURES) + "/ufo/Sides.ufo";
const std::string kSidesCompiled = std::string(TV_FIXTURES) + "/compiled/sides.ttf";

// ---- The outline, read from the glyph file --------------------------------

// Contours as fine polylines: every curve cut into this many lines, far
// finer than a pixel at ×40.
constexpr int kFine = 1024;

struct Outline {
  std::vector<std::vector<Point>> contours;  // closed, font units
  std::vector<std::vector<bool>> curved;     // per edge: cut from a curve
  std::vector<Point> points;                 // on- and off-curve points
  std::vector<Point> corners;                // ends of straight segments
  std::vector<std::pair<Point, Point>> handles;
};

Point cubic_at(Point a, Point b, Point c, Point d, double t) {
  const double u = 1 - t;
  return a * (u * u * u) + b * (3 * u * u * t) + c * (3 * u * t * t) + d * (t * t * t);
}

Point quad_at(Point a, Point b, Point c, double t) {
  const double u = 1 - t;
  return a * (u * u) + b * (2 * u * t) + c * (t * t);
}

// The glif's contours of line, curve and implied-quadratic points only, as
// the fixture writes them.
Outline read_glyph(const std::string& path, Point shift = {0, 0}) {
  Outline out;
  pugi::xml_document doc;
  EXPECT_TRUE(doc.load_file(path.c_str()));
  for (pugi::xml_node c : doc.child("glyph").child("outline").children("contour")) {
    struct P {
      Point p;
      std::string type;
    };
    std::vector<P> pts;
    for (pugi::xml_node n : c.children("point"))
      pts.push_back({Point{n.attribute("x").as_double(), n.attribute("y").as_double()} + shift,
                     n.attribute("type").as_string()});
    for (const P& p : pts) out.points.push_back(p.p);
    std::vector<Point> line;
    std::vector<bool> curved;
    const std::size_t n = pts.size();
    const bool only_off =
        std::all_of(pts.begin(), pts.end(), [](const P& p) { return p.type.empty(); });
    if (only_off) {
      // Every on-curve point implied, halfway between two controls.
      for (std::size_t k = 0; k < n; ++k) {
        const Point c0 = pts[k].p, c1 = pts[(k + 1) % n].p, c2 = pts[(k + 2) % n].p;
        const Point a = (c0 + c1) * 0.5, b = (c1 + c2) * 0.5;
        out.handles.push_back({a, c1});
        out.handles.push_back({c1, b});
        for (int i = 0; i < kFine; ++i) line.push_back(quad_at(a, c1, b, double(i) / kFine));
        curved.resize(line.size(), true);
      }
    } else {
      std::size_t s = 0;
      while (pts[s].type.empty()) ++s;
      Point last = pts[s].p;
      std::vector<Point> off;
      for (std::size_t k = 1; k <= n; ++k) {
        const P& p = pts[(s + k) % n];
        if (p.type.empty()) {
          off.push_back(p.p);
        } else if (p.type == "curve") {
          EXPECT_EQ(off.size(), 2u);
          out.handles.push_back({last, off[0]});
          out.handles.push_back({off[1], p.p});
          for (int i = 0; i < kFine; ++i)
            line.push_back(cubic_at(last, off[0], off[1], p.p, double(i) / kFine));
          curved.resize(line.size(), true);
          off.clear();
          last = p.p;
        } else {
          line.push_back(last);
          curved.resize(line.size(), false);
          out.corners.push_back(last);
          out.corners.push_back(p.p);
          last = p.p;
        }
      }
    }
    out.contours.push_back(std::move(line));
    out.curved.push_back(std::move(curved));
  }
  return out;
}

// ---- The run and its picture --------------------------------------------

struct Shot {
  RgbaImage image;
  double x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // the cell
  double scale = 1, ox = 0, oy = 0;
  Point px(Point f) const { return {ox + scale * f.x, oy - scale * f.y}; }
};

// Starts a screenshot run; the caller waits for it.
pid_t start_run(std::vector<std::string> argv, const fs::path& data) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    const int null = ::open("/dev/null", O_WRONLY);
    if (null >= 0) ::dup2(null, STDERR_FILENO);
    ::setenv("SDL_VIDEODRIVER", "offscreen", 1);
    ::unsetenv("DISPLAY");
    ::unsetenv("WAYLAND_DISPLAY");
    ::setenv("TARVENEL_CONTROL_NO_RESCUE", "", 1);
    ::setenv("TARVENEL_CONTROL_DATA", data.c_str(), 1);
    std::vector<char*> args;
    for (std::string& a : argv) args.push_back(a.data());
    args.push_back(nullptr);
    ::execvp(args[0], args.data());
    ::_exit(127);
  }
  return pid;
}


bool read_shot(const fs::path& png, Shot& shot, const std::string& glyph_name = "a") {
  std::ifstream in(png, std::ios::binary);
  const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
  Result<RgbaImage> image = decode_png_rgba(bytes);
  if (!image) return false;
  shot.image = std::move(*image);
  std::ifstream cells(png.string() + ".cells.tsv");
  std::string header, line;
  std::getline(cells, header);
  EXPECT_EQ(header, "glyph\tmaster\tleft\ttop\tright\tbottom\tscale\torigin_x\torigin_y");
  int count = 0;
  while (std::getline(cells, line)) {
    std::istringstream row(line);
    std::string glyph;
    std::size_t master = 0;
    row >> glyph >> master >> shot.x0 >> shot.y0 >> shot.x1 >> shot.y1 >> shot.scale >> shot.ox >>
        shot.oy;
    EXPECT_EQ(glyph, glyph_name);
    ++count;
  }
  EXPECT_EQ(count, 1);  // one master, one cell
  return count == 1;
}

// ---- Measures made here --------------------------------------------------

struct Rgb {
  double r = 0, g = 0, b = 0;
};
Rgb rgb(Rgba c) { return {double(c.r), double(c.g), double(c.b)}; }

// Per pixel of the cell: the non-zero winding at its centre, and its
// distance to the outline up to `reach` pixels.
struct Field {
  int w = 0, h = 0;
  std::vector<std::uint8_t> inside;
  std::vector<float> distance;
};

Field measure(const Outline& o, const Shot& s, double reach) {
  Field f;
  f.w = s.image.width;
  f.h = s.image.height;
  f.inside.assign(std::size_t(f.w) * f.h, 0);
  f.distance.assign(std::size_t(f.w) * f.h, std::numeric_limits<float>::infinity());
  std::vector<std::pair<Point, Point>> edges;
  for (const auto& c : o.contours)
    for (std::size_t k = 0; k < c.size(); ++k)
      edges.push_back({s.px(c[k]), s.px(c[(k + 1) % c.size()])});
  const int ya = std::max(0, int(s.y0)), yb = std::min(f.h, int(s.y1) + 1);
  const int xa = std::max(0, int(s.x0)), xb = std::min(f.w, int(s.x1) + 1);
  // Scanlines through the pixel centres.
  std::vector<std::pair<double, int>> cuts;
  for (int y = ya; y < yb; ++y) {
    const double yc = y + 0.5;
    cuts.clear();
    for (const auto& [a, b] : edges) {
      if ((a.y <= yc) == (b.y <= yc)) continue;
      const double x = a.x + (yc - a.y) * (b.x - a.x) / (b.y - a.y);
      cuts.push_back({x, b.y > a.y ? 1 : -1});
    }
    std::sort(cuts.begin(), cuts.end());
    int wind = 0;
    std::size_t k = 0;
    for (int x = xa; x < xb; ++x) {
      while (k < cuts.size() && cuts[k].first < x + 0.5) wind += cuts[k++].second;
      f.inside[std::size_t(y) * f.w + x] = wind != 0;
    }
  }
  for (const auto& [a, b] : edges) {
    const int x0 = std::max(xa, int(std::floor(std::min(a.x, b.x) - reach)));
    const int x1 = std::min(xb - 1, int(std::ceil(std::max(a.x, b.x) + reach)));
    const int y0 = std::max(ya, int(std::floor(std::min(a.y, b.y) - reach)));
    const int y1 = std::min(yb - 1, int(std::ceil(std::max(a.y, b.y) + reach)));
    const Point d = b - a;
    const double l2 = dot(d, d);
    for (int y = y0; y <= y1; ++y)
      for (int x = x0; x <= x1; ++x) {
        const Point p{x + 0.5, y + 0.5};
        const double t = l2 > 0 ? std::clamp(dot(p - a, d) / l2, 0.0, 1.0) : 0.0;
        float& best = f.distance[std::size_t(y) * f.w + x];
        best = std::min(best, float(length(p - (a + d * t))));
      }
  }
  return f;
}

// What the cell draws besides the glyph: its border, the metric lines, the
// side bearings' dashed lines, their labels, the advance under them and the
// zoom buttons. Pixels there are not the glyph's.
struct Furniture {
  const Shot& s;
  std::vector<double> lines;  // metric lines, y
  std::vector<double> sides;  // x of 0 and of the advance

  explicit Furniture(const Shot& shot) : s(shot) {
    for (double v : {950.0, 0.0, -50.0}) lines.push_back(s.px({0, v}).y);
    for (double v : {0.0, 2600.0}) sides.push_back(s.px({v, 0}).x);
  }
  bool covers(Point p, double margin = 0) const {
    if (p.x < s.x0 + 4 + margin || p.x > s.x1 - 4 - margin || p.y < s.y0 + 4 + margin ||
        p.y > s.y1 - 4 - margin)
      return true;
    if (p.x > s.x1 - 150 && p.y < s.y0 + 45) return true;  // zoom buttons and zoom
    for (double y : lines) {
      if (std::abs(p.y - y) < 2.5 + margin) return true;
      if (p.x < s.x0 + 160 && p.y > y - 18 - margin && p.y < y + margin) return true;  // label
    }
    for (double x : sides)
      if (std::abs(p.x - x) < 2.5 + margin) return true;
    return p.y > lines.back() + 2 - margin;  // the advance under the descender
  }
};

double lightness(const RgbaImage& im, int x, int y) {
  const std::uint8_t* p = &im.pixels[(std::size_t(y) * im.width + x) * 4];
  return (p[0] + p[1] + p[2]) / 3.0;
}

Rgb rgb_at(const RgbaImage& im, int x, int y) {
  const std::uint8_t* p = &im.pixels[(std::size_t(y) * im.width + x) * 4];
  return {double(p[0]), double(p[1]), double(p[2])};
}

// ---- The table -----------------------------------------------------------

enum class Show { Fill, Points, Ghost };
struct Row {
  const char* name;
  const char* zoom;  // a script entry, or none
  Show show;
};
const Row kRows[] = {
    {"fill ×1", nullptr, Show::Fill},
    {"points ×1", nullptr, Show::Points},
    {"ghost ×1", nullptr, Show::Ghost},
    // On the large ring, 45° up its right side.
    {"fill ×40", "zoom:40@781;781", Show::Fill},
    {"points ×40", "zoom:40@781;781", Show::Points},
    {"ghost ×40", "zoom:40@781;781", Show::Ghost},
};

void check_fill(const Shot& s, const Outline& o, const Palette& pal) {
  const Field f = measure(o, s, 1.5);
  const Furniture furniture(s);
  const double bg = (pal[kFieldBg].r + pal[kFieldBg].g + pal[kFieldBg].b) / 3.0;
  const double fg = (pal[kTextStrong].r + pal[kTextStrong].g + pal[kTextStrong].b) / 3.0;
  int checked_in = 0, checked_out = 0, bad = 0;
  std::string first_bad;
  for (int y = 0; y < f.h; ++y)
    for (int x = 0; x < f.w; ++x) {
      const std::size_t i = std::size_t(y) * f.w + x;
      if (f.distance[i] <= 1.0f || furniture.covers({x + 0.5, y + 0.5})) continue;
      const double ink = (bg - lightness(s.image, x, y)) / (bg - fg);
      (f.inside[i] ? checked_in : checked_out)++;
      if (std::abs(ink - f.inside[i]) > 0.25) {
        if (bad++ < 5)
          first_bad += " (" + std::to_string(x) + ", " + std::to_string(y) + ") ink " +
                       std::to_string(ink) + " want " + std::to_string(f.inside[i]);
      }
    }
  EXPECT_EQ(bad, 0) << first_bad;
  EXPECT_GT(checked_in, 2000);
  EXPECT_GT(checked_out, 2000);
}

// How much of the line's colour each pixel holds, 0 to 1, over what lies
// under the line.
using Signal = std::vector<double>;

// Where the centre of the line lies across the curve, sampled every 2 px
// where nothing else is near; each must be within half a pixel.
void check_line(const Shot& s, const Outline& o, const Signal& signal, const Field& near_line,
                const std::vector<const Field*>& keep_off, const std::vector<Point>& markers,
                const std::vector<std::pair<Point, Point>>& handles) {
  const Furniture furniture(s);
  const int w = s.image.width, h = s.image.height;
  auto at = [&](Point p) {
    // Bilinear between pixel centres.
    const double fx = p.x - 0.5, fy = p.y - 0.5;
    const int x = int(std::floor(fx)), y = int(std::floor(fy));
    if (x < 0 || y < 0 || x + 1 >= w || y + 1 >= h) return 0.0;
    const double tx = fx - x, ty = fy - y;
    auto v = [&](int i, int j) { return signal[std::size_t(j) * w + i]; };
    return (v(x, y) * (1 - tx) + v(x + 1, y) * tx) * (1 - ty) +
           (v(x, y + 1) * (1 - tx) + v(x + 1, y + 1) * tx) * ty;
  };
  auto field_at = [&](const Field& f, Point p) {
    const int x = int(p.x), y = int(p.y);
    if (x < 0 || y < 0 || x >= w || y >= h) return 0.0f;
    return f.distance[std::size_t(y) * w + x];
  };
  auto inside_at = [&](const Field& f, Point p) {
    const int x = int(p.x), y = int(p.y);
    if (x < 0 || y < 0 || x >= w || y >= h) return false;
    return f.inside[std::size_t(y) * w + x] != 0;
  };
  int checked = 0, bad = 0;
  double worst = 0;
  std::string first_bad;
  auto check_at = [&](Point q, Point n) {
    if (furniture.covers(q, 5)) return;
    // Another part of the outline, or something else drawn, near by.
    if (field_at(near_line, q + n * 4.5) < 3.5f || field_at(near_line, q - n * 4.5) < 3.5f) return;
    // A stretch running inside the ink (where the star crosses itself) has
    // fill on both sides, whose seams are not the line's.
    if (inside_at(near_line, q + n * 4.5) && inside_at(near_line, q - n * 4.5)) return;
    for (const Field* f : keep_off)
      if (field_at(*f, q) < 5.0f) return;
    for (Point m : markers)
      if (length(q - m) < 8) return;
    for (const auto& [u, v] : handles) {
      const Point d = v - u;
      const double l2 = dot(d, d);
      const double tt = l2 > 0 ? std::clamp(dot(q - u, d) / l2, 0.0, 1.0) : 0.0;
      if (length(q - (u + d * tt)) < 4) return;
    }
    double sum = 0, moment = 0;
    for (double d = -3; d <= 3.0001; d += 0.125) {
      const double v = std::max(0.0, at(q + n * d));
      sum += v;
      moment += v * d;
    }
    if (sum * 0.125 < 0.5) return;                                // a gap between two dashes
    if (at(q + n * 3.5) > 0.15 || at(q - n * 3.5) > 0.15) return;  // a dash across
    const double centre = moment / sum;
    ++checked;
    worst = std::max(worst, std::abs(centre));
    if (std::abs(centre) > 0.5 && bad++ < 5)
      first_bad += " (" + std::to_string(q.x) + ", " + std::to_string(q.y) + ") off by " +
                   std::to_string(centre);
  };
  // Only curves: where a straight side meets a sharp corner, the toolkit's
  // mitred join leans the whole side, which is no fault of the flattening.
  std::vector<Point> corners;
  for (Point p : o.corners) corners.push_back(s.px(p));
  for (std::size_t i = 0; i < o.contours.size(); ++i) {
    const std::vector<Point>& c = o.contours[i];
    double next = 0, walked = 0;  // along the contour: the next sample, the end of this edge
    for (std::size_t k = 0; k < c.size(); ++k) {
      const Point a = s.px(c[k]), b = s.px(c[(k + 1) % c.size()]);
      const double len = length(b - a);
      walked += len;
      if (len <= 0 || !o.curved[i][k] ||
          std::any_of(corners.begin(), corners.end(),
                      [&](Point m) { return length(a - m) < 12 || length(b - m) < 12; })) {
        while (next < walked) next += 2;
        continue;
      }
      const Point t = (b - a) * (1 / len);
      for (; next < walked; next += 2) check_at(b - t * (walked - next), {-t.y, t.x});
    }
  }
  EXPECT_EQ(bad, 0) << first_bad;
  EXPECT_GT(checked, 40) << "worst " << worst;
}

// The points view's line, 0 to 1 per pixel, over the faded fill under it
// (its level read deep inside the ink).
Signal points_signal(const Shot& s, const Field& f, const Palette& pal) {
  const int w = s.image.width, h = s.image.height;
  const Rgb bg = rgb(pal[kFieldBg]), fg = rgb(pal[kTextStrong]);
  std::vector<double> deep;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const std::size_t k = std::size_t(y) * w + x;
      if (f.inside[k] && f.distance[k] > 6)
        deep.push_back((bg.r - rgb_at(s.image, x, y).r) / (bg.r - fg.r));
    }
  EXPECT_FALSE(deep.empty());
  if (deep.empty()) return {};
  std::nth_element(deep.begin(), deep.begin() + deep.size() / 2, deep.end());
  const double faded = deep[deep.size() / 2];
  EXPECT_GT(faded, 0.05);
  EXPECT_LT(faded, 0.4);
  Signal signal(std::size_t(w) * h, 0.0);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const std::size_t k = std::size_t(y) * w + x;
      const double under = f.inside[k] ? faded : 0.0;
      const double ink = (bg.r - rgb_at(s.image, x, y).r) / (bg.r - fg.r);
      signal[k] = std::clamp((ink - under) / (1 - under), 0.0, 1.0);
    }
  return signal;
}

TEST(CanvasTruth, PicturesMatchTheOutlines) {
  const fs::path dir =
      fs::temp_directory_path() / ("tv-canvas-truth-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  struct Cleanup {
    fs::path dir;
    ~Cleanup() {
      std::error_code ec;
      fs::remove_all(dir, ec);
    }
  } cleanup{dir};
  // All runs at once: each waits mostly on its own frames.
  std::vector<pid_t> runs;
  for (std::size_t i = 0; i < std::size(kRows); ++i) {
    const Row& row = kRows[i];
    const fs::path data = dir / ("data" + std::to_string(i));
    fs::create_directories(data);
    std::vector<std::string> argv{kProgram, kFont, "--glyph=a", "--size=1600x1000",
                                  "--theme=light", "--lang=en", "--cell-geometry",
                                  "--screenshot=" + (dir / (std::to_string(i) + ".png")).string()};
    if (row.zoom) argv.push_back(std::string("--keys=") + row.zoom);
    if (row.show == Show::Points) argv.push_back("--points");
    if (row.show == Show::Ghost) argv.push_back("--compare=" + kShifted);
    runs.push_back(start_run(argv, data));
  }
  std::vector<int> status;
  for (pid_t pid : runs) status.push_back(ui_test::wait_for_program(pid));

  const Palette pal = theme_palette(true);
  const Outline glyph = read_glyph(kFont + "/glyphs/a.glif");
  const Outline before = read_glyph(kShifted + "/glyphs/a.glif");
  for (std::size_t i = 0; i < std::size(kRows); ++i) {
    const Row& row = kRows[i];
    SCOPED_TRACE(row.name);
    ASSERT_EQ(status[i], 0);
    Shot s;
    ASSERT_TRUE(read_shot(dir / (std::to_string(i) + ".png"), s));
    ASSERT_EQ(s.image.width, 1600);
    if (row.zoom) {
      EXPECT_GT(s.scale, 10.0);
    }
    const int w = s.image.width, h = s.image.height;
    switch (row.show) {
      case Show::Fill:
        check_fill(s, glyph, pal);
        break;
      case Show::Points: {
        const Field f = measure(glyph, s, 6);
        const Signal signal = points_signal(s, f, pal);
        ASSERT_FALSE(signal.empty());
        std::vector<Point> markers;
        for (Point p : glyph.points) markers.push_back(s.px(p));
        std::vector<std::pair<Point, Point>> handles;
        for (const auto& [a, b] : glyph.handles) handles.push_back({s.px(a), s.px(b)});
        check_line(s, glyph, signal, f, {}, markers, handles);
        break;
      }
      case Show::Ghost: {
        const Field current = measure(glyph, s, 6);
        const Field ghost = measure(before, s, 6);
        const Rgb bg = rgb(pal[kFieldBg]), fg = rgb(pal[kTextStrong]), line = rgb(pal[kFix]);
        Signal signal(std::size_t(w) * h, 0.0);
        for (int y = 0; y < h; ++y)
          for (int x = 0; x < w; ++x) {
            const std::size_t k = std::size_t(y) * w + x;
            const Rgb under = current.inside[k] ? fg : bg;
            const Rgb p = rgb_at(s.image, x, y);
            const Rgb d{line.r - under.r, line.g - under.g, line.b - under.b};
            const double l2 = d.r * d.r + d.g * d.g + d.b * d.b;
            const double v =
                ((p.r - under.r) * d.r + (p.g - under.g) * d.g + (p.b - under.b) * d.b) / l2;
            signal[k] = std::clamp(v, 0.0, 1.0);
          }
        check_line(s, before, signal, ghost, {&current}, {}, {});
        break;
      }
    }
  }
}

// Every side of the points view's outline, straight or curved, the closing
// one included, is a line 1 px wide centred on the true side: across the
// line, sampled every 2 px away from the points and handles, the line's
// colour sums to 1 ± 0.1 px and its centre lies within 0.25 px of the side.
struct SideLine {
  int checked = 0, bad = 0;
  std::string first_bad;
};

// `keep_off`: how far from each point samples stay (near a sharp tip the
// two sides' lines lie over each other).
SideLine check_sides(const Shot& s, const Outline& o, const Signal& signal, const Field& near_line,
                     double keep_off = 10) {
  const Furniture furniture(s);
  const int w = s.image.width, h = s.image.height;
  auto at = [&](Point p) {
    const double fx = p.x - 0.5, fy = p.y - 0.5;
    const int x = int(std::floor(fx)), y = int(std::floor(fy));
    if (x < 0 || y < 0 || x + 1 >= w || y + 1 >= h) return 0.0;
    const double tx = fx - x, ty = fy - y;
    auto v = [&](int i, int j) { return signal[std::size_t(j) * w + i]; };
    return (v(x, y) * (1 - tx) + v(x + 1, y) * tx) * (1 - ty) +
           (v(x, y + 1) * (1 - tx) + v(x + 1, y + 1) * tx) * ty;
  };
  auto distance_at = [&](Point p) {
    const int x = int(p.x), y = int(p.y);
    if (x < 0 || y < 0 || x >= w || y >= h) return 0.0f;
    return near_line.distance[std::size_t(y) * w + x];
  };
  std::vector<Point> markers;
  for (Point p : o.points) markers.push_back(s.px(p));
  std::vector<std::pair<Point, Point>> handles;
  for (const auto& [a, b] : o.handles) handles.push_back({s.px(a), s.px(b)});
  SideLine out;
  auto check_at = [&](Point q, Point n) {
    if (q.x < s.x0 || q.x > s.x1 || q.y < s.y0 || q.y > s.y1 || furniture.covers(q, 5)) return;
    // Another side near by.
    if (distance_at(q + n * 4.5) < 3.5f || distance_at(q - n * 4.5) < 3.5f) return;
    for (Point m : markers)
      if (length(q - m) < keep_off) return;
    for (const auto& [u, v] : handles) {
      const Point d = v - u;
      const double l2 = dot(d, d);
      const double tt = l2 > 0 ? std::clamp(dot(q - u, d) / l2, 0.0, 1.0) : 0.0;
      if (length(q - (u + d * tt)) < 4) return;
    }
    // The line's colour over 2 px along the side, per pixel of its length:
    // a slanted line's pixels step along it.
    double sum = 0, moment = 0;
    const Point t{n.y, -n.x};
    for (double a = -1; a <= 1.0001; a += 0.25)
      for (double d = -3; d <= 3.0001; d += 0.125) {
        const double v = at(q + t * a + n * d);
        sum += v;
        moment += v * d;
      }
    sum /= 9;
    moment /= 9;
    const double width = sum * 0.125;
    const double centre = sum > 0 ? moment / sum : 99;
    ++out.checked;
    if ((std::abs(width - 1) > 0.1 || std::abs(centre) > 0.25) && out.bad++ < 5)
      out.first_bad += " (" + std::to_string(q.x) + ", " + std::to_string(q.y) + ") width " +
                       std::to_string(width) + " off by " + std::to_string(centre);
  };
  for (const std::vector<Point>& c : o.contours) {
    double next = 0, walked = 0;
    for (std::size_t k = 0; k < c.size(); ++k) {
      const Point a = s.px(c[k]), b = s.px(c[(k + 1) % c.size()]);
      const double len = length(b - a);
      walked += len;
      if (len <= 0) continue;
      const Point t = (b - a) * (1 / len);
      for (; next < walked; next += 2) check_at(b - t * (walked - next), {-t.y, t.x});
    }
  }
  return out;
}

// Where each metric line lies in the picture: in every column clear of the
// glyph, the side lines, the labels and the zoom buttons, the centre of the
// line's ink across the rows near the font's value. The font's values are
// those of its fontinfo.plist: ascender 950, baseline 0, descender -50.
struct MetricLines {
  int columns = 0;
  double worst = 0;  // pixels between the ink's centre and the value
  std::string first_bad;
};

MetricLines check_metric_lines(const Shot& s, const Palette& pal) {
  const Furniture furniture(s);
  const double bg = (pal[kFieldBg].r + pal[kFieldBg].g + pal[kFieldBg].b) / 3.0;
  MetricLines out;
  for (double value : {950.0, 0.0, -50.0}) {
    const double y = s.px({0, value}).y;
    if (y < s.y0 + 8 || y > s.y1 - 8) continue;
    const int row = int(std::floor(y));
    for (int x = int(s.x0) + 8; x < int(s.x1) - 8; ++x) {
      const double cx = x + 0.5;
      if (cx < s.x0 + 170 || (cx > s.x1 - 150 && y < s.y0 + 50)) continue;  // labels, zoom
      if (std::any_of(furniture.sides.begin(), furniture.sides.end(),
                      [&](double sx) { return std::abs(cx - sx) < 4; }))
        continue;
      double sum = 0, moment = 0;
      for (int r = row - 3; r <= row + 3; ++r) {
        const double ink = std::max(0.0, bg - lightness(s.image, x, r));
        sum += ink;
        moment += ink * (r + 0.5);
      }
      if (sum < 20) continue;  // nothing drawn here
      const double off = moment / sum - y;
      ++out.columns;
      if (std::abs(off) > out.worst) out.worst = std::abs(off);
      if (std::abs(off) > 0.2 && out.first_bad.empty())
        out.first_bad = "at x " + std::to_string(x) + " value " + std::to_string(value) +
                        " off by " + std::to_string(off);
    }
  }
  return out;
}

TEST(CanvasTruth, EverySideOfThePointsOutlineIsOnePixelOnItsSide) {
  const fs::path dir =
      fs::temp_directory_path() / ("tv-canvas-sides-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  struct Cleanup {
    fs::path dir;
    ~Cleanup() {
      std::error_code ec;
      fs::remove_all(dir, ec);
    }
  } cleanup{dir};
  struct Case {
    const char* what;
    const std::string& font;
    const char* glyph;
    const char* glif;  // the true outline: the compiled square is the same square
    const char* zoom;  // at ×40, onto the end of the closing side
  };
  const Case cases[] = {
      {"a square back to its start ×1", kSides, "square", "square.glif", nullptr},
      {"a square back to its start ×40", kSides, "square", "square.glif", "zoom:40@650;100"},
      {"a compiled square ×1", kSidesCompiled, "square", "square.glif", nullptr},
      {"a compiled square ×40", kSidesCompiled, "square", "square.glif", "zoom:40@650;100"},
      {"a contour closing with a curve ×1", kSides, "round", "round.glif", nullptr},
      {"a contour closing with a curve ×40", kSides, "round", "round.glif", "zoom:40@324;100"},
      // Spikes: the toolkit's joins once squeezed both long sides of a sharp
      // tip for their whole length, down to a dotted line.
      {"a spike of 2 degrees ×1", kSides, "spike2", "spike2.glif", nullptr},
      {"a spike of 5 degrees ×1", kSides, "spike5", "spike5.glif", nullptr},
      {"a spike of 10 degrees ×1", kSides, "spike10", "spike10.glif", nullptr},
      {"a spike of 5 degrees ×4", kSides, "spike5", "spike5.glif", "zoom:4@1300;450"},
      {"a spike of 10 degrees ×40", kSides, "spike10", "spike10.glif", "zoom:40@2000;476"},
  };
  std::vector<pid_t> runs;
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    const fs::path data = dir / ("data" + std::to_string(i));
    fs::create_directories(data);
    std::vector<std::string> argv{kProgram, c.font, std::string("--glyph=") + c.glyph,
                                  "--size=1600x1000", "--theme=light", "--lang=en",
                                  "--cell-geometry", "--points",
                                  "--screenshot=" + (dir / (std::to_string(i) + ".png")).string()};
    if (c.zoom) argv.push_back(std::string("--keys=") + c.zoom);
    runs.push_back(start_run(argv, data));
  }
  std::vector<int> status;
  for (pid_t pid : runs) status.push_back(ui_test::wait_for_program(pid));

  const Palette pal = theme_palette(true);
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.what);
    ASSERT_EQ(status[i], 0);
    Shot s;
    ASSERT_TRUE(read_shot(dir / (std::to_string(i) + ".png"), s, c.glyph));
    if (c.zoom) {
      EXPECT_GT(s.scale, std::string_view(c.zoom).starts_with("zoom:40") ? 10.0 : 1.0);
    }
    const Outline glyph = read_glyph(kSides + "/glyphs/" + c.glif);
    const Field f = measure(glyph, s, 6);
    const Signal signal = points_signal(s, f, pal);
    ASSERT_FALSE(signal.empty());
    const bool spike = std::string_view(c.glyph).starts_with("spike");
    const SideLine line = check_sides(s, glyph, signal, f, spike ? 40 : 10);
    EXPECT_EQ(line.bad, 0) << line.first_bad << " of " << line.checked;
    EXPECT_GT(line.checked, 100);
    if (!c.zoom) {
      // The metric lines lie on the font's values, not half a pixel below.
      const MetricLines lines = check_metric_lines(s, pal);
      EXPECT_GT(lines.columns, 300);
      EXPECT_LE(lines.worst, 0.2) << lines.first_bad;
    }
  }
}

}  // namespace
}  // namespace canvas_truth_test
}  // namespace tv
