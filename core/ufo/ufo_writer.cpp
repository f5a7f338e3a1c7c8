/*
 * Turns a UfoFont held in memory into a UFO 3 folder in two stages: string builders make the
 * documents, and write_ufo puts them on disk. plist_dict_into and plist_value_into call each other
 * to walk nested property-list values, while glif_document lays out one glyph and calls them for
 * its lib. The builders append to a single output string and share escape_into and number_text, so
 * escaping and number format are the same in both kinds of document. File names come from
 * user_name_to_file_name, whose `taken` set carries the names already used in one folder from call
 * to call. write_ufo returns the first failure at once and leaves the files written before it in
 * place.
 */
#include "core/ufo/ufo_writer.h"

#include <array>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <optional>
#include <utility>
#include <system_error>

#include "core/base/message.h"

namespace tv {

using ufo::PlistArray;
using ufo::PlistData;
using ufo::PlistDate;
using ufo::PlistDict;
using ufo::PlistEntry;
using ufo::PlistValue;
namespace {

namespace fs = std::filesystem;

// `attribute` is true for text between double quotes, where a quote would end the value. Element
// text keeps quotes and line breaks as they are.
void escape_into(std::string& out, std::string_view text, bool attribute) {
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"':
        if (attribute) {
          out += "&quot;";
        } else {
          out += c;
        }
        break;
      case '\n':
        // XML parsers turn a literal line break inside an attribute into a space; the character
        // reference survives the round trip.
        if (attribute) {
          out += "&#10;";
        } else {
          out += c;
        }
        break;
      default: out += c;
    }
  }
}

void indent(std::string& out, int depth) { out.append(static_cast<std::size_t>(depth) * 2, ' '); }

// Declared ahead because dictionaries and values recurse into each other.
void plist_value_into(std::string& out, const PlistValue& value, int depth);

// Writes the entries in the order the dictionary holds them. `depth` counts nesting levels of two
// spaces; keys and their values sit one level deeper than the <dict> tags.
void plist_dict_into(std::string& out, const PlistDict& dict, int depth) {
  indent(out, depth);
  if (dict.empty()) {
    out += "<dict/>\n";
    return;
  }
  out += "<dict>\n";
  for (const PlistEntry& e : dict.entries) {
    indent(out, depth + 1);
    out += "<key>";
    escape_into(out, e.key, false);
    out += "</key>\n";
    plist_value_into(out, e.value, depth + 1);
  }
  indent(out, depth);
  out += "</dict>\n";
}

// Each three bytes form a 24-bit number that is cut into four 6-bit table indexes: 4D 61 6E gives
// 19, 22, 5, 46, written "TWFu".
void base64_into(std::string& out, const std::vector<std::uint8_t>& bytes) {
  static constexpr char table[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::size_t i = 0;
  // Written as i + 2 < size rather than i < size - 2, which would wrap around for an empty or
  // one-byte vector.
  for (; i + 2 < bytes.size(); i += 3) {
    std::uint32_t n = (bytes[i] << 16) | (bytes[i + 1] << 8) | bytes[i + 2];
    out += table[(n >> 18) & 63];
    out += table[(n >> 12) & 63];
    out += table[(n >> 6) & 63];
    out += table[n & 63];
  }
  // One or two bytes may be left over. The missing low bits are zero and "=" pads the group to
  // four characters: 4D alone gives 19 and 16, so "TQ==". With a multiple of three bytes neither
  // branch runs.
  if (i + 1 == bytes.size()) {
    std::uint32_t n = bytes[i] << 16;
    out += table[(n >> 18) & 63];
    out += table[(n >> 12) & 63];
    out += "==";
  } else if (i + 2 == bytes.size()) {
    std::uint32_t n = (bytes[i] << 16) | (bytes[i + 1] << 8);
    out += table[(n >> 18) & 63];
    out += table[(n >> 12) & 63];
    out += table[(n >> 6) & 63];
    out += '=';
  }
}

void plist_value_into(std::string& out, const PlistValue& value, int depth) {
  // A dictionary goes first because plist_dict_into writes its own indentation; every other kind
  // relies on the indent below.
  if (const PlistDict* d = value.dict()) {
    plist_dict_into(out, *d, depth);
    return;
  }
  indent(out, depth);
  if (const std::string* s = value.string()) {
    out += "<string>";
    escape_into(out, *s, false);
    out += "</string>\n";
  } else if (const std::int64_t* i = value.integer()) {
    out += "<integer>" + std::to_string(*i) + "</integer>\n";
  } else if (const double* r = value.real()) {
    out += "<real>" + number_text(*r) + "</real>\n";
  } else if (const bool* b = value.boolean()) {
    out += *b ? "<true/>\n" : "<false/>\n";
  } else if (const PlistDate* date = std::get_if<PlistDate>(&value.v)) {
    out += "<date>";
    escape_into(out, date->text, false);
    out += "</date>\n";
  } else if (const PlistData* data = std::get_if<PlistData>(&value.v)) {
    out += "<data>";
    base64_into(out, data->bytes);
    out += "</data>\n";
  } else if (const PlistArray* a = value.array()) {
    if (a->empty()) {
      out += "<array/>\n";
      return;
    }
    out += "<array>\n";
    for (const PlistValue& item : *a) plist_value_into(out, item, depth + 1);
    indent(out, depth);
    out += "</array>\n";
  }
}

// Null for an off-curve point: glif marks those by leaving the type attribute out, and
// glif_document skips the attribute on null.
const char* point_type_name(UfoPointType type) {
  switch (type) {
    case UfoPointType::Move: return "move";
    case UfoPointType::Line: return "line";
    case UfoPointType::Curve: return "curve";
    case UfoPointType::QCurve: return "qcurve";
    case UfoPointType::OffCurve: break;
  }
  return nullptr;
}

// The leading space lets calls follow an element name or one another directly. Only the value is
// escaped, so `name` must already be a valid XML name.
void attribute(std::string& out, std::string_view name, std::string_view value) {
  out += ' ';
  out += name;
  out += "=\"";
  escape_into(out, value, true);
  out += '"';
}

// Pads to at least four digits and grows beyond that when needed: 0x41 gives "0041", 0x1F600 gives
// "1F600".
std::string hex_code_point(std::uint32_t cp) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%04X", static_cast<unsigned>(cp));
  return buf;
}

// The comparison is exact and the table is in lower case, so the caller must lower-case `part`
// first.
bool is_reserved_device_name(std::string_view part) {
  static constexpr std::array<std::string_view, 23> reserved = {
      "con",  "prn",  "aux",  "clock$", "nul",  "com1", "com2", "com3",
      "com4", "com5", "com6", "com7",   "com8", "com9", "lpt1", "lpt2",
      "lpt3", "lpt4", "lpt5", "lpt6",   "lpt7", "lpt8", "lpt9"};
  for (std::string_view r : reserved) {
    if (part == r) return true;
  }
  return false;
}

// Changes A to Z only, whatever the locale; the bytes of multi-byte UTF-8 characters stay as they
// are.
std::string ascii_lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

// Cuts at a byte count without splitting a UTF-8 sequence.
std::string cut_utf8(std::string_view s, std::size_t max_bytes) {
  if (s.size() <= max_bytes) return std::string(s);
  // s[n] is the first byte to be dropped. While it is a continuation byte the cut lies inside a
  // character, so it moves back: "é" (C3 A9) cut at 1 byte becomes empty. The early return above
  // keeps s[n] within the text.
  std::size_t n = max_bytes;
  while (n > 0 && (static_cast<unsigned char>(s[n]) & 0xC0) == 0x80) --n;
  return std::string(s.substr(0, n));
}

// Codes of these two categories go through system_message, so folder errors read like the errno
// failures of write_text_file. Other categories supply their own text.
std::string os_error(const std::error_code& ec) {
  return ec.category() == std::system_category() || ec.category() == std::generic_category()
             ? system_message(ec.value())
             : ec.message();
}

}  // namespace

// Whole numbers have no point, so integral coordinates look as they do in
// hand-made files.
std::string number_text(double value) {
  // Without this test negative zero would come out as "-0".
  if (value == 0.0) return "0";  // also -0
  std::array<char, 32> buf{};
  // With no format given, to_chars picks the shorter of fixed and scientific notation, and fixed
  // on a tie: 600 gives "600", 100000 gives "1e+05". It ignores the locale, so the decimal
  // separator is a period. The longest double takes 24 characters, which fits the buffer.
  auto [end, ec] = std::to_chars(buf.data(), buf.data() + buf.size(), value);
  if (ec != std::errc()) return "0";
  return std::string(buf.data(), end);
}

std::string plist_document(const PlistValue& value) {
  std::string out =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
      "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
      "<plist version=\"1.0\">\n";
  plist_value_into(out, value, 0);
  out += "</plist>\n";
  return out;
}

// Parts that hold a default or nothing are left out, so an empty glyph of zero width is just the
// <glyph> element with its name and format.
std::string glif_document(const UfoGlyph& glyph) {
  std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<glyph";
  attribute(out, "name", glyph.name);
  attribute(out, "format", "2");
  out += ">\n";
  // A glif without an advance element has width 0, so nothing is lost here.
  if (glyph.width != 0.0) {
    out += "  <advance";
    attribute(out, "width", number_text(glyph.width));
    out += "/>\n";
  }
  for (std::uint32_t cp : glyph.unicodes) {
    out += "  <unicode";
    attribute(out, "hex", hex_code_point(cp));
    out += "/>\n";
  }
  if (!glyph.note.empty()) {
    out += "  <note>";
    escape_into(out, glyph.note, false);
    out += "</note>\n";
  }
  for (const UfoAnchor& a : glyph.anchors) {
    out += "  <anchor";
    attribute(out, "x", number_text(a.x));
    attribute(out, "y", number_text(a.y));
    if (a.name) attribute(out, "name", *a.name);
    out += "/>\n";
  }
  // Contours and components share one outline element, contours first.
  if (!glyph.contours.empty() || !glyph.components.empty()) {
    out += "  <outline>\n";
    for (const UfoContour& c : glyph.contours) {
      out += "    <contour>\n";
      for (const UfoPoint& p : c.points) {
        out += "      <point";
        attribute(out, "x", number_text(p.x));
        attribute(out, "y", number_text(p.y));
        if (const char* type = point_type_name(p.type)) attribute(out, "type", type);
        // Smoothness is a property of on-curve points, so the flag is dropped on the others.
        if (p.smooth && p.type != UfoPointType::OffCurve) attribute(out, "smooth", "yes");
        if (p.name) attribute(out, "name", *p.name);
        out += "/>\n";
      }
      out += "    </contour>\n";
    }
    // The identity transform, in the order of UfoComponent::xform. Only values that differ are
    // written: {1, 0, 0, 1, 50, 0} gives just xOffset="50". The order here must stay in step with
    // xform, since both are read with the same index.
    static constexpr std::array<std::pair<const char*, double>, 6> defaults = {{
        {"xScale", 1}, {"xyScale", 0}, {"yxScale", 0}, {"yScale", 1}, {"xOffset", 0}, {"yOffset", 0}}};
    for (const UfoComponent& k : glyph.components) {
      out += "    <component";
      attribute(out, "base", k.base);
      for (std::size_t i = 0; i < 6; ++i) {
        if (k.xform[i] != defaults[i].second) attribute(out, defaults[i].first, number_text(k.xform[i]));
      }
      out += "/>\n";
    }
    out += "  </outline>\n";
  }
  if (!glyph.lib.empty()) {
    out += "  <lib>\n";
    // Depth 2 because the dictionary lies inside <lib>, itself one level below <glyph>.
    plist_dict_into(out, glyph.lib, 2);
    out += "  </lib>\n";
  }
  out += "</glyph>\n";
  return out;
}

// Works in steps whose order matters: replace characters, guard device names, cut to length, then
// settle clashes on the final text. `taken` must be the same set for all names of one folder, and
// a new one for another folder.
std::string user_name_to_file_name(std::string_view user_name, std::string_view prefix,
                                   std::string_view suffix, std::set<std::string>& taken) {
  static constexpr std::string_view illegal = "\"*+/:<>?[\\]|";
  std::string name;
  for (std::size_t i = 0; i < user_name.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(user_name[i]);
    // Bytes from 0x80 up pass through unchanged, so UTF-8 characters stay whole.
    if (c < 0x20 || c == 0x7F || illegal.find(static_cast<char>(c)) != std::string_view::npos) {
      name += '_';
    } else if (c >= 'A' && c <= 'Z') {
      // The added "_" keeps "A" and "a" apart on file systems that ignore case: they become "A_"
      // and "a".
      name += static_cast<char>(c);
      name += '_';
    } else {
      name += static_cast<char>(c);
    }
  }
  // A leading period would hide the file on Unix: ".notdef" becomes "_notdef".
  if (!name.empty() && name.front() == '.') name.front() = '_';
  // Windows device names, part by part between the periods.
  std::string guarded;
  // Each part between periods is checked by itself, so "con.alt" becomes "_con.alt" and "a.nul"
  // becomes "a._nul".
  std::size_t start = 0;
  while (true) {
    std::size_t dot = name.find('.', start);
    std::string part = name.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
    if (is_reserved_device_name(ascii_lower(part))) guarded += '_';
    guarded += part;
    if (dot == std::string::npos) break;
    guarded += '.';
    start = dot + 1;
  }
  // Prefix and suffix together must not exceed 255 bytes, or this unsigned subtraction wraps. The
  // ".glif" suffix leaves 250 bytes for the body. The cut comes after the guards because they
  // lengthen the name.
  const std::size_t room = 255 - prefix.size() - suffix.size();
  std::string body = cut_utf8(guarded, room);
  std::string full = std::string(prefix) + body + std::string(suffix);
  // insert both tests the name and reserves it.
  if (taken.insert(ascii_lower(full)).second) return full;
  // A clash: a counter in place of the end of the name.
  std::string shorter = cut_utf8(body, room >= 15 ? room - 15 : 0);
  // The counter stays below 10^15 and so always fills exactly the 15 bytes set aside. After "A"
  // has taken "A_.glif", the name "a_" clashes in lower case and gets "a_000000000000001.glif".
  for (unsigned long long n = 1; n < 1000000000000000ULL; ++n) {
    char digits[20];
    std::snprintf(digits, sizeof digits, "%015llu", n);
    std::string candidate = std::string(prefix) + shorter + digits + std::string(suffix);
    if (taken.insert(ascii_lower(candidate)).second) return candidate;
  }
  return full;  // unreachable in practice: 10^15 clashing names
}

Status write_text_file(const fs::path& path, std::string_view text) {
  // Binary mode keeps "\n" as one byte on every platform.
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) {
    return Failure{path.string() + " : " + system_message(errno)};
  }
  out.write(text.data(), static_cast<std::streamsize>(text.size()));
  // Closing flushes the buffer, so a full disk may show only now; the stream is tested after it
  // for that reason.
  out.close();
  if (!out) return Failure{path.string() + " : " + message(MessageKey::write_failed)};
  return ok_status();
}

// Builds the documents without touching the disk. Groups, kerning and lib stay unset when they
// have no content, which tells write_ufo to skip them.
UfoDocuments ufo_documents(const UfoFont& ufo) {
  UfoDocuments d;
  PlistDict meta;
  meta.set("creator", PlistValue{std::string("com.zelkaroon.tarvenel")});
  meta.set("formatVersion", PlistValue{std::int64_t{3}});
  d.metainfo = plist_document(PlistValue{meta});
  d.fontinfo = plist_document(PlistValue{ufo.info});
  if (!ufo.groups.empty()) {
    PlistDict groups;
    for (const auto& [name, members] : ufo.groups) {
      PlistArray list;
      for (const std::string& m : members) list.push_back(PlistValue{m});
      groups.set(name, PlistValue{std::move(list)});
    }
    d.groups = plist_document(PlistValue{groups});
  }
  PlistDict kerning;
  for (const auto& [first, seconds] : ufo.kerning) {
    PlistDict inner;
    for (const auto& [second, value] : seconds) inner.set(second, PlistValue{value});
    // First members without pairs are dropped, so kerning made only of such rows produces no
    // document.
    if (!inner.empty()) kerning.set(first, PlistValue{std::move(inner)});
  }
  if (!kerning.empty()) d.kerning = plist_document(PlistValue{kerning});
  if (!ufo.lib.empty()) d.lib = plist_document(PlistValue{ufo.lib});
  return d;
}

Status write_ufo(const UfoFont& ufo, const fs::path& folder) {
  std::error_code ec;
  // A folder that already exists is not an error here.
  fs::create_directories(folder, ec);
  if (ec) return Failure{folder.string() + " : " + os_error(ec)};

  const UfoDocuments d = ufo_documents(ufo);
  // Points into `d`, which must outlive the loop below; an unset optional means no file.
  const std::pair<const char*, const std::optional<std::string>*> documents[] = {
      {"groups.plist", &d.groups}, {"kerning.plist", &d.kerning}, {"lib.plist", &d.lib}};
  if (Status s = write_text_file(folder / "metainfo.plist", d.metainfo); !s) return s;
  if (Status s = write_text_file(folder / "fontinfo.plist", d.fontinfo); !s) return s;
  for (const auto& [name, text] : documents) {
    if (!*text) continue;
    if (Status s = write_text_file(folder / name, **text); !s) return s;
  }
  // Written even when the feature text is empty.
  if (Status s = write_text_file(folder / "features.fea", ufo.features); !s) return s;

  PlistArray layer_list;
  // Reserves the default layer's folder before the other layers get names.
  std::set<std::string> taken_dirs{"glyphs"};
  for (std::size_t i = 0; i < ufo.layers.size(); ++i) {
    const UfoLayer& layer = ufo.layers[i];
    // The first layer is "glyphs" whatever its name; a later one called "public.background" goes
    // to "glyphs.public.background".
    std::string dir = i == 0 ? std::string("glyphs")
                             : user_name_to_file_name(layer.name, "glyphs.", "", taken_dirs);
    layer_list.push_back(PlistValue{PlistArray{PlistValue{layer.name}, PlistValue{dir}}});
    fs::path layer_dir = folder / dir;
    fs::create_directories(layer_dir, ec);
    if (ec) return Failure{layer_dir.string() + " : " + os_error(ec)};
    PlistDict contents;
    // Starts afresh for each layer, since equal file names in different folders do not clash.
    std::set<std::string> taken_files;
    for (const UfoGlyph& g : layer.glyphs) {
      std::string file = user_name_to_file_name(g.name, "", ".glif", taken_files);
      if (Status s = write_text_file(layer_dir / file, glif_document(g)); !s) return s;
      // contents.plist maps the glyph name to the file name actually chosen, which cannot be
      // derived from the name alone once a clash has added a number.
      contents.set(g.name, PlistValue{file});
    }
    if (Status s = write_text_file(layer_dir / "contents.plist", plist_document(PlistValue{contents}));
        !s) {
      return s;
    }
  }
  // Comes last, so the layer list appears only after every layer folder it names has been written.
  return write_text_file(folder / "layercontents.plist", plist_document(PlistValue{layer_list}));
}

}  // namespace tv
