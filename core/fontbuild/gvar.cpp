/*
 * Turns a glyph's coordinates at several masters into deltas per region, drops those that
 * interpolation between neighbouring points gives back within a tolerance, and writes the rest as
 * a binary gvar table. build_gvar runs the whole path: glyph_variations makes the tuples of each
 * glyph, then gvar_table counts the peaks of all glyphs before it packs any of them, because
 * tuples refer to shared peaks by index. Points are chosen one contour at a time through
 * iup_optimize. A value too large for the format travels up as false and ends as an empty
 * optional, so no partial table is returned.
 */
#include "core/fontbuild/gvar.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <string>

#include "core/base/font_numbers.h"
#include "core/base/parallel.h"

// The choices below compare computed distances with the tolerance: a fused
// multiply-add would round differently from the compiler and change them.
#if defined(__clang__)
#pragma STDC FP_CONTRACT OFF
#elif defined(__GNUC__)
#pragma GCC optimize("fp-contract=off")
#endif

namespace tv::gvar {

namespace {

// Below this many glyphs one thread does the work sooner.
constexpr std::size_t kParallelGlyphs = 64;

// The interpolated deltas of the points strictly between references i and
// j, compared with their own. Index -1 stands for the last point.
bool can_interpolate_between(const Delta* deltas, const Delta* coords, int size, int i, int j,
                             double tolerance) {
  // Only i may be -1, and it wraps to the last point because a contour is closed; j must be a real
  // index.
  const int ri = i < 0 ? i + size : i;
  const Delta rc1 = coords[ri], rd1 = deltas[ri], rc2 = coords[j], rd2 = deltas[j];
  double x1[2] = {rc1.x, rc1.y}, x2[2] = {rc2.x, rc2.y}, d1[2] = {rd1.x, rd1.y}, d2[2] = {rd2.x, rd2.y};
  bool same[2] = {false, false};
  double same_value[2] = {0, 0};
  double scale[2] = {0, 0};
  for (int a = 0; a < 2; ++a) {
    same[a] = x1[a] == x2[a];
    if (same[a]) {
      // With both references at one coordinate there is no slope: a delta they share is passed on,
      // and two different ones give 0.
      same_value[a] = d1[a] == d2[a] ? d1[a] : 0.0;
      continue;
    }
    // The references are ordered by coordinate, each axis for itself, so the range tests below
    // hold whichever way the contour runs.
    if (x1[a] > x2[a]) {
      std::swap(x1[a], x2[a]);
      std::swap(d1[a], d2[a]);
    }
    scale[a] = (d2[a] - d1[a]) / (x2[a] - x1[a]);
  }
  for (int k = i + 1; k < j; ++k) {
    const double c[2] = {coords[k].x, coords[k].y};
    double d[2];
    for (int a = 0; a < 2; ++a) {
      if (same[a]) {
        // Outside the references the nearer one's delta applies unchanged. With references at 0
        // and 100 and deltas 0 and 10, a point at 25 gets 2.5, one at 120 gets 10 and one at -5
        // gets 0.
        d[a] = same_value[a];
      } else if (c[a] <= x1[a]) {
        d[a] = d1[a];
      } else if (c[a] >= x2[a]) {
        d[a] = d2[a];
      } else {
        d[a] = d1[a] + (c[a] - x1[a]) * scale[a];
      }
    }
    // The distance is taken over both axes together, and the negated test makes a NaN count as out
    // of tolerance, so such a point stays stored.
    if (!(std::hypot(deltas[k].x - d[0], deltas[k].y - d[1]) <= tolerance)) return false;
  }
  return true;
}

// The points no interpolation can give within the tolerance.
std::vector<char> forced_points(const Delta* deltas, const Delta* coords, int n, double tolerance) {
  // Each point is tested against its two direct neighbours, wrapping around the contour, and one
  // failing axis is enough. The result spares optimize_dp work: it never skips a forced point and
  // never searches past one.
  std::vector<char> forced(static_cast<std::size_t>(n), 0);
  for (int i = n - 1; i >= 0; --i) {
    const int last = (i - 1 + n) % n;
    const int next = (i + 1) % n;
    for (int a = 0; a < 2; ++a) {
      auto at = [a](const Delta& p) { return a == 0 ? p.x : p.y; };
      const double cj = at(coords[i]), dj = at(deltas[i]);
      const double lcj = at(coords[last]), ldj = at(deltas[last]);
      const double ncj = at(coords[next]), ndj = at(deltas[next]);
      double c1, c2, d1, d2;
      if (lcj <= ncj) {
        c1 = lcj, c2 = ncj, d1 = ldj, d2 = ndj;
      } else {
        c1 = ncj, c2 = lcj, d1 = ndj, d2 = ldj;
      }
      bool force = false;
      if (c1 == c2) {
        // Neighbours at the same coordinate with different deltas interpolate to 0, so only a
        // delta that is itself near 0 can be left out.
        if (std::fabs(d1 - d2) > tolerance && std::fabs(dj) > tolerance) force = true;
      } else if (c1 <= cj && cj <= c2) {
        // Between its neighbours a point can only get a value between their deltas, widened here
        // by the tolerance.
        if (!(std::min(d1, d2) - tolerance <= dj && dj <= std::max(d1, d2) + tolerance)) force = true;
      } else if (d1 != d2) {
        if (cj < c1) {
          // Below both neighbours the point would take d1. It is forced only when its delta
          // differs from d1 towards d2: with d1 = 5, d2 = 10 and a tolerance of 0.5, a delta of 20
          // is forced and a delta of 2 is not. The branch for points above both mirrors this
          // around d2.
          if (std::fabs(dj) > tolerance && std::fabs(dj - d1) > tolerance && ((dj - tolerance < d1) != (d1 < d2))) {
            force = true;
          }
        } else {
          if (std::fabs(dj) > tolerance && std::fabs(dj - d2) > tolerance && ((d2 < dj + tolerance) != (d1 < d2))) {
            force = true;
          }
        }
      }
      if (force) {
        forced[static_cast<std::size_t>(i)] = 1;
        break;
      }
    }
  }
  return forced;
}

// Caps how far back optimize_dp looks for the previous stored point, which keeps its cost linear
// in the points. With 8 the farthest candidate is i - 7, so at most six points in a row are left
// out.
constexpr int max_lookback = 8;

// For each point, the cheapest encoding of the points up to it with it
// stored: chain[i + 1] is the stored point before it, costs[i + 1] the count.
void optimize_dp(const Delta* deltas, const Delta* coords, int n, const std::vector<char>& forced,
                 double tolerance, int lookback, std::vector<int>& chain, std::vector<int>& costs) {
  lookback = std::min(lookback, max_lookback);
  chain.assign(static_cast<std::size_t>(n) + 1, -2);
  costs.assign(static_cast<std::size_t>(n) + 1, 0);
  // The bounds test covers index -1 and the empty list passed when a contour has no forced point.
  auto is_forced = [&](int k) { return k >= 0 && k < static_cast<int>(forced.size()) && forced[k]; };
  for (int i = 0; i < n; ++i) {
    // The starting choice stores the point just before i, which needs no interpolation and is
    // therefore always possible.
    int best = costs[i] + 1;  // costs[(i - 1) + 1]
    costs[i + 1] = best;
    chain[i + 1] = i - 1;
    // A forced predecessor has to be stored, so no longer jump may pass over it.
    if (is_forced(i - 1)) continue;
    const int stop = std::max(i - lookback, -2);
    for (int j = i - 2; j > stop; --j) {
      const int cost = costs[j + 1] + 1;
      // The strict comparison keeps the nearest predecessor among equal costs, and it also spares
      // the interpolation test when a jump would gain nothing.
      if (cost < best && can_interpolate_between(deltas, coords, n, j, i, tolerance)) {
        costs[i + 1] = best = cost;
        chain[i + 1] = j;
      }
      // A forced point may itself be the reference, so the search stops only after trying it.
      if (is_forced(j)) break;
    }
  }
}

template <typename T>
std::vector<T> rotated(const T* items, int n, int k) {
  // Item 0 moves to position k.
  std::vector<T> out(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) out[static_cast<std::size_t>((i + k) % n)] = items[i];
  return out;
}

// Chooses the stored points of one closed contour. The simple cases are settled first; the others
// go to optimize_dp, which works on an open list, so the closed contour must be given a starting
// point. That is a forced point if there is one, otherwise every point is tried.
std::vector<char> optimize_contour(const Delta* deltas, const Delta* coords, int n, double tolerance) {
  std::vector<char> kept(static_cast<std::size_t>(n), 0);
  bool all_small = true;
  for (int i = 0; i < n && all_small; ++i) all_small = std::hypot(deltas[i].x, deltas[i].y) <= tolerance;
  if (all_small) return kept;
  if (n == 1) {
    kept[0] = 1;
    return kept;
  }
  bool all_same = true;
  for (int i = 1; i < n && all_same; ++i) all_same = deltas[i] == deltas[0];
  // One stored point moves its whole contour by its own delta, so identical deltas need just the
  // first.
  if (all_same) {
    kept[0] = 1;
    return kept;
  }
  std::vector<char> forced = forced_points(deltas, coords, n, tolerance);
  int last_forced = -1;
  for (int i = 0; i < n; ++i) {
    if (forced[static_cast<std::size_t>(i)]) last_forced = i;
  }
  std::vector<int> chain, costs;
  if (last_forced >= 0) {
    // Start the contour after a forced point, which is then stored last.
    const int k = (n - 1) - last_forced;
    // With five points and the last forced one at index 2, k is 2 and that point lands at index 4.
    // optimize_dp treats index -1 as the last point, which is now certain to be stored, so the
    // first stretch interpolates from a real reference.
    const std::vector<Delta> d = rotated(deltas, n, k), c = rotated(coords, n, k);
    const std::vector<char> f = rotated(forced.data(), n, k);
    optimize_dp(d.data(), c.data(), n, f, tolerance, n, chain, costs);
    std::vector<char> solution(static_cast<std::size_t>(n), 0);
    for (int i = n - 1; i >= 0; i = chain[i + 1]) solution[static_cast<std::size_t>(i)] = 1;
    // Undoes the rotation: point i was solved at position (i + k) % n.
    for (int i = 0; i < n; ++i) kept[static_cast<std::size_t>(i)] = solution[static_cast<std::size_t>((i + k) % n)];
    return kept;
  }
  // No forced point: solve the contour twice over and take the best run of
  // one turn in it.
  std::vector<Delta> d(deltas, deltas + n), c(coords, coords + n);
  d.insert(d.end(), deltas, deltas + n);
  c.insert(c.end(), coords, coords + n);
  optimize_dp(d.data(), c.data(), 2 * n, {}, tolerance, n, chain, costs);
  std::vector<char> best;
  int best_cost = n + 1;
  std::vector<char> solution(static_cast<std::size_t>(n));
  // Each start is one candidate for the end of a turn, and the chain is followed back n positions
  // from it. The first start, n - 1, always reaches -1 exactly, so at least one turn is found.
  for (int start = n - 1; start < 2 * n; ++start) {
    std::fill(solution.begin(), solution.end(), 0);
    int i = start;
    while (i > start - n) {
      solution[static_cast<std::size_t>(i % n)] = 1;
      i = chain[i + 1];
    }
    // A run counts only if it lands on the same point one turn earlier; otherwise it jumped over
    // the seam and its stored points do not close the contour.
    if (i == start - n) {
      const int cost = costs[start + 1] - costs[start - n + 1];
      // On equal cost the later start wins. This decides which of several equally small sets is
      // written, so changing it to a strict comparison changes the output bytes.
      if (cost <= best_cost) {
        best = solution;
        best_cost = cost;
      }
    }
  }
  if (!best.empty()) kept = best;
  return kept;
}

// The contours of an outline and its four phantom points: [begin, end) each.
template <typename Each>
void each_contour(std::size_t size, const std::vector<int>& ends, Each each) {
  // The runs never overlap, and ends past the outline are cut to its size. With 10 points and one
  // contour ending at 5 they are [0, 6), then [6, 7), [7, 8), [8, 9) and [9, 10) for the phantom
  // points, each of which is thus stored or dropped on its own delta.
  std::size_t start = 0;
  auto take = [&](std::size_t end) {  // inclusive
    const std::size_t stop = std::min(end + 1, size);
    if (stop > start) each(start, stop);
    start = std::max(start, stop);
  };
  for (int end : ends) take(static_cast<std::size_t>(end));
  for (std::size_t p = 4; p > 0 && size >= p; --p) take(size - p);
}

// The first three flags go into a tuple's index word, whose low 12 bits hold the shared peak
// index. The fourth goes into the tuple count word, so its equal value does not clash. The limit
// of 0x1000 shared peaks keeps every index within those 12 bits.
constexpr unsigned embedded_peak = 0x8000;
constexpr unsigned intermediate_region = 0x4000;
constexpr unsigned private_points = 0x2000;
constexpr unsigned shared_point_numbers = 0x8000;
constexpr std::size_t max_shared_tuples = 0x1000;

// The bytes, high byte first, serve both as the map key for finding equal peaks and as the data
// written out, so peaks that round to the same fixed-point values are shared.
std::string peak_bytes(const Variation& v) {
  std::string out;
  for (const AxisRegion& r : v.region) {
    const auto f = static_cast<std::uint16_t>(f2dot14(r[1]));
    out += static_cast<char>(f >> 8);
    out += static_cast<char>(f & 0xff);
  }
  return out;
}

// A reader assumes that a region runs from 0 to its peak, so start and end are written only when
// some axis departs from that. (0, 1, 1) needs nothing, while (0, 0.5, 1) does because its end is
// not 0.5. One such axis makes all axes be written, all starts before all ends.
std::vector<std::uint8_t> intermediate_bytes(const Variation& v) {
  bool needed = false;
  for (const AxisRegion& r : v.region) {
    if (r[0] != std::min(r[1], 0.0) || r[2] != std::max(r[1], 0.0)) needed = true;
  }
  std::vector<std::uint8_t> out;
  if (!needed) return out;
  for (const AxisRegion& r : v.region) append_u16(out, static_cast<std::uint16_t>(f2dot14(r[0])));
  for (const AxisRegion& r : v.region) append_u16(out, static_cast<std::uint16_t>(f2dot14(r[2])));
  return out;
}

// The stored deltas, x then y.
bool packed_deltas(const Variation& v, std::vector<std::uint8_t>& out) {
  // Both axes are appended to what out already holds, and a false result may leave it partly
  // written.
  if (v.used.empty()) return pack_deltas(v.x, out) && pack_deltas(v.y, out);
  std::vector<std::int32_t> x, y;
  for (std::size_t i = 0; i < v.used.size(); ++i) {
    if (!v.used[i]) continue;
    x.push_back(v.x[i]);
    y.push_back(v.y[i]);
  }
  return pack_deltas(x, out) && pack_deltas(y, out);
}

// The glyph's variation data, empty without tuples.
bool glyph_data(const std::vector<Variation>& variations, const std::vector<std::string>& peaks,
                const std::map<std::string, std::size_t>& shared, std::vector<std::uint8_t>& out) {
  out.clear();
  if (variations.empty()) return true;
  // Point sets in order of first use, with their counts.
  std::vector<const std::vector<char>*> sets;
  std::vector<int> counts;
  std::vector<std::size_t> set_of(variations.size());
  for (std::size_t i = 0; i < variations.size(); ++i) {
    std::size_t s = 0;
    while (s < sets.size() && *sets[s] != variations[i].used) ++s;
    if (s == sets.size()) {
      sets.push_back(&variations[i].used);
      counts.push_back(0);
    }
    ++counts[s];
    set_of[i] = s;
  }
  std::vector<std::vector<std::uint8_t>> points;
  for (const auto* s : sets) points.push_back(packed_points(*s));
  // The set that saves the most bytes is shared; the first of equals.
  std::size_t shared_set = 0;
  // A set written once instead of counts[s] times saves its size for each further use: 10 bytes
  // used by three tuples save 20, while 30 bytes used once save nothing.
  long best = 0;
  for (std::size_t s = 0; s < sets.size(); ++s) {
    const long saved = static_cast<long>(points[s].size()) * (counts[s] - 1);
    if (s == 0 || saved > best) {
      best = saved;
      shared_set = s;
    }
  }
  // The shared points come before the data of all tuples, and each tuple's data then follows in
  // the order of its header.
  std::vector<std::uint8_t> tuples, data = points[shared_set];
  for (std::size_t i = 0; i < variations.size(); ++i) {
    const Variation& v = variations[i];
    std::vector<std::uint8_t> aux;
    unsigned flags = 0;
    if (set_of[i] != shared_set) {
      flags |= private_points;
      // Private point numbers must precede the deltas within the tuple's own data, and the size
      // written for the tuple includes them.
      aux = points[set_of[i]];
    }
    if (!v.packed.empty()) {
      aux.insert(aux.end(), v.packed.begin(), v.packed.end());
    } else if (!packed_deltas(v, aux)) {
      return false;
    }
    if (aux.size() > 0xffff) return false;
    const std::string& peak = peaks[i];
    const auto found = shared.find(peak);
    std::vector<std::uint8_t> coords;
    if (found != shared.end()) {
      flags |= static_cast<unsigned>(found->second);
    } else {
      flags |= embedded_peak;
      coords.insert(coords.end(), peak.begin(), peak.end());
    }
    const std::vector<std::uint8_t> between = intermediate_bytes(v);
    if (!between.empty()) {
      flags |= intermediate_region;
      coords.insert(coords.end(), between.begin(), between.end());
    }
    append_u16(tuples, static_cast<unsigned>(aux.size()));
    append_u16(tuples, flags);
    tuples.insert(tuples.end(), coords.begin(), coords.end());
    data.insert(data.end(), aux.begin(), aux.end());
  }
  // The count has 12 bits beside its flag, and the data offset, counted from the start of this
  // 4-byte header, has 16.
  if (variations.size() > 0x0fff || 4 + tuples.size() > 0xffff) return false;
  append_u16(out, static_cast<unsigned>(variations.size()) | shared_point_numbers);
  append_u16(out, static_cast<unsigned>(4 + tuples.size()));
  out.insert(out.end(), tuples.begin(), tuples.end());
  out.insert(out.end(), data.begin(), data.end());
  // Glyph data has an even length because short offsets store half the position. The header's 4
  // bytes do not affect the parity.
  if ((tuples.size() + data.size()) % 2 != 0) out.push_back(0);
  return true;
}

}  // namespace

std::vector<char> iup_optimize(const std::vector<Delta>& deltas, const std::vector<Delta>& coords,
                               const std::vector<int>& ends, double tolerance) {
  std::vector<char> kept(deltas.size(), 0);
  if (coords.size() != deltas.size()) return std::vector<char>(deltas.size(), 1);
  each_contour(deltas.size(), ends, [&](std::size_t begin, std::size_t end) {
    const std::vector<char> part =
        optimize_contour(deltas.data() + begin, coords.data() + begin, static_cast<int>(end - begin), tolerance);
    std::copy(part.begin(), part.end(), kept.begin() + static_cast<std::ptrdiff_t>(begin));
  });
  return kept;
}

// Writes the count, then each point number as its distance from the one before, in runs of bytes
// or words. Points 3, 5 and 400 give 03, then 01 03 02 for a byte run of two, then 80 01 8b for a
// word run of one.
std::vector<std::uint8_t> packed_points(const std::vector<char>& used) {
  std::vector<int> points;
  for (std::size_t i = 0; i < used.size(); ++i) {
    if (used[i]) points.push_back(static_cast<int>(i));
  }
  // A list with nothing marked gives the same byte as "all points", so glyph_variations makes sure
  // a reduced tuple keeps at least one.
  if (points.empty()) return {0};
  std::vector<std::uint8_t> out;
  const std::size_t count = points.size();
  if (count < 0x80) {
    out.push_back(static_cast<std::uint8_t>(count));
  } else {
    // The high bit marks a two-byte count: 300 is written as 81 2c.
    out.push_back(static_cast<std::uint8_t>((count >> 8) | 0x80));
    out.push_back(static_cast<std::uint8_t>(count & 0xff));
  }
  std::size_t pos = 0;
  int last = 0;
  while (pos < count) {
    // A run may hold 128 numbers: its count is stored less one.
    int run = 0;
    const std::size_t header = out.size();
    out.push_back(0);
    bool bytes = false;
    bool decided = false;
    while (pos < count && run <= 127) {
      const int delta = points[pos] - last;
      if (!decided) {
        // The first distance fixes the kind of the run. A byte run ends at a distance over 255,
        // while a word run also takes in small ones that follow.
        bytes = delta >= 0 && delta <= 0xff;
        decided = true;
      }
      if (bytes && (delta > 0xff || delta < 0)) break;
      if (bytes) {
        out.push_back(static_cast<std::uint8_t>(delta));
      } else {
        out.push_back(static_cast<std::uint8_t>((delta >> 8) & 0xff));
        out.push_back(static_cast<std::uint8_t>(delta & 0xff));
      }
      last = points[pos];
      ++pos;
      ++run;
    }
    out[header] = static_cast<std::uint8_t>((run - 1) | (bytes ? 0 : 0x80));
  }
  return out;
}

// Each run starts with a byte holding its kind in the top bits and its length less one in the low
// six, so longer runs are split at 64. Seventy zeros become bf 85. The values are appended to out,
// which may be partly written when false is returned.
bool pack_deltas(const std::vector<std::int32_t>& values, std::vector<std::uint8_t>& out) {
  const std::size_t n = values.size();
  auto small = [](std::int32_t v) { return v >= -128 && v <= 127; };
  std::size_t pos = 0;
  while (pos < n) {
    const std::size_t start = pos;
    if (values[pos] == 0) {
      while (pos < n && values[pos] == 0) ++pos;
      std::size_t run = pos - start;
      for (; run >= 64; run -= 64) out.push_back(0x80 | 63);
      if (run) out.push_back(static_cast<std::uint8_t>(0x80 | (run - 1)));
    } else if (small(values[pos])) {
      // A lone zero inside a run of bytes is cheaper stored than a new run.
      while (pos < n && small(values[pos]) && !(values[pos] == 0 && pos + 1 < n && values[pos + 1] == 0)) ++pos;
      for (std::size_t at = start; at < pos; at += 64) {
        const std::size_t run = std::min<std::size_t>(64, pos - at);
        out.push_back(static_cast<std::uint8_t>(run - 1));
        for (std::size_t k = at; k < at + run; ++k) out.push_back(static_cast<std::uint8_t>(values[k] & 0xff));
      }
    } else {
      // Words run until a zero or two values that fit bytes.
      while (pos < n && values[pos] != 0 &&
             !(small(values[pos]) && pos + 1 < n && small(values[pos + 1]))) {
        // Only this branch needs the range check, since the other two take values already known to
        // fit.
        if (values[pos] < -32768 || values[pos] > 32767) return false;
        ++pos;
      }
      for (std::size_t at = start; at < pos; at += 64) {
        const std::size_t run = std::min<std::size_t>(64, pos - at);
        out.push_back(static_cast<std::uint8_t>(0x40 | (run - 1)));
        for (std::size_t k = at; k < at + run; ++k) append_u16(out, static_cast<std::uint16_t>(values[k]));
      }
    }
  }
  return true;
}

std::optional<std::vector<std::uint8_t>> gvar_table(std::size_t axis_count,
                                                    const std::vector<std::vector<Variation>>& glyphs) {
  // Peaks used more than once are shared, the most used first, then by bytes.
  std::map<std::string, std::pair<std::size_t, std::size_t>> uses;  // peak -> (count, first use)
  std::size_t order = 0;
  std::vector<std::vector<std::string>> peaks(glyphs.size());
  for (std::size_t g = 0; g < glyphs.size(); ++g) {
    for (const Variation& v : glyphs[g]) {
      peaks[g].push_back(peak_bytes(v));
      auto [it, fresh] = uses.try_emplace(peaks[g].back(), 0, order);
      if (fresh) ++order;
      ++it->second.first;
    }
  }
  std::vector<std::pair<std::string, std::pair<std::size_t, std::size_t>>> ranked(uses.begin(), uses.end());
  // Two orders are needed: first use decides which equally frequent peaks survive the cut, and the
  // bytes then decide their index.
  std::sort(ranked.begin(), ranked.end(), [](const auto& a, const auto& b) {
    if (a.second.first != b.second.first) return a.second.first > b.second.first;
    return a.second.second < b.second.second;
  });
  if (ranked.size() > max_shared_tuples) ranked.resize(max_shared_tuples);
  std::sort(ranked.begin(), ranked.end(), [](const auto& a, const auto& b) {
    if (a.second.first != b.second.first) return a.second.first > b.second.first;
    return a.first < b.first;
  });
  std::map<std::string, std::size_t> shared;
  std::vector<std::uint8_t> shared_bytes;
  for (const auto& [peak, use] : ranked) {
    // A peak used once would take as many bytes in the shared list as in its own tuple, so it
    // stays embedded.
    if (use.first <= 1) continue;
    shared.emplace(peak, shared.size());
    shared_bytes.insert(shared_bytes.end(), peak.begin(), peak.end());
  }

  std::vector<std::vector<std::uint8_t>> data(glyphs.size());
  // Workers write neighbouring elements at the same time, which char allows and the packed bits of
  // vector<bool> would not.
  std::vector<char> fits(glyphs.size(), 1);
  for_each_index(glyphs.size(), worker_count(glyphs.size(), kParallelGlyphs), [&](std::size_t g) { fits[g] = glyph_data(glyphs[g], peaks[g], shared, data[g]); });
  if (std::find(fits.begin(), fits.end(), 0) != fits.end()) return std::nullopt;

  std::vector<std::uint32_t> offsets{0};
  for (const auto& d : data) offsets.push_back(offsets.back() + static_cast<std::uint32_t>(d.size()));
  // A 16-bit offset holds half the position, so it reaches 131070 bytes; beyond that the offsets
  // take 32 bits.
  const bool long_offsets = offsets.back() > 0xffff * 2;
  std::vector<std::uint8_t> out;
  const std::size_t offsets_size = offsets.size() * (long_offsets ? 4 : 2);
  // The fixed header is 20 bytes, followed by the offsets, the shared peaks and the glyph data.
  // There is one offset more than glyphs, so that the last glyph's end is known too.
  const std::size_t to_shared = 20 + offsets_size;
  if (glyphs.size() > 0xffff || axis_count > 0xffff) return std::nullopt;
  append_u16(out, 1);
  append_u16(out, 0);
  append_u16(out, static_cast<unsigned>(axis_count));
  append_u16(out, static_cast<unsigned>(shared.size()));
  append_u32(out, static_cast<std::uint32_t>(to_shared));
  append_u16(out, static_cast<unsigned>(glyphs.size()));
  append_u16(out, long_offsets ? 1 : 0);
  append_u32(out, static_cast<std::uint32_t>(to_shared + shared_bytes.size()));
  for (std::uint32_t o : offsets) {
    if (long_offsets) {
      append_u32(out, o);
    } else {
      append_u16(out, o >> 1);
    }
  }
  out.insert(out.end(), shared_bytes.begin(), shared_bytes.end());
  for (const auto& d : data) out.insert(out.end(), d.begin(), d.end());
  return out;
}

// Regions are solved in order, each from its master's coordinates less the weighted deltas of
// earlier regions, so delta_weights may name only regions before its own. With earlier values 100
// at weight 1 and 30 at weight 0.5, a master at 120 leaves 5.
std::vector<Variation> glyph_variations(const Model& model, const GlyphMasters& glyph, double tolerance) {
  const std::size_t regions = model.delta_weights.size();
  std::vector<std::vector<double>> deltas;
  deltas.reserve(regions);
  for (std::size_t i = 0; i < regions; ++i) {
    std::vector<double> d = glyph.coords[static_cast<std::size_t>(model.reverse_mapping[i])];
    for (const auto& [j, weight] : model.delta_weights[i]) {
      const std::vector<double>& earlier = deltas[static_cast<std::size_t>(j)];
      if (weight == 1) {
        for (std::size_t k = 0; k < d.size(); ++k) d[k] -= earlier[k];
      } else {
        for (std::size_t k = 0; k < d.size(); ++k) d[k] -= earlier[k] * weight;
      }
    }
    // Half to even, as the compiler rounds deltas.
    for (double& v : d) v = std::nearbyint(v);
    // The rounded values are stored, so later regions subtract what the font will really contain
    // and make up for its rounding.
    deltas.push_back(std::move(d));
  }
  std::vector<Variation> out;
  if (deltas.empty()) return out;
  const std::size_t points = deltas[0].size() / 2;
  std::vector<Delta> origin(points);
  // Region 0 is the outline the others vary from. It gives the coordinates for interpolation and
  // gets no tuple of its own.
  for (std::size_t p = 0; p < points; ++p) origin[p] = {deltas[0][2 * p], deltas[0][2 * p + 1]};
  for (std::size_t r = 1; r < regions; ++r) {
    const std::vector<double>& d = deltas[r];
    if (!glyph.composite && std::all_of(d.begin(), d.end(), [](double v) { return v == 0; })) continue;
    Variation v;
    v.region = model.supports[r];
    v.x.resize(points);
    v.y.resize(points);
    std::vector<Delta> full(points);
    for (std::size_t p = 0; p < points; ++p) {
      full[p] = {d[2 * p], d[2 * p + 1]};
      v.x[p] = static_cast<std::int32_t>(d[2 * p]);
      v.y[p] = static_cast<std::int32_t>(d[2 * p + 1]);
    }
    std::vector<char> kept = iup_optimize(full, origin, glyph.ends, tolerance);
    if (std::find(kept.begin(), kept.end(), 0) != kept.end()) {
      Variation optimized = v;
      if (std::find(kept.begin(), kept.end(), 1) == kept.end()) {
        // A tuple with no point at all would be dropped: keep a zero first point.
        if (!kept.empty()) {
          kept[0] = 1;
          optimized.x[0] = optimized.y[0] = 0;
        }
      }
      optimized.used = kept;
      // The smaller wins, "all points" costing one byte; its deltas stay packed.
      std::vector<std::uint8_t> whole, fewer = packed_points(kept);
      const std::size_t point_bytes = fewer.size();
      const bool whole_fits = packed_deltas(v, whole);
      // If whole deltas take 40 bytes they cost 41 with their point byte, so the reduced form wins
      // at 40 and loses at 41.
      if (whole_fits && packed_deltas(optimized, fewer) && fewer.size() < whole.size() + 1) {
        v = std::move(optimized);
        // The point numbers are cut off again because glyph_data writes them itself, or shares
        // them between tuples. When the whole deltas do not fit, packed stays empty and glyph_data
        // meets the same failure and reports it.
        v.packed.assign(fewer.begin() + static_cast<std::ptrdiff_t>(point_bytes), fewer.end());
      } else if (whole_fits) {
        v.packed = std::move(whole);
      }
    }
    out.push_back(std::move(v));
  }
  return out;
}

std::optional<std::vector<std::uint8_t>> build_gvar(std::size_t axis_count, const std::vector<Model>& models,
                                                    const std::vector<std::optional<GlyphMasters>>& glyphs,
                                                    double tolerance) {
  // The slots exist before the workers start and each worker fills only its own, so glyph order is
  // kept without locking. A glyph's model must be a valid index into models.
  std::vector<std::vector<Variation>> variations(glyphs.size());
  for_each_index(glyphs.size(), worker_count(glyphs.size(), kParallelGlyphs), [&](std::size_t g) {
    if (glyphs[g]) variations[g] = glyph_variations(models[static_cast<std::size_t>(glyphs[g]->model)], *glyphs[g], tolerance);
  });
  return gvar_table(axis_count, variations);
}

}  // namespace tv::gvar
