// The command line says what is wrong in the operator's words: a link loop is no missing path, a
// key given twice is no silent choice, UTF-16 saved without its mark is read (and text that is
// none is called so), a socket is not a regular file, a date that does not exist is no format
// error, a file is not a missing folder, and a path longer than the platform takes is refused at
// once. Each refusal is exit 1 with nothing changed in the sample tree.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "e2e_support.h"
#include "testing/test_dir.h"
#include "util/ini_file.h"
#include "util/os.h"
#include "util/settings_text.h"
#include "util/text_file.h"

namespace zun::testing {
namespace {

using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;

namespace fs = std::filesystem;

class OperatorMessagesTest : public ::testing::Test {
 protected:
  OperatorMessagesTest() : sample(GenerateSample(dir / "w/sample", 8, 7)) {}

  std::string P(const std::string& name) const { return sample.dir + "primary/" + name; }

  // A settings file outside the compared tree holding `content` as it is.
  std::string Ini(const std::string& content) {
    const std::string path = inis / ("run" + std::to_string(++ini_count) + ".ini");
    os::WriteWholeFile(path, content);
    return path;
  }
  std::string IniWith(const std::string& section, const std::string& key,
                      const std::string& value) {
    return Ini(UpdateIniContent(os::ReadWholeFile(sample.run_ini).value(), section, key, value));
  }

  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::string says, never_says;
  };
  void ExpectRefused(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      const Tree before = SnapshotTree(dir.path());
      ChildResult r = RunZunmerge(c.args, Deadline());
      EXPECT_EQ(r.exit_code, 1) << r.err;
      EXPECT_THAT(r.err, HasSubstr(c.says));
      if (!c.never_says.empty()) {
        EXPECT_THAT(r.err, Not(HasSubstr(c.never_says)));
      }
      EXPECT_THAT(TreeDifferences(before, SnapshotTree(dir.path())), IsEmpty());
    }
  }

  TestDir dir;
  TestDir inis;
  Sample sample;
  int ini_count = 0;
};

TEST_F(OperatorMessagesTest, SettingsThatCannotBeMeantAreNamed) {
  ASSERT_EQ(::symlink((dir / "w/loop").c_str(), (dir / "w/loop").c_str()), 0);
  // A socket where a database should be.
  const std::string socket_path = dir / "w/s.sock";
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(fd, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  ASSERT_LT(socket_path.size(), sizeof(address.sun_path));
  std::strcpy(address.sun_path, socket_path.c_str());
  ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);

  const std::string run_ini = os::ReadWholeFile(sample.run_ini).value();
  // SavePath given a second time right below [Merge]; [Path] a second time at the end.
  const Lines lines = SplitLines(run_ini);
  size_t merge_line = 0, save_line = 0;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (lines[i] == "[Merge]") merge_line = i + 1;
    if (lines[i].starts_with("SavePath=")) save_line = i + 1;
  }
  ASSERT_GT(merge_line, 0u);
  ASSERT_GT(save_line, merge_line);
  std::string twice = run_ini;
  twice.insert(twice.find("[Merge]") + std::strlen("[Merge]\r\n"), "savepath=" + dir / "w/x/\r\n");
  const std::string long_path = dir / std::string(30000, 'a');

  ExpectRefused({
      {"guild folder a link loop",
       MergeArgs(sample, IniWith("Path", "PrimaryGuildPath", dir / "w/loop/")),
       "PrimaryGuildPath 是循环的符号链接", "do not exist"},
      {"time-limited list a link loop",
       MergeArgs(sample, IniWith("Path", "SecondlyLimitPath", dir / "w/loop")),
       "SecondlyLimitPath 是循环的符号链接", "do not exist"},
      {"key given twice", MergeArgs(sample, Ini(twice)),
       "[Merge] savepath 出现了两次 (第 " + std::to_string(merge_line + 1) + " 行和第 " +
           std::to_string(save_line + 1) + " 行)",
       ""},
      {"section given twice", MergeArgs(sample, Ini(run_ini + "[Path]\r\nPrimaryIdPath=x\r\n")),
       "[Path] 节出现了两次", ""},
      {"NUL bytes that are no UTF-16",
       MergeArgs(sample, Ini(std::string("[Path]\r\n\0\0\0\0", 12))), "不是可读的文本",
       "ID.DB不能为空"},
      {"socket as a database", MergeArgs(sample, IniWith("Path", "PrimaryHumPath", socket_path)),
       "不是普通文件", "No such device"},
      {"path of 30 KB in the settings",
       MergeArgs(sample, IniWith("Path", "PrimaryIdPath", long_path)), "PrimaryIdPath 路径过长 (30",
       ""},
      {"path of 30 KB on the command line",
       {"merge", "--settings", sample.run_ini, "--report", long_path},
       "路径过长 (30",
       ""},
      {"path of 30 KB to verify", {"verify", long_path}, "路径过长 (30", ""},
  });
  ::close(fd);
}

TEST_F(OperatorMessagesTest, Utf16WithoutItsMarkIsRead) {
  const std::string run_ini = os::ReadWholeFile(sample.run_ini).value();
  for (TextEncoding encoding : {TextEncoding::kUtf16Le, TextEncoding::kUtf16Be}) {
    SCOPED_TRACE(static_cast<int>(encoding));
    // The mark taken off, as some editors save.
    const std::string unmarked = EncodeSettingsText(run_ini, encoding).value().substr(2);
    ChildResult r = RunZunmerge(MergeArgs(sample, Ini(unmarked)), Deadline());
    EXPECT_EQ(r.exit_code, 0) << r.err;
  }
}

TEST_F(OperatorMessagesTest, ClocksAndFoldersSayWhatIsWrongWithThem) {
  os::WriteWholeFile(dir / "w/a-file", "x");
  ExpectRefused({
      {"merge on a day that does not exist",
       {"merge", "--settings", sample.run_ini, "--clock", "2026-02-30 12:00:00"},
       "日期或时间不存在",
       "格式"},
      {"repair at an hour that does not exist",
       {"repair", P("Zun.DB"), "--out", dir / "w", "--clock", "2026-01-01 24:00:00"},
       "日期或时间不存在",
       "格式"},
      {"no clock at all",
       {"merge", "--settings", sample.run_ini, "--clock", "2026-02-30"},
       "格式",
       ""},
  });
  const Tree before = SnapshotTree(dir.path());
  // An output folder that is a file is the operator's mistake, refused before the repair.
  ChildResult r = RunZunmerge({"repair", P("Zun.DB"), "--out", dir / "w/a-file"}, Deadline());
  EXPECT_EQ(r.exit_code, 1) << r.err;
  EXPECT_THAT(r.err, HasSubstr("是一个文件"));
  EXPECT_THAT(r.err, Not(HasSubstr("文件夹不存在")));
  EXPECT_THAT(TreeDifferences(before, SnapshotTree(dir.path())), IsEmpty());
}

}  // namespace
}  // namespace zun::testing
