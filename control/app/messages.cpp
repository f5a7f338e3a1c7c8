/*
 * Turns message text into the French or English that the user reads. word() takes the text as
 * plain stretches and keyed messages, looks up each key in one constant table, and lets fill() put
 * the values into the pattern of the chosen language. fill() hands its values back to word(), so a
 * message can carry another as a value and both come out in the same language. The language is
 * chosen only at this point, so a text that still holds its keys can be worded either way. No
 * state is kept between calls.
 */
#include "control/app/messages.h"

#include <cstddef>

namespace tv {

namespace {

using K = MessageKey;

// The rows must stand in the order of the MessageKey enumerators, counted from 0: message_wording
// takes the row by position and does not look at the key written in it. A row put in at another
// place than its enumerator would shift the wordings after it. French comes first, English second.
// Both are filled from the same list of values, so {0} must mean the same thing in both. The colon
// rule of word() does not touch these patterns, so the English one writes its own ": ", as
// bound_glyph does beside the French " : ".
constexpr MessageWording kWordings[] = {
    {K::system_missing, "fichier ou dossier introuvable", "no such file or folder"},
    {K::system_permission, "accès refusé", "permission denied"},
    {K::system_disk_full, "disque plein", "the disk is full"},
    {K::system_read_only, "disque en lecture seule", "the disk is read-only"},
    {K::system_not_a_folder, "un élément du chemin n'est pas un dossier",
     "a part of the path is not a folder"},
    {K::system_too_many_links, "trop de liens symboliques", "too many symbolic links"},
    {K::system_is_a_folder, "c'est un dossier", "it is a folder"},
    {K::system_name_too_long, "nom trop long", "the name is too long"},
    {K::system_too_large, "fichier trop grand", "the file is too large"},
    {K::system_busy, "fichier occupé", "the file is busy"},
    {K::system_input_output, "erreur de lecture ou d'écriture du disque",
     "the disk failed to read or write"},
    {K::system_too_many_files, "trop de fichiers ouverts", "too many open files"},
    {K::system_exists, "le fichier existe déjà", "the file already exists"},
    {K::system_not_empty, "le dossier n'est pas vide", "the folder is not empty"},
    {K::system_other, "erreur système {0}", "system error {0}"},
    {K::not_a_regular_file, "n'est pas un fichier ordinaire", "not a regular file"},
    {K::file_too_large, "fichier trop grand (au plus {0} octets)", "file too large (at most {0} bytes)"},
    {K::no_file, "aucun fichier", "no file"},
    {K::one_source_at_a_time, "une seule source à la fois (.tarvenel, .glyphs, .ufo, .designspace)",
     "one source at a time (.tarvenel, .glyphs, .ufo, .designspace)"},
    {K::unknown_format, "format non reconnu", "unknown format"},
    {K::folder_missing, "dossier introuvable", "folder not found"},
    {K::not_a_folder, "n'est pas un dossier", "not a folder"},
    {K::write_failed, "écriture impossible", "could not write"},
    {K::designspace_unreadable, "lecture du designspace impossible : {0}",
     "could not read the designspace file: {0}"},
    {K::designspace_invalid, "designspace invalide : {0}", "invalid designspace: {0}"},
    {K::designspace_no_source, "designspace sans source", "designspace without a source"},
    {K::ufo_top_not_dict, "un « dict » est attendu au premier niveau",
     "a \"dict\" is expected at the top level"},
    {K::ufo_value_not_text, "la valeur de « {0} » doit être un texte", "the value of \"{0}\" must be text"},
    {K::ufo_value_not_finite, "la valeur de « {0} » doit être un nombre fini",
     "the value of \"{0}\" must be a finite number"},
    {K::ufo_value_not_integer, "la valeur de « {0} » doit être un entier",
     "the value of \"{0}\" must be an integer"},
    {K::ufo_group_not_list, "le groupe « {0} » doit être une liste", "the group \"{0}\" must be a list"},
    {K::ufo_group_not_names, "le groupe « {0} » contient autre chose qu'un nom",
     "the group \"{0}\" holds something other than a name"},
    {K::ufo_kerning_not_dict, "l'entrée « {0} » doit être un « dict »",
     "the entry \"{0}\" must be a \"dict\""},
    {K::ufo_kerning_not_finite, "la paire « {0} » « {1} » doit avoir pour valeur un nombre fini",
     "the pair \"{0}\" \"{1}\" must have a finite number as its value"},
    {K::ufo_glyph_file_outside, "le glyphe « {0} » doit désigner un fichier du dossier du calque",
     "the glyph \"{0}\" must name a file of the layer's folder"},
    {K::ufo_top_not_list, "une liste est attendue au premier niveau", "a list is expected at the top level"},
    {K::ufo_layer_not_pair, "chaque calque doit être une liste de deux textes (nom, dossier)",
     "each layer must be a list of two texts (name, folder)"},
    {K::ufo_layer_outside, "le calque « {0} » doit désigner un dossier de l'UFO",
     "the layer \"{0}\" must name a folder of the UFO"},
    {K::ufo_no_default_layer, "aucun calque n'a le dossier « glyphs »",
     "no layer has the folder \"glyphs\""},
    {K::ufo_version_not_integer, "« formatVersion » doit être un entier",
     "\"formatVersion\" must be an integer"},
    {K::ufo_version_unsupported, "version de format UFO non prise en charge : {0}",
     "unsupported UFO format version: {0}"},
    {K::xml_position, "ligne {0}, colonne {1}",
     "line {0}, column {1}"},
    {K::xml_malformed, "XML mal formé : {0}",
     "malformed XML: {0}"},
    {K::xml_missing_attribute, "« {0} » sans attribut « {1} »",
     "\"{0}\" without the attribute \"{1}\""},
    {K::xml_not_finite, "attribut « {0} » : nombre fini attendu, trouvé « {1} »",
     "attribute \"{0}\": finite number expected, found \"{1}\""},
    {K::xml_wrong_root, "élément racine « {0} » attendu, trouvé « {1} »",
     "root element \"{0}\" expected, found \"{1}\""},
    {K::glif_bad_hex, "code point hexadécimal illisible : « {0} »",
     "unreadable hexadecimal code point: \"{0}\""},
    {K::glif_point_type, "type de point inconnu : « {0} »",
     "unknown point type: \"{0}\""},
    {K::glif_no_name, "glyphe sans attribut « name »",
     "glyph without the attribute \"name\""},
    {K::glif_format, "format de glif non pris en charge : « {0} »",
     "unsupported glif format: \"{0}\""},
    {K::glif_repeated, "l'élément « {0} » apparaît plus d'une fois",
     "the element \"{0}\" occurs more than once"},
    {K::glif_lib_not_dict, "« lib » doit contenir un « dict »",
     "\"lib\" must hold a \"dict\""},
    {K::glif_move_inside, "point « move » ailleurs qu'au début d'un contour",
     "\"move\" point elsewhere than at the start of a contour"},
    {K::glif_line_after_offcurve, "point « line » précédé de points hors courbe",
     "\"line\" point after off-curve points"},
    {K::glif_open_offcurve, "contour ouvert terminé par des points hors courbe",
     "open contour ending in off-curve points"},
    {K::xml_plist_too_deep, "imbrication trop profonde",
     "nesting too deep"},
    {K::xml_plist_bad_integer, "entier illisible : « {0} »",
     "unreadable integer: \"{0}\""},
    {K::xml_plist_bad_number, "nombre illisible : « {0} »",
     "unreadable number: \"{0}\""},
    {K::xml_plist_bad_base64, "données base64 illisibles",
     "unreadable base64 data"},
    {K::xml_plist_unknown_element, "élément inconnu dans une liste de propriétés : « {0} »",
     "unknown element in a property list: \"{0}\""},
    {K::xml_plist_key_expected, "« key » attendu dans un « dict », trouvé « {0} »",
     "\"key\" expected in a \"dict\", found \"{0}\""},
    {K::xml_plist_key_without_value, "clé « {0} » sans valeur",
     "key \"{0}\" without a value"},
    {K::xml_plist_one_value, "une seule valeur attendue dans « plist »",
     "only one value expected in \"plist\""},
    {K::xml_plist_empty, "liste de propriétés vide",
     "empty property list"},
    {K::xml_status_ok, "aucune erreur",
     "no error"},
    {K::xml_status_file_not_found, "fichier introuvable",
     "file not found"},
    {K::xml_status_io_error, "erreur de lecture",
     "read error"},
    {K::xml_status_out_of_memory, "mémoire insuffisante",
     "out of memory"},
    {K::xml_status_internal_error, "erreur interne du lecteur XML",
     "internal error of the XML reader"},
    {K::xml_status_unrecognized_tag, "balise illisible",
     "unreadable tag"},
    {K::xml_status_bad_pi, "instruction de traitement mal formée",
     "malformed processing instruction"},
    {K::xml_status_bad_comment, "commentaire mal formé",
     "malformed comment"},
    {K::xml_status_bad_cdata, "section CDATA mal formée",
     "malformed CDATA section"},
    {K::xml_status_bad_doctype, "déclaration de type de document mal formée",
     "malformed document type declaration"},
    {K::xml_status_bad_pcdata, "texte mal formé",
     "malformed text"},
    {K::xml_status_bad_start_element, "balise ouvrante mal formée",
     "malformed start tag"},
    {K::xml_status_bad_attribute, "attribut mal formé",
     "malformed attribute"},
    {K::xml_status_bad_end_element, "balise fermante mal formée",
     "malformed end tag"},
    {K::xml_status_end_element_mismatch, "balises ouvrantes et fermantes non appariées",
     "start and end tags do not match"},
    {K::xml_status_append_invalid_root, "racine invalide",
     "invalid root"},
    {K::xml_status_no_document_element, "document XML sans élément",
     "XML document without an element"},
    {K::xml_status_unreadable, "XML illisible",
     "unreadable XML"},
    {K::woff_too_large, "données décompressées trop grandes (plus de {0} Mo)",
     "decompressed data too large (more than {0} MB)"},
    {K::woff_unexpected_end, "fin de fichier inattendue", "unexpected end of file"},
    {K::woff_invalid_data, "données compressées invalides", "invalid compressed data"},
    {K::woff_base128_cut, "UIntBase128 tronqué", "truncated UIntBase128"},
    {K::woff_base128_too_long, "UIntBase128 trop long", "UIntBase128 too long"},
    {K::woff_not_woff, "pas un fichier WOFF", "not a WOFF file"},
    {K::woff_directory_cut, "répertoire WOFF tronqué", "truncated WOFF directory"},
    {K::woff_table_outside, "table WOFF hors du fichier", "WOFF table outside the file"},
    {K::woff_not_woff2, "pas un fichier WOFF2", "not a WOFF2 file"},
    {K::woff2_directory_cut, "répertoire WOFF2 tronqué", "truncated WOFF2 directory"},
    {K::woff2_data_outside, "données WOFF2 hors du fichier", "WOFF2 data outside the file"},
    {K::woff2_stream_short, "flux WOFF2 plus court que le répertoire",
     "WOFF2 stream shorter than its directory"},
    {K::woff2_transformed, "table {0} transformée : transformation inconnue",
     "{0} table transformed in an unknown way"},
    {K::woff2_invalid, "données WOFF2 invalides", "invalid WOFF2 data"},
    {K::sfnt_out_of_bounds, "fichier tronqué : une position sort du fichier",
     "truncated file: an offset lies outside the file"},
    {K::sfnt_table_missing, "la table {0} manque", "the {0} table is missing"},
    {K::sfnt_table_past_end, "la table {0} dépasse la fin du fichier",
     "the {0} table lies past the end of the file"},
    {K::sfnt_unshapable, "fonte illisible par le moteur de shaping",
     "the shaping engine cannot read this font"},
    {K::sfnt_empty_collection, "collection de fontes vide", "empty font collection"},
    {K::sfnt_bad_version, "pas une fonte TrueType ni OpenType (version {0})",
     "not a TrueType or OpenType font (version {0})"},
    {K::glyphs_no_master, "fichier Glyphs sans master", "Glyphs file without a master"},
    {K::glyphs_no_upem, "unitsPerEm absent", "no unitsPerEm"},
    {K::glyphs_invalid_upem, "unitsPerEm invalide", "invalid unitsPerEm"},
    {K::glyphs_top_not_dict, "liste de propriétés invalide : le premier niveau n'est pas un dictionnaire",
     "invalid property list: the top level is not a dictionary"},
    {K::glyphs_read_failed, "lecture impossible : {0}", "could not read {0}"},
    {K::glyphs_not_package, "pas un dossier .glyphspackage : {0}", "not a .glyphspackage folder: {0}"},
    {K::plist_fault, "liste de propriétés invalide : {0} (ligne {1}, colonne {2})",
     "invalid property list: {0} at line {1} column {2}"},
    {K::plist_text_after_end, "texte après la fin de la valeur", "text after the end of the value"},
    {K::plist_end_expected, "fin du texte inattendue, attendu : {0}",
     "unexpected end of text, expected {0}"},
    {K::plist_unexpected, "{0} inattendu, attendu : {1}", "unexpected {0}, expected {1}"},
    {K::plist_byte, "octet {0}", "byte {0}"},
    {K::plist_too_deep, "plus de {0} niveaux d'imbrication", "nesting deeper than {0} levels"},
    {K::plist_a_value, "une valeur", "a value"},
    {K::plist_key_or_brace, "une clé ou '}'", "a key or '}'"},
    {K::plist_equals_after_key, "'=' après une clé", "'=' after a key"},
    {K::plist_semicolon_after_value, "';' après une valeur", "';' after a value"},
    {K::plist_comma_or_paren, "',' ou ')'", "',' or ')'"},
    {K::plist_bad_data_byte, "octet invalide dans des données", "invalid byte in data"},
    {K::plist_open_string, "texte entre guillemets non fermé", "unterminated string"},
    {K::plist_open_data, "données non fermées", "unterminated data"},
    {K::plist_too_big, "le texte fait 4 Go ou plus", "the text is 4 GB or more"},
    {K::text_not_utf8, "le fichier n'est pas un texte UTF-8 valide (octet {0})",
     "the file is not valid UTF-8 text (byte {0})"},
    {K::review_not_utf8, "le fichier n'est pas du texte UTF-8", "the file is not UTF-8 text"},
    {K::review_no_statuses, "pas de « statuts » dans ce fichier", "no \"statuts\" in this file"},
    {K::png_incomplete, "image vide ou incomplète", "empty or incomplete image"},
    {K::png_write_failed, "écriture PNG impossible", "could not write the PNG"},
    {K::png_not_rgba, "l'image n'est pas en RGBA 8 bits", "the image is not 8-bit RGBA"},
    {K::bound_glyph, "glyphe « {0} » : {1}", "glyph \"{0}\": {1}"},
    {K::bound_exceeded, "{0} hors limites ({1} ; au plus ±{2})", "{0} out of bounds ({1}; at most ±{2})"},
    {K::bound_coordinate, "coordonnée", "coordinate"},
    {K::bound_advance, "chasse", "advance width"},
    {K::bound_brush_number, "nombre du pinceau {0}", "number of the brush {0}"},
    {K::bound_node_pressure, "pression d'un nœud", "pressure of a node"},
    {K::bound_node_cap, "angle d'extrémité d'un nœud", "end angle of a node"},
    {K::bound_component_scale, "échelle du composant {0}", "scale of the component {0}"},
    {K::bound_component_offset, "décalage du composant {0}", "offset of the component {0}"},
    {K::bound_anchor, "ancre {0}", "anchor {0}"},
    {K::bound_radius, "rayon", "radius"},
    {K::bound_attribute, "attribut « {0} »", "attribute \"{0}\""},
    {K::bound_points, "plus de {0} points dans un calque", "more than {0} points in a layer"},
    {K::bound_nesting, "composants imbriqués sur plus de {0} niveaux",
     "components nested more than {0} levels deep"},
    {K::bound_expansion, "plus de {0} composants une fois développés",
     "more than {0} components once expanded"},
    {K::bound_gain, "composants agrandis plus de {0} fois une fois composés",
     "components enlarged more than {0} times once composed"},
    {K::designspace_too_many_sources, "designspace de {0} sources (au plus {1})",
     "designspace of {0} sources (at most {1})"},
    {K::build_no_master, "la fonte n'a aucun master", "the font has no master"},
    {K::build_nothing_to_export, "la fonte ne contient aucun glyphe à exporter",
     "the font holds no glyph to export"},
    {K::build_not_finite, "coordonnée non finie dans le glyphe « {0} » : rien n'est écrit",
     "non-finite coordinate in the glyph \"{0}\": nothing is written"},
    {K::build_folder_failed, "dossier de compilation impossible à créer : {0} : {1}",
     "could not create the build folder: {0}: {1}"},
    {K::build_folder_failed_in, "dossier de compilation impossible à créer dans {0}",
     "could not create a build folder in {0}"},
    {K::build_axis_tag,
     "axe « {0} » : étiquette « {1} » invalide (quatre lettres ou chiffres ASCII attendus)",
     "axis \"{0}\": invalid tag \"{1}\" (four ASCII letters or digits expected)"},
    {K::build_not_interpolable, "{0} glyphe(s) non interpolable(s) : {1}",
     "{0} glyph(s) cannot be interpolated: {1}"},
    {K::build_internal_error, "le compilateur s'est arrêté sur une erreur interne",
     "the compiler stopped on an internal error"},
    {K::build_designspace_not_written, "écriture du designspace impossible : {0}",
     "could not write the designspace: {0}"},
    {K::build_context_failed, "la fonte n'a pas pu être compilée pour le contexte",
     "the font could not be built for the context"},
    {K::interp_contour_count, "{0} contours contre {1}", "{0} contours against {1}"},
    {K::interp_node_count, "contour {0} : {1} nœuds contre {2}", "contour {0}: {1} nodes against {2}"},
    {K::interp_open_closed, "contour {0} : ouvert d'un côté, fermé de l'autre",
     "contour {0}: open on one side, closed on the other"},
    {K::interp_node_kinds, "contour {0}, nœud {1} : types différents",
     "contour {0}, node {1}: different types"},
    {K::interp_component_count, "{0} composants contre {1}", "{0} components against {1}"},
    {K::interp_component_bases, "composants différents : {0} et {1}", "different components: {0} and {1}"},
    {K::interp_anchors, "ancres différentes", "different anchors"},
    {K::interp_layer_missing, "calque absent", "layer missing"},
};

// A key added to kMessageKeys without a row, or a row added without its key, stops the build here,
// before message_wording could index past the table. The two counts are what is compared; the
// order of the rows is kept by hand.
static_assert(std::size(kWordings) == std::size(kMessageKeys), "one wording per message key");

// Copies the pattern in one pass, putting a value in the place of each numbered placeholder. For
// example, plist_unexpected with two values, the message plist_byte holding 65 and the message
// plist_a_value, gives "unexpected byte 65, expected a value" in English and "octet 65 inattendu,
// attendu : une valeur" in French. Inserted text goes straight to the output and is not searched
// again, so a glyph name that holds "{1}" does not pull in the second value. A pattern may use a
// value twice or leave it out.
std::string fill(std::string_view pattern, const std::vector<std::string>& values, bool english) {
  std::string out;
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    // A placeholder is exactly a brace, one digit and a brace, so a pattern can name values 0 to
    // 9, and "{10}" would be copied as it stands. The length is tested before the character at i +
    // 2 is read, which keeps the reading inside the pattern: in "byte {0}", 8 characters long, the
    // brace is at 5, and 5 + 2 = 7 is the last index. Other braces are plain text, which is how
    // plist_key_or_brace shows its '}' without an escape.
    if (pattern[i] == '{' && i + 2 < pattern.size() && pattern[i + 2] == '}' && pattern[i + 1] >= '0' &&
        pattern[i + 1] <= '9') {
      const std::size_t n = static_cast<std::size_t>(pattern[i + 1] - '0');
      // A number with no value behind it adds nothing, and the placeholder still disappears: "byte
      // {0}" with an empty list gives "byte ". The call to word() is what words a nested message,
      // and it must get the same language, or one sentence would mix the two. Plain text in a
      // value goes through the colon rule there as well.
      if (n < values.size()) out += word(values[n], english);
      // Two steps here and one from the loop pass the three characters of the placeholder: in
      // "byte {0}" i goes from 5 to 7, then to 8, the end. This holds for a number without a value
      // too.
      i += 2;
      continue;
    }
    out += pattern[i];
  }
  return out;
}

}  // namespace

// Finds the row by its position, without a search, so the key must be an enumerator that has its
// row in the table. The table lives as long as the program, so the reference stays valid for the
// caller.
const MessageWording& message_wording(MessageKey key) {
  return kWordings[static_cast<std::size_t>(key)];
}

// Builds the result piece by piece, in the order of the text. A path followed by " : " and the
// message review_not_utf8 becomes "a.json: the file is not UTF-8 text" in English and "a.json : le
// fichier n'est pas du texte UTF-8" in French. A finished sentence can be passed as well, as
// refuse() in import.cpp does with one already in the interface language. word() and fill() call
// each other, one level deeper for each message held in the values of another.
std::string word(std::string_view text, bool english) {
  std::string out;
  for (const MessagePiece& piece : message_pieces(text)) {
    if (piece.key) {
      const MessageWording& w = message_wording(*piece.key);
      // The result is added as it is and skips the colon rule below: each wording has the
      // punctuation of its own language, and plain text among the values has already been through
      // word() inside fill().
      out += fill(english ? w.en : w.fr, piece.values, english);
      continue;
    }
    if (!english) {
      // Callers join plain text with the French spacing, as import_review_file does with " : "
      // after the path, so French needs no change and only English is rewritten.
      out += piece.plain;
      continue;
    }
    // The French space before a colon has no place in English.
    for (std::size_t i = 0; i < piece.plain.size(); ++i) {
      // Near the end of the piece compare() takes the characters that are left, and fewer than
      // three cannot equal " : ", so no length test is needed. Only the full sequence is changed:
      // "10:30" and "a: b" stay as they are. Each piece is searched alone, so plain text put
      // before a message must hold both spaces itself for the colon to be found.
      if (piece.plain.compare(i, 3, " : ") == 0) {
        out += ": ";
        // The loop adds the third step. In "a.json : x" the match is at 6, ": " is written, i
        // becomes 8 and then 9, where the x is copied.
        i += 2;
      } else {
        out += piece.plain[i];
      }
    }
  }
  return out;
}

}  // namespace tv
