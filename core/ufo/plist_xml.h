#pragma once
// Reading a property-list value that sits inside another XML document (the
// lib of a glyph).

#include <string_view>

#include <pugixml.hpp>

#include "core/base/result.h"
#include "core/ufo/plist.h"

namespace tv::ufo_detail {

// The value of the element `node`; `text` is the document's text, for the
// positions of faults.
Result<ufo::PlistValue> plist_value_from_xml(const pugi::xml_node& node, std::string_view text);

}  // namespace tv::ufo_detail
