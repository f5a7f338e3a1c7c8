/*
 * Turns the XML of one glyph into a UfoGlyph, and one parsed contour into an outline path.
 * GlifReader walks the parsed tree from the root: glyph() reads the attributes and child elements
 * and hands the outline element to outline(), which reads each point through point(). The first
 * fault ends the walk and comes back as a Failure. Reading from a file tries a parse in place
 * first and goes through parse_glif only when that fails, to get a message with a position.
 * ufo_contour_path needs no XML and works on the contour's point list alone.
 */
#include "core/ufo/glif.h"

#include <fcntl.h>

#include <charconv>
#include <cmath>
#include <cstring>
#include <tuple>

#include "core/base/message.h"
#include "core/geom/path.h"
#include "core/model/source_bounds.h"
#include "core/ufo/plist_xml.h"
#include "core/ufo/xml_text.h"

namespace tv {

using ufo::PlistValue;

using namespace ufo_detail;

namespace {

// A mismatch in the first character settles the answer without a strcmp call. pugixml gives a node
// without a name the empty string, not null, so n[0] can be read on every node.
bool is(const pugi::xml_node& node, const char* name) {
  const char* n = node.name();
  return n[0] == name[0] && std::strcmp(n, name) == 0;
}

// The state of one glyph's reading. `text` only serves to place faults, so it may be empty when
// the caller drops the messages. glyph() has to set `format` before outline() runs, because the
// anchor rule there depends on it, and `glyph_name` before a number is checked against its limit.
struct GlifReader {
  std::string_view text;
  int format = 2;
  std::string glyph_name;

  Failure fault(const pugi::xml_node& node, std::string_view message) const {
    return Failure{at_node(text, node, message)};
  }

  // A number past what later steps can bear, naming the glyph.
  Failure out_of_bounds(const pugi::xml_node& node, const char* attr, double v,
                        double limit) const {
    // The shortest digits that read back as the same double, so 70000.25 is shown in full and not
    // rounded. The longest such form has 24 characters and fits the buffer.
    auto shown = [](double n) {
      char buffer[32];
      auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, n);
      return ec == std::errc() ? std::string(buffer, end) : std::string("?");
    };
    return fault(node, message(MessageKey::bound_glyph,
                               {glyph_name, message(MessageKey::bound_exceeded,
                                                    {message(MessageKey::bound_attribute, {attr}), shown(v),
                                                     std::to_string(static_cast<long long>(limit))})}));
  }

  // A required or defaulted finite number attribute, at most `limit` away
  // from zero.
  Result<double> number(const pugi::xml_node& node, const char* attr,
                        std::optional<double> fallback,
                        double limit = max_source_coordinate) const {
    pugi::xml_attribute a = node.attribute(attr);
    if (!a) {
      // The fallback covers only an absent attribute and is returned without the limit check. An
      // attribute that is present but malformed is a fault even where a fallback exists.
      if (fallback) return *fallback;
      return fault(node, message(MessageKey::xml_missing_attribute, {node.name(), attr}));
    }
    std::optional<double> v = parse_finite_double(a.value());
    if (!v) {
      return fault(node, message(MessageKey::xml_not_finite, {attr, a.value()}));
    }
    // A value exactly at the limit passes, on either side of zero.
    if (std::fabs(*v) > limit) return out_of_bounds(node, attr, *v, limit);
    return *v;
  }

  // Takes one to eight hex digits of either case and no prefix: "0041" gives 4 * 16 + 1 = 65,
  // while "U+0041" fails at the U. Eight digits fill 32 bits, so the final cast loses nothing.
  // With more digits `ok` is false from the start and the value is discarded.
  Result<std::uint32_t> code_point(const pugi::xml_node& node) const {
    pugi::xml_attribute a = node.attribute("hex");
    if (!a) return fault(node, message(MessageKey::xml_missing_attribute, {"unicode", "hex"}));
    std::string_view s = a.value();
    std::uint64_t v = 0;
    bool ok = !s.empty() && s.size() <= 8;
    for (char c : s) {
      int d;
      if (c >= '0' && c <= '9') d = c - '0';
      else if (c >= 'a' && c <= 'f') d = c - 'a' + 10;
      else if (c >= 'A' && c <= 'F') d = c - 'A' + 10;
      else { ok = false; break; }
      v = v * 16 + static_cast<std::uint64_t>(d);
    }
    if (!ok) return fault(node, message(MessageKey::glif_bad_hex, {s}));
    return static_cast<std::uint32_t>(v);
  }

  // Points are most of a glyph: their attributes are read in one pass.
  Result<UfoPoint> point(const pugi::xml_node& node) const {
    UfoPoint p;
    // Handles that stay empty mean the attribute was not seen. They are examined after the loop,
    // so the attributes may come in any order.
    pugi::xml_attribute x, y, type;
    for (pugi::xml_attribute a = node.first_attribute(); a; a = a.next_attribute()) {
      const char* n = a.name();
      // The first letter picks the one name worth comparing, so other attributes cost next to
      // nothing. For x and y the test of n[1] makes sure the name ends there.
      switch (n[0]) {
        case 'x': if (n[1] == 0) x = a; break;
        case 'y': if (n[1] == 0) y = a; break;
        case 't': if (std::strcmp(n, "type") == 0) type = a; break;
        case 's': if (std::strcmp(n, "smooth") == 0) p.smooth = std::strcmp(a.value(), "yes") == 0; break;
        case 'n': if (std::strcmp(n, "name") == 0) p.name = a.value(); break;
        default: break;
      }
    }
    // Both coordinates go through the same checks and are stored through the pointer in the tuple;
    // x is checked first, so it is the one reported when both are bad.
    for (auto [attr, name, out] : {std::tuple{x, "x", &p.x}, std::tuple{y, "y", &p.y}}) {
      if (!attr) return fault(node, message(MessageKey::xml_missing_attribute, {"point", name}));
      std::optional<double> v = parse_finite_double(attr.value());
      if (!v) {
        return fault(node, message(MessageKey::xml_not_finite, {name, attr.value()}));
      }
      if (std::fabs(*v) > max_source_coordinate) {
        return out_of_bounds(node, name, *v, max_source_coordinate);
      }
      *out = *v;
    }
    // A type that is present must be one of these five words. An empty or unknown one is a fault
    // and does not fall back to off-curve.
    if (type) {
      std::string_view t = type.value();
      if (t == "move") p.type = UfoPointType::Move;
      else if (t == "line") p.type = UfoPointType::Line;
      else if (t == "offcurve") p.type = UfoPointType::OffCurve;
      else if (t == "curve") p.type = UfoPointType::Curve;
      else if (t == "qcurve") p.type = UfoPointType::QCurve;
      else return fault(node, message(MessageKey::glif_point_type, {t}));
    }
    return p;
  }

  // Appends contours and components to `g` in document order and skips other elements. On a fault
  // `g` is left partly filled, which does no harm because glyph() then returns the failure
  // instead.
  Status outline(const pugi::xml_node& node, UfoGlyph& g) const {
    for (pugi::xml_node c = node.first_child(); c; c = c.next_sibling()) {
      if (c.type() != pugi::node_element) continue;
      if (is(c, "contour")) {
        UfoContour contour;
        // Counting first lets the vector be allocated once at its final size.
        std::size_t count = 0;
        for (pugi::xml_node p = c.first_child(); p; p = p.next_sibling()) {
          count += p.type() == pugi::node_element && is(p, "point");
        }
        contour.points.reserve(count);
        for (pugi::xml_node p = c.first_child(); p; p = p.next_sibling()) {
          if (p.type() != pugi::node_element || !is(p, "point")) continue;
          Result<UfoPoint> pt = point(p);
          if (!pt) return pt.failure();
          contour.points.push_back(std::move(pt).value());
        }
        // The name decides: a single unnamed "move" stays a contour, as does a named one in format
        // 2. The `continue` keeps the point from being stored both as an anchor and as a contour.
        if (format == 1 && contour.points.size() == 1 &&
            contour.points[0].type == UfoPointType::Move && contour.points[0].name) {
          const UfoPoint& p = contour.points[0];
          g.anchors.push_back(UfoAnchor{p.name, p.x, p.y});
          continue;
        }
        g.contours.push_back(std::move(contour));
      } else if (is(c, "component")) {
        UfoComponent comp;
        pugi::xml_attribute base = c.attribute("base");
        if (!base) return fault(c, message(MessageKey::xml_missing_attribute, {"component", "base"}));
        comp.base = base.value();
        // The order must match that of `xform`, since the same index picks the name, the identity
        // default and the slot. A component with only xOffset="50" thus keeps the identity scale
        // and moves by 50. The first four are factors and have their own limit; the last two are
        // distances and share the one for coordinates.
        const char* names[6] = {"xScale", "xyScale", "yxScale", "yScale", "xOffset", "yOffset"};
        for (int i = 0; i < 6; ++i) {
          Result<double> v = number(c, names[i], identity_xform[i],
                                    i < 4 ? max_component_scale : max_source_coordinate);
          if (!v) return v.failure();
          comp.xform[i] = *v;
        }
        g.components.push_back(std::move(comp));
      }
    }
    return ok_status();
  }

  Result<UfoGlyph> glyph(const pugi::xml_node& root) {
    if (!is(root, "glyph")) {
      return fault(root, message(MessageKey::xml_wrong_root, {"glyph", root.name()}));
    }
    UfoGlyph g;
    pugi::xml_attribute name = root.attribute("name");
    if (!name || !*name.value()) return fault(root, message(MessageKey::glif_no_name));
    g.name = name.value();
    // Set before the children are read, because messages about numbers over the limit name the
    // glyph.
    glyph_name = g.name;
    if (pugi::xml_attribute f = root.attribute("format")) {
      std::string_view v = f.value();
      if (v == "1") format = 1;
      else if (v == "2") format = 2;
      else return fault(root, message(MessageKey::glif_format, {v}));
    } else {
      // Without the attribute the glyph counts as format 1, whatever the member started as, so its
      // single named "move" points become anchors.
      format = 1;
    }
    bool seen_advance = false, seen_outline = false, seen_lib = false, seen_note = false;
    // Guards the elements that may occur once at most; a second one is a fault instead of silently
    // replacing the first. "unicode" and "anchor" are not guarded and add up in document order.
    auto once = [&](bool& seen, const pugi::xml_node& c) -> Status {
      if (seen) return fault(c, message(MessageKey::glif_repeated, {c.name()}));
      seen = true;
      return ok_status();
    };
    for (pugi::xml_node c = root.first_child(); c; c = c.next_sibling()) {
      if (c.type() != pugi::node_element) continue;
      if (is(c, "advance")) {
        if (Status s = once(seen_advance, c); !s) return s.failure();
        // An advance that lacks a width, for example one that gives only a height, leaves the
        // glyph at width 0.
        Result<double> w = number(c, "width", 0.0);
        if (!w) return w.failure();
        g.width = *w;
      } else if (is(c, "unicode")) {
        Result<std::uint32_t> cp = code_point(c);
        if (!cp) return cp.failure();
        g.unicodes.push_back(*cp);
      } else if (is(c, "note")) {
        if (Status s = once(seen_note, c); !s) return s.failure();
        g.note = tidy_note(element_text(c));
      } else if (is(c, "anchor")) {
        UfoAnchor a;
        // Unlike the width, an anchor's coordinates have no fallback, so a missing one is a fault.
        // Its name may be absent.
        Result<double> x = number(c, "x", std::nullopt);
        if (!x) return x.failure();
        Result<double> y = number(c, "y", std::nullopt);
        if (!y) return y.failure();
        a.x = *x;
        a.y = *y;
        if (pugi::xml_attribute n = c.attribute("name")) a.name = n.value();
        g.anchors.push_back(std::move(a));
      } else if (is(c, "outline")) {
        if (Status s = once(seen_outline, c); !s) return s.failure();
        if (Status s = outline(c, g); !s) return s.failure();
      } else if (is(c, "lib")) {
        if (Status s = once(seen_lib, c); !s) return s.failure();
        // Text and comments are passed over to find the first element. An empty lib is accepted
        // and leaves `g.lib` empty.
        pugi::xml_node d;
        for (pugi::xml_node e = c.first_child(); e; e = e.next_sibling()) {
          if (e.type() == pugi::node_element) {
            d = e;
            break;
          }
        }
        if (!d) continue;
        if (!is(d, "dict")) return fault(d, message(MessageKey::glif_lib_not_dict));
        Result<PlistValue> lib = plist_value_from_xml(d, text);
        if (!lib) return lib.failure();
        // The element was checked to be a "dict", for which the plist reader returns a PlistDict
        // or a failure, so std::get finds its alternative.
        g.lib = std::get<ufo::PlistDict>(std::move(lib).value().v);  // TrueType code can be kilobytes
      }
      // guideline, image and unknown elements are not part of the model.
    }
    return g;
  }

  // Notes are indented with the XML around them: keep the lines, drop that
  // indentation and the blank lines at either end.
  static std::string tidy_note(std::string_view raw) {
    // Views into `raw`, so nothing is copied until the lines are joined. "\n  One\n\n    two\n "
    // becomes "One\n\ntwo": blank lines in the middle stay, and a trailing '\r' goes with the
    // other blanks.
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    // With <= the text after a final newline still counts as a line, though an empty one. The loop
    // ends because `end` reaches raw.size() and `start` then lies one past it.
    while (start <= raw.size()) {
      std::size_t end = raw.find('\n', start);
      if (end == std::string_view::npos) end = raw.size();
      std::string_view line = raw.substr(start, end - start);
      auto blank = [](char ch) { return ch == ' ' || ch == '\t' || ch == '\r'; };
      while (!line.empty() && blank(line.front())) line.remove_prefix(1);
      while (!line.empty() && blank(line.back())) line.remove_suffix(1);
      lines.push_back(line);
      start = end + 1;
    }
    std::size_t first = 0, last = lines.size();
    while (first < last && lines[first].empty()) ++first;
    while (last > first && lines[last - 1].empty()) --last;
    std::string out;
    for (std::size_t i = first; i < last; ++i) {
      if (i > first) out += '\n';
      out += lines[i];
    }
    return out;
  }
};

}  // namespace

Result<UfoGlyph> parse_glif(std::string_view text) {
  pugi::xml_document doc;
  pugi::xml_parse_result parsed = parse_xml(doc, text);
  if (!parsed) return Failure{xml_fault(text, parsed)};
  // The 2 is only a starting value; glyph() replaces it from the root element. The glyph owns its
  // strings, so it outlives `doc`.
  GlifReader reader{text, 2, {}};
  return reader.glyph(doc.document_element());
}

Result<UfoGlyph> read_glif_file(const std::filesystem::path& path) {
  // AT_FDCWD resolves a relative path from the working directory, and the empty `dir` leaves the
  // path as given in messages.
  return read_glif_file_at(AT_FDCWD, {}, path.string());
}

Result<UfoGlyph> read_glif_file_at(int dir_fd, const std::filesystem::path& dir,
                                   const std::string& name) {
  Result<std::string> bytes = read_file_bytes_at(dir_fd, name.c_str(), max_glif_file_bytes);
  // A lambda, so that the path is joined only when a message needs it.
  auto shown = [&] { return (dir / name).string(); };
  if (!bytes) return Failure{shown() + " : " + bytes.message()};
  {
    // Parsed where it was read; the text is cut up by the parser, so a
    // fault is parsed again from a fresh copy for its line and column.
    pugi::xml_document doc;
    if (parse_xml_in_place(doc, *bytes)) {
      // The reader gets no text because the buffer no longer holds the original document. A
      // failure from it has no usable position and is dropped in favour of the second pass.
      GlifReader reader{std::string_view(), 2, {}};
      Result<UfoGlyph> glyph = reader.glyph(doc.document_element());
      if (glyph) return glyph;
    }
  }
  // This second reading decides the result: if the file was replaced by a valid one in the
  // meantime, its glyph is returned.
  Result<std::string> again = read_file_bytes_at(dir_fd, name.c_str(), max_glif_file_bytes);
  if (!again) return Failure{shown() + " : " + again.message()};
  return at(shown(), parse_glif(*again));
}

Result<OutlinePath> ufo_contour_path(const UfoContour& contour) {
  const std::vector<UfoPoint>& pts = contour.points;
  OutlinePath path;
  if (pts.empty()) return path;
  auto at_point = [](const UfoPoint& p) { return Point{p.x, p.y}; };
  // The off-curve points since the last on-curve point. Each on-curve point uses them up for its
  // segment, and they are cleared after it.
  std::vector<Point> pending;
  auto segment_to = [&](const UfoPoint& p) -> Status {
    Point end = at_point(p);
    switch (p.type) {
      case UfoPointType::OffCurve:
        pending.push_back(end);
        return ok_status();
      case UfoPointType::Move:
        // The opening "move" of an open contour never gets here, so one that does stands inside a
        // contour.
        return Failure{message(MessageKey::glif_move_inside)};
      case UfoPointType::Line:
        if (!pending.empty()) {
          return Failure{message(MessageKey::glif_line_after_offcurve)};
        }
        path.line_to(end);
        break;
      case UfoPointType::Curve:
        // The count of waiting control points picks the curve: none gives a straight line, one a
        // quadratic, two or more a cubic.
        if (pending.empty()) path.line_to(end);
        else if (pending.size() == 1) path.quad_to(pending[0], end);
        else path.cubic_to(pending.front(), pending.back(), end);
        break;
      case UfoPointType::QCurve:
        quad_spline_to(path, pending, end);
        break;
    }
    pending.clear();
    return ok_status();
  };

  // An open contour starts at its first point and is not closed. Off-curve points left at the end
  // have no on-curve point to lead to, hence the fault.
  if (pts[0].type == UfoPointType::Move) {
    path.move_to(at_point(pts[0]));
    for (std::size_t i = 1; i < pts.size(); ++i) {
      if (Status s = segment_to(pts[i]); !s) return s.failure();
    }
    if (!pending.empty()) return Failure{message(MessageKey::glif_open_offcurve)};
    return path;
  }
  // A closed contour may begin in the middle of a segment, so drawing starts at the first on-curve
  // point.
  std::size_t s = 0;
  while (s < pts.size() && pts[s].type == UfoPointType::OffCurve) ++s;
  if (s == pts.size()) {
    // Only control points: a quadratic contour whose on-curve points are all implied.
    for (const UfoPoint& p : pts) pending.push_back(at_point(p));
    append_closed_quad_spline(path, pending);
    return path;
  }
  path.move_to(at_point(pts[s]));
  // k runs up to pts.size(), so the start point comes round again as the end of the last segment.
  // For off a, curve b, line c, off d, s is 1: the path moves to b, draws a line to c, collects d
  // and a, and ends with a cubic through them to b. Ending on an on-curve point also leaves
  // nothing pending at close().
  for (std::size_t k = 1; k <= pts.size(); ++k) {
    if (Status st = segment_to(pts[(s + k) % pts.size()]); !st) return st.failure();
  }
  path.close();
  return path;
}

}  // namespace tv
