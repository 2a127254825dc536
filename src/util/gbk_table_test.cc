// Every one- and two-byte GBK sequence against a table made with ICU's "GBK" converter (the
// Linux build's). The Windows build converts through the system's code page 936 and must give
// the same characters and refuse the same sequences.
//
// Table lines: the sequence in hex, a space, the UTF-8 result in hex. A sequence that is not
// listed does not convert. Sequences: every single byte, and every pair whose first byte is
// 0x80 or above. ZUN_WRITE_GBK_TABLE=<file> writes this platform's table instead (with the
// ICU build, that makes the table).
#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "util/gbk.h"
#include "util/os.h"

namespace zun {
namespace {

std::string Hex(std::string_view bytes) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : bytes) {
    out += kDigits[c >> 4];
    out += kDigits[c & 15];
  }
  return out;
}

std::string ThisPlatformsTable() {
  std::string table;
  auto add = [&](const std::string& gbk) {
    if (auto utf8 = GbkToUtf8(gbk)) table += Hex(gbk) + ' ' + Hex(*utf8) + '\n';
  };
  for (int b = 0; b < 256; ++b) add(std::string(1, static_cast<char>(b)));
  for (int lead = 0x80; lead < 256; ++lead) {
    for (int trail = 0; trail < 256; ++trail) {
      add(std::string{static_cast<char>(lead), static_cast<char>(trail)});
    }
  }
  return table;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

TEST(GbkTableTest, EveryShortSequenceConvertsAsTheReferenceTable) {
  const std::string table = ThisPlatformsTable();
  if (const char* out = std::getenv("ZUN_WRITE_GBK_TABLE"); out && *out) {
    os::WriteWholeFile(out, table);
    GTEST_SKIP() << "wrote " << out;
  }
  const auto reference = os::ReadWholeFile(ZUN_GBK_TABLE);
  ASSERT_TRUE(reference) << "cannot read " << ZUN_GBK_TABLE;
  if (table == *reference) return;
  // Name the first sequences that differ, both ways.
  const std::vector<std::string> ours = Lines(table), theirs = Lines(*reference);
  size_t i = 0, j = 0, shown = 0;
  // Both lists are in sequence order: shorter sequences first, then by their bytes.
  auto key = [](const std::string& line) { return line.substr(0, line.find(' ')); };
  auto before = [](const std::string& a, const std::string& b) {
    return a.size() != b.size() ? a.size() < b.size() : a < b;
  };
  while ((i < ours.size() || j < theirs.size()) && shown < 20) {
    if (i < ours.size() && j < theirs.size() && ours[i] == theirs[j]) {
      ++i, ++j;
      continue;
    }
    ++shown;
    if (j == theirs.size() || (i < ours.size() && before(key(ours[i]), key(theirs[j])))) {
      ADD_FAILURE() << "converts here only: " << ours[i++];
    } else if (i == ours.size() || before(key(theirs[j]), key(ours[i]))) {
      ADD_FAILURE() << "converts in the reference only: " << theirs[j++];
    } else {
      ADD_FAILURE() << "differs: here " << ours[i++] << ", reference " << theirs[j++];
    }
  }
  FAIL() << ours.size() << " sequences convert here, " << theirs.size() << " in the reference";
}

}  // namespace
}  // namespace zun
