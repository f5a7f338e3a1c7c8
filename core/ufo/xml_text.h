#pragma once
// Helpers shared by the readers of this folder: whole-file reads, positions
// in XML text and the numbers of XML attributes.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include <pugixml.hpp>

#include "core/base/result.h"
#include "core/model/source_bounds.h"

namespace tv::ufo_detail {

// The file's bytes, or the system's description of why they cannot be read.
// Only a regular file of at most `max_bytes` is read; a device or a FIFO is
// refused before it could block or give bytes without end.
Result<std::string> read_file_bytes(const std::filesystem::path& path,
                                    std::uint64_t max_bytes = max_xml_file_bytes);

// The same for `name` relative to the open folder `dir_fd` (AT_FDCWD: the
// working folder), which spares the walk of the whole path per file.
Result<std::string> read_file_bytes_at(int dir_fd, const char* name,
                                       std::uint64_t max_bytes = max_xml_file_bytes);

// "ligne L, colonne C" of a byte offset (lines from 1, columns in bytes
// from 1); empty for an offset outside the text.
std::string text_position(std::string_view text, std::ptrdiff_t offset);

// Prefixes a message with the position of `node` when pugixml knows it.
std::string at_node(std::string_view text, const pugi::xml_node& node, std::string_view message);

// The parser's fault, with its position, in the wording of our messages.
std::string xml_fault(std::string_view text, const pugi::xml_parse_result& result);

// Parses `text` into `doc`: keeps a lone whitespace child (the content of
// "<string> </string>") and ignores comments and the doctype.
pugi::xml_parse_result parse_xml(pugi::xml_document& doc, std::string_view text);

// The same without a copy: `text` becomes the document's storage and is
// changed (names and values cut out of it), so it no longer serves for
// positions; it must outlive `doc`.
pugi::xml_parse_result parse_xml_in_place(pugi::xml_document& doc, std::string& text);

// A finite decimal number: surrounding blanks and a leading "+" allowed,
// nothing else after the digits.
std::optional<double> parse_finite_double(std::string_view text);
std::optional<float> parse_finite_float(std::string_view text);

// The text of an element: its character data and CDATA sections joined.
std::string element_text(const pugi::xml_node& node);

// "« name »": how our messages quote names.
std::string guillemets(std::string_view name);

}  // namespace tv::ufo_detail
