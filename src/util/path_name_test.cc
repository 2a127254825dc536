#include "util/path_name.h"

#include <gtest/gtest.h>

#include <string>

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
        "com9.abc"s, "Lpt1"s,
        // A double-byte character before the "?" does not hide it.
        "\xCA\xFD?"s}) {
    EXPECT_EQ(FileNameFromGbk(bad), std::nullopt) << '"' << bad << '"';
  }
}

TEST(PathNameTest, NamesNearDevicesStaySafe) {
  for (const std::string& good : {"auxx"s, "aux1"s, "COM0"s, "COM10"s, "LPT"s, "xcon"s, " aux"s,
                                  "con_x"s, "nul-"s, "name."s, "name "s, "a.b.c"s}) {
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

}  // namespace
}  // namespace zun
