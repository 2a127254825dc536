#include "util/settings_text.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "util/error.h"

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

TEST(SettingsTextTest, OperatorFilesInUtf16WithoutTheirMarkAreTold) {
  // "[Path]\r\nA=路径" without the mark, in both byte orders.
  const std::string le("[\0P\0a\0t\0h\0]\0\r\0\n\0A\0=\0\xEF\x8D\x84\x5F", 24);
  const std::string be("\0[\0P\0a\0t\0h\0]\0\r\0\n\0A\0=\x8D\xEF\x5F\x84", 24);
  EXPECT_EQ(DecodeOperatorText(le, "run.ini").text, kUtf8);
  EXPECT_EQ(DecodeOperatorText(be, "run.ini").text, kUtf8);
  // Text without NUL bytes stays as it is; with a mark it is read as the mark says.
  EXPECT_EQ(DecodeOperatorText(kUtf8, "run.ini").encoding, TextEncoding::kPlain);
  EXPECT_EQ(DecodeOperatorText("\xFF\xFE" + le, "run.ini").text, kUtf8);
}

TEST(SettingsTextTest, OperatorFilesThatAreNoTextAreRefusedNamingTheFile) {
  const struct {
    std::string bytes;
    const char* says;
  } cases[] = {
      {std::string("[Path]\0\0", 8), "不是可读的文本"},             // NULs as many even as odd
      {std::string("A\0B\0C", 5), "不是可读的文本"},                // odd byte count
      {std::string("A\0\0\0", 4), "不是可读的文本"},                // a NUL character in UTF-16
      {std::string("\xEF\xBB\xBF[Path]\0", 10), "不是可读的文本"},  // a NUL character after a mark
      {std::string("\xEF\xBB\xBF\xFF"), "字节顺序标记"},            // mark, then invalid UTF-8
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.bytes));
    try {
      DecodeOperatorText(c.bytes, "dir/run.ini");
      ADD_FAILURE() << "no error";
    } catch (const Error& e) {
      EXPECT_NE(std::string(e.what()).find("dir/run.ini"), std::string::npos) << e.what();
      EXPECT_NE(std::string(e.what()).find(c.says), std::string::npos) << e.what();
    }
  }
}

}  // namespace
}  // namespace zun
