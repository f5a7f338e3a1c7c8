// Silhouette fitting: strokes' nib pieces made into smooth closed outlines,
// the checks that reject a bad fit, and the worker that may be too slow.
#include "core/ink/silhouette_fit.h"

#include <gtest/gtest.h>
#include <numbers>
#include <unistd.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <thread>

#include "core/base/message.h"
#include "core/geom/flatten.h"
#include "core/geom/path.h"
#include "core/geom/polygons.h"
#include "core/ink/path_toolkit.h"
#include "core/model/contour_path.h"
#include "strokes.h"

namespace tv {
namespace silhouette_fit_test {
namespace {

using test::circle;

using std::numbers::pi;

// Corners run counter-clockwise from the lower left, and the first is not repeated at the end.
std::vector<Point> rect(double x0, double y0, double x1, double y1) {
  return {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
}

using test::area;

// Only the first point becomes a Move node; the contour stays open, as a stroke's centre line.
Contour spine(std::initializer_list<Point> pts, NodeKind kind = NodeKind::Line) {
  Contour c;
  for (Point p : pts) {
    c.nodes.push_back(make_node(p, c.nodes.empty() ? NodeKind::Move : kind));
  }
  return c;
}

// One cubic: two Off nodes hold the handles, and the Curve node after them ends the segment.
Contour curved_spine(Point a, Point c1, Point c2, Point b) {
  Contour c;
  c.nodes = {make_node(a, NodeKind::Move), make_node(c1, NodeKind::Off), make_node(c2, NodeKind::Off),
             make_node(b, NodeKind::Curve)};
  return c;
}

// Only the nib, the widths and the taper vary between the cases; gamma, angle and edge stay fixed
// so that the results can be compared.
Brush brush(Nib nib, double min, double max, double taper) {
  Brush b;
  b.nib = nib;
  b.min = min;
  b.max = max;
  b.gamma = 1;
  b.taper = taper;
  b.angle = 30;
  b.edge = 0.2;
  return b;
}

// What every result must be: closed, no brush, integer nodes, no specks,
// outer contours counter-clockwise, listed by decreasing area.
void expect_finished(const std::vector<Contour>& cs) {
  // Starting from infinity lets the first contour pass the decreasing-area check, whatever its
  // size.
  double previous = INFINITY;
  for (std::size_t i = 0; i < cs.size(); ++i) {
    SCOPED_TRACE(i);
    const Contour& c = cs[i];
    EXPECT_TRUE(c.closed);
    EXPECT_FALSE(c.ink);
    for (const Node& n : c.nodes) {
      EXPECT_EQ(n.x, std::round(n.x));
      EXPECT_EQ(n.y, std::round(n.y));
    }
    const double a = area(c);
    EXPECT_GT(std::abs(a), 2.0);
    EXPECT_LE(std::abs(a), previous);
    previous = std::abs(a);
  }
  if (!cs.empty()) {
    // Only the largest contour has to be counter-clockwise here, because holes come out with a
    // negative area.
    EXPECT_GT(area(cs[0]), 0.0);
  }
}

// The fit, every contour together, against the reference outline: both
// ways, through fit_deviation on every reference ring.
double distance_between(const std::vector<Contour>& cs, const OutlinePath& reference) {
  // All contours go into one path, so a hole's edge is measured along with the outer edge.
  OutlinePath fit;
  for (const Contour& c : cs) append_contour_path(c, fit);
  std::vector<Point> ref;
  for (const PathElement& e : reference.elements) {
    if (e.verb == PathVerb::Move || e.verb == PathVerb::Line) ref.push_back(e.pts[0]);
  }
  return fit_deviation(ref, fit);
}

// --- the seam: counting, slow or wrong fits -------------------------------

std::atomic<int> optimised_calls{0};
// These switches are atomic because test_run may read them on a worker thread while the test's own
// thread goes on, even after the test has stopped waiting for that worker.
std::atomic<int> sleep_ms{0};
std::atomic<bool> shift_first{false};
std::atomic<bool> shift_retry{false};
std::atomic<bool> abort_optimised{false};

// A failed fit passes through unchanged. Otherwise every point moves 1.5 units to the right, which
// keeps the shape and its area but puts it in the wrong place.
Result<CurveFit> shifted(Result<CurveFit> fit) {
  if (!fit) return fit;
  for (PathElement& e : fit->path.elements) {
    for (Point& p : e.pts) p.x += 1.5;
  }
  return fit;
}

// Installed through the seam in place of the direct call to fit_curves, which still does the
// fitting. Optimising calls are counted before the sleep, so a worker that misses its time limit
// has already been counted. The abort switch touches optimising calls only, while the shifts go by
// the corner angle, whatever the mode.
Result<CurveFit> test_run(const OutlinePath& path, const CurveFitSettings& s) {
  if (s.mode == CurveFitMode::Optimising) {
    ++optimised_calls;
    if (sleep_ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(sleep_ms.load()));
    if (abort_optimised) return Failure{"budget"};
  }
  const bool retry = s.corner_angle < 0.4;  // the retry keeps more corners (0.3 against 0.45)
  if ((retry && shift_retry) || (!retry && shift_first)) return shifted(fit_curves(path, s));
  return fit_curves(path, s);
}

// Switches, seam and environment are shared by the whole process, so each test starts from a known
// state and puts the default seam back afterwards. Tests that need another time limit replace the
// seam themselves.
class SilhouetteFit : public ::testing::Test {
 protected:
  void SetUp() override {
    optimised_calls = 0;
    sleep_ms = 0;
    shift_first = shift_retry = abort_optimised = false;
    SilhouetteFitSeam seam;
    seam.run = &test_run;
    set_silhouette_fit_seam(seam);
    // Unset rather than emptied: an empty value is enough to turn tracing on, and a variable
    // inherited from the shell would add text to the captured stderr.
    unsetenv("TARVENEL_INK_TRACE");
    unsetenv("TARVENEL_INK_SVG");
    unsetenv("TARVENEL_PROFILE");
  }
  void TearDown() override {
    set_silhouette_fit_seam({});
    unsetenv("TARVENEL_INK_TRACE");
    unsetenv("TARVENEL_INK_SVG");
    unsetenv("TARVENEL_PROFILE");
  }
};

// On a thread of its own, with its own fit permission.
template <class F>
void on_new_thread(F f) {
  std::thread t(f);
  t.join();
}

// The arguments of fit_silhouette are the pieces, build or display, the cuts, the step and the
// smallest thickness. Input that yields no outline gives an empty list in either mode, not an
// error.
TEST_F(SilhouetteFit, NothingToFit) {
  EXPECT_TRUE(fit_silhouette(OutlinePath{}, true, {}, 5, 10).empty());
  // A union that cannot be made (a point beyond what it takes) fails twice.
  EXPECT_TRUE(fit_silhouette(test::polygon_path({{0, 0}, {1e13, 0}, {0, 10}}), false, {}, 5, 10).empty());
  // A silhouette that thins to a sliver is dropped.
  EXPECT_TRUE(fit_silhouette(test::polygon_path({{0, 0}, {100, 0}, {50, 0.1}}), false, {}, 5, 10).empty());
}

// Each shape is fitted in both modes and compared with a union made separately here, so the
// reference does not depend on the fit. A square must keep its corners exactly and gain no nodes;
// round shapes get a limit on their node count.
TEST_F(SilhouetteFit, ShapesWithinTolerance) {
  struct Case {
    const char* name;
    OutlinePath pieces;
    std::vector<Point> corners;
    std::size_t most_nodes;
  };
  // The centres are 120 apart and the radii add up to 200, so the discs overlap and must come out
  // as a single contour.
  OutlinePath two_discs = test::polygon_path(circle(100, 64));
  for (const PathElement& e : test::polygon_path(circle(100, 64, {120, 0})).elements) {
    two_discs.elements.push_back(e);
  }
  const Case cases[] = {
      {"disc", test::polygon_path(circle(100, 64)), {}, 13},
      {"square", test::polygon_path(rect(0, 0, 200, 200)), {{0, 0}, {200, 0}, {200, 200}, {0, 200}}, 4},
      {"two overlapping discs", two_discs, {}, 30},
  };
  for (const Case& c : cases) {
    for (bool build : {false, true}) {
      SCOPED_TRACE(::testing::Message() << c.name << (build ? ", build" : ", display"));
      const auto united = union_paths_robust(c.pieces, {}, BoolOp::Union);
      const std::vector<Contour> cs = fit_silhouette(c.pieces, build, {}, 5, 20);
      ASSERT_EQ(cs.size(), 1u);
      expect_finished(cs);
      // Accuracy 1.25 here; the deviation limit is 3.75, integer nodes add 0.71.
      EXPECT_LE(distance_between(cs, (*united)[0]), 3.75);
      // Off-curve nodes count as well: a round shape made of four cubics has 8 handles besides its
      // joints.
      EXPECT_LE(cs[0].nodes.size(), c.most_nodes);
      for (Point p : c.corners) {
        // A corner must be hit exactly by an on-curve node; a handle at the same place does not
        // count.
        EXPECT_TRUE(std::any_of(cs[0].nodes.begin(), cs[0].nodes.end(), [&](const Node& n) {
          return n.kind != NodeKind::Off && n.x == p.x && n.y == p.y;
        })) << p.x << ", " << p.y;
      }
    }
  }
}

// Follows the whole path of a stroke: the spine and brush become pieces, and these are fitted with
// the cuts, step and thickness that came with them. The fit is then judged against the plain union
// by area and by number of nodes.
TEST_F(SilhouetteFit, RealStrokes) {
  struct Case {
    const char* name;
    Contour spine;
    Brush brush;
    std::size_t designer;  // on-curve nodes a designer would draw
  };
  const Case cases[] = {
      {"straight, round nib", spine({{0, 0}, {300, 40}}), brush(Nib::Round, 20, 60, 0), 6},
      {"S curve, round nib, tapered", curved_spine({0, 0}, {300, 300}, {0, 300}, {300, 600}),
       brush(Nib::Round, 10, 80, 90), 12},
      {"V, broad nib", spine({{0, 400}, {150, 0}, {300, 400}}), brush(Nib::Broad, 10, 70, 0), 10},
      {"loop, round nib", curved_spine({0, 0}, {600, 400}, {-300, 400}, {300, 0}),
       brush(Nib::Round, 30, 40, 0), 14},
  };
  for (const Case& c : cases) {
    for (bool build : {false, true}) {
      SCOPED_TRACE(::testing::Message() << c.name << (build ? ", build" : ", display"));
      const StrokePieces sp = build_stroke_pieces(c.spine, c.brush);
      ASSERT_FALSE(sp.pieces.empty());
      const auto united = union_paths_robust(sp.pieces, {}, BoolOp::Union);
      ASSERT_TRUE(united);
      const std::vector<Contour> cs =
          fit_silhouette(sp.pieces, build, sp.cuts, sp.step, sp.min_thickness);
      ASSERT_FALSE(cs.empty());
      expect_finished(cs);
      double fitted = 0.0, reference = 0.0;
      // Areas are signed, so a hole is subtracted on both sides. Only the reference goes through
      // abs: the fit itself has to come out counter-clockwise, within 3 % of the union.
      for (const Contour& k : cs) fitted += area(k);
      for (const OutlinePath& p : *united) reference += path_signed_area(p);
      EXPECT_NEAR(fitted, std::abs(reference), 0.03 * std::abs(reference));
      // The loop's hole once lost half its area when a wide cubic's handle
      // was dropped by the clean-up. Fewer nodes than the union's polygon,
      // and no more than twice those a designer would draw (a straight run
      // of nibs is one piece, so its union alone has few points).
      std::size_t union_points = 0, on_curve = 0;
      for (const OutlinePath& p : *united) union_points += p.elements.size();
      for (const Contour& k : cs) {
        // The comparison adds 1 for each on-curve node and 0 for each handle.
        for (const Node& n : k.nodes) on_curve += n.kind != NodeKind::Off;
      }
      EXPECT_LT(on_curve, union_points);
      EXPECT_LE(on_curve, 2 * c.designer);
    }
  }
}

TEST_F(SilhouetteFit, HolesRunClockwiseAndSpecksGo) {
  // A thick ring as two pieces (outer disc minus inner disc is not a piece
  // shape, so the hole comes from a ring of overlapping squares).
  OutlinePath pieces;
  for (int i = 0; i < 24; ++i) {
    // Neighbouring discs have centres about 52 apart and a radius of 40, so they overlap all the
    // way round and leave one hole in the middle.
    const double a = 2 * pi * i / 24;
    const Point c{200 * std::cos(a), 200 * std::sin(a)};
    for (const PathElement& e : test::polygon_path(circle(40, 24, c)).elements) pieces.elements.push_back(e);
  }
  // A speck far away: a square of area 1.
  for (const PathElement& e : test::polygon_path(rect(1000, 1000, 1001, 1001)).elements) {
    pieces.elements.push_back(e);
  }
  const std::vector<Contour> cs = fit_silhouette(pieces, false, {}, 5, 80);
  // The outer edge and the hole remain. The speck, with its area of 1, must be gone, or there
  // would be a third contour.
  ASSERT_EQ(cs.size(), 2u);
  expect_finished(cs);
  EXPECT_GT(area(cs[0]), 0.0);
  EXPECT_LT(area(cs[1]), 0.0);
}

TEST_F(SilhouetteFit, Cuts) {
  const OutlinePath square = test::polygon_path(rect(0, 0, 100, 50));
  StrokeCap all;  // the rectangle from x = -10 to 110 reaching up 200 from y = -10
  all.at = {50, -10};
  all.along = {1, 0};
  all.outward = {0, 1};
  all.half_length = 60;
  all.depth = 200;
  EXPECT_TRUE(fit_silhouette(square, false, std::vector<StrokeCap>{all}, 5, 20).empty());
  // From y = 300 upwards the rectangle misses the shape, and the result must then equal the uncut
  // one node for node, not just roughly.
  StrokeCap miss = all;
  miss.at = {50, 300};
  EXPECT_EQ(fit_silhouette(square, false, std::vector<StrokeCap>{miss}, 5, 20),
            fit_silhouette(square, false, {}, 5, 20));
  StrokeCap half = all;
  // The rectangle now starts at y = 25, which leaves the lower 100 × 25 of the shape, an area of
  // 2500.
  half.at = {50, 25};  // takes off the top half
  const auto cut = fit_silhouette(square, false, std::vector<StrokeCap>{half}, 5, 20);
  ASSERT_EQ(cut.size(), 1u);
  EXPECT_NEAR(area(cut[0]), 2500, 1);
}

TEST_F(SilhouetteFit, MaskCheckRejectsAFitCloseByDistance) {
  // Shifted by 1.5 units the fit passes the distance test (limit 3.2) but
  // differs from the 40 × 40 square by about 7 % of its cells.
  const OutlinePath square = test::polygon_path(rect(0, 0, 40, 40));
  // Fitted before the shift is switched on, so that it can serve as the reference for the retry.
  const std::vector<Contour> plain = fit_silhouette(square, false, {}, 1, 1);
  // Only the first fit is shifted. It leaves a strip of 1.5 × 40 uncovered on one side and adds
  // one on the other, 120 units against an area of 1600, so the masks show what the distance lets
  // through.
  shift_first = true;
  setenv("TARVENEL_INK_TRACE", "", 1);
  ::testing::internal::CaptureStderr();
  const std::vector<Contour> retried = fit_silhouette(square, false, {}, 1, 1);
  const std::string trace = ::testing::internal::GetCapturedStderr();
  // The two fits use different corner angles, yet the contours must match, since a square keeps
  // its four corners with either.
  EXPECT_EQ(retried, plain);  // the retry fit, not the shifted one
  EXPECT_NE(trace.find("écart maximal 1.5 pour une précision 3.2, masques différents de"),
            std::string::npos)
      << trace;
  EXPECT_NE(trace.find("   reprise avec plus d'angles : écart 0.0, masques différents de 0.0 %"),
            std::string::npos)
      << trace;
  // This text marks the last fallback, which must not be reached when the retry is accepted.
  EXPECT_EQ(trace.find("polygone gardé"), std::string::npos);
}

// With both fits shifted, neither passes, and the polygon itself is returned. It still has to meet
// the rules for finished contours, but has straight sides only.
TEST_F(SilhouetteFit, BothFitsRejectedKeepsThePolygon) {
  shift_first = shift_retry = true;
  const std::vector<Point> disc = circle(50, 40);
  setenv("TARVENEL_INK_TRACE", "1", 1);
  ::testing::internal::CaptureStderr();
  const std::vector<Contour> cs = fit_silhouette(test::polygon_path(disc), false, {}, 4, 8);
  const std::string trace = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(trace.find("   polygone gardé tel quel\n"), std::string::npos) << trace;
  ASSERT_EQ(cs.size(), 1u);
  expect_finished(cs);
  for (const Node& n : cs[0].nodes) EXPECT_NE(n.kind, NodeKind::Off);
  // Thinning and rounding may drop some of the disc's 40 points, but at least half must survive.
  EXPECT_GE(cs[0].nodes.size(), 20u);
}

TEST_F(SilhouetteFit, DisplayNeverStartsAWorker) {
  const OutlinePath disc = test::polygon_path(circle(100, 32));
  // A new thread starts with its permission intact, so a timeout met elsewhere cannot hide a
  // worker that should have run.
  on_new_thread([&] {
    fit_silhouette(disc, false, {}, 5, 20);
    EXPECT_EQ(optimised_calls, 0);
    fit_silhouette(disc, true, {}, 5, 20);
    // The counter is not reset between the two calls, so this 1 comes from the build call alone.
    EXPECT_EQ(optimised_calls, 1);
  });
}

// Even in build mode a polygon with too many points after thinning goes without the optimising
// fit. The trace supplies the thinned count, to prove that the input really is still large.
TEST_F(SilhouetteFit, LargePolygonsSkipTheWorker) {
  const OutlinePath huge = test::polygon_path(circle(20000, 2000));
  on_new_thread([&] {
    setenv("TARVENEL_INK_TRACE", "", 1);
    ::testing::internal::CaptureStderr();
    const auto cs = fit_silhouette(huge, true, {}, 2, 5);
    const std::string trace = ::testing::internal::GetCapturedStderr();
    const std::size_t arrow = trace.find("→ ");
    ASSERT_NE(arrow, std::string::npos) << trace;
    // The arrow takes several bytes in UTF-8, so its length is taken from the string and not
    // counted as one character. stoi then reads the digits and stops at the text behind them.
    EXPECT_GT(std::stoi(trace.substr(arrow + std::string("→ ").size())), 400) << trace;
    EXPECT_EQ(optimised_calls, 0);
    ASSERT_EQ(cs.size(), 1u);
    expect_finished(cs);
  });
}

// A worker that fails in time is not treated like one that is late: no message appears, the thread
// keeps its permission, and the next build call tries again, which brings the count to 2.
TEST_F(SilhouetteFit, AbortedWorkerFallsBackQuietly) {
  abort_optimised = true;
  const OutlinePath disc = test::polygon_path(circle(100, 32));
  on_new_thread([&] {
    ::testing::internal::CaptureStderr();
    const auto cs = fit_silhouette(disc, true, {}, 5, 20);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(cs, fit_silhouette(disc, false, {}, 5, 20));  // the subdivision fit
    EXPECT_TRUE(optimised_fit_allowed);
    fit_silhouette(disc, true, {}, 5, 20);
    EXPECT_EQ(optimised_calls, 2);
  });
}

// The worker sleeps 200 ms against a limit of 20 ms. The first build call gives up waiting, prints
// one message and withdraws the permission for its thread; the second goes straight to the
// subdivision fit.
TEST_F(SilhouetteFit, SlowWorkerTimesOutOncePerThread) {
  SilhouetteFitSeam seam;
  seam.run = &test_run;
  seam.worker_time_limit = std::chrono::milliseconds(20);
  set_silhouette_fit_seam(seam);
  sleep_ms = 200;
  const OutlinePath disc = test::polygon_path(circle(100, 32));
  std::vector<Contour> subdivision;
  // Display mode gives the result that both build calls must fall back to.
  on_new_thread([&] { subdivision = fit_silhouette(disc, false, {}, 5, 20); });
  on_new_thread([&] {
    ::testing::internal::CaptureStderr();
    const auto first = fit_silhouette(disc, true, {}, 5, 20);
    const auto second = fit_silhouette(disc, true, {}, 5, 20);
    const std::string err = ::testing::internal::GetCapturedStderr();
    // Worded by the application; here, with no wording set, its outline.
    EXPECT_EQ(err, message_outline(message(MessageKey::ink_fit_stalled)) + "\n");
    EXPECT_FALSE(optimised_fit_allowed);
    EXPECT_EQ(first, subdivision);
    EXPECT_EQ(second, subdivision);
    EXPECT_EQ(optimised_calls, 1);  // no second worker on this thread
  });
  // The permission belongs to a thread, so the one lost above does not affect the test's own
  // thread.
  EXPECT_TRUE(optimised_fit_allowed);  // this thread is untouched
  on_new_thread([&] {
    ::testing::internal::CaptureStderr();
    fit_silhouette(disc, true, {}, 5, 20);
    EXPECT_NE(::testing::internal::GetCapturedStderr(), "");  // it tried, and missed too
    // One call from the thread before and one from this thread, which had its own permission to
    // lose.
    EXPECT_EQ(optimised_calls, 2);
  });
  // Give the late workers time to end before the seam goes back.
  std::this_thread::sleep_for(std::chrono::milliseconds(400));
}

TEST_F(SilhouetteFit, DefaultTimeLimitLetsAQuickWorkerAnswer) {
  // The default seam also takes test_run out, so calls are not counted here; an empty stderr and a
  // permission still in place show that the worker answered in time.
  set_silhouette_fit_seam({});
  const OutlinePath disc = test::polygon_path(circle(100, 64));
  on_new_thread([&] {
    ::testing::internal::CaptureStderr();
    const auto cs = fit_silhouette(disc, true, {}, 5, 20);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    EXPECT_TRUE(optimised_fit_allowed);
    ASSERT_EQ(cs.size(), 1u);
    expect_finished(cs);
  });
}

TEST_F(SilhouetteFit, SvgPictureOnlyWhenTracing) {
  // The process id in the directory and file names keeps test runs going on at the same time
  // apart.
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("tv-svg-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  const std::filesystem::path file = dir / ("silhouette-" + std::to_string(getpid()) + ".svg");
  setenv("TARVENEL_INK_SVG", dir.c_str(), 1);
  // Naming a directory is not enough: without the trace variable no picture is written.
  fit_silhouette(test::polygon_path(rect(0, 0, 100, 50)), false, {}, 5, 20);
  EXPECT_FALSE(std::filesystem::exists(file));
  setenv("TARVENEL_INK_TRACE", "", 1);
  ::testing::internal::CaptureStderr();
  fit_silhouette(test::polygon_path(rect(0, 0, 100, 50)), false, {}, 5, 20);
  ::testing::internal::GetCapturedStderr();
  std::ifstream in(file);
  std::string svg((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Searching backwards from position 0 can only match at the start, which makes this a prefix
  // test. The view is the 100 × 50 shape with a margin of 20 all round, 140 × 90; as the picture
  // is flipped, its top lies at -(50 + 20) = -70.
  EXPECT_EQ(svg.rfind("<svg xmlns='http://www.w3.org/2000/svg' viewBox='-20 -70 140 90' width='1200'>"
                      "<g transform='scale(1,-1)'><path d='M",
                      0),
            0u)
      << svg;
  EXPECT_NE(svg.find("' fill='none' stroke='#d33' stroke-width='1.5'/></g></svg>"), std::string::npos);
  std::filesystem::remove_all(dir);
}

TEST(ProfileStep, WritesOnlyWhenAsked) {
  unsetenv("TARVENEL_PROFILE");
  ::testing::internal::CaptureStderr();
  profile_step("x", std::chrono::steady_clock::now());
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  setenv("TARVENEL_PROFILE", "", 1);
  ::testing::internal::CaptureStderr();
  // A start time one hour ahead makes the elapsed time negative. It must be shown as 0, which also
  // makes the expected text the same on every run.
  profile_step("morceaux (42 éléments)", std::chrono::steady_clock::now() + std::chrono::hours(1));
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "encrage · morceaux (42 éléments) : 0 ms\n");
  unsetenv("TARVENEL_PROFILE");
}

TEST(FitDeviation, BothWays) {
  const std::vector<Point> sq = rect(0, 0, 10, 10);
  EXPECT_EQ(fit_deviation(sq, test::polygon_path(sq)), 0.0);
  // The polygon's own corners all lie on the taller rectangle, so only measuring from the fit's
  // corners at y = 13 back to the polygon finds the 3.
  EXPECT_NEAR(fit_deviation(sq, test::polygon_path(rect(0, 0, 10, 13))), 3.0, 1e-12);  // fit's points off
  EXPECT_NEAR(fit_deviation(rect(0, 0, 10, 13), test::polygon_path(sq)), 3.0, 1e-12);  // polygon's points off
  // With nothing on one side the distance must be huge, not 0, or an empty fit would pass for a
  // perfect one.
  EXPECT_GE(fit_deviation(sq, OutlinePath{}), 1.34e154);
  EXPECT_GE(fit_deviation({}, test::polygon_path(sq)), 1.34e154);
}

// The edge search must find what comparing every pair finds.
TEST(FitDeviation, AgreesWithTheDirectMeasure) {
  // The fixed seed gives the same shapes on every run, so a failing round can be repeated.
  std::mt19937 rng(3);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  for (int round = 0; round < 20; ++round) {
    SCOPED_TRACE(round);
    // Runs from 3 points in the first round to 136 in the last, so both tiny and larger rings are
    // searched.
    const int n = 3 + round * 7;
    std::vector<Point> poly = circle(100 + 50 * u(rng), n);
    for (Point& p : poly) p = p + Point{20 * u(rng), 20 * u(rng)};
    // About twice as many points and a shifted centre keep the two rings from matching point for
    // point.
    std::vector<Point> other = circle(100 + 50 * u(rng), 2 * n + 1, {30 * u(rng), 30 * u(rng)});
    const OutlinePath fit = test::polygon_path(other);
    // For each point takes the nearest edge, then keeps the worst of these distances. The modulo
    // joins the last point to the first, so the closing edge is measured too.
    auto direct = [](std::span<const Point> from, std::span<const Point> ring) {
      double worst = 0.0;
      for (Point p : from) {
        double best = 1e300;
        for (std::size_t i = 0; i < ring.size(); ++i) {
          const Point q = nearest_on_edge(p, ring[i], ring[(i + 1) % ring.size()]);
          best = std::min(best, length(p - q));
        }
        worst = std::max(worst, best);
      }
      return worst;
    };
    // One direction alone can miss a bulge on the other ring, so the larger of the two is
    // expected.
    const double expected = std::max(direct(poly, other), direct(other, poly));
    EXPECT_NEAR(fit_deviation(poly, fit), expected, 1e-9);
  }
}

}  // namespace
}  // namespace silhouette_fit_test
}  // namespace tv
