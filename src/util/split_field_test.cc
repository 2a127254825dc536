/*
 * Table-driven checks of SplitField: each named case gives a line, its two dividers and the
 * expected field and rest, and the suite uses the case names as test names.
 */
#include "util/split_field.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace zun {
namespace {

struct SplitFieldCase {
  const char* name;
  std::string line;
  char divider1;
  char divider2;
  std::string field;
  std::string rest;
};

// Failures name the case, not its bytes.
void PrintTo(const SplitFieldCase& c, std::ostream* os) { *os << c.name; }

class SplitFieldTest : public ::testing::TestWithParam<SplitFieldCase> {};

TEST_P(SplitFieldTest, Splits) {
  const SplitFieldCase& c = GetParam();
  // The dividers are passed as each case gives them, so BarAndTab and CommaAndTab check dividers
  // other than a space.
  SplitResult r = SplitField(c.line, c.divider1, c.divider2);
  EXPECT_EQ(r.field, c.field);
  EXPECT_EQ(r.rest, c.rest);
}

// TooLong and LongestAccepted sit on either side of the limit: "a " plus 20477 bytes is 20479
// bytes and is refused, while plus 20476 it is 20478 bytes and is split. CommaAndTab shows that
// bytes of 0x80 and above are field text like any other.
INSTANTIATE_TEST_SUITE_P(
    Cases, SplitFieldTest,
    ::testing::Values(
        SplitFieldCase{"Empty", "", ' ', '\t', "", ""},
        SplitFieldCase{"TooLong", "a " + std::string(20477, 'b'), ' ', '\t', "", ""},
        SplitFieldCase{"LongestAccepted", "a " + std::string(20476, 'b'), ' ', '\t', "a",
                       std::string(20476, 'b')},
        SplitFieldCase{"LeadingDividersSkipped", " \t \tab c", ' ', '\t', "ab", "c"},
        SplitFieldCase{"DividersOnly", " \t \t", ' ', '\t', "", ""},
        SplitFieldCase{"FieldToEnd", "abc", ' ', '\t', "abc", ""},
        SplitFieldCase{"DividerAtEnd", "abc\t", ' ', '\t', "abc", ""},
        SplitFieldCase{"RestKeepsFurtherDividers", "a \t b ", ' ', '\t', "a", "\t b "},
        SplitFieldCase{"EitherDividerEnds", "a\tb c", ' ', '\t', "a", "b c"},
        SplitFieldCase{"OtherCharactersAreText", "a,b c", ' ', '\t', "a,b", "c"},
        SplitFieldCase{"BarAndTab", "|Hum.DB|<==|Hum2.DB", '|', '\t', "Hum.DB", "<==|Hum2.DB"},
        SplitFieldCase{"CommaAndTab", "\xCA\xFD,name", ',', '\t', "\xCA\xFD", "name"}),
    [](const ::testing::TestParamInfo<SplitFieldCase>& info) { return info.param.name; });

}  // namespace
}  // namespace zun
