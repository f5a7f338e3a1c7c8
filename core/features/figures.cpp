/*
 * Turns the digit glyphs a font has into substitution rules. figures() finds the digits present,
 * variant() their suffixed forms, and the rule lines go to work.add_block. Style pairs travel in a
 * FigureStyles value, so collecting and writing them are separate steps. Fractions and ordinals
 * share the @FIG class in work.prelude: add_fractions writes it without looking for an earlier
 * one, so add_ordinals, which does look, has to run after it.
 */
#include "core/features/figures.h"

#include "core/features/feature_text.h"

namespace tv::features {

namespace {

constexpr std::string_view figure_names[] = {"zero", "one", "two",   "three", "four",
                                             "five", "six", "seven", "eight", "nine"};

std::vector<std::string> figures(const AutoWork& work) {
  std::vector<std::string> out;
  for (std::string_view f : figure_names) {
    if (work.exists(f)) out.emplace_back(f);
  }
  return out;
}

std::optional<std::string> variant(const AutoWork& work, std::string_view figure,
                                   std::string_view suffix) {
  std::string name = std::string(figure) + "." + std::string(suffix);
  if (!work.exists(name)) return std::nullopt;
  return name;
}

std::string figure_class(std::string_view name, const std::vector<std::string>& members) {
  return std::string(name) + " = [" + join_texts(members, " ") + "];";
}

}  // namespace

std::optional<std::string> numr_variant(const AutoWork& work, std::string_view figure) {
  return variant(work, figure, "numr");
}

std::optional<std::string> dnom_variant(const AutoWork& work, std::string_view figure) {
  return variant(work, figure, "dnom");
}

FigureStyles collect_figure_styles(const AutoWork& work) {
  FigureStyles out;
  for (const std::string& f : figures(work)) {
    std::optional<std::string> osf = variant(work, f, "osf");
    std::optional<std::string> tf = variant(work, f, "tf");
    std::optional<std::string> tosf = variant(work, f, "tosf");
    // The plain digit counts as proportional lining, and each pair is entered both ways: two.osf
    // gives two to two.osf in onum and the way back in lnum.
    if (osf) {
      out.onum.emplace_back(f, *osf);
      out.lnum.emplace_back(*osf, f);
    }
    // Tabular digits change style among themselves, so both forms are needed: two.tf without
    // two.tosf gets no onum rule.
    if (tf && tosf) {
      out.onum.emplace_back(*tf, *tosf);
      out.lnum.emplace_back(*tosf, *tf);
    }
    if (tf) {
      out.tnum.emplace_back(f, *tf);
      out.pnum.emplace_back(*tf, f);
    }
    if (osf && tosf) {
      out.tnum.emplace_back(*osf, *tosf);
      out.pnum.emplace_back(*tosf, *osf);
    }
  }
  return out;
}

void add_fractions(AutoWork& work) {
  std::vector<std::string> figs = figures(work);
  std::vector<std::string> numerators, denominators;
  for (const std::string& f : figs) {
    if (std::optional<std::string> n = numr_variant(work, f)) numerators.push_back(*n);
    if (std::optional<std::string> d = dnom_variant(work, f)) denominators.push_back(*d);
  }
  // Classes replace each other member by member, so one missing form drops the whole feature. Each
  // digit adds at most one name to a list, hence equal sizes also mean equal order. Returning here
  // leaves the prelude untouched.
  if (figs.empty() || numerators.size() != figs.size() || denominators.size() != figs.size()) return;
  work.prelude.push_back(figure_class("@FIG", figs));
  work.prelude.push_back(figure_class("@FIG_NUMR", numerators));
  work.prelude.push_back(figure_class("@FIG_DNOM", denominators));
  std::string separator;
  if (work.exists("fraction")) {
    separator = "fraction";
  } else if (work.exists("slash")) {
    separator = "slash";
  } else {
    return;
  }
  std::vector<std::string> lines;
  // Goes first so that the later rules meet a single separator: in 1/2 the slash is already
  // fraction when the digits are matched.
  if (separator == "fraction" && work.exists("slash")) lines.push_back("    sub slash by fraction;");
  // Numerators are found from the separator backwards, so that every digit
  // before it converts, not only the last one: a reverse chain.
  lines.push_back("    rsub @FIG' " + separator + " by @FIG_NUMR;");
  lines.push_back("    rsub @FIG' @FIG_NUMR by @FIG_NUMR;");
  lines.push_back("    sub " + separator + " @FIG' by @FIG_DNOM;");
  // Carries the change rightwards: in 1/34 the 3 converts after the separator, then the 4 because
  // a denominator now precedes it.
  lines.push_back("    sub @FIG_DNOM @FIG' by @FIG_DNOM;");
  work.add_block("frac", std::move(lines));
}

void add_figure_styles(AutoWork& work, const FigureStyles& styles) {
  work.add_block("lnum", substitution_lines(styles.lnum));
  work.add_block("onum", substitution_lines(styles.onum));
  work.add_block("pnum", substitution_lines(styles.pnum));
  work.add_block("tnum", substitution_lines(styles.tnum));
}

void add_ordinals(AutoWork& work) {
  std::vector<std::string> figs = figures(work);
  if (figs.empty() || (!work.exists("ordfeminine") && !work.exists("ordmasculine"))) return;
  bool has_class = false;
  for (const std::string& line : work.prelude) {
    // The space and equals sign keep @FIG_NUMR from passing for @FIG.
    if (line.starts_with("@FIG =")) has_class = true;
  }
  if (!has_class) work.prelude.push_back(figure_class("@FIG", figs));
  std::vector<std::string> lines;
  if (work.exists("ordfeminine") && work.exists("a")) lines.push_back("    sub @FIG a' by ordfeminine;");
  if (work.exists("ordmasculine") && work.exists("o")) lines.push_back("    sub @FIG o' by ordmasculine;");
  work.add_block("ordn", std::move(lines));
}

}  // namespace tv::features
