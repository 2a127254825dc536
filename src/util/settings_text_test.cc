#include "util/settings_text.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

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

// Text without a mark: read in the one encoding it is valid in, or as the operator says; text
// that reads as two different texts is refused, naming its first such line with both readings.
TEST(SettingsTextTest, PlainTextIsReadOnlyWhenItsEncodingIsClear) {
  const std::string gbk_only = "A=\xC2\xB7\xBE\xB6";                       // 路径 in GBK
  const std::string utf8_only = "A=\xE6\x9C\x8D\xE5\x8A\xA1\xE5\x99\xA8";  // 服务器 in UTF-8
  // SavePath=D:\专业\ saved as GBK: D7 A8 D2 B5, which is UTF-8 too ("\u05E8\u04B5").
  const std::string both = "[Merge]\r\nSavePath=D:\\\xD7\xA8\xD2\xB5\\\r\n";
  const std::string both_as_gbk = "[Merge]\r\nSavePath=D:\\专业\\\r\n";
  const std::string both_as_utf8 = "[Merge]\r\nSavePath=D:\\\u05E8\u04B5\\\r\n";
  const std::string neither = gbk_only + "\n" + utf8_only + "\n";  // one line of each
  const std::string neither_bad = gbk_only + "\n" + utf8_only + "\n" + both + "\xFF\n";
  using P = PlainEncoding;
  using M = MixedLines;
  const struct {
    const char* name;
    std::string bytes;
    P plain;
    M mixed;
    std::string text;  // expected, or "" when refused with `says`
    std::vector<std::string> says;
  } cases[] = {
      {"ascii", "[Path]\r\nA=b\r\n", P::kEither, M::kRefuse, "[Path]\r\nA=b\r\n", {}},
      {"gbk only", gbk_only, P::kEither, M::kRefuse, "A=路径", {}},
      {"utf-8 only", utf8_only, P::kEither, M::kRefuse, "A=服务器", {}},
      {"both",
       both,
       P::kEither,
       M::kRefuse,
       "",
       {"dir/run.ini: 第 2 行", "按 UTF-8 读作 \"SavePath=D:\\\u05E8\u04B5\\\"",
        "按 GBK 读作 \"SavePath=D:\\专业\\\"", "字节顺序标记", "--settings-encoding gbk",
        "--settings-encoding utf-8"}},
      {"both, each line", both, P::kEither, M::kEachLine, "", {"第 2 行", "专业"}},
      {"both, said gbk", both, P::kGbk, M::kRefuse, both_as_gbk, {}},
      {"both, said utf-8", both, P::kUtf8, M::kRefuse, both_as_utf8, {}},
      {"utf-8 said gbk",
       "x\r\n" + utf8_only,
       P::kGbk,
       M::kRefuse,
       "",
       {"第 2 行不是有效的 GBK 文本"}},
      {"gbk said utf-8", gbk_only, P::kUtf8, M::kRefuse, "", {"第 1 行不是有效的 UTF-8 文本"}},
      {"mark over what was said",
       "\xEF\xBB\xBF" + both_as_utf8,
       P::kGbk,
       M::kRefuse,
       both_as_utf8,
       {}},
      {"neither", neither, P::kEither, M::kRefuse, "", {"既不是有效的 UTF-8 也不是有效的 GBK"}},
      {"neither, each line", neither, P::kEither, M::kEachLine, "A=路径\nA=服务器\n", {}},
      {"neither, a line of both", neither_bad, P::kEither, M::kEachLine, "", {"第 4 行", "专业"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      const std::string text = DecodeOperatorTextToUtf8(c.bytes, "dir/run.ini", c.plain, c.mixed);
      EXPECT_TRUE(c.says.empty()) << "accepted as " << text;
      EXPECT_EQ(text, c.text);
    } catch (const Error& e) {
      EXPECT_FALSE(c.says.empty()) << e.what();
      for (const std::string& part : c.says) {
        EXPECT_NE(std::string(e.what()).find(part), std::string::npos) << e.what();
      }
    }
  }
}

}  // namespace
}  // namespace zun
