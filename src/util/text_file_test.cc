/*
 * Tests of the text file layer: line splitting against a table of line-end cases, CR LF joining,
 * saving and loading, error messages that name the path, and FileReplacement changing a file only
 * at Commit. The file tests work in a TestDir through testing::Files() and check the bytes on disk
 * with os::ReadWholeFile.
 */
#include "util/text_file.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "testing/test_dir.h"
#include "util/error.h"
#include "util/gbk.h"
#include "util/os.h"

namespace zun {
namespace {

struct SplitCase {
  const char* name;
  std::string content;
  Lines lines;
};

// Failures name the case, not its bytes.
void PrintTo(const SplitCase& c, std::ostream* os) { *os << c.name; }

class SplitLinesTest : public ::testing::TestWithParam<SplitCase> {};

TEST_P(SplitLinesTest, Splits) { EXPECT_EQ(SplitLines(GetParam().content), GetParam().lines); }

// LfThenCrIsTwoEnds shows that only CR followed by LF counts as one end: LF then CR ends one line
// and then an empty one. EmptyLines shows that a final end adds no line after the last empty one.
INSTANTIATE_TEST_SUITE_P(
    Cases, SplitLinesTest,
    ::testing::Values(SplitCase{"Empty", "", {}}, SplitCase{"Cr", "a\rb\r", {"a", "b"}},
                      SplitCase{"Lf", "a\nb\n", {"a", "b"}},
                      SplitCase{"CrLf", "a\r\nb\r\n", {"a", "b"}},
                      SplitCase{"Mixed", "a\r\nb\nc\rd", {"a", "b", "c", "d"}},
                      SplitCase{"FinalLineWithoutEnd", "a\r\nb", {"a", "b"}},
                      SplitCase{"EmptyLines", "\r\n\r\na\r\n\r\n", {"", "", "a", ""}},
                      SplitCase{"LfThenCrIsTwoEnds", "a\n\rb", {"a", "", "b"}},
                      SplitCase{"OnlyEnd", "\r\n", {""}},
                      SplitCase{"GbkKept", "\xCA\xFD\r\n\x81\x5C", {"\xCA\xFD", "\x81\x5C"}}),
    [](const ::testing::TestParamInfo<SplitCase>& info) { return info.param.name; });

// An empty list joins to nothing, not to a lone CR LF.
TEST(TextFileTest, JoinPutsCrLfAfterEveryLine) {
  EXPECT_EQ(JoinLines({"a", "", "b"}), "a\r\n\r\nb\r\n");
  EXPECT_EQ(JoinLines({}), "");
}

TEST(TextFileTest, SaveAndLoadRoundTrip) {
  testing::TestDir dir;
  const std::string path = dir / "list.txt";
  Lines lines = {Gbk("重名人物"), "", "x y"};
  SaveLines(testing::Files(), path, lines);
  // The GBK bytes pass through unchanged, and every line, the empty one and the last included,
  // ends with CR LF.
  EXPECT_EQ(os::ReadWholeFile(path), Gbk("重名人物") + "\r\n\r\nx y\r\n");
  EXPECT_EQ(LoadLines(testing::Files(), path), lines);
}

TEST(TextFileTest, EmptyListWritesEmptyFile) {
  testing::TestDir dir;
  const std::string path = dir / "empty.txt";
  os::WriteWholeFile(path, "old content\r\n");
  // Saving no lines truncates the existing file rather than leaving its old content.
  SaveLines(testing::Files(), path, {});
  EXPECT_EQ(os::ReadWholeFile(path), "");
  EXPECT_EQ(LoadLines(testing::Files(), path), Lines{});
}

TEST(TextFileTest, LoadOfMissingFileNamesIt) {
  testing::TestDir dir;
  const std::string path = dir / "absent.txt";
  try {
    LoadLines(testing::Files(), path);
    FAIL() << "no error";
  } catch (const Error& e) {
    // Only the presence of the path in the message is checked, so its wording may change.
    EXPECT_NE(std::string(e.what()).find(path), std::string::npos) << e.what();
  }
}

TEST(TextFileTest, SaveIntoMissingFolderNamesIt) {
  testing::TestDir dir;
  const std::string path = dir / "no-folder/list.txt";
  try {
    SaveLines(testing::Files(), path, {"a"});
    FAIL() << "no error";
  } catch (const Error& e) {
    EXPECT_NE(std::string(e.what()).find(path), std::string::npos) << e.what();
  }
}

// The file changes only at Commit: until then the new bytes wait on disk beside it, and a
// replacement given up leaves the file and its folder as they were.
TEST(TextFileTest, AReplacementChangesTheFileOnlyWhenCommitted) {
  testing::TestDir dir;
  const std::string path = dir / "counters.txt";
  // The suffix is spelled out rather than taken from kReplacementSuffix, so a change of that
  // constant fails this test.
  const std::string temp = path + ".zunmerge-tmp";
  os::WriteWholeFile(path, "old");
  {
    FileReplacement given_up(testing::Files(), path, "new", false);
    EXPECT_EQ(os::ReadWholeFile(temp), "new");
    EXPECT_EQ(os::ReadWholeFile(path), "old");
  }
  EXPECT_FALSE(os::FileExists(temp));
  EXPECT_EQ(os::ReadWholeFile(path), "old");

  FileReplacement committed(testing::Files(), path, "new", false);
  committed.Commit();
  EXPECT_EQ(os::ReadWholeFile(path), "new");
  // Commit renamed the temporary file, so nothing is left beside the new file.
  EXPECT_FALSE(os::FileExists(temp));
}

}  // namespace
}  // namespace zun
