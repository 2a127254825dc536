#include "util/counted_string.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace zun {
namespace {

TEST(CountedStringTest, ReadTakesLengthAsStored) {
  // Capacity 3, but the length byte says 5: the text runs on into the next bytes.
  std::array<uint8_t, 8> buf = {9, 5, 'a', 'b', 'c', 'd', 'e', 'f'};
  EXPECT_EQ(ReadCounted(buf, 1), "abcde");
  buf[1] = 0;
  EXPECT_EQ(ReadCounted(buf, 1), "");
}

TEST(CountedStringTest, ReadClampsToTheBuffer) {
  std::array<uint8_t, 5> buf = {200, 'a', 'b', 'c', 'd'};
  EXPECT_EQ(ReadCounted(buf, 0), "abcd");
  EXPECT_EQ(ReadCounted(buf, 4), "");  // length byte is the last byte
  EXPECT_EQ(ReadCounted(buf, 5), "");  // past the end
}

TEST(CountedStringTest, WriteKeepsTailBytes) {
  std::vector<uint8_t> buf = {4, 'l', 'o', 'n', 'g', 'x', 0xEE};
  WriteCounted(buf, 0, 5, "ab");
  EXPECT_EQ(buf, (std::vector<uint8_t>{2, 'a', 'b', 'n', 'g', 'x', 0xEE}));
  EXPECT_EQ(ReadCounted(buf, 0), "ab");
  WriteCounted(buf, 0, 5, "");
  EXPECT_EQ(buf, (std::vector<uint8_t>{0, 'a', 'b', 'n', 'g', 'x', 0xEE}));
}

TEST(CountedStringTest, WriteCutsAtCapacityByteWise) {
  // A name of 15 single-byte characters into capacity 14: the byte after the field stays.
  std::vector<uint8_t> buf(16, 0xAB);
  WriteCounted(buf, 0, 14, "abcdefghijklmno");
  EXPECT_EQ(buf[0], 14);
  EXPECT_EQ(ReadCounted(buf, 0), "abcdefghijklmn");
  EXPECT_EQ(buf[15], 0xAB);

  // The cut may split a double-byte character.
  std::vector<uint8_t> field(4, 0);
  WriteCounted(field, 0, 3, "a\xCA\xFD\xBE\xDD");
  EXPECT_EQ(ReadCounted(field, 0), "a\xCA\xFD");
  WriteCounted(field, 0, 2, "a\xCA\xFD");
  EXPECT_EQ(ReadCounted(field, 0), "a\xCA");
  EXPECT_EQ(field[3], 0xFD);
}

TEST(CountedStringTest, CutToMatchesTheStoredValue) {
  EXPECT_EQ(CutTo("abcdefghijk", 10), "abcdefghij");
  EXPECT_EQ(CutTo("abc", 10), "abc");
  EXPECT_EQ(CutTo("abc", 0), "");
}

}  // namespace
}  // namespace zun
