#include "util/os.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#if defined(_WIN32)
#include <windows.h>

// The layer's own functions, not the system's macros.
#undef CopyFile
#undef DeleteFile
#undef ReplaceFile

#include "util/wide_text.h"
#endif
#include "testing/test_dir.h"
#include "util/disk_env.h"
#include "util/error.h"
#include "util/gbk.h"
#include "util/lock_record.h"
#include "util/plain_name.h"

#if !defined(_WIN32)
#include <cstdio>
#endif

namespace zun {
namespace {

// A save folder is never the top of a file system; an earlier result's folders go only when
// they are empty.
TEST(OsPathTest, FileSystemRootsAndEmptyFolders) {
  testing::TestDir dir;
#if defined(_WIN32)
  EXPECT_TRUE(os::IsFileSystemRoot("C:\\"));
  EXPECT_TRUE(os::IsFileSystemRoot("c:/"));
#else
  EXPECT_TRUE(os::IsFileSystemRoot("/"));
  EXPECT_TRUE(os::IsFileSystemRoot(dir / "../../../../../../../../../.."));
#endif
  EXPECT_FALSE(os::IsFileSystemRoot(dir.path()));
  ASSERT_TRUE(os::CreateDir(dir / "a"));
  os::WriteWholeFile(dir / "a/f", "");
  EXPECT_FALSE(os::RemoveEmptyDir(dir / "a"));
  EXPECT_TRUE(os::DirExists(dir / "a"));
  ASSERT_TRUE(os::DeleteFile(dir / "a/f"));
  EXPECT_TRUE(os::RemoveEmptyDir(dir / "a/"));
  EXPECT_FALSE(os::DirExists(dir / "a"));
  EXPECT_FALSE(os::RemoveEmptyDir(dir / "a"));
}

TEST(OsPathTest, FolderPathsAndNames) {
  const char sep = os::Separator();
  const std::string s(1, sep);
  EXPECT_EQ(os::WithSeparator(""), "");
  EXPECT_EQ(os::WithSeparator("a"), "a" + s);
  EXPECT_EQ(os::WithSeparator("a/"), "a/");
  EXPECT_EQ(os::Native("GuildBase/Guilds/"), "GuildBase" + s + "Guilds" + s);
  EXPECT_EQ(os::DirName("x/y/z.txt"), "x/y/");
  EXPECT_EQ(os::BaseName("x/y/z.txt"), "z.txt");
  EXPECT_EQ(os::DirName("z.txt"), "");
  if (sep == '\\') {
    // Either separator counts on Windows; the run adds "\".
    EXPECT_EQ(os::WithSeparator("D:\\a\\"), "D:\\a\\");
    EXPECT_EQ(os::WithSeparator("D:/a"), "D:/a\\");
    EXPECT_EQ(os::DirName("D:/x\\y.txt"), "D:/x\\");
    EXPECT_EQ(os::BaseName("D:\\x/y.txt"), "y.txt");
  } else {
    // A backslash is part of a name on Linux.
    EXPECT_EQ(os::WithSeparator("a\\"), "a\\/");
    EXPECT_EQ(os::BaseName("x/y\\z"), "y\\z");
  }
}

// A path longer than the classic Windows limit of 260 characters works like any other.
TEST(OsFileTest, LongPathsWork) {
  testing::TestDir dir;
  std::string folder = dir.path();
  while (folder.size() < 300) {
    folder += "一个很长的文件夹名字-long-folder-name";
    ASSERT_TRUE(os::CreateDir(folder)) << folder;
    folder = os::WithSeparator(folder);
  }
  const std::string file = folder + "数据.DB";
  os::WriteWholeFile(file, "bytes");
  EXPECT_TRUE(os::FileExists(file));
  EXPECT_EQ(os::ReadWholeFile(file), "bytes");
  ASSERT_TRUE(os::CopyFile(file, file + ".copy"));
  auto entries = os::ListDir(folder);
  ASSERT_TRUE(entries);
  std::vector<std::string> names;
  for (const auto& e : *entries) names.push_back(e.name);
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"数据.DB", "数据.DB.copy"}));
  EXPECT_TRUE(os::DeleteFile(file));
  EXPECT_FALSE(os::FileExists(file));
  EXPECT_TRUE(os::CreateDirs(folder + "a/b/c"));
  EXPECT_TRUE(os::DirExists(folder + "a/b/c"));
}

// A source that another program holds open for writing (a running server) can still be read.
TEST(OsFileTest, ASourceHeldOpenForWritingCanBeRead) {
  testing::TestDir dir;
  const std::string path = dir / "Zun.DB";
  os::WriteWholeFile(path, "0123456789");
  auto writer = os::File::Open(path, os::File::Mode::kReadWrite);
  ASSERT_TRUE(writer);
  auto reader = os::File::Open(path, os::File::Mode::kRead);
  ASSERT_TRUE(reader);
  char buf[4] = {};
  EXPECT_EQ(reader->ReadAt(6, buf, 4), 4u);
  EXPECT_EQ(std::string(buf, 4), "6789");
  EXPECT_EQ(reader->Size(), 10);
  // Sequential reads and positioned reads do not disturb each other.
  EXPECT_EQ(reader->Read(buf, 2), 2u);
  EXPECT_EQ(reader->ReadAt(8, buf + 2, 2), 2u);
  EXPECT_EQ(reader->Read(buf, 2), 2u);
  EXPECT_EQ(std::string(buf, 2), "23");
  reader->Close();
  writer->Close();
}

TEST(OsFileTest, FoldersAndMissingFilesDoNotOpenAsFiles) {
  testing::TestDir dir;
  ASSERT_TRUE(os::CreateDir(dir / "folder"));
  EXPECT_EQ(os::File::Open(dir / "folder", os::File::Mode::kRead), nullptr);
  EXPECT_EQ(os::LastErrorText(), "这是一个文件夹");
  // An output whose name a folder holds ("Hum.DB" made a folder in the save directory) is
  // refused as a folder on both platforms, not as "access denied".
  for (os::File::Mode mode : {os::File::Mode::kCreate, os::File::Mode::kReadWrite}) {
    EXPECT_EQ(os::File::Open(dir / "folder", mode), nullptr);
    EXPECT_EQ(os::LastErrorText(), "这是一个文件夹");
  }
  try {
    os::WriteWholeFile(dir / "folder", "x");
    ADD_FAILURE() << "a folder was written as a file";
  } catch (const Error& e) {
    EXPECT_NE(std::string(e.what()).find("(这是一个文件夹)"), std::string::npos) << e.what();
  }
  EXPECT_EQ(os::File::Open(dir / "missing", os::File::Mode::kRead), nullptr);
  EXPECT_EQ(os::ReadWholeFile(dir / "folder"), std::nullopt);
  EXPECT_FALSE(os::CopyFile(dir / "missing", dir / "copy"));
  EXPECT_FALSE(os::FileExists(dir / "copy"));
  EXPECT_THROW(os::WriteWholeFile(dir / "no/such/folder/x", "x"), Error);
}

TEST(OsFileTest, StampSeesAnAppendAndAReplacement) {
  testing::TestDir dir;
  const std::string path = dir / "Zun.DB";
  os::WriteWholeFile(path, "abc");
  auto before = os::StampFile(path);
  ASSERT_TRUE(before);
  EXPECT_EQ(before->size, 3);
  EXPECT_EQ(os::StampFile(path), before);
  auto f = os::File::Open(path, os::File::Mode::kReadWrite);
  f->WriteAt(3, "d", 1);
  f->Sync();
  f->Close();
  EXPECT_NE(os::StampFile(path), before);
  EXPECT_FALSE(os::StampFile(dir / "missing"));
  os::WriteWholeFile(dir / "other", "abc");
  ASSERT_TRUE(os::ReplaceFile(dir / "other", path));
  EXPECT_NE(os::StampFile(path)->id, before->id);
  EXPECT_FALSE(os::FileExists(dir / "other"));
}

TEST(OsFileTest, ListDirNamesFilesAndFoldersAndSyncsReachTheDisk) {
  testing::TestDir dir;
  os::WriteWholeFile(dir / "a.txt", "");
  ASSERT_TRUE(os::CreateDir(dir / "sub"));
  auto entries = os::ListDir(dir.path());
  ASSERT_TRUE(entries);
  ASSERT_EQ(entries->size(), 2u);
  for (const os::DirEntry& e : *entries) {
    EXPECT_EQ(e.kind, e.name == "sub" ? os::DirEntry::Kind::kDir : os::DirEntry::Kind::kFile)
        << e.name;
  }
  std::string reason;
  EXPECT_FALSE(os::ListDir(dir / "missing", &reason));
  EXPECT_FALSE(reason.empty());
  os::SyncFolder(dir.path());
  os::SyncFile(dir / "a.txt");
  os::SyncFileSystem(dir.path());  // false where the platform has no such call
  EXPECT_THROW(os::SyncFile(dir / "missing"), Error);
}

TEST(OsFileTest, FreeSpaceAnswersForAFolder) {
  testing::TestDir dir;
  std::optional<uint64_t> free = os::FreeSpace(dir.path());
  ASSERT_TRUE(free);
  EXPECT_GT(*free, 0u);
}

TEST(OsFileTest, PathsCompareBySpellingAndIdentity) {
  testing::TestDir dir;
  ASSERT_TRUE(os::CreateDir(dir / "save"));
  os::WriteWholeFile(dir / "save/a.txt", "");
  EXPECT_TRUE(os::SamePath(dir / "save", dir / "save/"));
  EXPECT_TRUE(os::SamePath(dir / "save/../save", dir / "save"));
  EXPECT_TRUE(os::SamePath(dir / "save/.", dir / "save"));
  EXPECT_FALSE(os::SamePath(dir / "save", dir.path()));
  EXPECT_TRUE(os::IsSameOrInside(dir / "save/a.txt", dir / "save"));
  EXPECT_TRUE(os::IsSameOrInside(dir / "save/new/b.txt", dir / "save/"));
  EXPECT_FALSE(os::IsSameOrInside(dir / "saved/a.txt", dir / "save"));
  EXPECT_FALSE(os::IsSameOrInside(dir.path(), dir / "save"));
}

TEST(OsPathTest, APathLongerThanThePlatformTakesIsRefusedWithItsLength) {
#if defined(_WIN32)
  // UTF-16 units: a character above U+FFFF (four UTF-8 bytes) takes two.
  const std::string longest = "C:\\" + std::string(32762, 'a') + "\xF0\x9F\x98\x80";
  const std::string too_long = longest + "b";
  const char* says = "32768 个 UTF-16 字符";
#else
  const std::string longest = "/" + std::string(4094, 'a');
  const std::string too_long = longest + "b";
  const char* says = "4096 字节";
#endif
  EXPECT_EQ(os::PathTooLong(longest), std::nullopt);
  const std::optional<std::string> refused = os::PathTooLong(too_long);
  ASSERT_TRUE(refused);
  EXPECT_NE(refused->find(says), std::string::npos) << *refused;
  // The message shows the path's beginning, not all of it.
  EXPECT_LT(refused->size(), 300u);
  EXPECT_LT(os::PathTooLong(std::string(50 << 20, 'x')).value().size(), 300u);
}

TEST(OsFileTest, AFolderLockHasOneHolderAndLeavesNothingBehind) {
  testing::TestDir dir;
  const std::string lock_file = dir / os::FolderLock::kLockFileName;
  {
    auto first = os::FolderLock::TryLock(dir.path());
    ASSERT_TRUE(first);
    EXPECT_TRUE(os::FileExists(lock_file));
    EXPECT_FALSE(os::FolderLock::TryLock(dir.path()));
    EXPECT_TRUE(os::FolderLock::IsHeld(dir.path()));
  }
  EXPECT_FALSE(os::FileExists(lock_file));
  EXPECT_FALSE(os::FolderLock::IsHeld(dir.path()));
}

// A lock file that no advisory lock holds (its holder died, or runs on the other platform or
// another machine): the record in it decides. Only a holder that has certainly ended is taken
// over; a lock that is taken over names its new holder, and goes with it.
TEST(OsFileTest, ALockFileIsTakenOverOnlyWhenItsHolderHasCertainlyEnded) {
  const os::LockRecord me = os::ThisProcessRecord();
  ASSERT_NE(me.started, 0);
  // No system hands out this process id.
  constexpr int64_t kEndedProcess = 0x7FFFFFF0;
  auto with = [&me](auto change) {
    os::LockRecord record = me;
    change(record);
    return os::LockRecordText(record);
  };
  struct Case {
    const char* what;
    std::string text;
    bool taken_over;
  };
  const Case cases[] = {
      {"a run of this machine that ended", with([](auto& r) { r.pid = kEndedProcess; }), true},
      {"a later process that got the ended run's id", with([](auto& r) { r.started -= 1000; }),
       true},
      {"a run that still runs", os::LockRecordText(me), false},
      {"a run of another machine", with([](auto& r) {
         r.host = "another-" + r.host;
         r.pid = kEndedProcess;
       }),
       false},
      {"a run of the other system on this machine", with([](auto& r) {
         r.system = r.system == "windows" ? "linux" : "windows";
         r.pid = kEndedProcess;
       }),
       false},
      {"a record still being written", "zunmerge lock\nhost=" + me.host, false},
      {"a file just created", "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testing::TestDir dir;
    const std::string lock_file = dir / os::FolderLock::kLockFileName;
    os::WriteWholeFile(lock_file, c.text);
    EXPECT_EQ(os::FolderLock::IsHeld(dir.path()), !c.taken_over);
    {
      auto lock = os::FolderLock::TryLock(dir.path());
      EXPECT_EQ(lock != nullptr, c.taken_over);
      const auto now = os::ReadWholeFile(lock_file);
      ASSERT_TRUE(now);
      if (lock) {
        EXPECT_EQ(os::ParseLockRecord(*now), me);
        EXPECT_TRUE(os::FolderLock::IsHeld(dir.path()));
        EXPECT_FALSE(os::FolderLock::TryLock(dir.path()));
      } else {
        EXPECT_EQ(*now, c.text);
      }
    }
    EXPECT_EQ(os::FileExists(lock_file), !c.taken_over);
  }
}

TEST(OsFileTest, ALockRecordIsReadAsWritten) {
  const os::LockRecord record{"host-1.example", 4242, 1765000000, "linux"};
  const std::string text = os::LockRecordText(record);
  EXPECT_EQ(text,
            "zunmerge lock\nhost=host-1.example\npid=4242\nstarted=1765000000\nsystem=linux\n");
  EXPECT_EQ(os::ParseLockRecord(text), record);
  std::string crlf = text;
  for (size_t at = 0; (at = crlf.find('\n', at)) != std::string::npos; at += 2)
    crlf.insert(at, "\r");
  EXPECT_EQ(os::ParseLockRecord(crlf), record);
  EXPECT_EQ(os::LockHolderText(text), "机器 \"host-1.example\" 上的进程 4242, 系统 linux");
  for (const std::string& broken : std::vector<std::string>{
           text.substr(0, text.size() - 1), text.substr(0, text.find("pid")), std::string("lock\n"),
           "zunmerge lock\nhost=h\npid=x\nstarted=1\nsystem=linux\n",
           "zunmerge lock\nhost=h\npid=0\nstarted=1\nsystem=linux\n"}) {
    EXPECT_FALSE(os::ParseLockRecord(broken)) << broken;
    EXPECT_FALSE(os::LockHolderText(broken)) << broken;
  }
}

#if defined(_WIN32)
// The system's short (8.3) name of an existing file.
std::string ShortPath(const std::string& path) {
  wchar_t buf[MAX_PATH * 2];
  const DWORD n = GetShortPathNameW(win32::Wide(path).c_str(), buf, MAX_PATH * 2);
  return n == 0 || n >= MAX_PATH * 2 ? std::string() : win32::Narrow(std::wstring_view(buf, n));
}
#endif

// A run knows the files it created: one written again by its name is rewritten, one of that name
// from before the run is replaced, and another name of a file (an 8.3 short name, another letter
// case where it does not count) ends the run naming both, leaving the file as it was.
TEST(OsFileTest, ARunFindsTwoNamesOfOneFileWhereItCreatesTheSecond) {
  testing::TestDir dir;
  os::WriteWholeFile(dir / "old.txt", "from before");
  os::WriteWholeFile(dir / "冰云y.DB", "from before");
  // A run's Env notes the files it creates.
  DiskEnv run(Fence::Open());
  run.WriteWholeFile(dir / "a.txt", "first");
  run.WriteWholeFile(dir / "a.txt", "again");
  EXPECT_EQ(os::ReadWholeFile(dir / "a.txt"), "again");
  run.WriteWholeFile(dir / "old.txt", "replaced");
  EXPECT_EQ(os::ReadWholeFile(dir / "old.txt"), "replaced");
  ASSERT_TRUE(run.CopyFile(dir / "a.txt", dir / "b.txt"));
  ASSERT_TRUE(run.CopyFile(dir / "old.txt", dir / "b.txt"));
  EXPECT_EQ(os::ReadWholeFile(dir / "b.txt"), "replaced");
#if defined(_WIN32)
  run.WriteWholeFile(dir / "冰云x.DB", "primary");
  const std::string alias = ShortPath(dir / "冰云x.DB");
  ASSERT_NE(os::BaseName(alias), "冰云x.DB");
  const std::string old_alias = ShortPath(dir / "冰云y.DB");
  ASSERT_NE(os::BaseName(old_alias), "冰云y.DB");
  struct Case {
    std::string second;  // the other name
    std::string first;   // the name the message gives for the file
    std::string file;    // the file itself, unchanged
    std::string content;
  };
  const Case cases[] = {
      {alias, "冰云x.DB", dir / "冰云x.DB", "primary"},
      {dir / "A.TXT", "a.txt", dir / "a.txt", "again"},
      {old_alias, "冰云y.DB", dir / "冰云y.DB", "from before"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.second);
    for (bool copy : {false, true}) {
      try {
        if (copy) {
          run.CopyFile(dir / "old.txt", c.second);
        } else {
          run.WriteWholeFile(c.second, "secondary");
        }
        ADD_FAILURE() << "no error";
      } catch (const Error& e) {
        EXPECT_THAT(std::string(e.what()), ::testing::HasSubstr(c.first));
        EXPECT_THAT(std::string(e.what()), ::testing::HasSubstr(os::BaseName(c.second)));
      }
      EXPECT_EQ(os::ReadWholeFile(c.file), c.content);
    }
  }
#endif
}

TEST(OsDeviceNameTest, DeviceNamesInAnyCaseWithOrWithoutExtension) {
  for (const char* device :
       {"CON",     "con",       "Con.x",   "PRN",         "aux",         "AUX.DB",        "NUL",
        "nul.txt", "nul .txt",  "COM1",    "com9.db",     "LPT1",        "lpt7.abc",      "CONIN$",
        "conin$",  "CONIN$.DB", "CONOUT$", "ConOut$.txt", "COM\xC2\xB9", "lpt\xC2\xB3.DB"}) {
    EXPECT_TRUE(os::IsDeviceName(device)) << device;
  }
  for (const char* name : {"", "CONX", "CONIN", "CONOUT", "CONIN$X", "COM0", "COM10", "LPT", "xcon",
                           " aux", "con_x", "冰云", "Zun.DB", "COM\xC2\xB4"}) {
    EXPECT_FALSE(os::IsDeviceName(name)) << name;
  }
  EXPECT_TRUE(os::NamesDevice("/data/storage/COM1.DB"));
  EXPECT_TRUE(os::NamesDevice("CONOUT$"));
  EXPECT_TRUE(os::NamesDevice("/data/aux/"));
  EXPECT_FALSE(os::NamesDevice("/data/aux/Hum.DB"));
}

// A path that names a device is answered for by its name alone, on both platforms: nothing is
// opened, not even a regular file of that name on Linux, so that both builds read one data set
// alike and a stray "COM1.DB" never reaches the serial port on Windows.
TEST(OsDeviceNameTest, APathNamingADeviceIsNeverOpened) {
  testing::TestDir dir;
  std::vector<std::string> paths = {dir / "COM1.DB", dir / "conin$", dir / "CONOUT$.DB"};
#if !defined(_WIN32)
  // Made under another name: the layer refuses to create them.
  for (const std::string& path : paths) {
    os::WriteWholeFile(dir / "plain", "x");
    ASSERT_EQ(std::rename((dir / "plain").c_str(), path.c_str()), 0);
  }
#endif
  paths.push_back("NUL");
  for (const std::string& path : paths) {
    EXPECT_EQ(os::File::Open(path, os::File::Mode::kRead), nullptr) << path;
    EXPECT_EQ(os::File::Open(path, os::File::Mode::kCreate), nullptr) << path;
    EXPECT_NE(os::LastErrorText().find("不是普通文件"), std::string::npos) << path;
    EXPECT_EQ(os::TypeOf(path, os::Links::kFollow), os::EntryType::kSpecial) << path;
    EXPECT_EQ(os::TypeOf(path, os::Links::kDoNotFollow), os::EntryType::kSpecial) << path;
    EXPECT_EQ(os::StampFile(path), std::nullopt) << path;
    EXPECT_TRUE(os::FileExists(path)) << path;
    EXPECT_FALSE(os::DirExists(path)) << path;
    EXPECT_FALSE(os::CopyFile(path, dir / "copy")) << path;
  }
  const auto entries = os::ListDir(dir.path());
  ASSERT_TRUE(entries);
  for (const os::DirEntry& e : *entries) {
    EXPECT_EQ(e.kind, os::DirEntry::Kind::kOther) << e.name;
  }
}

// A name listed from a folder is joined to the folder's path only when it is one plain name. The
// answers are the same on both platforms: a "\" would be part of one name on Linux, but on Windows
// (and through wine's view of a Linux folder) it separates folders, so that "..\..\x" leads two
// folders up; and a device name is never opened on either (see APathNamingADeviceIsNeverOpened).
TEST(OsPlainNameTest, OnlyOnePlainNameMayBeJoinedToItsFolder) {
  const struct {
    const char* name;
    bool plain;
  } cases[] = {
      {"a", true},        {"a.DB", true},     {"冰云x.DB", true}, {"a..b", true},
      {"...", true},      {".hidden", true},  {"", false},        {".", false},
      {"..", false},      {"a\\b", false},    {"a/b", false},     {"..\\..\\x", false},
      {"../x", false},    {"a\\", false},     {"CON", false},     {"con.txt", false},
      {"COM1.DB", false}, {"CONOUT$", false}, {"CONX", true},     {"COM10.DB", true},
  };
  for (const auto& c : cases) EXPECT_EQ(os::IsPlainName(c.name), c.plain) << c.name;
}

#if !defined(_WIN32)
// Linux lets any byte but "/" stand in a name: such a name is listed, but as an entry that is
// never joined to its folder (kOther), whatever it is.
TEST(OsPlainNameTest, ANameThatIsNotPlainIsListedAsNothingToOpen) {
  testing::TestDir dir;
  for (const char* name : {"..\\..\\Zun.DB", "a\\b"}) os::WriteWholeFile(dir / name, "x");
  ASSERT_TRUE(os::CreateDir(dir / "sub\\dir"));
  os::WriteWholeFile(dir / "plain.DB", "x");
  const auto entries = os::ListDir(dir.path());
  ASSERT_TRUE(entries);
  ASSERT_EQ(entries->size(), 4u);
  for (const os::DirEntry& e : *entries) {
    EXPECT_EQ(e.kind, e.name == "plain.DB" ? os::DirEntry::Kind::kFile : os::DirEntry::Kind::kOther)
        << e.name;
  }
}
#endif

#if defined(_WIN32)
TEST(OsWindowsTest, LetterCaseDoesNotTellPathsApart) {
  testing::TestDir dir;
  ASSERT_TRUE(os::CreateDir(dir / "Save"));
  os::WriteWholeFile(dir / "Save/Zun.DB", "db");
  EXPECT_TRUE(os::SamePath(dir / "SAVE\\zun.db", dir / "Save/Zun.DB"));
  EXPECT_TRUE(os::IsSameOrInside(dir / "save\\new\\x.txt", dir / "SAVE"));
  EXPECT_TRUE(os::SamePath(dir / "save/none", dir / "SAVE\\NONE"));
  EXPECT_FALSE(os::IsSameOrInside(dir / "saved/x.txt", dir / "Save"));
}

TEST(OsWindowsTest, ADeviceNameIsNoFile) {
  for (const char* device : {"NUL", "CON"}) {
    EXPECT_EQ(os::File::Open(device, os::File::Mode::kRead), nullptr) << device;
    EXPECT_EQ(os::File::Open(device, os::File::Mode::kCreate), nullptr) << device;
  }
  EXPECT_EQ(os::TypeOf("NUL", os::Links::kFollow), os::EntryType::kSpecial);
}
#endif

TEST(EscapeControlsTest, ControlCharactersBecomeVisible) {
  EXPECT_EQ(EscapeControls("a\x1B]0;title\x07z"), "a\\x1B]0;title\\x07z");
  EXPECT_EQ(EscapeControls("\r\n\t\x7F"), "\\x0D\\x0A\\x09\\x7F");
  EXPECT_EQ(EscapeControls("\xC2\x9B"
                           "2J"),
            "\\u009B2J");  // the C1 escape U+009B
  EXPECT_EQ(EscapeControls("路径 ok"), "路径 ok");
  EXPECT_EQ(Printable("\x1B[2J\xC2\xB7"), "\\x1B[2J路");
}

}  // namespace
}  // namespace zun
