#pragma once
// A designspace of several UFO masters and many glyphs, written straight as
// files (no library) so that a test or a bench makes one in a moment: each
// glyph a closed contour of `points` on-curve points, moved by the master.

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace tv::large_family {

inline void put(const std::filesystem::path& path, const std::string& text) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

inline std::string plist(const std::string& body) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n" + body + "\n</plist>\n";
}

// Writes `folder`/Family.designspace with `masters` UFOs beside it, on a
// weight axis, and returns the designspace's path.
inline std::filesystem::path write(const std::filesystem::path& folder, int masters, int glyphs,
                                   int points = 4) {
  std::string sources;
  for (int m = 0; m < masters; ++m) {
    const std::string style = "W" + std::to_string(100 + 100 * m);
    const std::filesystem::path ufo = folder / ("Family-" + style + ".ufo");
    put(ufo / "metainfo.plist",
        plist("<dict><key>creator</key><string>tests</string><key>formatVersion</key><integer>3</integer></dict>"));
    put(ufo / "fontinfo.plist",
        plist("<dict><key>familyName</key><string>Family</string><key>styleName</key><string>" + style +
              "</string><key>unitsPerEm</key><integer>1000</integer></dict>"));
    put(ufo / "layercontents.plist",
        plist("<array><array><string>public.default</string><string>glyphs</string></array></array>"));
    std::string contents = "<dict>";
    for (int g = 0; g < glyphs; ++g) {
      char name[32];
      std::snprintf(name, sizeof name, "g%05d", g);
      contents += std::string("<key>") + name + "</key><string>" + name + ".glif</string>";
      std::string glif = std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<glyph name=\"") + name +
                         "\" format=\"2\">\n<advance width=\"600\"/>\n";
      char hex[16];
      std::snprintf(hex, sizeof hex, "%04X", 0x4E00 + g);
      glif += std::string("<unicode hex=\"") + hex + "\"/>\n<outline>\n<contour>\n";
      for (int p = 0; p < points; ++p) {
        // A convex polygon whose size follows the weight and the glyph.
        const double t = 6.283185307179586 * p / points;
        const int x = 300 + static_cast<int>((150 + 10 * m + g % 50) * std::cos(t));
        const int y = 350 + static_cast<int>((150 + 10 * m + g % 50) * std::sin(t));
        glif += "<point x=\"" + std::to_string(x) + "\" y=\"" + std::to_string(y) + "\" type=\"line\"/>\n";
      }
      glif += "</contour>\n</outline>\n</glyph>\n";
      put(ufo / "glyphs" / (std::string(name) + ".glif"), glif);
    }
    put(ufo / "glyphs" / "contents.plist", plist(contents + "</dict>"));
    sources += "<source filename=\"" + ufo.filename().string() + "\" name=\"" + style +
               "\" familyname=\"Family\" stylename=\"" + style + "\"><location><dimension name=\"Weight\" xvalue=\"" +
               std::to_string(100 + 100 * m) + "\"/></location></source>\n";
  }
  const std::filesystem::path ds = folder / "Family.designspace";
  put(ds, "<?xml version='1.0' encoding='UTF-8'?>\n<designspace format=\"4.1\">\n<axes><axis tag=\"wght\" "
          "name=\"Weight\" minimum=\"100\" maximum=\"" +
              std::to_string(100 * masters) + "\" default=\"100\"/></axes>\n<sources>\n" + sources +
              "</sources>\n</designspace>\n");
  return ds;
}

}  // namespace tv::large_family
