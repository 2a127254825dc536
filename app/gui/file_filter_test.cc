/*
 * Checks QtFileFilter on a table of inputs: single pairs, non-ASCII descriptions, several patterns
 * and pairs, a lone description and the empty text.
 */
#include "file_filter.h"

#include <gtest/gtest.h>

namespace zun::gui {
namespace {

TEST(QtFileFilterTest, TurnsBarPairsIntoQtFilters) {
  const struct {
    const char* bar;
    const char* qt;
  } cases[] = {
      {"ID.DB|id.db", "ID.DB (id.db)"},
      {"LimitItem.txt|LimitItem.txt", "LimitItem.txt (LimitItem.txt)"},
      {"文本文件|*.txt", "文本文件 (*.txt)"},
      {"Texts|*.txt;*.ini|All|*", "Texts (*.txt *.ini);;All (*)"},
      {"Only a description", "Only a description"},
      {"", ""},
  };
  for (const auto& c : cases) {
    // Streaming the input names the failing case.
    EXPECT_EQ(QtFileFilter(QString::fromUtf8(c.bar)), QString::fromUtf8(c.qt)) << c.bar;
  }
}

}  // namespace
}  // namespace zun::gui
