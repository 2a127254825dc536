#include "util/settings_text.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace zun {
namespace {

// "[Path]\r\nA=路径" in each form a Windows editor saves it.
const std::string kUtf8 = "[Path]\r\nA=\xE8\xB7\xAF\xE5\xBE\x84";

struct EncodedCase {
  const char* name;
  std::string bytes;
  TextEncoding encoding;
};
void PrintTo(const EncodedCase& c, std::ostream* os) { *os << c.name; }

class SettingsTextTest : public ::testing::TestWithParam<EncodedCase> {};

TEST_P(SettingsTextTest, DecodesToUtf8AndEncodesBackToTheSameBytes) {
  const EncodedCase& c = GetParam();
  std::optional<DecodedText> decoded = DecodeSettingsText(c.bytes);
  ASSERT_TRUE(decoded);
  EXPECT_EQ(decoded->encoding, c.encoding);
  EXPECT_EQ(decoded->text, kUtf8);
  EXPECT_EQ(EncodeSettingsText(decoded->text, decoded->encoding), c.bytes);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SettingsTextTest,
    ::testing::Values(
        EncodedCase{"Utf8WithoutMark", kUtf8, TextEncoding::kPlain},
        EncodedCase{"Utf8WithMark", "\xEF\xBB\xBF" + kUtf8, TextEncoding::kUtf8Bom},
        EncodedCase{"Utf16Le",
                    std::string("\xFF\xFE[\0P\0a\0t\0h\0]\0\r\0\n\0A\0=\0\xEF\x8D\x84\x5F", 26),
                    TextEncoding::kUtf16Le},
        EncodedCase{"Utf16Be",
                    std::string("\xFE\xFF\0[\0P\0a\0t\0h\0]\0\r\0\n\0A\0=\x8D\xEF\x5F\x84", 26),
                    TextEncoding::kUtf16Be}),
    [](const ::testing::TestParamInfo<EncodedCase>& info) { return info.param.name; });

TEST(SettingsTextTest, PlainGbkStaysAsItIs) {
  const std::string gbk = "A=\xC2\xB7\xBE\xB6";  // 路径 in GBK
  std::optional<DecodedText> decoded = DecodeSettingsText(gbk);
  ASSERT_TRUE(decoded);
  EXPECT_EQ(decoded->encoding, TextEncoding::kPlain);
  EXPECT_EQ(decoded->text, gbk);
}

TEST(SettingsTextTest, CharactersBeyondTheBasicPlaneUseSurrogatePairs) {
  const std::string utf8 = "\xF0\x9F\x98\x80";  // U+1F600
  const std::string utf16 = std::string("\xFF\xFE\x3D\xD8\x00\xDE", 6);
  EXPECT_EQ(EncodeSettingsText(utf8, TextEncoding::kUtf16Le), utf16);
  EXPECT_EQ(DecodeSettingsText(utf16)->text, utf8);
}

TEST(SettingsTextTest, TextThatDoesNotDecodeAfterItsMarkIsRefused) {
  for (const std::string& bytes : {
           std::string("\xEF\xBB\xBF\xFF"),             // UTF-8 mark, then invalid UTF-8
           std::string("\xFF\xFE\x41", 3),              // odd byte count
           std::string("\xFF\xFE\x00\xDC", 4),          // a low surrogate alone
           std::string("\xFF\xFE\x3D\xD8\x41\x00", 6),  // a high surrogate without its pair
           std::string("\xFF\xFE\x41\x00\x00\x00", 6),  // a NUL character
       }) {
    EXPECT_FALSE(DecodeSettingsText(bytes)) << ::testing::PrintToString(bytes);
  }
}

}  // namespace
}  // namespace zun
