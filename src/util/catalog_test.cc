/*
 * The tests check the lookups in both languages, the fallback for a missing text, named arguments
 * placed in each language's own order, plural choice by count, and the ordering of the table that
 * the lookup's binary search depends on.
 */
#include "util/catalog.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "util/catalog_table.h"

namespace zun {
namespace {

TEST(CatalogTest, EnglishIsTheSourceTextAndChineseTheCatalogs) {
  EXPECT_EQ(Tr(Lang::kEn, "No errors found!"), "No errors found!");
  EXPECT_EQ(Tr(Lang::kZh, "No errors found!"), "没有检测到错误!");
  // A text the catalog lacks answers itself rather than nothing.
  EXPECT_EQ(Tr(Lang::kZh, "not in the catalog"), "not in the catalog");
  EXPECT_EQ(Tr(Lang::kZh, ""), "");
}

TEST(CatalogTest, NamedArgumentsFollowEachLanguagesOrder) {
  // The Chinese puts the record number before the bytes the English names first.
  const std::string en = TrFormat(Lang::kEn,
                                  "the file ends inside record {record}: {counts} and {bytes} of "
                                  "the {size} bytes of record {record}",
                                  fmt::arg("record", "2"), fmt::arg("counts", "C"),
                                  fmt::arg("bytes", "100"), fmt::arg("size", "6,987"));
  EXPECT_EQ(en, "the file ends inside record 2: C and 100 of the 6,987 bytes of record 2");
  const std::string zh = TrFormat(Lang::kZh,
                                  "the file ends inside record {record}: {counts} and {bytes} of "
                                  "the {size} bytes of record {record}",
                                  fmt::arg("record", "2"), fmt::arg("counts", "C"),
                                  fmt::arg("bytes", "100"), fmt::arg("size", "6,987"));
  EXPECT_EQ(zh, "文件在第 2 条记录中间结束: C, 以及第 2 条记录 6,987 字节中的 100 字节");
}

TEST(CatalogTest, PluralFormsByCount) {
  struct Case {
    Lang lang;
    int64_t n;
    const char* expected;
  };
  // Only exactly 1 takes the English singular, so 0 and -1 are plural. Chinese has a single form
  // for both 1 and 2.
  const Case cases[] = {
      {Lang::kEn, 1, "1 account record (ID.DB)"},  {Lang::kEn, 0, "0 account records (ID.DB)"},
      {Lang::kEn, 2, "2 account records (ID.DB)"}, {Lang::kEn, -1, "-1 account records (ID.DB)"},
      {Lang::kZh, 1, "1 条账号记录 (ID.DB)"},      {Lang::kZh, 2, "2 条账号记录 (ID.DB)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.n);
    EXPECT_EQ(TrPluralFormat(c.lang, c.n, "{count} account record (ID.DB)",
                             "{count} account records (ID.DB)", fmt::arg("count", c.n)),
              c.expected);
  }
}

TEST(CatalogTest, TheTableIsSortedForItsSearchAndEveryEntryIsFound) {
  std::set<std::string_view> seen;
  for (size_t i = 0; i < catalog::kCatalogSize; ++i) {
    const catalog::CatalogEntry& e = catalog::kCatalogEntries[i];
    SCOPED_TRACE(std::string(e.msgid));
    if (i > 0) {
      // A strictly increasing order also rules out duplicate msgids.
      EXPECT_LT(catalog::kCatalogEntries[i - 1].msgid, e.msgid);
    }
    EXPECT_FALSE(e.zh.empty());
    // Finding every entry through Tr shows that the binary search reaches each position in the
    // table.
    EXPECT_EQ(Tr(Lang::kZh, e.msgid), e.zh);
    // When insert returns false, the translation was already seen. That is allowed only for a text
    // whose Chinese is the same as its msgid.
    EXPECT_TRUE(seen.insert(e.zh).second || e.zh == e.msgid) << "two texts, one translation";
  }
  // Without this check, an empty table would let the loop pass without checking anything.
  EXPECT_GT(catalog::kCatalogSize, 0u);
}

}  // namespace
}  // namespace zun
