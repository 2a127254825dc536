/*
 * Table-driven tests of FindFreeName. Each case gives its taken names as a set, and a lambda
 * answers taken by membership. The digit test rebuilds the expected digit from a fresh Random, and
 * the last test expects the throw when every candidate is taken.
 */
#include "merge/free_name.h"

#include <gtest/gtest.h>

#include <set>

#include "util/error.h"
#include "util/gbk.h"

namespace zun {
namespace {

// An expected value of "" means the name itself is free.
struct FreeNameCase {
  const char* title;
  std::string name;
  size_t capacity;
  std::set<std::string> taken;
  std::string expected;
};

// The 26 one-letter candidates of a base: "Bob" gives "Boba" through "Bobz", a full cycle before
// the base changes.
std::set<std::string> Letters(const std::string& base) {
  std::set<std::string> s;
  for (char c = 'a'; c <= 'z'; ++c) s.insert(base + c);
  return s;
}

// Takes the set by value so that calls can nest, as in the "short name grows twice" case.
std::set<std::string> With(std::set<std::string> a, std::initializer_list<std::string> more) {
  a.insert(more);
  return a;
}

TEST(FindFreeNameTest, Candidates) {
  // gbk10 fills its capacity of 10 with double-byte characters, so its candidate keeps 8 bytes
  // plus "a"; gbk14 likewise keeps 12.
  const std::string gbk10 = Gbk("玩家一二三");  // 10 bytes, last byte >= 0xA0
  const std::string gbk14 = Gbk("龙风云天剑侠客");
  const FreeNameCase cases[] = {
      {"free name", "Bob", 14, {"Alice"}, ""},
      {"first letter", "Bob", 14, {"Bob"}, "Boba"},
      {"skips taken", "abc", 10, {"abc", "abca"}, "abcb"},
      {"10-byte ascii gives up its last byte", "abcdefghij", 10, {"abcdefghij"}, "abcdefghia"},
      {"10-byte GBK gives up its last character", gbk10, 10, {gbk10}, gbk10.substr(0, 8) + "a"},
      {"14-byte GBK character name", gbk14, 14, {gbk14}, gbk14.substr(0, 12) + "a"},
      {"13-byte name still appends", "abcdefghijklm", 14, {"abcdefghijklm"}, "abcdefghijklma"},
      {"short name grows after z", "Bob", 14, With(Letters("Bob"), {"Bob"}), "Bobaa"},
      {"short name grows twice", "abc", 10, With(With(Letters("abc"), {"abc"}), {"abcaa", "abcab"}),
       "abcac"},
      {"long name loses its last character after z", "abcdef", 10,
       With(Letters("abcdef"), {"abcdef"}), "abcdea"},
  };
  for (const auto& c : cases) {
    // Each case gets a fresh generator, so no case depends on an earlier case's draws.
    Random random;
    std::string got = FindFreeName(
        c.name, c.capacity, [&](const std::string& n) { return c.taken.count(n) > 0; }, random);
    EXPECT_EQ(got, c.expected) << c.title;
  }
}

TEST(FindFreeNameTest, ShortBaseGainsADigitFromTheProgramGenerator) {
  // "abcdef" shrinks to "abc" (below 4 bytes) after 3 x 26 taken candidates; the next wrap adds
  // one digit drawn below 10 from the generator that starts at state 0.
  std::set<std::string> taken = {"abcdef"};
  // 1 + 4 × 26 = 105 names are taken. "abcdef" shrinks through "abcde" and "abcd" to "abc", whose
  // letters are taken too, so the next wrap adds the digit.
  for (auto base : {"abcdef", "abcde", "abcd", "abc"}) {
    auto l = Letters(base);
    taken.insert(l.begin(), l.end());
  }
  // Starts in the same state as `random`, so its first Below(10) equals the draw FindFreeName
  // makes.
  Random expected_random;
  const char digit = static_cast<char>('0' + expected_random.Below(10));
  Random random;
  std::string got = FindFreeName(
      "abcdef", 10, [&](const std::string& n) { return taken.count(n) > 0; }, random);
  EXPECT_EQ(got, std::string("abc") + digit + "a");
}

TEST(FindFreeNameTest, EndsWithAnErrorWhenEveryCandidateIsTaken) {
  // With every name taken, the search ends only by reaching its try limit and throwing.
  Random random;
  // A long name cycles through shrinking bases and random digits without ever finding one.
  EXPECT_THROW(FindFreeName(
                   "abcdefgh", 14, [](const std::string&) { return true; }, random),
               Error);
}

}  // namespace
}  // namespace zun
