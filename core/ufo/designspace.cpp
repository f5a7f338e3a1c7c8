/*
 * Turns designspace XML into a Designspace holding axes, sources, instances, rules and a lib. The
 * text is first parsed into a pugixml tree; a reader that keeps a view of the same text then walks
 * the tree one section at a time, and each section adds to the same result. Nested child walks
 * pass the first failure straight up, so the caller gets either the whole document or one fault,
 * not a partial result. Elements with names not looked for are skipped, and an absent section
 * leaves its part at the default.
 */
#include "core/ufo/designspace.h"

#include <cstring>

#include "core/base/message.h"
#include "core/ufo/plist_xml.h"
#include "core/ufo/xml_text.h"

namespace tv {

using namespace ufo_detail;

namespace {

bool is(const pugi::xml_node& node, const char* name) { return std::strcmp(node.name(), name) == 0; }

// Calls f on the direct child elements with this name, in document order, and stops at the first
// failure, which it returns. Having no such child counts as success, so elements that must exist
// need their own check.
template <class F>
Status each_child(const pugi::xml_node& node, const char* name, F&& f) {
  for (pugi::xml_node c = node.first_child(); c; c = c.next_sibling()) {
    if (c.type() != pugi::node_element || !is(c, name)) continue;
    if (Status s = f(c); !s) return s;
  }
  return ok_status();
}

// Holds a view of the source text, not a copy, so the text must outlive the reader. Faults are
// built from that text together with the node at fault.
struct DsReader {
  std::string_view text;

  Failure fault(const pugi::xml_node& node, std::string_view message) const {
    return Failure{at_node(text, node, message)};
  }

  // Only a missing attribute is a fault; one that is present but empty gives an empty string.
  Result<std::string> required_text(const pugi::xml_node& node, const char* attr) const {
    pugi::xml_attribute a = node.attribute(attr);
    if (!a) return fault(node, message(MessageKey::xml_missing_attribute, {node.name(), attr}));
    return std::string(a.value());
  }

  static std::optional<std::string> optional_text(const pugi::xml_node& node, const char* attr) {
    pugi::xml_attribute a = node.attribute(attr);
    if (!a) return std::nullopt;
    return std::string(a.value());
  }

  // Has three outcomes: an absent attribute succeeds with an empty optional, a finite number
  // succeeds with its value, and other text is a fault. Callers therefore test the Result first
  // and the optional inside it second.
  Result<std::optional<float>> optional_number(const pugi::xml_node& node, const char* attr) const {
    pugi::xml_attribute a = node.attribute(attr);
    if (!a) return std::optional<float>();
    std::optional<float> v = parse_finite_float(a.value());
    if (!v) {
      return fault(node, message(MessageKey::xml_not_finite, {attr, a.value()}));
    }
    return v;
  }

  Result<float> required_number(const pugi::xml_node& node, const char* attr) const {
    Result<std::optional<float>> v = optional_number(node, attr);
    if (!v) return v.failure();
    // The number was readable or absent at this point, so an empty optional can only mean that the
    // attribute is missing.
    if (!*v) return fault(node, message(MessageKey::xml_missing_attribute, {node.name(), attr}));
    return **v;
  }

  // Gathers the dimensions of all location children into one list, in document order; an owner
  // without a location gets an empty list. A dimension needs a name, but either value or both may
  // be absent.
  Result<std::vector<DsDimension>> location(const pugi::xml_node& owner) const {
    std::vector<DsDimension> dims;
    Status s = each_child(owner, "location", [&](const pugi::xml_node& loc) -> Status {
      return each_child(loc, "dimension", [&](const pugi::xml_node& d) -> Status {
        DsDimension dim;
        Result<std::string> name = required_text(d, "name");
        if (!name) return name.failure();
        dim.name = std::move(name).value();
        auto user = optional_number(d, "uservalue");
        if (!user) return user.failure();
        auto x = optional_number(d, "xvalue");
        if (!x) return x.failure();
        dim.uservalue = *user;
        dim.xvalue = *x;
        dims.push_back(std::move(dim));
        return ok_status();
      });
    });
    if (!s) return s.failure();
    return dims;
  }

  Status axes(const pugi::xml_node& root, Designspace& ds) const {
    return each_child(root, "axes", [&](const pugi::xml_node& axes) -> Status {
      return each_child(axes, "axis", [&](const pugi::xml_node& a) -> Status {
        DsAxis axis;
        Result<std::string> name = required_text(a, "name");
        if (!name) return name.failure();
        Result<std::string> tag = required_text(a, "tag");
        if (!tag) return tag.failure();
        axis.name = std::move(name).value();
        axis.tag = std::move(tag).value();
        Result<float> def = required_number(a, "default");
        if (!def) return def.failure();
        axis.default_value = *def;
        auto mn = optional_number(a, "minimum");
        if (!mn) return mn.failure();
        auto mx = optional_number(a, "maximum");
        if (!mx) return mx.failure();
        axis.minimum = *mn;
        axis.maximum = *mx;
        Status s = each_child(a, "map", [&](const pugi::xml_node& m) -> Status {
          Result<float> in = required_number(m, "input");
          if (!in) return in.failure();
          Result<float> out = required_number(m, "output");
          if (!out) return out.failure();
          // Input comes first in the pair: a map with input 400 and output 80 is stored as (400,
          // 80), and the pairs keep their document order.
          axis.map.emplace_back(*in, *out);
          return ok_status();
        });
        if (!s) return s;
        ds.axes.push_back(std::move(axis));
        return ok_status();
      });
    });
  }

  Status sources(const pugi::xml_node& root, Designspace& ds) const {
    return each_child(root, "sources", [&](const pugi::xml_node& list) -> Status {
      return each_child(list, "source", [&](const pugi::xml_node& s) -> Status {
        DsSource src;
        Result<std::string> file = required_text(s, "filename");
        if (!file) return file.failure();
        src.filename = std::move(file).value();
        src.stylename = optional_text(s, "stylename");
        src.layer = optional_text(s, "layer");
        auto loc = location(s);
        if (!loc) return loc.failure();
        src.location = std::move(loc).value();
        ds.sources.push_back(std::move(src));
        return ok_status();
      });
    });
  }

  Status instances(const pugi::xml_node& root, Designspace& ds) const {
    return each_child(root, "instances", [&](const pugi::xml_node& list) -> Status {
      return each_child(list, "instance", [&](const pugi::xml_node& i) -> Status {
        DsInstance inst;
        // Unlike a source, which must have a filename, an instance has no required attribute of
        // its own; only its dimensions can fail.
        inst.stylename = optional_text(i, "stylename");
        inst.name = optional_text(i, "name");
        auto loc = location(i);
        if (!loc) return loc.failure();
        inst.location = std::move(loc).value();
        ds.instances.push_back(std::move(inst));
        return ok_status();
      });
    });
  }

  Status rules(const pugi::xml_node& root, Designspace& ds) const {
    return each_child(root, "rules", [&](const pugi::xml_node& list) -> Status {
      // pugixml gives an empty string for a missing attribute, so the comparison is valid without
      // a check and yields false. With several rules elements, the last one decides the flag for
      // the whole document.
      ds.rules_processing_last = std::strcmp(list.attribute("processing").value(), "last") == 0;
      return each_child(list, "rule", [&](const pugi::xml_node& r) -> Status {
        DsRule rule;
        rule.name = optional_text(r, "name");
        // Each conditionset becomes its own inner list, which keeps the grouping: sets of two and
        // one conditions give lists of sizes 2 and 1, and an empty set is kept as an empty list.
        Status s = each_child(r, "conditionset", [&](const pugi::xml_node& set) -> Status {
          std::vector<DsCondition> conditions;
          Status cs = each_child(set, "condition", [&](const pugi::xml_node& c) -> Status {
            DsCondition cond;
            Result<std::string> name = required_text(c, "name");
            if (!name) return name.failure();
            cond.name = std::move(name).value();
            auto mn = optional_number(c, "minimum");
            if (!mn) return mn.failure();
            auto mx = optional_number(c, "maximum");
            if (!mx) return mx.failure();
            cond.minimum = *mn;
            cond.maximum = *mx;
            conditions.push_back(std::move(cond));
            return ok_status();
          });
          if (!cs) return cs;
          rule.conditionsets.push_back(std::move(conditions));
          return ok_status();
        });
        if (!s) return s;
        // Substitutions are read in a second walk over the same rule, so they may stand before or
        // after the conditionsets. If both kinds are faulty, the conditionset's fault is the one
        // reported.
        s = each_child(r, "sub", [&](const pugi::xml_node& sub) -> Status {
          Result<std::string> from = required_text(sub, "name");
          if (!from) return from.failure();
          Result<std::string> to = required_text(sub, "with");
          if (!to) return to.failure();
          rule.subs.emplace_back(std::move(from).value(), std::move(to).value());
          return ok_status();
        });
        if (!s) return s;
        ds.rules.push_back(std::move(rule));
        return ok_status();
      });
    });
  }

  // The document's <lib>: one dictionary, as in a UFO's lib.
  Status lib(const pugi::xml_node& root, Designspace& ds) const {
    return each_child(root, "lib", [&](const pugi::xml_node& lib) -> Status {
      for (pugi::xml_node c = lib.first_child(); c; c = c.next_sibling()) {
        if (c.type() != pugi::node_element) continue;
        Result<ufo::PlistValue> value = plist_value_from_xml(c, text);
        if (!value) return value.failure();
        const ufo::PlistDict* dict = value->dict();
        if (!dict) return fault(c, message(MessageKey::xml_wrong_root, {"dict", c.name()}));
        // Several dictionaries, or several lib elements, all feed the same ds.lib.
        for (const ufo::PlistEntry& e : dict->entries) ds.lib.set(e.key, e.value);
      }
      return ok_status();
    });
  }
};

}  // namespace

Result<Designspace> parse_designspace(std::string_view text) {
  pugi::xml_document doc;
  pugi::xml_parse_result parsed = parse_xml(doc, text);
  if (!parsed) return Failure{xml_fault(text, parsed)};
  // The node is a handle into doc, so doc must stay alive until the last section has been read.
  pugi::xml_node root = doc.document_element();
  DsReader r{text};
  if (!is(root, "designspace")) {
    return r.fault(root, message(MessageKey::xml_wrong_root, {"designspace", root.name()}));
  }
  Designspace ds;
  // The sections are read in this fixed order wherever they stand in the document, so a faulty
  // axis is reported ahead of a faulty source that comes earlier in the text.
  if (Status s = r.axes(root, ds); !s) return s.failure();
  if (Status s = r.sources(root, ds); !s) return s.failure();
  if (Status s = r.instances(root, ds); !s) return s.failure();
  if (Status s = r.rules(root, ds); !s) return s.failure();
  if (Status s = r.lib(root, ds); !s) return s.failure();
  return ds;
}

}  // namespace tv
