/*
 * Builds the inputs the font tests share and gets the reference results they are checked against.
 * Small fonts are made in memory from rectangles. For the reference, each font is exported as a
 * designspace and a single Python run compiles them all, leaving a font or an error text for each.
 * Two builds of one font can differ in their timestamps, so byte comparisons go through a pass
 * that zeroes those fields and the checksums that depend on them.
 */
#include "support.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

#include "core/fontbuild/build.h"
#include "core/fontbuild/ufo_export.h"

namespace tv::test {

Glyph glyph_like(const Glyph& base, const std::string& name, bool contours,
                 const std::vector<std::string>& components, bool exported) {
  Glyph g = base;
  g.name = name;
  g.unicodes.clear();
  // The code points were cleared above, so the copy never claims the same character as its base.
  g.export_ = exported;
  for (auto& [id, layer] : g.layers) {
    // Components are appended to whatever the base layer already has, in every layer, so each
    // master gets the same parts in the same order.
    if (!contours) layer.contours.clear();
    for (const std::string& c : components) layer.components.push_back(Component{c, identity_xform});
  }
  return g;
}

const char* point_type_word(UfoPointType type) {
  switch (type) {
    case UfoPointType::OffCurve: return "off";
    case UfoPointType::Move: return "move";
    case UfoPointType::Line: return "line";
    case UfoPointType::Curve: return "curve";
    case UfoPointType::QCurve: return "qcurve";
  }
  return "?";
}

namespace {

// Big-endian, as the font format stores numbers. The caller makes sure that four bytes exist from
// this position.
std::uint32_t be32(const std::vector<std::uint8_t>& b, std::size_t at) {
  return (std::uint32_t{b[at]} << 24) | (std::uint32_t{b[at + 1]} << 16) |
         (std::uint32_t{b[at + 2]} << 8) | b[at + 3];
}

}  // namespace

// Works on its own copy, so the caller's bytes stay as they were. A font too short for its header,
// or whose head table runs past the end, comes back unchanged.
std::vector<std::uint8_t> without_build_time(std::vector<std::uint8_t> font) {
  if (font.size() < 12) return font;
  const std::size_t tables = (std::size_t{font[4]} << 8) | font[5];
  // Records are 16 bytes each after a 12-byte header: the second starts at 28 and holds its table
  // offset at 36. The bound keeps a truncated directory from being read past its end.
  for (std::size_t i = 0; i < tables && 12 + 16 * (i + 1) <= font.size(); ++i) {
    const std::size_t record = 12 + 16 * i;
    if (std::memcmp(&font[record], "head", 4) != 0) continue;
    const std::size_t offset = be32(font, record + 8);
    if (offset + 36 > font.size()) break;
    std::fill(font.begin() + static_cast<std::ptrdiff_t>(record + 4),
              font.begin() + static_cast<std::ptrdiff_t>(record + 8), 0);  // table checksum
    std::fill(font.begin() + static_cast<std::ptrdiff_t>(offset + 8),
              font.begin() + static_cast<std::ptrdiff_t>(offset + 12), 0);  // whole-font adjustment
    std::fill(font.begin() + static_cast<std::ptrdiff_t>(offset + 20),
              font.begin() + static_cast<std::ptrdiff_t>(offset + 36), 0);  // created, modified
  }
  return font;
}

Contour rectangle(double x0, double y0, double x1, double y1) {
  Contour c;
  c.closed = true;
  // Goes up the left side first, so the contour runs clockwise with y upwards; the closing edge is
  // implied.
  for (auto [x, y] : std::array<std::pair<double, double>, 4>{{{x0, y0}, {x0, y1}, {x1, y1}, {x1, y0}}}) {
    Node n;
    n.x = x;
    n.y = y;
    n.kind = NodeKind::Line;
    c.nodes.push_back(n);
  }
  return c;
}

// With two masters the outlines stay compatible and only widths and heights change: "a" is 500
// wide in the first and 600 in the second, "f_b" 530 and 630.
Font small_font(int masters) {
  Font f;
  f.info.family = "Essai";
  f.masters.clear();
  for (int i = 0; i < masters; ++i) {
    Master m;
    m.id = "m0" + std::to_string(i + 1);
    m.name = i == 0 ? "Regular" : "Bold";
    if (masters > 1) m.location["wght"] = i == 0 ? 400 : 700;
    f.masters.push_back(m);
  }
  if (masters > 1) f.axes.push_back(Axis{"wght", "Weight", 400, 400, 700, {}});
  const char* names[] = {"a", "b", "f", "f_b"};
  const std::uint32_t cps[] = {0x61, 0x62, 0x66, 0};
  for (int g = 0; g < 4; ++g) {
    Glyph glyph;
    glyph.name = names[g];
    // Zero marks "f_b" as having no character: only the liga feature reaches it.
    if (cps[g]) glyph.unicodes.push_back(cps[g]);
    glyph.export_ = true;
    for (int i = 0; i < masters; ++i) {
      Layer l;
      l.width = 500 + 100 * i + 10 * g;
      l.contours.push_back(rectangle(50, 0, 450, 500 + 100 * i + 10 * g));
      glyph.layers[f.masters[i].id] = l;
    }
    f.glyphs.push_back(glyph);
  }
  f.features = "feature liga {\n  sub f b by f_b;\n} liga;\n";
  rebuild_glyph_index(f);
  return f;
}

// The arguments go to the shell as given, so callers quote their own paths. Returns the exit code,
// or -1 when the process could not start or did not exit normally.
int run_python(const std::string& script, const std::string& args, std::string* output) {
  std::string command = "/usr/bin/python3 '" + script + "' " + args + " 2>&1";
  FILE* p = ::popen(command.c_str(), "r");
  if (!p) return -1;
  std::string out;
  // Read to the end before closing, or a script with much to print could block on a full pipe.
  std::array<char, 4096> buf{};
  while (std::size_t n = std::fread(buf.data(), 1, buf.size(), p)) out.append(buf.data(), n);
  int status = ::pclose(p);
  if (output) *output = out;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Result i belongs to fonts[i]. An empty vector means that an export or the whole run failed, with
// the reason in log, which must not be null.
std::vector<Result<std::vector<std::uint8_t>>> reference_builds(const std::vector<Font>& fonts,
                                                                const std::filesystem::path& dir,
                                                                std::string* log) {
  namespace fs = std::filesystem;
  std::string args;
  std::vector<fs::path> outputs;
  for (std::size_t i = 0; i < fonts.size(); ++i) {
    const Font& font = fonts[i];
    // Without axes or a second master the font is built static from its first master, so it needs
    // at least one.
    const bool variable = !font.axes.empty() && font.masters.size() >= 2;
    const Font built = variable ? font : single_master_font(font, font.masters.front().id);
    Result<fs::path> source = export_designspace(built, dir / ("source-" + std::to_string(i)), true);
    if (!source) {
      *log = source.message();
      return {};
    }
    outputs.push_back(dir / ("reference-" + std::to_string(i) + ".ttf"));
    args += " '" + source->string() + "' '" + outputs.back().string() + "'";
  }
  if (run_python(std::string(TV_FIXTURES) + "/../core/fontbuild/reference_build.py", args, log) != 0) return {};
  auto read = [](const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  };
  std::vector<Result<std::vector<std::uint8_t>>> out(outputs.size(), Failure{""});
  for (std::size_t i = 0; i < outputs.size(); ++i) {
    fs::path error = outputs[i];
    error += ".error";
    // An error file beside the output marks this font alone as refused, and its text becomes the
    // message; the other fonts keep their results.
    if (fs::exists(error)) {
      out[i] = Failure{read(error)};
    } else {
      std::string bytes = read(outputs[i]);
      out[i] = std::vector<std::uint8_t>(bytes.begin(), bytes.end());
    }
  }
  return out;
}

}  // namespace tv::test
