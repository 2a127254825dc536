#include "db/mud_util.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <utility>
#include <vector>

namespace zun {
namespace {

int Sign(int v) { return (v > 0) - (v < 0); }

struct CompareCase {
  std::string a;
  std::string b;
  int name_order;  // sign of CompareName(a, b)
  int key_order;   // sign of CompareKey(a, b)
};

TEST(NameComparisonTest, OrdersAsDefined) {
  const std::vector<CompareCase> cases = {
      {"", "", 0, 0},
      {"", "a", -1, -1},
      {"abc", "ABC", 0, 1},
      {"ab", "abc", -1, -1},
      {"abc", "ab", 1, 1},
      {"aBc", "AbD", -1, 1},
      // 'Z' (0x5A) and '[' (0x5B) sit above 'A'..'Z', so above a folded 'a' but below a plain one.
      {"Z", "a", 1, -1},
      {"[", "a", 1, -1},
      // '`' (0x60) and '{' (0x7B) are not letters and keep their values.
      {"`", "A", 1, 1},
      {"{", "z", 1, 1},
      // Bytes compare unsigned.
      {"\x80", "\x7F", 1, 1},
      {"\xFF", "a", 1, 1},
      // The trail byte of a GBK character is folded too: 0x41 and 0x61 are the same.
      {"\xB0\x41", "\xB0\x61", 0, -1},
      {"\xB0\x61X", "\xB0\x41x", 0, 1},
  };
  for (const CompareCase& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.a) + " vs " + ::testing::PrintToString(c.b));
    EXPECT_EQ(Sign(CompareName(c.a, c.b)), c.name_order);
    EXPECT_EQ(Sign(CompareName(c.b, c.a)), -c.name_order);
    EXPECT_EQ(Sign(CompareKey(c.a, c.b)), c.key_order);
    EXPECT_EQ(Sign(CompareKey(c.b, c.a)), -c.key_order);
  }
}

using Entries = std::vector<std::pair<std::string, int32_t>>;

TQuickList ListOf(const Entries& entries) {
  TQuickList list;
  for (const auto& [name, record] : entries) list.Append(name, record);
  return list;
}

Entries EntriesOf(const TQuickList& list) {
  Entries out;
  for (int i = 0; i < list.Count(); ++i) out.emplace_back(list.Name(i), list.Record(i));
  return out;
}

TEST(TQuickListTest, FindIndexMeetsTheEntryTheBinarySearchReaches) {
  struct Case {
    std::vector<std::string> names;
    std::string find;
    int expected;
  };
  const std::vector<Case> cases = {
      {{}, "a", -1},
      {{"a"}, "a", 0},
      {{"a"}, "A", 0},
      {{"a"}, "b", -1},
      {{"a", "b"}, "a", 0},
      {{"a", "b"}, "B", 1},
      {{"a", "b"}, "c", -1},
      {{"a", "b", "c", "d", "e"}, "E", 4},
      {{"a", "b", "c", "d", "e"}, "a", 0},
      {{"a", "b", "c", "d", "e"}, "bb", -1},
      // Equal names: a midpoint that matches wins ...
      {{"a", "b", "b", "b", "c"}, "b", 2},
      {{"a", "c", "d", "d"}, "d", 2},
      {{"a", "b", "c", "c"}, "C", 2},
      // ... and in the last step lo is tried before hi.
      {{"c", "C"}, "c", 0},
      // An unsorted list is searched as if it were sorted.
      {{"d", "c", "b", "a"}, "a", -1},
      {{"d", "c", "b", "a"}, "c", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.names) + " find " + c.find);
    TQuickList list;
    for (size_t i = 0; i < c.names.size(); ++i) list.Append(c.names[i], static_cast<int32_t>(i));
    EXPECT_EQ(list.FindIndex(c.find), c.expected);
  }
}

TEST(TQuickListTest, AddSortedInsertsInOrderAndRefusesAnEqualName) {
  struct Case {
    Entries before;
    std::string name;
    bool added;
    Entries after;
  };
  const std::vector<Case> cases = {
      {{}, "m", true, {{"m", 9}}},
      {{{"m", 0}}, "n", true, {{"m", 0}, {"n", 9}}},
      {{{"m", 0}}, "a", true, {{"a", 9}, {"m", 0}}},
      {{{"m", 0}}, "M", false, {{"m", 0}}},
      {{{"b", 0}, {"d", 1}}, "a", true, {{"a", 9}, {"b", 0}, {"d", 1}}},
      {{{"b", 0}, {"d", 1}}, "c", true, {{"b", 0}, {"c", 9}, {"d", 1}}},
      {{{"b", 0}, {"d", 1}}, "e", true, {{"b", 0}, {"d", 1}, {"e", 9}}},
      {{{"b", 0}, {"d", 1}}, "D", false, {{"b", 0}, {"d", 1}}},
      {{{"b", 0}, {"d", 1}}, "B", false, {{"b", 0}, {"d", 1}}},
      {{{"b", 0}, {"d", 1}, {"f", 2}, {"h", 3}},
       "g",
       true,
       {{"b", 0}, {"d", 1}, {"f", 2}, {"g", 9}, {"h", 3}}},
      {{{"b", 0}, {"d", 1}, {"f", 2}, {"h", 3}},
       "H",
       false,
       {{"b", 0}, {"d", 1}, {"f", 2}, {"h", 3}}},
      {{{"b", 0}, {"d", 1}, {"f", 2}, {"h", 3}},
       "d",
       false,
       {{"b", 0}, {"d", 1}, {"f", 2}, {"h", 3}}},
      {{{"ab", 0}, {"abd", 1}, {"b", 2}},
       "abc",
       true,
       {{"ab", 0}, {"abc", 9}, {"abd", 1}, {"b", 2}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.before) + " add " + c.name);
    TQuickList list = ListOf(c.before);
    EXPECT_EQ(list.AddSorted(c.name, 9), c.added);
    EXPECT_EQ(EntriesOf(list), c.after);
  }
}

TEST(SortNameListTest, OrdersEqualNamesAsTheQuicksortLeavesThem) {
  // Worked by hand through the partition passes: the equal names end up neither in input order
  // nor reversed.
  TQuickList list = ListOf({{"b", 0}, {"A", 1}, {"a", 2}, {"B", 3}, {"a", 4}});
  SortNameList(list, 0, list.Count() - 1);
  EXPECT_EQ(EntriesOf(list), (Entries{{"a", 2}, {"a", 4}, {"A", 1}, {"b", 0}, {"B", 3}}));
  EXPECT_EQ(list.FindIndex("a"), 2);
}

TEST(SortNameListTest, LeavesEmptyAndSingleEntryListsAlone) {
  TQuickList empty;
  SortNameList(empty, 0, -1);
  EXPECT_EQ(empty.Count(), 0);
  TQuickList one = ListOf({{"x", 5}});
  SortNameList(one, 0, 0);
  EXPECT_EQ(EntriesOf(one), (Entries{{"x", 5}}));
}

// The procedure as it reads: recurse into the left part, loop on the right part.
void ReferenceSort(TQuickList& list, int first, int last) {
  if (list.Count() == 0) return;
  int i;
  do {
    i = first;
    int j = last;
    std::string pivot(list.Name((first + last) / 2));
    do {
      while (CompareName(list.Name(i), pivot) < 0) ++i;
      while (CompareName(list.Name(j), pivot) > 0) --j;
      if (i <= j) {
        list.Exchange(i, j);
        ++i;
        --j;
      }
    } while (i <= j);
    if (first < j) ReferenceSort(list, first, j);
    first = i;
  } while (i < last);
}

TEST(SortNameListTest, GivesTheSameOrderAsTheLeftRecursiveProcedure) {
  // Many equal names in different letter case, so that any change in the order of the passes
  // would show in the order of the records.
  std::mt19937 rng(7);
  const std::string letters = "aAbBc";
  for (int size : {2, 3, 17, 200, 3000}) {
    TQuickList a;
    for (int i = 0; i < size; ++i) {
      std::string name;
      int len = 1 + static_cast<int>(rng() % 3);
      for (int k = 0; k < len; ++k) name += letters[rng() % letters.size()];
      a.Append(name, i);
    }
    TQuickList b = a;
    SortNameList(a, 0, a.Count() - 1);
    ReferenceSort(b, 0, b.Count() - 1);
    ASSERT_EQ(EntriesOf(a), EntriesOf(b)) << "size " << size;
    for (int i = 1; i < a.Count(); ++i) ASSERT_LE(CompareName(a.Name(i - 1), a.Name(i)), 0);
  }
}

TEST(NameIndexTest, TreeModeAnswersAsTheSortedArrayWould) {
  std::mt19937 rng(11);
  TQuickList array;
  NameIndex index;
  for (int i = 0; i < 5000; ++i) {
    std::string name;
    int len = 1 + static_cast<int>(rng() % 3);
    for (int k = 0; k < len; ++k) name += "abAB\xB0"[rng() % 5];
    bool expected = array.AddSorted(name, i);
    ASSERT_EQ(index.AddSorted(name, i), expected) << name;
    ASSERT_EQ(index.Count(), array.Count());
  }
  for (int i = 0; i < array.Count(); ++i) {
    int position = index.FindIndex(array.Name(i));
    ASSERT_GE(position, 0);
    EXPECT_EQ(index.RecordAt(position), array.Record(i));
  }
  EXPECT_EQ(index.FindIndex("zzz"), -1);
  EXPECT_EQ(index.RecordAt(-1), -1);
  EXPECT_EQ(index.RecordAt(index.Count()), -1);
}

TEST(NameIndexTest, LoadedListKeepsDuplicatesAndTheExactSearch) {
  NameIndex index;
  for (auto [name, record] : Entries{{"b", 0}, {"A", 1}, {"a", 2}, {"B", 3}, {"a", 4}}) {
    index.Append(name, record);
  }
  index.Sort();
  EXPECT_EQ(index.Count(), 5);
  // The sorted array is a/2, a/4, A/1, b/0, B/3; the search meets position 2.
  EXPECT_EQ(index.FindIndex("A"), 2);
  EXPECT_EQ(index.RecordAt(2), 1);
  EXPECT_FALSE(index.AddSorted("B", 9));
  EXPECT_TRUE(index.AddSorted("c", 9));
  EXPECT_EQ(index.FindIndex("C"), 5);
  EXPECT_EQ(index.RecordAt(5), 9);
}

// A loaded index answers every search exactly as the binary search over the same array would:
// sorted or in file order, with names held more than once, and after inserts into it.
TEST(NameIndexTest, LoadedListAnswersAsTheBinarySearch) {
  std::mt19937 rng(5);
  auto random_name = [&] {
    std::string name;
    const int len = 1 + static_cast<int>(rng() % 3);
    for (int k = 0; k < len; ++k) name += "abAB\xB0"[rng() % 5];
    return name;
  };
  for (bool sorted : {true, false}) {
    for (int size : {1, 2, 3, 40, 300}) {
      TQuickList array;
      NameIndex index;
      for (int i = 0; i < size; ++i) {
        std::string name = random_name();
        array.Append(name, i);
        index.Append(name, i);
      }
      if (sorted) {
        SortNameList(array, 0, array.Count() - 1);
        index.Sort();
      }
      auto expect_same_answers = [&] {
        for (int i = 0; i < 200; ++i) {
          const std::string name = random_name();
          const int position = index.FindIndex(name);
          ASSERT_EQ(position, array.FindIndex(name)) << name << " size " << size;
          if (position >= 0) {
            ASSERT_EQ(index.RecordAt(position), array.Record(position));
          }
        }
      };
      expect_same_answers();
      for (int i = 0; i < 20; ++i) {
        const std::string name = random_name();
        ASSERT_EQ(index.AddSorted(name, 1000 + i), array.AddSorted(name, 1000 + i));
      }
      ASSERT_EQ(index.Count(), array.Count());
      expect_same_answers();
    }
  }
}

TEST(NameIndexTest, LoadingAfterAddsContinuesFromTheSameSortedArray) {
  NameIndex index;
  index.AddSorted("m", 0);
  index.AddSorted("c", 1);
  index.Append("a", 2);  // a load that did not clear first
  EXPECT_EQ(index.Count(), 3);
  index.Sort();
  EXPECT_EQ(index.RecordAt(index.FindIndex("a")), 2);
  EXPECT_EQ(index.RecordAt(index.FindIndex("c")), 1);
  EXPECT_EQ(index.RecordAt(index.FindIndex("M")), 0);

  index.Clear();
  EXPECT_EQ(index.Count(), 0);
  EXPECT_EQ(index.FindIndex("a"), -1);
  EXPECT_TRUE(index.AddSorted("a", 7));
  EXPECT_EQ(index.RecordAt(index.FindIndex("A")), 7);
}

TEST(TQuickIDListTest, GroupsCharactersByExactAccountInOrderOfAddition) {
  TQuickIDList list;
  list.AddEntry("abc", "Hero", 0);
  list.AddEntry("ABC", "Other", 1);
  list.AddEntry("abc", "Mage", 2);
  list.AddEntry("b", "Solo", 3);
  list.AddEntry("abc", "Tao", 4);
  EXPECT_EQ(list.Count(), 3);

  TQuickIDList::Group group = list.FindGroup("abc");
  ASSERT_EQ(group.size(), 3u);
  EXPECT_EQ(group[0].char_name, "Hero");
  EXPECT_EQ(group[1].char_name, "Mage");
  EXPECT_EQ(group[2].char_name, "Tao");
  EXPECT_EQ(group[2].record, 4);

  group = list.FindGroup("ABC");
  ASSERT_EQ(group.size(), 1u);
  EXPECT_EQ(group[0].record, 1);
  EXPECT_TRUE(list.FindGroup("Abc").empty());
  EXPECT_TRUE(list.FindGroup("ab").empty());

  list.Clear();
  EXPECT_EQ(list.Count(), 0);
  EXPECT_TRUE(list.FindGroup("abc").empty());
}

TEST(TQuickIDListTest, KeyIsTheWholeAccountWhileEntriesAreCut) {
  const std::string account = "account_of_20_bytes_";    // 20 bytes
  const std::string name = "a_character_name_of_25_by";  // 25 bytes
  TQuickIDList list;
  list.AddEntry(account, name, 3);
  EXPECT_TRUE(list.FindGroup(account.substr(0, 16)).empty());
  const TQuickIDList::Group group = list.FindGroup(account);
  ASSERT_EQ(group.size(), 1u);
  EXPECT_EQ(group[0].account, account.substr(0, 16));
  EXPECT_EQ(group[0].char_name, name.substr(0, 20));
  EXPECT_EQ(group[0].record, 3);
}

// Enough accounts that the table grows several times, keys differing only in their last bytes,
// characters of one account added far apart: every group comes back whole and in order.
TEST(TQuickIDListTest, ManyAccountsKeepTheirGroupsThroughGrowth) {
  TQuickIDList list;
  const int accounts = 3000;
  for (int round = 0; round < 3; ++round) {
    for (int a = 0; a < accounts; ++a) {
      list.AddEntry("acct" + std::to_string(a),
                    "c" + std::to_string(a) + "_" + std::to_string(round), round * accounts + a);
    }
  }
  EXPECT_EQ(list.Count(), accounts);
  for (int a = 0; a < accounts; a += 7) {
    const TQuickIDList::Group group = list.FindGroup("acct" + std::to_string(a));
    ASSERT_EQ(group.size(), 3u) << a;
    for (int round = 0; round < 3; ++round) {
      EXPECT_EQ(group[round].char_name, "c" + std::to_string(a) + "_" + std::to_string(round));
      EXPECT_EQ(group[round].record, round * accounts + a);
    }
  }
  EXPECT_TRUE(list.FindGroup("acct" + std::to_string(accounts)).empty());
}

}  // namespace
}  // namespace zun
