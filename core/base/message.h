#pragma once
// A message of the library: a key and its values, which the application
// words in the interface language when it shows it. It travels inside the
// text of a `Failure`, so that every caller's "{place} : " keeps it: the key
// and the values sit between control characters no font or name holds.

#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tv {

#define TV_MESSAGE_KEYS(X)                                                                    \
  /* system errors, by errno value */                                                        \
  X(system_missing) X(system_permission) X(system_disk_full) X(system_read_only)             \
  X(system_not_a_folder) X(system_too_many_links) X(system_is_a_folder) X(system_name_too_long) \
  X(system_too_large) X(system_busy) X(system_input_output) X(system_too_many_files)         \
  X(system_exists) X(system_not_empty) X(system_out_of_memory) X(system_other)                \
  X(system_no_reader) X(system_reader_gone) X(system_reader_idle)                             \
  X(not_a_regular_file) X(file_too_large)                                                     \
  X(file_changed_while_read)                                                                  \
  /* opening a document */                                                                   \
  X(no_file) X(one_source_at_a_time) X(unknown_format)                                       \
  /* UFO */                                                                                  \
  X(folder_missing) X(not_a_folder) X(write_failed) X(designspace_unreadable)               \
  X(designspace_invalid) X(designspace_no_source) X(ufo_top_not_dict) X(ufo_value_not_text)   \
  X(ufo_value_not_finite) X(ufo_value_not_integer) X(ufo_group_not_list) X(ufo_group_not_names) \
  X(ufo_kerning_not_dict) X(ufo_kerning_not_finite) X(ufo_glyph_file_outside)                \
  X(ufo_top_not_list) X(ufo_layer_not_pair) X(ufo_layer_outside) X(ufo_no_default_layer)     \
  X(ufo_version_not_integer) X(ufo_version_unsupported)                                      \
  /* UFO XML: glyphs, property lists, designspaces */                                          \
  X(xml_position) X(xml_malformed) X(xml_missing_attribute) X(xml_not_finite) X(xml_wrong_root)\
  X(glif_bad_hex) X(glif_point_type) X(glif_no_name) X(glif_format) X(glif_repeated)           \
  X(glif_lib_not_dict) X(glif_move_inside) X(glif_line_after_offcurve) X(glif_open_offcurve)   \
  X(xml_plist_too_deep) X(xml_plist_bad_integer) X(xml_plist_bad_number)                       \
  X(xml_plist_bad_base64) X(xml_plist_unknown_element) X(xml_plist_key_expected)               \
  X(xml_plist_key_without_value) X(xml_plist_one_value) X(xml_plist_empty) X(xml_status_ok)    \
  X(xml_status_file_not_found) X(xml_status_io_error) X(xml_status_out_of_memory)              \
  X(xml_status_internal_error) X(xml_status_unrecognized_tag) X(xml_status_bad_pi)             \
  X(xml_status_bad_comment) X(xml_status_bad_cdata) X(xml_status_bad_doctype)                  \
  X(xml_status_bad_pcdata) X(xml_status_bad_start_element) X(xml_status_bad_attribute)         \
  X(xml_status_bad_end_element) X(xml_status_end_element_mismatch)                             \
  X(xml_status_append_invalid_root) X(xml_status_no_document_element) X(xml_status_unreadable) \
  /* WOFF and WOFF2 */                                                                       \
  X(woff_too_large) X(woff_unexpected_end) X(woff_invalid_data) X(woff_base128_cut)          \
  X(woff_base128_too_long) X(woff_not_woff) X(woff_directory_cut) X(woff_table_outside)      \
  X(woff_not_woff2) X(woff2_directory_cut) X(woff2_data_outside) X(woff2_stream_short)       \
  X(woff2_transformed) X(woff2_invalid)                                                      \
  /* compiled fonts */                                                                       \
  X(sfnt_out_of_bounds) X(sfnt_table_missing) X(sfnt_table_past_end) X(sfnt_unshapable)      \
  X(sfnt_empty_collection) X(sfnt_bad_version)                                              \
  /* Glyphs sources */                                                                       \
  X(glyphs_no_master) X(glyphs_no_upem) X(glyphs_invalid_upem) X(glyphs_top_not_dict)        \
  X(glyphs_read_failed) X(glyphs_not_package) X(plist_fault) X(plist_text_after_end)         \
  X(plist_end_expected) X(plist_unexpected) X(plist_byte) X(plist_too_deep) X(plist_a_value)   \
  X(plist_key_or_brace) X(plist_equals_after_key) X(plist_semicolon_after_value)              \
  X(plist_comma_or_paren) X(plist_bad_data_byte) X(plist_open_string) X(plist_open_data)      \
  X(plist_too_big)                                                                            \
  /* text sources, reviews and pictures */                                                   \
  X(text_not_utf8) X(review_not_utf8) X(review_no_statuses) X(png_incomplete)                 \
  X(png_write_failed) X(png_not_rgba)                                                        \
  /* bounds of a source's numbers and component trees */                                     \
  X(bound_glyph) X(bound_exceeded) X(bound_coordinate) X(bound_advance) X(bound_brush_number) \
  X(bound_node_pressure) X(bound_node_cap) X(bound_component_scale) X(bound_component_offset) \
  X(bound_anchor) X(bound_radius) X(bound_attribute) X(bound_points) X(bound_nesting)         \
  X(bound_expansion) X(bound_expanded_points) X(bound_gain) X(designspace_too_many_sources)    \
  /* what a TrueType font holds */                                                           \
  X(truetype_coordinate) X(truetype_advance) X(truetype_points)              \
  X(truetype_contours) X(truetype_components) X(truetype_offset) X(truetype_glyphs)           \
  X(truetype_cycle) X(truetype_placed_points) X(truetype_step) X(truetype_glyphs_with_notdef)   \
  X(truetype_delta) X(build_name_control) X(build_component_name_control)                     \
  /* builds */                                                                                \
  X(build_no_master) X(build_nothing_to_export) X(build_not_finite) X(build_folder_failed)    \
  X(build_folder_failed_in) X(build_axis_tag) X(build_not_interpolable) X(build_internal_error) \
  X(build_designspace_not_written) X(build_context_failed) X(build_context_failed_because)     \
  X(interp_contour_count) X(interp_node_count) X(interp_open_closed) X(interp_node_kinds)    \
  X(interp_component_count)                                                                   \
  X(interp_component_bases) X(interp_anchors) X(interp_layer_missing)                        \
  X(build_include_missing) X(build_font_features) X(build_feature_file_line)                  \
  X(build_feature_fault) X(build_feature_in_feature) X(build_feature_in_class)               \
  X(build_feature_in_prefix) X(build_font_features_line)                                     \
  /* JSON text: syntax, types and records */                                                 \
  X(json_at) X(json_kind_object) X(json_kind_array) X(json_kind_string) X(json_kind_number)   \
  X(json_kind_boolean) X(json_invalid_type) X(json_end_expected_value) X(json_value_expected)   \
  X(json_too_deep) X(json_end_in_object) X(json_end_in_array) X(json_end_in_string)             \
  X(json_comma_or_brace) X(json_comma_or_bracket) X(json_key_expected) X(json_colon_expected)   \
  X(json_control_character) X(json_bad_utf8) X(json_bad_escape) X(json_bad_unicode_escape)      \
  X(json_lone_surrogate) X(json_digit_expected) X(json_digit_after_point)                        \
  X(json_digit_in_exponent) X(json_integer_range) X(json_out_of_range) X(json_out_of_range_f32) \
  X(json_trailing) X(json_duplicate_field) X(json_duplicate_field_in) X(json_missing_field)      \
  X(json_missing_field_in) X(json_invalid_length) X(json_too_many_elements)                    \
  X(json_record_member) X(json_record_members) X(json_record_elements) X(json_fixed_array)      \
  X(json_record_form) X(json_list) X(json_map) X(json_quoted) X(json_unknown_variant)           \
  X(json_unknown_variant_of_two) X(json_enum_object_key) X(json_enum_one_key) X(json_enum_form) \
  X(json_poster_item) X(json_empty_object) X(json_second_key)                                  \
  /* base64 data of native files */                                                           \
  X(base64_invalid_symbol) X(base64_invalid_length) X(base64_invalid_last_symbol)              \
  X(base64_invalid_padding)                                                                    \
  /* geometry and ink */                                                                       \
  X(curve_fit_budget) X(ink_fit_stalled)

enum class MessageKey {
#define TV_MESSAGE_ENUM(name) name,
  TV_MESSAGE_KEYS(TV_MESSAGE_ENUM)
#undef TV_MESSAGE_ENUM
};

inline constexpr MessageKey kMessageKeys[] = {
#define TV_MESSAGE_LIST(name) MessageKey::name,
    TV_MESSAGE_KEYS(TV_MESSAGE_LIST)
#undef TV_MESSAGE_LIST
};

std::string_view message_key_name(MessageKey key);
std::optional<MessageKey> message_key_of(std::string_view name);

// The coded text of a message; a value may itself be a coded message.
std::string message(MessageKey key, std::initializer_list<std::string_view> values = {});
// A text taken from a document, safe as a value: the characters that
// delimit messages become U+FFFD, so a name cannot open a message of its own.
std::string message_value(std::string_view text);
// A system error by its errno value, never the C library's own English.
std::string system_message(int error_number);

// A text cut into its plain stretches and its messages, in order.
struct MessagePiece {
  std::string plain;                  // when `key` is empty
  std::optional<MessageKey> key;      // a message, with its values
  std::vector<std::string> values;    // each may hold coded messages again
};
std::vector<MessagePiece> message_pieces(std::string_view text);

// Messages nest this many levels at most when they are read back; a deeper
// one (a hostile name built of keys) reads as plain text.
inline constexpr int kMessageDepth = 16;

// The text with each message written "key(value, value)", for logs and
// tests that read keys rather than a language.
std::string message_outline(std::string_view text);

// A line the library writes to standard error itself, worded the way the
// application set (its outline until one is set); any thread may write.
using TerminalWording = std::string (*)(std::string_view text);
void set_terminal_wording(TerminalWording wording);
void write_terminal_line(std::string_view text);

}  // namespace tv
