/*
 * Writes one review pass as JSON and reads such JSON back into entries by row name. Writing goes
 * straight from the structs to a json::Writer, and the document and a lone item share write_item.
 * Reading pulls each value once: the take_ functions use up what they are given and report a wrong
 * kind as nullopt or false, so bad content costs only the part it sits in. read_exported_review
 * collects statuses and fix list separately, because either may come first in the text, and joins
 * them only after checking the reader for syntax errors.
 */
#include "control/review/export_document.h"

#include <cstdio>

#include "core/base/message.h"
#include "core/base/utf8.h"
#include "core/json/pull_reader.h"
#include "core/json/writer.h"

namespace tv {

namespace {

using json::Kind;
using json::PullReader;

// The surrogate range D800 to DFFF lies inside the code space but encodes no character: 0xD7FF and
// 0xE000 pass, 0xD800 does not.
bool is_scalar_value(std::uint32_t c) { return c <= 0x10FFFF && (c < 0xD800 || c > 0xDFFF); }

// --- Writing -----------------------------------------------------------------

void write_item(json::Writer& w, const ExportItem& item) {
  w.begin_object();
  w.key("nom");
  w.string(item.nom);
  w.key("car");
  w.string(item.car);
  w.key("code");
  w.string(item.code);
  w.key("groupe");
  w.string(item.groupe);
  w.key("note");
  w.string(item.note);
  if (!item.reperes.empty()) {
    w.key("reperes");
    w.begin_array();
    for (const Repere& r : item.reperes) {
      w.begin_object();
      w.key("x");
      w.f64(finite_coordinate(r.x));
      w.key("y");
      w.f64(finite_coordinate(r.y));
      if (!r.style.empty()) {
        w.key("style");
        w.string(r.style);
      }
      w.key("note");
      w.string(r.note);
      w.end_object();
    }
    w.end_array();
  }
  if (!item.glyphes.empty()) {
    w.key("glyphes");
    w.begin_array();
    for (const std::string& g : item.glyphes) w.string(g);
    w.end_array();
  }
  if (!item.mesure.empty()) {
    w.key("mesure");
    w.string(item.mesure);
  }
  w.end_object();
}

// --- Lenient reading ---------------------------------------------------------
// Every function below consumes the whole value it is given, whatever it
// holds, and says only whether it was usable; the reader itself stops only
// on a syntax error.

// A string value, or none (the value is skipped) for any other kind.
std::optional<std::string> take_string(PullReader& r) {
  std::optional<Kind> k = r.peek();
  if (k != Kind::String) {
    r.skip_value();
    return std::nullopt;
  }
  std::string s;
  if (!r.read_string(s)) return std::nullopt;
  return s;
}

// The numeric twin of take_string: a value of another kind is skipped, so the caller can go on
// with the next member.
std::optional<double> take_number(PullReader& r) {
  std::optional<Kind> k = r.peek();
  if (k != Kind::Number) {
    r.skip_value();
    return std::nullopt;
  }
  json::Number n;
  if (!r.read_number(n)) return std::nullopt;
  return json::to_f64(n);
}

// Member i of a Repere: x, y, style, note.
bool take_repere_member(PullReader& r, std::size_t i, Mark& out) {
  if (i < 2) {
    std::optional<double> v = take_number(r);
    if (!v) return false;
    (i == 0 ? out.x : out.y) = *v;
    return true;
  }
  std::optional<std::string> s = take_string(r);
  if (!s) return false;
  (i == 2 ? out.st : out.n) = std::move(*s);
  return true;
}

// Accepts an object or an array in the order x, y, style, note. Members left out keep the defaults
// of Mark, so [10] gives x = 10, y = 0 and empty texts. A wrong kind, a repeated member or a fifth
// array element makes the mark unusable, while an unknown key in an object is ignored.
bool take_repere(PullReader& r, Mark& out) {
  std::optional<Kind> k = r.peek();
  if (!k) return false;
  bool usable = true;
  if (*k == Kind::Object) {
    static const char* const kNames[] = {"x", "y", "style", "note"};
    r.begin_object();
    unsigned seen = 0;
    std::string_view key;
    while (r.next_key(key)) {
      std::size_t i = 0;
      while (i < 4 && key != kNames[i]) ++i;
      if (i == 4) {
        r.skip_value();
        continue;
      }
      // Bit i records that member i was met. A second "x" finds bit 0 set and spoils the mark, but
      // its value is still read below so that the reader stays in step.
      if (seen & (1u << i)) usable = false;
      seen |= 1u << i;
      if (!take_repere_member(r, i, out)) usable = false;
    }
    return usable && r.ok();
  }
  if (*k == Kind::Array) {
    r.begin_array();
    std::size_t i = 0;
    while (r.next_element()) {
      if (i >= 4) {
        // The surplus element is skipped rather than ending the loop, since the array must be read
        // to its end.
        usable = false;
        r.skip_value();
      } else if (!take_repere_member(r, i, out)) {
        usable = false;
      }
      ++i;
    }
    return usable && r.ok();
  }
  r.skip_value();
  return false;
}

// The marks of `reperes`: all of them, or none when any is unusable.
std::optional<std::vector<Mark>> take_reperes(PullReader& r) {
  std::optional<Kind> k = r.peek();
  if (k != Kind::Array) {
    r.skip_value();
    return std::nullopt;
  }
  r.begin_array();
  std::vector<Mark> marks;
  bool usable = true;
  while (r.next_element()) {
    Mark m;
    // One bad mark rejects the list, but the loop goes on: stopping here would leave the reader in
    // the middle of the array.
    if (!take_repere(r, m)) usable = false;
    if (usable) marks.push_back(std::move(m));
  }
  if (!usable || !r.ok()) return std::nullopt;
  return marks;
}

// What the fix list holds for each row name. The two maps are apart because a row can have a note
// without usable marks.
struct FixList {
  std::map<std::string, std::string> notes;
  std::map<std::string, std::vector<Mark>> marks;
};

// Adds one row to the list. An element that is not an object, or whose nom is missing or not a
// string, adds nothing and does not disturb its neighbours.
void take_fix_element(PullReader& r, FixList& list) {
  std::optional<Kind> k = r.peek();
  if (k != Kind::Object) {
    r.skip_value();
    return;
  }
  r.begin_object();
  // A member given twice: the later one counts, as in a tree of values.
  std::optional<std::string> nom;
  // Stays empty when the note is absent or not a string; the row is then stored with an empty
  // note.
  std::optional<std::string> note;
  bool has_reperes = false;
  std::optional<std::vector<Mark>> marks;
  std::string_view key;
  while (r.next_key(key)) {
    if (key == "nom") {
      nom = take_string(r);
    } else if (key == "note") {
      note = take_string(r);
    } else if (key == "reperes") {
      has_reperes = true;
      marks = take_reperes(r);
    } else {
      r.skip_value();
    }
  }
  if (!r.ok() || !nom) return;
  // When two elements share a nom, the later note replaces the earlier one, even by an empty text.
  // Marks are replaced only if the later element brings a usable list.
  list.notes.insert_or_assign(*nom, note.value_or(std::string()));
  if (has_reperes && marks) list.marks.insert_or_assign(*nom, std::move(*marks));
}

// Gives none only when the value is not an array. After a syntax error it returns what it had
// gathered, so the caller has to ask the reader before using it.
std::optional<FixList> take_fix_list(PullReader& r) {
  std::optional<Kind> k = r.peek();
  if (k != Kind::Array) {
    r.skip_value();
    return std::nullopt;
  }
  r.begin_array();
  FixList list;
  while (r.next_element()) take_fix_element(r, list);
  return list;
}

// Other stands for a status that is neither "ok" nor "fix", including one that is not a string.
enum class Seen : std::uint8_t { Other, Ok, Fix };

// Keeps rows marked Other in the map instead of dropping them at once: with a name given as "ok"
// and then as 5, the later value must win, and the row is left out.
std::optional<std::map<std::string, Seen>> take_statuses(PullReader& r) {
  std::optional<Kind> k = r.peek();
  if (k != Kind::Object) {
    r.skip_value();
    return std::nullopt;
  }
  r.begin_object();
  std::map<std::string, Seen> statuses;
  std::string_view key;
  while (r.next_key(key)) {
    // The key is only a view, so the name is copied before the reader moves on to the value.
    std::string name(key);
    std::optional<std::string> s = take_string(r);
    Seen seen = !s ? Seen::Other : *s == kStatusFix ? Seen::Fix : *s == kStatusOk ? Seen::Ok : Seen::Other;
    statuses.insert_or_assign(std::move(name), seen);
  }
  return statuses;
}

}  // namespace

std::string serialize_export_item(const ExportItem& item) {
  json::Writer w;
  write_item(w, item);
  return w.take();
}

// Counters and statuses are written as given: nothing here compares total, vus, valides or
// a_corriger with the lists, so the caller must fill them consistently.
std::string serialize_export_document(const ExportDocument& d) {
  json::Writer w;
  w.begin_object();
  w.key("police");
  w.string(d.police);
  w.key("fichier");
  w.string(d.fichier);
  w.key("application");
  w.string(d.application);
  w.key("passe");
  w.u64(d.passe);
  w.key("exporte");
  w.string(d.exporte);
  w.key("total");
  w.u64(d.total);
  w.key("vus");
  w.u64(d.vus);
  w.key("valides");
  w.u64(d.valides);
  w.key("a_corriger");
  w.u64(d.a_corriger);
  w.key("position");
  if (d.position) {
    w.string(*d.position);
  } else {
    w.null();
  }
  if (d.liaisons) {
    w.key("liaisons");
    w.boolean(true);
  }
  w.key("liste_a_corriger");
  w.begin_array();
  for (const ExportItem& item : d.liste_a_corriger) write_item(w, item);
  w.end_array();
  w.key("statuts");
  w.begin_object();
  for (const auto& [name, status] : d.statuts) {
    w.key(name);
    w.string(status);
  }
  w.end_object();
  w.end_object();
  return w.take();
}

// The first source present decides, and an invalid value there does not fall through to the next.
// A pair with one surrogate gives none even if code_points is usable; code points 0041 0301
// without a pair give just "A".
std::optional<std::string> item_chars(std::span<const std::uint32_t> code_points,
                                      std::optional<char32_t> base_char,
                                      std::optional<std::pair<char32_t, char32_t>> pair) {
  std::string out;
  if (pair) {
    if (!is_scalar_value(pair->first) || !is_scalar_value(pair->second)) return std::nullopt;
    append_utf8(out, pair->first);
    append_utf8(out, pair->second);
    return out;
  }
  char32_t c = 0;
  if (!code_points.empty()) {
    c = code_points.front();
  } else if (base_char) {
    c = *base_char;
  } else {
    return std::nullopt;
  }
  if (!is_scalar_value(c)) return std::nullopt;
  append_utf8(out, c);
  return out;
}

// Values are not checked for being scalar. The longest possible text, "U+FFFFFFFF", takes 11 bytes
// with its terminator and fits the buffer.
std::string join_strings(std::span<const std::uint32_t> code_points) {
  std::string out;
  for (std::uint32_t c : code_points) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "U+%04X", static_cast<unsigned>(c));
    if (!out.empty()) out += ' ';
    out += buf;
  }
  return out;
}

Result<std::map<std::string, Entry>> read_exported_review(std::string_view text) {
  PullReader r(text);
  std::optional<std::map<std::string, Seen>> statuses;
  std::optional<FixList> fixes;
  std::optional<Kind> top = r.peek();
  // A repeated statuts or liste_a_corriger replaces the earlier one entirely, and a later one of
  // the wrong kind resets it to none.
  if (top == Kind::Object) {
    r.begin_object();
    std::string_view key;
    while (r.next_key(key)) {
      if (key == "statuts") {
        statuses = take_statuses(r);
      } else if (key == "liste_a_corriger") {
        fixes = take_fix_list(r);
      } else {
        r.skip_value();
      }
    }
  } else if (top) {
    // A top value of another kind is still read through, so that a syntax error inside it is
    // reported before the missing statuses.
    r.skip_value();
  }
  if (r.ok()) r.finish();
  // Syntax comes first: a broken text says where, whatever it holds.
  if (!r.ok()) return Failure{r.fault_text()};
  if (!statuses) return Failure{message(MessageKey::review_no_statuses)};

  std::map<std::string, Entry> entries;
  for (const auto& [name, seen] : *statuses) {
    if (seen == Seen::Other) continue;
    Entry e;
    if (seen == Seen::Ok) {
      e.s = std::string(kStatusOk);
    } else {
      e.s = std::string(kStatusFix);
      // Only "fix" rows look up the list, so a note listed for an "ok" row is not taken over.
      // Without a usable list, or without the name in it, the row is still kept as "fix", with no
      // note or marks.
      if (fixes) {
        if (auto n = fixes->notes.find(name); n != fixes->notes.end()) e.n = n->second;
        if (auto m = fixes->marks.find(name); m != fixes->marks.end()) e.m = m->second;
      }
    }
    entries.emplace(name, std::move(e));
  }
  return entries;
}

}  // namespace tv
