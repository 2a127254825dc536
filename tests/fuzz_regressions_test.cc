// Faults the fuzz targets found, each pinned by the smallest input that showed it.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "sidedata/text_merge.h"
#include "testing/test_dir.h"
#include "util/gbk.h"
#include "util/os.h"

namespace zun::testing {
namespace {

// ICU drops a default-ignorable character that GBK cannot hold instead of stopping at it, so a
// name or path with one converted to other text. (gbk_fuzzer)
TEST(GbkRegressionTest, TextWithACharacterGbkCannotHoldDoesNotConvert) {
  for (const char* text : {"a\u200Bb", "\uFEFFpath", "soft\u00ADhyphen", "x\u061C"}) {
    SCOPED_TRACE(text);
    EXPECT_EQ(Utf8ToGbk(text), std::nullopt);
    EXPECT_TRUE(IsValidUtf8(text));
  }
  EXPECT_EQ(Utf8ToGbk("行会注"), std::optional<std::string>("\xD0\xD0\xBB\xE1\xD7\xA2"));
}

// "注" is D7 A2 in GBK, which is also valid UTF-8 (U+05E2): a pair saved as GBK read back as
// other text. (text_pairs_fuzzer)
TEST(TextPairsRegressionTest, PathsWhoseGbkLooksLikeUtf8SurviveSaveAndLoad) {
  TestDir dir;
  TextPairs pairs;
  pairs.primary = {"/a/注.txt", "/a/行会.txt"};
  pairs.secondary = {"/b/注.txt", "/b/行会.txt"};
  pairs.Save(testing::Files(), dir / "Config.ini");
  TextPairs loaded = TextPairs::Load(dir / "Config.ini");
  EXPECT_EQ(loaded.primary, pairs.primary);
  EXPECT_EQ(loaded.secondary, pairs.secondary);
}

TEST(TextPairsRegressionTest, PathsThatReadBackAsThemselvesAreStillSavedAsGbk) {
  TestDir dir;
  TextPairs pairs;
  pairs.primary = {"/a/行会.txt"};
  pairs.secondary = {"/b/x.txt"};
  pairs.Save(testing::Files(), dir / "Config.ini");
  EXPECT_EQ(os::ReadWholeFile(dir / "Config.ini"), "/a/\xD0\xD0\xBB\xE1.txt|<==|/b/x.txt\r\n");
}

}  // namespace
}  // namespace zun::testing
