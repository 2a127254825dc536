#include "util/output_path.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "testing/test_dir.h"
#include "util/error.h"
#include "util/os.h"

#if !defined(_WIN32)
#include <sys/stat.h>
#endif

namespace zun {
namespace {

using ::testing::HasSubstr;
using ::testing::Optional;

class OutputPathTest : public ::testing::Test {
 protected:
  OutputPathTest() {
    os::CreateDir(dir / "folder");
    os::WriteWholeFile(dir / "file.txt", "kept");
  }
  testing::TestDir dir;
};

// What a written file may be: a regular file or nothing, in an existing folder. A device name
// is refused as a special file on every platform, without asking the system about it.
TEST_F(OutputPathTest, FilesThatCannotTakeAWholeFileAreNamed) {
  const std::string sep(1, os::Separator());
  const struct {
    std::string path, fault;
  } cases[] = {
      {"", "路径不能为空"},
      {dir / "folder", "是一个文件夹"},
      {dir / "folder" + sep, "不是文件名"},
      {dir / "missing" + sep + "report.html", "所在的目录不存在"},
      {dir / "file.txt" + sep + "report.html", "所在的目录不存在"},
      {dir / "COM1.html", "不是普通文件"},
      {dir / "nul", "不是普通文件"},
  };
  for (const auto& c : cases) {
    EXPECT_THAT(OutputFileFault(c.path, "报告文件"), Optional(HasSubstr(c.fault))) << c.path;
  }
  EXPECT_EQ(OutputFileFault(dir / "file.txt", "报告文件"), std::nullopt);
  EXPECT_EQ(OutputFileFault(dir / "new.html", "报告文件"), std::nullopt);
}

// What a folder written into may be: a folder or nothing, with no file above it.
TEST_F(OutputPathTest, FoldersThatCannotBeWrittenIntoAreNamed) {
  const std::string sep(1, os::Separator());
  const struct {
    std::string path, fault;
  } cases[] = {
      {"", "路径不能为空"},
      {dir / "file.txt", "不是文件夹, 而是一个文件"},
      {dir / "file.txt" + sep, "不是文件夹, 而是一个文件"},
      {dir / "file.txt" + sep + "a" + sep + "b" + sep, "不能建在一个文件之下"},
      {dir / "aux", "不是文件夹"},
      {dir / "con" + sep + "save", "不能建在一个特殊文件之下"},
  };
  for (const auto& c : cases) {
    EXPECT_THAT(OutputFolderFault(c.path, "保存目录"), Optional(HasSubstr(c.fault))) << c.path;
  }
  EXPECT_EQ(OutputFolderFault(dir / "folder", "保存目录"), std::nullopt);
  EXPECT_EQ(OutputFolderFault(dir / "new" + sep + "deeper" + sep, "保存目录"), std::nullopt);
}

// The file is replaced by a rename of a temporary file beside it; a refused path is left alone.
TEST_F(OutputPathTest, WriteOutputFileReplacesOrRefuses) {
  WriteOutputFile(testing::Files(), dir / "file.txt", "new", /*sync=*/false);
  EXPECT_EQ(os::ReadWholeFile(dir / "file.txt"), "new");
  EXPECT_FALSE(os::FileExists(dir / "file.txt.zunmerge-tmp"));
  EXPECT_THROW(WriteOutputFile(testing::Files(), dir / "folder", "x", false), Error);
  EXPECT_TRUE(os::DirExists(dir / "folder"));
#if !defined(_WIN32)
  const std::string fifo = dir / "fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_THROW(WriteOutputFile(testing::Files(), fifo, "x", false), Error);
  struct stat st;
  ASSERT_EQ(::lstat(fifo.c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
  EXPECT_FALSE(os::FileExists(fifo + ".zunmerge-tmp"));
#endif
}

}  // namespace
}  // namespace zun
