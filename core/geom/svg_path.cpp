/*
 * Writes a path as SVG path text, one command letter per element followed by its coordinates. Move
 * (0,0), Line (10,5) and Close give "M 0 0 L 10 5 Z"; a path without elements gives an empty
 * string.
 */
#include "core/geom/svg_path.h"

#include <charconv>

namespace tv {
namespace {

void point(std::string& out, Point p) {
  out += ' ';
  append_svg_number(out, p.x);
  out += ' ';
  append_svg_number(out, p.y);
}

}  // namespace

void append_svg_number(std::string& out, double v) {
  char buf[32];
  // The shortest form of a double fits well within 32 characters. to_chars writes no terminator,
  // so r.ptr marks the end; 100000 comes out as 1e+05, an exponent form SVG accepts.
  const auto r = std::to_chars(buf, buf + sizeof buf, v);
  out.append(buf, r.ptr);
}

std::string svg_path_data(const OutlinePath& path) {
  std::string out;
  for (const PathElement& e : path.elements) {
    if (!out.empty()) out += ' ';
    switch (e.verb) {
      case PathVerb::Move:
        out += 'M';
        point(out, e.pts[0]);
        break;
      case PathVerb::Line:
        out += 'L';
        point(out, e.pts[0]);
        break;
      case PathVerb::Quad:
        out += 'Q';
        point(out, e.pts[0]);
        point(out, e.pts[1]);
        break;
      case PathVerb::Cubic:
        out += 'C';
        point(out, e.pts[0]);
        point(out, e.pts[1]);
        point(out, e.pts[2]);
        break;
      case PathVerb::Close:
        out += 'Z';
        break;
    }
  }
  return out;
}

}  // namespace tv
