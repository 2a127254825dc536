#include "util/gbk.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace zun {
namespace {

using namespace std::string_literals;

struct PairCase {
  const char* name;
  std::string gbk;
  std::string utf8;
};

// Failures name the case, not its bytes.
void PrintTo(const PairCase& c, std::ostream* os) { *os << c.name; }

class GbkPairTest : public ::testing::TestWithParam<PairCase> {};

TEST_P(GbkPairTest, ConvertsBothWays) {
  const PairCase& c = GetParam();
  EXPECT_EQ(GbkToUtf8(c.gbk), c.utf8);
  EXPECT_EQ(Utf8ToGbk(c.utf8), c.gbk);
  EXPECT_TRUE(IsValidGbk(c.gbk));
  EXPECT_TRUE(IsValidUtf8(c.utf8));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, GbkPairTest,
    ::testing::Values(PairCase{"Empty", "", ""},
                      // The ASCII path must keep every byte, NUL included.
                      PairCase{"Ascii", "Abc \x01\x7F"s + '\0' + "z", "Abc \x01\x7F"s + '\0' + "z"},
                      PairCase{"ReportName", "\xD6\xD8\xC3\xFB\xC8\xCB\xCE\xEF.txt",
                               "重名人物.txt"},
                      PairCase{"Mixed",
                               "a\xCA\xFD"
                               "b\xBE\xDD",
                               "a数b据"},
                      // Code page 936 puts the euro sign at the single byte 0x80.
                      PairCase{"Euro", "\x80", "\xE2\x82\xAC"},
                      // The first user-defined area starts at AA A1 = U+E000.
                      PairCase{"UserDefinedArea", "\xAA\xA1", "\xEE\x80\x80"},
                      // A trail byte of 0x5C (the backslash) inside a double-byte character.
                      PairCase{"TrailBackslash", "\x81\x5C", "乗"}),
    [](const ::testing::TestParamInfo<PairCase>& info) { return info.param.name; });

TEST(GbkTest, InvalidGbkGivesNothing) {
  // (0xFF is not invalid: code page 936 maps it into the private use area.)
  for (std::string bad :
       {"\x81"s, "ab\x81"s, "\x81\x20"s, "\x81\x30"s, "\x81\x7F"s, "\xCA\xFD\x81"s}) {
    EXPECT_EQ(GbkToUtf8(bad), std::nullopt) << Printable(bad);
    EXPECT_FALSE(IsValidGbk(bad));
  }
}

TEST(GbkTest, InvalidOrUnmappableUtf8GivesNothing) {
  EXPECT_EQ(Utf8ToGbk("\xC3"), std::nullopt);   // cut short
  EXPECT_EQ(Utf8ToGbk("a\xFF"), std::nullopt);  // never valid
  EXPECT_FALSE(IsValidUtf8("\xE6\x95"));
  // Valid UTF-8 that GBK cannot hold: not convertible, still valid UTF-8.
  EXPECT_EQ(Utf8ToGbk("\xF0\x9F\x98\x80"), std::nullopt);
  EXPECT_TRUE(IsValidUtf8("\xF0\x9F\x98\x80"));
}

TEST(GbkTest, GbkOfLiteral) {
  EXPECT_EQ(Gbk("数据"), "\xCA\xFD\xBE\xDD");
  EXPECT_THROW(Gbk("\xF0\x9F\x98\x80"), std::logic_error);
}

TEST(GbkTest, PrintableShowsBytesThatDoNotConvert) {
  EXPECT_EQ(Printable("\xCA\xFD"), "数");
  EXPECT_EQ(Printable("a\xCA\xFD\x81 b\x81"), "a数\\x81 b\\x81");
}

}  // namespace
}  // namespace zun
