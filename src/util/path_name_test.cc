#include "util/path_name.h"

#include <gtest/gtest.h>
#if !defined(_WIN32)
#include <unicode/uchar.h>
#include <unicode/utf8.h>
#endif

#include <string>

#include "util/gbk.h"

namespace zun {
namespace {

using namespace std::string_literals;

TEST(PathNameTest, UnsafeNamesAreRefused) {
  for (const std::string& bad :
       {""s, "."s, ".."s, "a/b"s, "/abc"s, "a\\b"s, "..\\x"s, "../x"s, "a\0b"s, "\x81"s, "ab\x81"s,
        // A lead byte must not hide a separator: 0x2F is no GBK trail byte.
        "\x81/x"s}) {
    EXPECT_EQ(FileNameFromGbk(bad), std::nullopt) << '"' << bad << '"';
  }
}

TEST(PathNameTest, WindowsReservedCharactersAndDevicesAreRefusedEverywhere) {
  for (const std::string& bad :
       {"a:b"s, "x?y"s, "a<b"s, "a>b"s, "a\"b"s, "a|b"s, "a*b"s, "tab\there"s, "\x1F"s, "line\n"s,
        "aux"s, "AUX"s, "Con.x"s, "con.txt.bak"s, "nul "s, "PRN  .x"s, "Con."s, "lpt7"s, "COM1"s,
        "com9.abc"s, "Lpt1"s, "CONIN$"s, "conout$"s, "ConIn$.x"s, "CONOUT$ .txt"s,
        // A double-byte character before the "?" does not hide it.
        "\xCA\xFD?"s}) {
    EXPECT_EQ(FileNameFromGbk(bad), std::nullopt) << '"' << bad << '"';
  }
}

TEST(PathNameTest, NamesNearDevicesStaySafe) {
  for (const std::string& good :
       {"auxx"s, "aux1"s, "COM0"s, "COM10"s, "LPT"s, "xcon"s, " aux"s, "con_x"s, "nul-"s, "name."s,
        "name "s, "a.b.c"s, "CONIN"s, "conout$x"s}) {
    EXPECT_EQ(FileNameFromGbk(good), good) << '"' << good << '"';
  }
  // A trail byte 0x7C is part of its character, not "|"; "Con" followed by a double-byte
  // character is no device.
  EXPECT_EQ(FileNameFromGbk("\x81\x7C"), "亅");
  EXPECT_EQ(FileNameFromGbk("Con\xCA\xFD"), "Con数");
}

TEST(PathNameTest, NamesConvertToUtf8) {
  EXPECT_EQ(FileNameFromGbk("Hero"), "Hero");
  EXPECT_EQ(FileNameFromGbk("\xCA\xFD\xBE\xDD.DB"), "数据.DB");
  EXPECT_EQ(FileNameFromGbk("..."), "...");
  EXPECT_EQ(FileNameFromGbk(".hidden"), ".hidden");
}

TEST(PathNameTest, TrailByteBackslashIsPartOfACharacter) {
  // 0x81 0x5C is one GBK character whose trail byte equals "\".
  EXPECT_EQ(FileNameFromGbk("a\x81\x5C"), "a乗");
  EXPECT_EQ(FileNameFromGbk("\x95\x5C"
                            "b"),
            "昞b");
  // After a complete character, a lone "\" is a separator again.
  EXPECT_EQ(FileNameFromGbk("\x81\x5C\\"), std::nullopt);
}

TEST(PathNameTest, NamesThatAreOneFileWhereCaseDoesNotCountShareAKey) {
  const std::pair<std::string, std::string> same[] = {
      {"Beta", "bETA"},         {Gbk("Ｂｅｔａ"), Gbk("ｂＥＴＡ")},
      {Gbk("αβγ"), Gbk("ΑΒΓ")}, {Gbk("жёлтый"), Gbk("ЖЁЛТЫЙ")},
      {Gbk("ⅰⅱ"), Gbk("ⅠⅡ")},   {Gbk("龙a"), Gbk("龙A")}};
  for (const auto& [a, b] : same) EXPECT_EQ(FileNameKey(a), FileNameKey(b)) << Printable(a);
  const std::pair<std::string, std::string> apart[] = {
      {"Beta", "Betb"}, {Gbk("Ｂ"), "B"}, {Gbk("龙"), Gbk("龍")}, {"a\x81", "A\x81"}};
  for (const auto& [a, b] : apart) EXPECT_NE(FileNameKey(a), FileNameKey(b)) << Printable(a);
}

#if !defined(_WIN32)
// Every character of GBK whose upper-case form GBK also holds is folded to that form, and no
// other character is changed (checked against ICU's case mapping).
TEST(PathNameTest, TheKeyFoldsEveryCasePairOfGbk) {
  int pairs = 0;
  for (int lead = 0x81; lead <= 0xFE; ++lead) {
    for (int trail = 0x40; trail <= 0xFE; ++trail) {
      const std::string gbk = {static_cast<char>(lead), static_cast<char>(trail)};
      const std::optional<std::string> text = GbkToUtf8(gbk);
      if (!text) continue;
      UChar32 c;
      int32_t at = 0;
      U8_NEXT(reinterpret_cast<const uint8_t*>(text->data()), at,
              static_cast<int32_t>(text->size()), c);
      const UChar32 upper = u_toupper(c);
      std::string upper_text;
      char buf[4];
      int32_t n = 0;
      U8_APPEND_UNSAFE(reinterpret_cast<uint8_t*>(buf), n, upper);
      upper_text.assign(buf, static_cast<size_t>(n));
      const bool pair_in_gbk = upper != c && Utf8ToGbk(upper_text).has_value();
      pairs += pair_in_gbk;
      EXPECT_EQ(FileNameKey(gbk), pair_in_gbk ? upper_text : *text) << *text;
    }
  }
  EXPECT_GT(pairs, 26 + 24 + 33);
}
#endif

}  // namespace
}  // namespace zun
