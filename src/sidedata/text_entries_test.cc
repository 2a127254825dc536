#include "sidedata/text_entries.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "util/gbk.h"

namespace zun {
namespace {

Lines Entry(const Lines& file, std::string_view old_name, std::string_view new_name) {
  TextEntries entries(file);
  Lines out = {"kept"};
  entries.AppendEntry(old_name, new_name, out);
  return out;
}

TEST(TextEntriesTest, NameLines) {
  const Lines file = {"Tom", "", "Sam", "Sam", "sam"};
  EXPECT_EQ(Entry(file, "Sam", "Sama"), (Lines{"kept", "Sama"}));  // one line, however many
  EXPECT_EQ(Entry(file, "SAM", "X"), Lines{"kept"});
  EXPECT_EQ(Entry(file, "Sa", "X"), Lines{"kept"});
  EXPECT_EQ(Entry(file, "", "X"), Lines{"kept"});  // empty lines are never entries
}

TEST(TextEntriesTest, SectionsRunToAnEmptyLineTheNextHeaderOrTheEnd) {
  const Lines file = {"[Sam]", "k1=1", "k2=2", "", "[Ann]", "a=1", "[Bob] x", "b=1", "b=2"};
  EXPECT_EQ(Entry(file, "Sam", "Sama"), (Lines{"kept", "[Sama]", "k1=1", "k2=2"}));
  EXPECT_EQ(Entry(file, "Ann", "Ann"), (Lines{"kept", "[Ann]", "a=1"}));
  // The header is written as "[" + new name + "]", whatever else it held.
  EXPECT_EQ(Entry(file, "Bob", "Bo"), (Lines{"kept", "[Bo]", "b=1", "b=2"}));
  EXPECT_EQ(Entry({"[Solo]"}, "Solo", "S"), (Lines{"kept", "[S]"}));
}

TEST(TextEntriesTest, TheFirstEntryWinsWhateverItsKind) {
  // A header that merely contains the name comes first.
  EXPECT_EQ(Entry({"[Samuel]", "u=1", "", "[Sam]", "s=1"}, "Sam", "N"),
            (Lines{"kept", "[N]", "u=1"}));
  EXPECT_EQ(Entry({"Sam", "[Sam]", "s=1"}, "Sam", "N"), (Lines{"kept", "N"}));
  EXPECT_EQ(Entry({"x", "[Sam]", "s=1", "", "Sam"}, "Sam", "N"), (Lines{"kept", "[N]", "s=1"}));
  // Brackets are part of the header text.
  EXPECT_EQ(Entry({"[Ann]", "a=1", "[Sam]", "s=1"}, "Sam]", "N"), (Lines{"kept", "[N]", "s=1"}));
  // A name line never starts with "[".
  EXPECT_EQ(Entry({"[Sam", "s=1"}, "[Sam", "N"), (Lines{"kept", "[N]", "s=1"}));
}

TEST(TextEntriesTest, ANameNeverSpansTwoHeaders) {
  const Lines file = {"[ab]", "x=1", "[cd]", "y=1"};
  EXPECT_EQ(Entry(file, "b][c", "N"), Lines{"kept"});
  EXPECT_EQ(Entry(file, "bc", "N"), Lines{"kept"});
  EXPECT_EQ(Entry(file, "d]", "N"), (Lines{"kept", "[N]", "y=1"}));
}

TEST(TextEntriesTest, ShortNamesIncludingOneDoubleByteCharacter) {
  const std::string dragon = Gbk("龙");
  const Lines file = {"[Al]", "x=1", "[" + dragon + "]", "y=1", "", "Q"};
  EXPECT_EQ(Entry(file, dragon, "N"), (Lines{"kept", "[N]", "y=1"}));
  EXPECT_EQ(Entry(file, "l", "N"), (Lines{"kept", "[N]", "x=1"}));
  EXPECT_EQ(Entry(file, "Q", "N"), (Lines{"kept", "N"}));
  EXPECT_EQ(Entry(file, "", "N"), (Lines{"kept", "[N]", "x=1"}));  // every header contains ""
  EXPECT_EQ(Entry(file, "Z", "N"), Lines{"kept"});
}

// The index must answer exactly what a plain walk of the lines answers.
std::optional<size_t> WalkForEntry(const Lines& lines, const std::string& name) {
  for (size_t i = 0; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    if (line.empty()) continue;
    if (line[0] == '[' ? line.find(name) != std::string::npos : line == name) return i;
  }
  return std::nullopt;
}

// Small files, and files large enough that the headers of one name lie far apart; the bytes
// include NUL and 0xFF, which sort first and last. The later rounds use few distinct bytes and
// names and headers of up to a dozen bytes, so that names longer than eight bytes, and names
// whose first eight bytes end in NUL or 0xFF, find their headers too.
TEST(TextEntriesTest, AgreesWithAPlainWalkOnRandomFiles) {
  std::mt19937 rng(12345);
  std::string bytes;
  auto random_text = [&](size_t max_len) {
    std::string s;
    size_t len = rng() % (max_len + 1);
    for (size_t i = 0; i < len; ++i) s += bytes[rng() % (i == 0 ? bytes.size() - 2 : bytes.size())];
    return s;
  };
  for (int round = 0; round < 300; ++round) {
    const bool long_texts = round >= 240;
    bytes = long_texts ? std::string("a[\0\xFF", 4) : std::string("abc[\0\xFF", 6);
    const size_t header_len = long_texts ? 12 : 6;
    const size_t name_len = long_texts ? 11 : 5;
    Lines lines;
    size_t count = round < 200 || long_texts ? rng() % 30 : 500 + rng() % 3000;
    if (long_texts && round % 2 == 0) count = 500 + rng() % 1500;
    for (size_t i = 0; i < count; ++i) {
      switch (rng() % 4) {
        case 0:
          lines.push_back("");
          break;
        case 1:
          lines.push_back("[" + random_text(header_len) + "]");
          break;
        default:
          lines.push_back(random_text(name_len));
      }
    }
    TextEntries entries(lines);
    for (int probe = 0; probe < 20; ++probe) {
      // A long round also asks for a part of one of its lines, which some header holds.
      std::string name = random_text(name_len);
      if (long_texts && probe % 2 == 0 && !lines.empty()) {
        const std::string& line = lines[rng() % lines.size()];
        const size_t from = line.empty() ? 0 : rng() % line.size();
        name = line.substr(from, rng() % (name_len + 1));
      }
      Lines expected;
      if (std::optional<size_t> at = WalkForEntry(lines, name)) {
        if (lines[*at][0] == '[') {
          expected.push_back("[new]");
          for (size_t i = *at + 1; i < lines.size() && !lines[i].empty() && lines[i][0] != '[';
               ++i) {
            expected.push_back(lines[i]);
          }
        } else {
          expected.push_back("new");
        }
      }
      Lines got;
      EXPECT_EQ(entries.AppendEntry(name, "new", got), !expected.empty());
      ASSERT_EQ(got, expected) << "round " << round << " name \"" << name << "\"";
    }
  }
}

}  // namespace
}  // namespace zun
