/*
 * Checks that user-facing messages read properly in French and in English, from the catalogue's
 * raw wordings to real failures of opening, building and parsing. A failure is carried as encoded
 * text that has no language yet; word() turns it into one language or the other, so each test
 * words the same result twice. The build tests make fonts in memory that compile_font must refuse,
 * and the last test writes damaged files to a scratch folder and opens them. Word lists for each
 * language then catch any text left in the wrong one.
 */
#include "control/app/messages.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <set>
#include <thread>

#include "control/app/documents.h"
#include "control/review/review.h"
#include "control/review/settings.h"
#include "control/source/session.h"
#include "core/fontbuild/build.h"
#include "core/model/design_space.h"

namespace tv {
namespace messages_test {
namespace {

namespace fs = std::filesystem;

// Looks for the UTF-8 bytes of some common French letters and the opening guillemet. It is a
// sample, not a full test for accented text.
bool has_accent(std::string_view text) {
  for (std::string_view a : {"é", "è", "ê", "à", "ç", "ô", "î", "û", "«"})
    if (text.find(a) != std::string_view::npos) return true;
  return false;
}

TEST(MessageCatalogue, EveryKeyHasBothTexts) {
  for (MessageKey k : kMessageKeys) {
    SCOPED_TRACE(message_key_name(k));
    const MessageWording& w = message_wording(k);
    EXPECT_EQ(w.key, k);  // the table is in the keys' order
    EXPECT_FALSE(w.fr.empty());
    EXPECT_FALSE(w.en.empty());
    EXPECT_NE(w.fr, w.en);  // each language its own words
    EXPECT_FALSE(has_accent(w.en));
    EXPECT_EQ(w.en.find(" :"), std::string_view::npos);  // no French space in English
    // The same values in both.
    for (char n : {'0', '1', '2'}) {
      // Builds "{0}", "{1}" and "{2}" in turn. The check below compares absence with absence, so a
      // slot used by neither language passes and a slot used by only one fails.
      const std::string slot = std::string("{") + n + "}";
      EXPECT_EQ(w.fr.find(slot) == std::string_view::npos, w.en.find(slot) == std::string_view::npos)
          << slot;
    }
  }
}

TEST(MessageCatalogue, WordsNestedMessagesAndThePlaceSeparator) {
  // Messages nest as values: plist_a_value sits inside plist_unexpected, which sits inside
  // plist_fault with the line and column. word() has to resolve the innermost one in the same
  // language as the outermost. The " : " after the path is plain text, yet it becomes ": " in
  // English.
  const std::string text = "/x/a.glyphs : " +
                           message(MessageKey::plist_fault,
                                   {message(MessageKey::plist_unexpected,
                                            {"';'", message(MessageKey::plist_a_value)}),
                                    "3", "7"});
  EXPECT_EQ(word(text, false),
            "/x/a.glyphs : liste de propriétés invalide : ';' inattendu, attendu : une valeur "
            "(ligne 3, colonne 7)");
  EXPECT_EQ(word(text, true),
            "/x/a.glyphs: invalid property list: unexpected ';', expected a value at line 3 column 7");
  // Text that holds no encoded message comes back unchanged.
  EXPECT_EQ(word("plain", true), "plain");
  // A hostile name nested far deeper than any message is worded to a bound.
  std::string deep;
  // Writes the encoding by hand: 100,000 messages, each opened inside the one before, then as many
  // closing bytes. Recursion without a limit could exhaust the stack here.
  for (int i = 0; i < 100000; ++i) deep += "\x1E" "json_quoted" "\x1F";
  deep += std::string(100000, '\x1D');
  const std::string worded = word(deep, true);
  // The outer levels are worded, each adding its opening backtick, and no 0x1E marker may remain
  // in the output, even from levels past the bound.
  EXPECT_EQ(worded.rfind("````````````````", 0), 0u);
  EXPECT_EQ(worded.find('\x1E'), std::string::npos);
}

// The words that tell one language from the other in these messages.
const char* const kFrenchWords[] = {"introuvable", "dossier", "fichier", "accès", "refusé", "ligne",
                                    "format non", "tronqué", "position", "inattendu", "attendu",
                                    "glyphe", "hors limites", "au plus", "fonte", "aucun", "axe ",
                                    "étiquette", "compilée", "contexte", "invalide", "champ",
                                    "manquant", "variante", "colonne", "objet", "texte", "symbole"};
// The trailing characters matter: "invalid " does not match inside "invalide", "font " does not
// match inside "fonte", and glyph followed by a quote does not match inside "glyphe". A new entry
// must likewise not occur in correct text of the other language.
const char* const kEnglishWords[] = {"not found", "folder", "file ", "permission", "denied", "line",
                                     "unknown", "truncated", "offset", "expected", "missing",
                                     "glyph \"", "out of bounds", "at most", "font ", "no master",
                                     "axis", "invalid tag", "could not be built", "invalid ",
                                     "field", "column", "object", "string", "last symbol", "one of"};

// The process id in the name keeps test runs that overlap apart. The caller removes the folder.
fs::path scratch() {
  fs::path dir = fs::temp_directory_path() / ("tv-messages-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  return dir;
}

// Binary mode keeps the bytes exactly as given, and the temporary stream closes the file before
// the function returns.
void write(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// The message of a failing open. Root reads any file whatever its
// permissions: then the open runs in a child that has become "nobody".
std::optional<std::string> open_failure(const fs::path& path) {
  // Permission bits already apply to an ordinary user, so the open can run in this process. An
  // open that succeeds gives no message.
  if (::geteuid() != 0) {
    const Result<FontSession> r = open_font_session({path}, false);
    if (r.ok()) return std::nullopt;
    return r.message();
  }
  // After the fork the child has its own memory, so its message can only come back through a pipe.
  int pipe_ends[2];
  if (::pipe(pipe_ends) != 0) return std::nullopt;
  const pid_t child = ::fork();
  // The child reports by exit code: 0 when the open failed as expected and its message was sent, 1
  // when the open succeeded, 2 when it could not change user, 3 when the write failed. It leaves
  // with _exit so that it does not run the parent's exit handlers or flush its copied buffers.
  if (child == 0) {
    ::close(pipe_ends[0]);
    // The group goes first: once the user is no longer root, the process may not change its group.
    if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(2);
    const Result<FontSession> r = open_font_session({path}, false);
    if (!r.ok()) {
      const std::string& m = r.message();
      if (::write(pipe_ends[1], m.data(), m.size()) < 0) ::_exit(3);
    }
    ::_exit(r.ok() ? 1 : 0);
  }
  ::close(pipe_ends[1]);
  std::string message;
  char buffer[512];
  // The read reaches its end only when every write end is closed, which is why the parent closes
  // its own copy first. Reading before waiting also means the child cannot stay blocked on a full
  // pipe.
  for (ssize_t n; (n = ::read(pipe_ends[0], buffer, sizeof buffer)) > 0;) message.append(buffer, static_cast<std::size_t>(n));
  ::close(pipe_ends[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  // Codes 1 to 3, or death by a signal, give no message, and the caller's assertion then fails.
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
  return message;
}

// A line the library writes to standard error itself, from any thread,
// speaks the language the interface last set.
TEST(MessageCatalogue, LibraryLinesOnStandardErrorFollowTheInterfaceLanguage) {
  for (const bool english : {true, false}) {
    set_terminal_language(english);
    testing::internal::CaptureStderr();
    // The language is set on the test's thread and the line written from another, so a setting
    // kept per thread would fail here. The join makes sure the line is out before the capture is
    // read.
    std::thread([] { write_terminal_line(message(MessageKey::ink_fit_stalled)); }).join();
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              english ? "optimised fitting stuck on a silhouette: subdividing from now on\n"
                      : "ajustement optimisé bloqué sur une silhouette : subdivision pour la suite\n");
  }
}

// A coordinate a TrueType font cannot hold stops the build before the
// compiler, whose own text would name no glyph, in English only.
TEST(MessageCatalogue, BuildPastTrueTypeLimitsNamesTheGlyphInEachLanguage) {
  Font f = default_font();
  Glyph g = new_glyph("Eacute", 0xC9);
  Layer layer;
  layer.width = 600;
  Contour c;
  c.closed = true;
  // Only the third point is out of range: 40000 is more than 32,767. The other coordinates are
  // well within it, so the message can only be about that one.
  for (auto [x, y] : {std::pair{0.0, 0.0}, {0.0, 700.0}, {40000.0, 700.0}, {500.0, 0.0}}) {
    c.nodes.push_back(Node{x, y, NodeKind::Line, false, false, {}, {}});
  }
  layer.contours.push_back(c);
  g.layers.emplace(f.masters.front().id, layer);
  f.glyphs.push_back(g);
  // The glyph was pushed straight into the vector, so the index is brought up to date before the
  // build.
  rebuild_glyph_index(f);
  const BuildResult r = compile_font(f);
  ASSERT_FALSE(r.ok());
  // One failed build serves both languages, since the result keeps the encoded message. The limit
  // is grouped in each language's way, "32 767" and "32,767", while the measured value stays
  // plain.
  EXPECT_EQ(word(r.message(), false),
            "glyphe « Eacute » : coordonnée 40000 hors de ce que tient une fonte TrueType (±32 767)");
  EXPECT_EQ(word(r.message(), true),
            "glyph \"Eacute\": coordinate 40000 beyond what a TrueType font holds (±32,767)");
}

// 65,535 glyphs to export and no ".notdef": the compiler adds one and then
// stops on a packing error of its own; the build counts that glyph and says
// so, in each language. Refused before anything is compiled, so it is quick.
TEST(MessageCatalogue, GlyphsPastTheFontWithTheAddedNotdefInEachLanguage) {
  Font f = default_font();
  f.glyphs.clear();
  f.glyphs.reserve(65535);
  // Names run from g0 to g65534, which makes 65,535 glyphs. With the added .notdef the total is
  // 65,536, one too many, and the message names the last glyph of the list.
  for (int i = 0; i < 65535; ++i) {
    Glyph g = new_glyph("g" + std::to_string(i));
    // An empty layer is enough, because the count is refused before any outline matters.
    g.layers.emplace(f.masters.front().id, Layer{});
    f.glyphs.push_back(std::move(g));
  }
  rebuild_glyph_index(f);
  const BuildResult r = compile_font(f);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(word(r.message(), false),
            "glyphe « g65534 » : 65536 glyphes à exporter avec le .notdef que la compilation ajoute, "
            "plus que les 65 535 que tient une fonte TrueType");
  EXPECT_EQ(word(r.message(), true),
            "glyph \"g65534\": 65536 glyphs to export with the .notdef the build adds, more than the "
            "65,535 a TrueType font holds");
}

// A name the UFO cannot hold is refused by name, its control character
// shown as a code point, never left out of the font with its characters.
TEST(MessageCatalogue, AGlyphNameWithAControlCharacterIsRefusedByName) {
  Font f = default_font();
  // The tab inside the name is U+0009, which the message has to show as <U+0009>.
  Glyph g = new_glyph("a\tb", 0x61);
  Layer layer;
  layer.width = 600;
  g.layers.emplace(f.masters.front().id, layer);
  f.glyphs.push_back(g);
  Glyph composite = new_glyph("c", 0x63);
  Layer with_component;
  with_component.width = 600;
  // The bytes C2 85 are the UTF-8 form of U+0085, a control character outside ASCII. The name has
  // to be decoded to find it; comparing single bytes with 0x20 would miss it.
  with_component.components.push_back(Component{"d\xC2\x85", identity_xform});
  composite.layers.emplace(f.masters.front().id, with_component);
  f.glyphs.push_back(composite);
  rebuild_glyph_index(f);
  // Both glyphs are at fault, and the first in the font's order is the one reported.
  BuildResult r = compile_font(f);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(word(r.message(), false),
            "glyphe « a<U+0009>b » : son nom contient le caractère de contrôle U+0009, qu'une source UFO "
            "ne peut pas tenir");
  EXPECT_EQ(word(r.message(), true),
            "glyph \"a<U+0009>b\": its name holds the control character U+0009, which a UFO source "
            "cannot hold");
  // The composite was pushed last, so the glyph with the tab is second from the end. Once it is
  // not exported its name is no longer checked, and the build goes on to the fault in the
  // composite.
  f.glyphs[f.glyphs.size() - 2].export_ = false;  // left out: nothing is lost
  r = compile_font(f);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(word(r.message(), true),
            "glyph \"c\": the name of its component \"d<U+0085>\" holds the control character U+0085, "
            "which a UFO source cannot hold");
}

// The compiler's own text names a UFO that does not exist, in English only.
TEST(MessageCatalogue, AMissingIncludeIsSaidInEachLanguage) {
  // Only a path is made here. The folder is never created, so the include cannot be found.
  const fs::path folder = fs::temp_directory_path() / ("tv-missing-include-" + std::to_string(::getpid()));
  Font f = default_font();
  Glyph g = new_glyph("a", 0x61);
  Layer layer;
  layer.width = 600;
  g.layers.emplace(f.masters.front().id, layer);
  f.glyphs.push_back(g);
  f.features = "include(kern.fea);\n";
  f.feature_include_folder = folder;
  rebuild_glyph_index(f);
  const BuildResult r = compile_font(f);
  ASSERT_FALSE(r.ok());
  // The message gives the name as the features wrote it and also the full path where it was looked
  // for.
  const std::string path = (folder / "kern.fea").string();
  EXPECT_EQ(word(r.message(), false),
            "les features de la fonte : le fichier « kern.fea » que nomme include() est introuvable (" + path + ")");
  EXPECT_EQ(word(r.message(), true),
            "the font's features: the file \"kern.fea\" that include() names is not found (" + path + ")");
}

TEST(MessageCatalogue, FailingOpensReadInEachLanguageWithNoWordOfTheOther) {
  const fs::path dir = scratch();
  fs::permissions(dir, fs::perms::all);  // a child that is not root reaches in
  fs::create_directories(dir / "Plain");
  fs::create_directories(dir / "Empty.ufo");
  std::string ttf;
  {
    std::ifstream in(fs::path(TV_FIXTURES) / ".." / ".." / "assets" / "fonts" / "DejaVuSans.ttf",
                     std::ios::binary);
    ttf.assign(std::istreambuf_iterator<char>(in), {});
  }
  // An asset that could not be read would leave the string empty, and the truncated and locked
  // cases would then fail for the wrong reason.
  ASSERT_GT(ttf.size(), 1000u);
  // The first 200 bytes keep the start of the font, whose offsets now point past the end of the
  // file.
  write(dir / "Cut.ttf", ttf.substr(0, 200));
  fs::create_directories(dir / "Broken.ufo");
  write(dir / "Broken.ufo" / "metainfo.plist", "<plist>\n<dict><key>formatVersion</key>\n</dict></plist>");
  write(dir / "Broken.glyphs", "{\n.formatVersion = 3;\nunitsPerEm = ;\n}\n");
  // A complete font, so that its permissions are the only reason for the open to fail.
  write(dir / "Locked.ttf", ttf);
  ::chmod((dir / "Locked.ttf").c_str(), 0);
  // Wraps a layer in the smallest document around it. It puts 44 characters before the layer, and
  // these count in the columns expected below.
  const auto glyph_layer = [](const std::string& layer) {
    return R"({"glyphs": [{"name": "g", "layers": {"m01": )" + layer + "}}]}";
  };
  write(dir / "BadJson.tarvenel", "{\"glyphs\": [\n  {\"name\": \"a\"},\n  }\n");
  // The position is that of the value itself: the 5 is the 14th character.
  write(dir / "WrongType.tarvenel", "{\"features\": 5}");
  // A missing field can be known only when its object ends, so the fault is placed at the closing
  // brace, column 20.
  write(dir / "MissingField.tarvenel", "{\"axes\": [{\"max\": 2}]}");
  // The quote that opens "Bend" is the 67th character of the layer, and 44 + 67 gives the expected
  // column 111.
  write(dir / "UnknownVariant.tarvenel",
        glyph_layer(R"({"contours": [{"closed": true, "nodes": [{"x": 0, "y": 0, "kind": "Bend"}]}]})"));
  // Two symbols before the padding carry one byte, so the last four bits of the second must be
  // zero. R has the value 17, binary 010001, which leaves a bit set. The message reports R as byte
  // 82 at offset 1.
  write(dir / "BadBase64.tarvenel",
        glyph_layer(R"({"image": {"w": 1, "h": 1, "png": "QR==", "x": 0, "y": 0, "scale": 1}})"));
  // 1e308 still fits a double, so the number itself parses. It is the limit on coordinates,
  // ±1000000, that refuses it.
  write(dir / "Hostile.tarvenel",
        R"({"glyphs": [{"name": "g", "layers": {"m01": {"contours": [{"closed": true, "nodes": )"
        R"([{"x": 0, "y": 0, "kind": "Line"}, {"x": 1e308, "y": 0, "kind": "Line"}]}]}}}]})");

  struct Case {
    const char* what;
    fs::path path;
    const char* fr;  // what follows "{path} : "
    const char* en;  // what follows "{path}: "
  };
  const Case cases[] = {
      {"missing folder", dir / "Missing.ufo", "dossier introuvable", "folder not found"},
      {"missing file", dir / "Missing.ttf", "fichier ou dossier introuvable", "no such file or folder"},
      {"plain folder", dir / "Plain", "format non reconnu", "unknown format"},
      {"empty UFO", dir / "Empty.ufo", "fichier ou dossier introuvable", "no such file or folder"},
      {"truncated TTF", dir / "Cut.ttf", "fichier tronqué : une position sort du fichier",
       "truncated file: an offset lies outside the file"},
      {"broken Glyphs file", dir / "Broken.glyphs",
       "liste de propriétés invalide : ';' inattendu, attendu : une valeur (ligne 3, colonne 14)",
       "invalid property list: unexpected ';', expected a value at line 3 column 14"},
      {"broken UFO file", dir / "Broken.ufo", "ligne 2, colonne 7 : clé « formatVersion » sans valeur",
       "line 2, column 7: key \"formatVersion\" without a value"},
      {"permission denied", dir / "Locked.ttf", "accès refusé", "permission denied"},
      {"hostile number", dir / "Hostile.tarvenel",
       "glyphe « g » : coordonnée hors limites (1e+308 ; au plus ±1000000)",
       "glyph \"g\": coordinate out of bounds (1e+308; at most ±1000000)"},
      {"bad JSON", dir / "BadJson.tarvenel", "valeur attendue (ligne 3, colonne 3)",
       "expected a value at line 3 column 3"},
      {"wrong type", dir / "WrongType.tarvenel", "type invalide : un nombre, attendu : un texte (ligne 1, colonne 14)",
       "invalid type: a number, expected a string at line 1 column 14"},
      {"missing field", dir / "MissingField.tarvenel", "champ « tag » manquant dans Axis (ligne 1, colonne 20)",
       "missing field `tag` in Axis at line 1 column 20"},
      {"unknown variant", dir / "UnknownVariant.tarvenel",
       "variante « Bend » inconnue, attendu l'une de : « Move », « Line », « Curve », « Off » (ligne 1, colonne 111)",
       "unknown variant `Bend`, expected one of `Move`, `Line`, `Curve`, `Off` at line 1 column 111"},
      {"bad base64", dir / "BadBase64.tarvenel",
       "base64 : dernier symbole 82 invalide à la position 1 (ligne 1, colonne 79)",
       "Invalid last symbol 82, offset 1. at line 1 column 79"},
  };
  // A failed build reaches the user as the context's fallback and the
  // build's own reason, worded in the same way.
  Font no_master;
  // With no master and no glyph either, the missing master is reported first.
  no_master.masters.clear();
  Font no_glyph;
  // One master gets the build past that first check, so it stops at the missing glyphs.
  no_glyph.masters.assign(1, Master{});
  Font bad_tag;
  bad_tag.masters.push_back(Master{});
  bad_tag.axes.push_back(Axis{});
  bad_tag.axes.back().name = "Graisse";
  // Two characters where a tag needs four. This font has no glyph either, so the expected message
  // also shows that axes are checked before glyphs are counted.
  bad_tag.axes.back().tag = "wg";
  struct Built {
    const char* what;
    std::string text;
    const char* fr;
    const char* en;
  };
  // Each text is still encoded at this point; the loop words it. The interpolation row puts a
  // message in the middle of an ordinary value, so its " : " has to change with the language just
  // as the one after a path does. The columns follow the same counting as for the files: the
  // repeated "family" starts at column 17, and 1e400, too large for a double, at column 14.
  const Built built[] = {
      {"no master", compile_font(no_master).message(), "la fonte n'a aucun master", "the font has no master"},
      {"no glyph", compile_font(no_glyph).message(), "la fonte ne contient aucun glyphe à exporter",
       "the font holds no glyph to export"},
      {"axis tag", compile_font(bad_tag).message(),
       "axe « Graisse » : étiquette « wg » invalide (quatre caractères ASCII imprimables attendus, espaces à la "
       "fin seulement)",
       "axis \"Graisse\": invalid tag \"wg\" (four printable ASCII characters expected, spaces only at the end)"},
      {"interpolation", message(MessageKey::build_not_interpolable,
                                {"1", "a (Bold : " + message(MessageKey::interp_contour_count, {"1", "2"}) + ")"}),
       "1 glyphe(s) non interpolable(s) : a (Bold : 1 contours contre 2)",
       "1 glyph(s) cannot be interpolated: a (Bold: 1 contours against 2)"},
      // A review file and a settings file that do not read (a broken
      // settings file is passed over in silence: its fault is for logs).
      {"broken review", parse_review_text("{\"family\": \"A\", \"family\": \"B\"}").message(),
       "champ « family » répété (ligne 1, colonne 17)", "duplicate field `family` at line 1 column 17"},
      {"settings language", read_settings_text("{\"lang\": \"De\"}").message(),
       "variante « De » inconnue, attendu : « Fr » ou « En » (ligne 1, colonne 10)",
       "unknown variant `De`, expected `Fr` or `En` at line 1 column 10"},
      {"settings too long", read_settings_text("[\"Fr\", \"Dark\", [], 1, 2, true, true, true, 9]").message(),
       "longueur invalide 9, attendu : struct Settings à 8 éléments (ligne 1, colonne 44)",
       "invalid length 9, expected struct Settings with 8 elements at line 1 column 44"},
      {"settings size", read_settings_text("{\"window_w\": 1e400}").message(),
       "nombre hors limites : 1e400 (ligne 1, colonne 14)", "number out of range: 1e400 at line 1 column 14"},
      {"context fallback", message(MessageKey::build_context_failed),
       "la fonte n'a pas pu être compilée pour le contexte", "the font could not be built for the context"},
  };
  for (const Built& b : built) {
    SCOPED_TRACE(b.what);
    const std::string fr = word(b.text, false), en = word(b.text, true);
    EXPECT_EQ(fr, b.fr);
    EXPECT_EQ(en, b.en);
    // An exact match already settles these texts. The word lists catch an expected wording that
    // was itself written with words of the other language.
    for (const char* w : kEnglishWords) EXPECT_EQ(fr.find(w), std::string::npos) << w << " in " << fr;
    for (const char* w : kFrenchWords) EXPECT_EQ(en.find(w), std::string::npos) << w << " in " << en;
    EXPECT_FALSE(has_accent(en)) << en;
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Files are opened only here, after the whole table is built, so the files and their
    // permissions must stay in place until the loop ends.
    const std::optional<std::string> failure = open_failure(c.path);
    ASSERT_TRUE(failure);
    // As the status line and the dialog show it: the path named once.
    const std::string shown = open_failure_text({c.path.string()}, *failure);
    const std::string fr = word(shown, false), en = word(shown, true);
    EXPECT_NE(fr.find(c.path.filename().string()), std::string::npos) << fr;
    EXPECT_NE(en.find(c.path.filename().string()), std::string::npos) << en;
    if (*c.fr) {
      // Only the ending is compared, since what comes before it is the path, which depends on the
      // machine and the process.
      EXPECT_EQ(fr.substr(fr.size() - std::string_view(c.fr).size()), c.fr) << fr;
    }
    if (*c.en) {
      EXPECT_EQ(en.substr(en.size() - std::string_view(c.en).size()), c.en) << en;
    }
    // Past the scratch folder's name: file names and the messages.
    const std::string fr_text = fr.substr(dir.string().size()), en_text = en.substr(dir.string().size());
    // The scratch path is cut off because a temporary folder's name could contain a listed word.
    // The file names stay in, and the search is case-sensitive: "MissingField" does not match
    // "missing" or "field". Names for new cases should keep their capitals.
    for (const char* w : kEnglishWords) EXPECT_EQ(fr_text.find(w), std::string::npos) << w << " in " << fr;
    for (const char* w : kFrenchWords) EXPECT_EQ(en_text.find(w), std::string::npos) << w << " in " << en;
    EXPECT_FALSE(has_accent(en_text)) << en;
    // Searched in the whole text, so it also covers the separator after the path, which must have
    // lost its French space.
    EXPECT_EQ(en.find(" : "), std::string::npos) << en;
  }
  // The locked file goes too, since deleting depends on the folder's permissions and not on the
  // file's. An assertion that fails earlier leaves the folder behind.
  fs::remove_all(dir);
}

}  // namespace
}  // namespace messages_test
}  // namespace tv
