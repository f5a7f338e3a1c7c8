// Number values in feature code become each master's numbers, as the
// designer's build writes them.
#include "core/features/number_values.h"

#include <gtest/gtest.h>

namespace tv {
namespace number_values_test {
namespace {

TEST(NumberValues, EachTokenAsTheDesignersBuildWritesIt) {
  const std::map<std::string, double> numbers{{"belowmarkdrop", 20}, {"gap", -7.5}, {"wide", 3}};
  struct Case {
    const char* text;
    const char* expected;
  };
  const Case cases[] = {
      {"pos a <0 $belowmarkdrop 0 0>;", "pos a <0 20 0 0>;"},
      {"pos a <$gap 0 0 0>;", "pos a <-7.5 0 0 0>;"},
      {"pos a ${belowmarkdrop * 2 - 10};", "pos a 30;"},
      {"pos a ${(belowmarkdrop + wide) / 2};", "pos a 11;"},  // 11.5, its integer part
      {"pos a ${gap};", "pos a -7;"},                         // toward zero
      {"pos a ${-gap * 2};", "pos a 15;"},
      {"$belowmarkdrop$wide", "203"},
      {"$belowmarkdropx", "$belowmarkdropx"},  // another name, unknown
      {"$unknown ${unknown + 1} ${1 / 0} ${2 +} ${} $", "$unknown ${unknown + 1} ${1 / 0} ${2 +} ${} $"},
      {"sub a by $[name like \"a.*\"];", "sub a by $[name like \"a.*\"];"},
      {"# no tokens\nfeature liga { sub f i by f_i; } liga;\n", "# no tokens\nfeature liga { sub f i by f_i; } liga;\n"},
      {"${wide}\n$wide", "3\n3"},  // lines stay where they were
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(expand_number_values(c.text, numbers), c.expected);
  }
}

TEST(NumberValues, NoNumbersLeaveTheTextAsItIs) {
  EXPECT_EQ(expand_number_values("pos a <0 $x 0 0>;", {}), "pos a <0 $x 0 0>;");
}

}  // namespace
}  // namespace number_values_test
}  // namespace tv
