/*
 * Reads XML property lists into a tree of PlistValue and gives dictionaries lookup and replacement
 * by key. parse_plist checks the root and picks its single value element; plist_value_from_xml
 * starts at such an element, so a dict inside another XML document can be read the same way. From
 * there Reader recurses, value() passing dictionaries to dict() and dict() calling value() for
 * each entry. A dictionary is a vector sorted by key without duplicates: dict() sets up that
 * order, and find() and set() depend on it for their binary search.
 */
#include "core/ufo/plist.h"

#include <algorithm>
#include <charconv>
#include <cstring>

#include "core/base/message.h"
#include "core/ufo/plist_xml.h"
#include "core/ufo/xml_text.h"

namespace tv::ufo {

// Returns null for an absent key. The pointer leads into `entries`, so inserting or erasing
// entries can leave it dangling.
const PlistValue* PlistDict::find(std::string_view key) const {
  auto it = std::lower_bound(entries.begin(), entries.end(), key,
                             [](const PlistEntry& e, std::string_view k) { return e.key < k; });
  if (it == entries.end() || it->key != key) return nullptr;
  return &it->value;
}

// Replaces the value of an existing key, or inserts at the place the search found, which keeps the
// order intact. An insertion shifts every entry behind it, so filling a large dictionary this way
// is slow unless the keys arrive in ascending order.
void PlistDict::set(std::string key, PlistValue value) {
  auto it = std::lower_bound(entries.begin(), entries.end(), key,
                             [](const PlistEntry& e, const std::string& k) { return e.key < k; });
  if (it != entries.end() && it->key == key) {
    it->value = std::move(value);
  } else {
    entries.insert(it, PlistEntry{std::move(key), std::move(value)});
  }
}

// As both sides are sorted, the order in which a file wrote its keys makes no difference.
bool PlistDict::operator==(const PlistDict& other) const { return entries == other.entries; }

// The kinds must match as well as the contents: integer 1 and real 1.0 are unequal, though
// number() gives 1.0 for both.
bool PlistValue::operator==(const PlistValue& other) const { return v == other.v; }

// Integers beyond 2^53 may be rounded by the conversion. A value that is neither integer nor real
// gives nothing, not 0.
std::optional<double> PlistValue::number() const {
  if (const std::int64_t* i = integer()) return static_cast<double>(*i);
  if (const double* d = real()) return *d;
  return std::nullopt;
}

}  // namespace tv::ufo

namespace tv::ufo_detail {

using ufo::PlistArray;
using ufo::PlistData;
using ufo::PlistDate;
using ufo::PlistDict;
using ufo::PlistEntry;
using ufo::PlistValue;

namespace {

// Deeper nesting than any font needs; the limit keeps hostile files from
// exhausting the stack.
constexpr int max_depth = 256;

std::string_view trim(std::string_view s) {
  auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
  while (!s.empty() && blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && blank(s.back())) s.remove_suffix(1);
  return s;
}

// from_chars accepts neither surrounding blanks nor a leading plus, so both are removed first.
// Without the check after the plus, "+-5" would be read as -5.
std::optional<std::int64_t> parse_integer(std::string_view text) {
  std::string_view s = trim(text);
  if (!s.empty() && s.front() == '+') {
    s.remove_prefix(1);
    if (!s.empty() && s.front() == '-') return std::nullopt;
  }
  if (s.empty()) return std::nullopt;
  std::int64_t value = 0;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
  // The whole text must be used up: "12.0" stops at the dot and fails. A number outside 64 bits
  // fails through `ec`.
  if (ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
  return value;
}

// Same steps as parse_integer. from_chars ignores the locale, so the decimal sign is a dot on
// every system, and "1,5" fails at the comma.
std::optional<double> parse_real(std::string_view text) {
  std::string_view s = trim(text);
  if (!s.empty() && s.front() == '+') {
    s.remove_prefix(1);
    if (!s.empty() && s.front() == '-') return std::nullopt;
  }
  if (s.empty()) return std::nullopt;
  double value = 0;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
  if (ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
  return value;
}

// Collects six bits per digit and puts out a byte as soon as eight are there. "TWE=" has the
// digits 19, 22 and 4, which make 18 bits: the bytes 77 and 97, with two bits left over and
// dropped. Blanks and line breaks are skipped wherever they stand.
std::optional<std::vector<std::uint8_t>> decode_base64(std::string_view text) {
  std::vector<std::uint8_t> out;
  std::uint32_t acc = 0;
  int bits = 0;
  int digits = 0;
  bool padded = false;
  for (char c : text) {
    int v;
    if (c >= 'A' && c <= 'Z') v = c - 'A';
    else if (c >= 'a' && c <= 'z') v = c - 'a' + 26;
    else if (c >= '0' && c <= '9') v = c - '0' + 52;
    else if (c == '+') v = 62;
    else if (c == '/') v = 63;
    else if (c == '=') { padded = true; continue; }
    else if (c == ' ' || c == '\t' || c == '\n' || c == '\r') continue;
    else return std::nullopt;
    if (padded) return std::nullopt;  // digits after the padding
    // Bits already put out are left in `acc` and run off its top, which is well defined for an
    // unsigned type; the mask below picks the current eight.
    acc = (acc << 6) | static_cast<std::uint32_t>(v);
    bits += 6;
    ++digits;
    if (bits >= 8) {
      bits -= 8;
      out.push_back(static_cast<std::uint8_t>((acc >> bits) & 0xFF));
    }
  }
  // A single digit over a multiple of four carries six bits, too few for a byte. Two or three are
  // enough, so missing padding is accepted.
  if (digits % 4 == 1) return std::nullopt;
  return out;
}

// Builds values from nodes and keeps no state besides `text`, which serves only to place faults.
struct Reader {
  std::string_view text;

  Failure fault(const pugi::xml_node& node, std::string_view message) const {
    return Failure{at_node(text, node, message)};
  }

  // The outermost value has depth 0 and each array or dict adds one, so a value within 256
  // containers passes and one within 257 is a fault.
  Result<PlistValue> value(const pugi::xml_node& node, int depth) const {
    if (depth > max_depth) return fault(node, message(MessageKey::xml_plist_too_deep));
    std::string_view name = node.name();
    // The text is kept with its blanks, unlike that of numbers and dates, which is trimmed.
    if (name == "string") return PlistValue{element_text(node)};
    if (name == "integer") {
      std::optional<std::int64_t> i = parse_integer(element_text(node));
      if (!i) return fault(node, message(MessageKey::xml_plist_bad_integer, {element_text(node)}));
      return PlistValue{*i};
    }
    if (name == "real") {
      std::optional<double> d = parse_real(element_text(node));
      if (!d) return fault(node, message(MessageKey::xml_plist_bad_number, {element_text(node)}));
      return PlistValue{*d};
    }
    if (name == "true") return PlistValue{true};
    if (name == "false") return PlistValue{false};
    // Kept as text; its form is not checked here.
    if (name == "date") return PlistValue{PlistDate{std::string(trim(element_text(node)))}};
    if (name == "data") {
      auto bytes = decode_base64(element_text(node));
      if (!bytes) return fault(node, message(MessageKey::xml_plist_bad_base64));
      return PlistValue{PlistData{std::move(*bytes)}};
    }
    if (name == "array") {
      PlistArray items;
      for (pugi::xml_node c = node.first_child(); c; c = c.next_sibling()) {
        if (c.type() != pugi::node_element) continue;
        Result<PlistValue> item = value(c, depth + 1);
        // The failure already carries the position of the inner element, so it is passed on as it
        // is.
        if (!item) return item;
        items.push_back(std::move(item).value());
      }
      return PlistValue{std::move(items)};
    }
    if (name == "dict") return dict(node, depth);
    return fault(node, message(MessageKey::xml_plist_unknown_element, {name}));
  }

  Result<PlistValue> dict(const pugi::xml_node& node, int depth) const {
    PlistDict d;
    pugi::xml_node c = node.first_child();
    auto next_element = [](pugi::xml_node n) {
      while (n && n.type() != pugi::node_element) n = n.next_sibling();
      return n;
    };
    // Each entry takes two elements, a key and its value, so half the count is the room needed.
    std::size_t elements = 0;
    for (pugi::xml_node n = next_element(c); n; n = next_element(n.next_sibling())) ++elements;
    d.entries.reserve(elements / 2);
    for (c = next_element(c); c; c = next_element(c.next_sibling())) {
      if (std::strcmp(c.name(), "key") != 0) {
        return fault(c, message(MessageKey::xml_plist_key_expected, {c.name()}));
      }
      // When a second key follows directly, it is taken for the value, and value() reports it as
      // an unknown element.
      pugi::xml_node v = next_element(c.next_sibling());
      if (!v) return fault(c, message(MessageKey::xml_plist_key_without_value, {element_text(c)}));
      Result<PlistValue> item = value(v, depth + 1);
      if (!item) return item;
      d.entries.push_back(PlistEntry{element_text(c), std::move(item).value()});
      // Moves on to the value, so that the loop's step lands on the next key.
      c = v;
    }
    // Writers usually sort the keys already; then there is nothing to do.
    auto before = [](const PlistEntry& a, const PlistEntry& b) { return a.key < b.key; };
    // Looks for neighbours that are not strictly ascending. Equal keys count as such a pair, so
    // duplicates also reach the merging below.
    if (std::adjacent_find(d.entries.begin(), d.entries.end(),
                           [&](const PlistEntry& a, const PlistEntry& b) { return !before(a, b); }) ==
        d.entries.end()) {
      return PlistValue{std::move(d)};
    }
    // Sorted once at the end: contents.plist may hold tens of thousands of keys.
    std::stable_sort(d.entries.begin(), d.entries.end(), before);
    // The stable sort left equal keys in document order. From b=1, a=2, b=3 it makes a=2, b=1,
    // b=3, and the merge then gives a=2, b=3.
    std::vector<PlistEntry> unique;
    unique.reserve(d.entries.size());
    for (PlistEntry& e : d.entries) {
      if (!unique.empty() && unique.back().key == e.key) {
        unique.back().value = std::move(e.value);  // the later value wins
      } else {
        unique.push_back(std::move(e));
      }
    }
    d.entries = std::move(unique);
    return PlistValue{std::move(d)};
  }
};

}  // namespace

Result<PlistValue> plist_value_from_xml(const pugi::xml_node& node, std::string_view text) {
  return Reader{text}.value(node, 0);
}

}  // namespace tv::ufo_detail

namespace tv::ufo {

Result<PlistValue> parse_plist(std::string_view text) {
  using namespace ufo_detail;
  pugi::xml_document doc;
  pugi::xml_parse_result parsed = parse_xml(doc, text);
  if (!parsed) return Failure{xml_fault(text, parsed)};
  pugi::xml_node root = doc.document_element();
  if (std::strcmp(root.name(), "plist") != 0) {
    return Failure{at_node(text, root, message(MessageKey::xml_wrong_root, {"plist", root.name()}))};
  }
  pugi::xml_node value;
  // The loop goes on after the first value so that a second one is reported and not ignored.
  for (pugi::xml_node c = root.first_child(); c; c = c.next_sibling()) {
    if (c.type() != pugi::node_element) continue;
    if (value) return Failure{at_node(text, c, message(MessageKey::xml_plist_one_value))};
    value = c;
  }
  if (!value) return Failure{at_node(text, root, message(MessageKey::xml_plist_empty))};
  return plist_value_from_xml(value, text);
}

Result<PlistValue> read_plist_file(const std::filesystem::path& path) {
  Result<std::string> bytes = ufo_detail::read_file_bytes(path);
  if (!bytes) return Failure{path.string() + " : " + bytes.message()};
  return at(path.string(), parse_plist(*bytes));
}

}  // namespace tv::ufo
