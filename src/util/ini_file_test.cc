/*
 * Tests the INI reader, the duplicate finders, the in-place editor and the file writer. Each test
 * gives text or a file and checks the result. Reading goes through an IniFile built from a string,
 * or loaded from a file with IniFile::Load. Editing goes through UpdateIniContent, a pure
 * string-to-string function. The write tests run in a fresh testing::TestDir and check the bytes
 * left on disk, and on POSIX also the directory entries and the file's hard links.
 */
#include "util/ini_file.h"

#include <gtest/gtest.h>
#if !defined(_WIN32)
#include <unistd.h>
#endif

#include <optional>
#include <ostream>
#include <string>

#include "testing/test_dir.h"
#include "util/error.h"
#include "util/gbk.h"
#include "util/os.h"

namespace zun {
namespace {

// One lookup case: `name` becomes the test's name, and `expected` is nullopt when the key must not
// be found.
struct ReadCase {
  const char* name;
  std::string content;
  const char* section;
  const char* key;
  std::optional<std::string> expected;
};

// Failures name the case, not its bytes.
void PrintTo(const ReadCase& c, std::ostream* os) { *os << c.name; }

class IniReadTest : public ::testing::TestWithParam<ReadCase> {};

// The two-argument ReadString returns an optional, so "not found" (nullopt) and "found but empty"
// ("") stay distinct.
TEST_P(IniReadTest, ReadsValue) {
  const ReadCase& c = GetParam();
  EXPECT_EQ(IniFile(c.content).ReadString(c.section, c.key), c.expected);
}

// The lambda names each instance after `name`, so every name must be unique and made only of
// letters, digits or underscores, as gtest requires. The cases show the lookup rules. Section and
// key names match without case. Only the first matching section is searched: in FirstSectionWins,
// B sits under the second [s] and is not found. Keys before any header belong to no section. A
// line starting with ';' is never a key, even when asked for literally. A lone CR ends a line just
// as LF or CRLF does.
INSTANTIATE_TEST_SUITE_P(
    Cases, IniReadTest,
    ::testing::Values(
        ReadCase{"Plain", "[Setup]\r\nItemNumber=12\r\n", "Setup", "ItemNumber", "12"},
        ReadCase{"SectionCaseIgnored", "[SETUP]\nitemnumber=1\n", "setup", "ItemNumber", "1"},
        ReadCase{"BlanksTrimmed", " \t[ Setup ]\t\r\n\t Key \t=  a b \t\r\n", "Setup", "Key",
                 "a b"},
        ReadCase{"EmptyValue", "[S]\nKey=\n", "S", "Key", ""},
        ReadCase{"FirstKeyWins", "[S]\nKey=1\nkey=2\n", "S", "KEY", "1"},
        ReadCase{"FirstSectionWins", "[S]\nA=1\n[s]\nA=2\nB=3\n", "S", "B", std::nullopt},
        ReadCase{"KeyOfAnotherSection", "[A]\nKey=1\n[B]\nOther=2\n", "B", "Key", std::nullopt},
        ReadCase{"KeyBeforeAnySection", "Key=1\n[S]\n", "S", "Key", std::nullopt},
        ReadCase{"MissingSection", "[A]\nKey=1\n", "B", "Key", std::nullopt},
        ReadCase{"CommentIsNoKey", "[S]\n;Key=1\nKey=2\n", "S", ";Key", std::nullopt},
        ReadCase{"CommentSkipped", "[S]\n;Key=1\nKey=2\n", "S", "Key", "2"},
        ReadCase{"LineWithoutEquals", "[S]\nKey\nKey=2\n", "S", "Key", "2"},
        ReadCase{"ValueKeepsEquals", "[S]\nKey=a=b\n", "S", "Key", "a=b"},
        ReadCase{"QuotesKept", "[S]\nKey=\"x\"\n", "S", "Key", "\"x\""},
        ReadCase{"CrOnlyLines", "[S]\rA=1\rB=2", "S", "B", "2"},
        ReadCase{"LastLineWithoutEnd", "[S]\r\nKey=9", "S", "Key", "9"},
        ReadCase{"GbkValue", "[Path]\r\nDir=D:\\" + Gbk("数据") + "\\\r\n", "Path", "Dir",
                 "D:\\" + Gbk("数据") + "\\"},
        // 0xC8 0x41 and 0xC8 0x61 are two different GBK characters: not letters to fold.
        ReadCase{"GbkTrailNotFolded", "[S]\n\xC8\x41=1\n", "S", "\xC8\x61", std::nullopt}),
    [](const ::testing::TestParamInfo<ReadCase>& info) { return info.param.name; });

// The three-argument ReadString returns a plain string, falling back to the given default only
// when the key is absent.
TEST(IniFileTest, ReadStringWithDefault) {
  IniFile ini("[S]\nKey=v\n");
  EXPECT_EQ(ini.ReadString("S", "Key", "d"), "v");
  EXPECT_EQ(ini.ReadString("S", "Missing", "d"), "d");
}

struct IntegerCase {
  const char* text;
  // Every case reads with the default -7, so an expected -7 means the text was rejected.
  int32_t expected;  // with default -7
};

void PrintTo(const IntegerCase& c, std::ostream* os) { *os << '"' << c.text << '"'; }

class IniIntegerTest : public ::testing::TestWithParam<IntegerCase> {};

TEST_P(IniIntegerTest, ReadsInteger) {
  const IntegerCase& c = GetParam();
  IniFile ini(std::string("[Setup]\r\nItemNumber=") + c.text + "\r\n");
  EXPECT_EQ(ini.ReadInteger("Setup", "ItemNumber", -7), c.expected) << '"' << c.text << '"';
}

// The numbers here show the parsing rules. Decimal may have surrounding blanks, a sign and leading
// zeros. Hex takes a 0x, 0X or $ prefix and may follow a minus sign ("-$10" gives -16). Hex up to
// 32 bits wraps into int32 ($FFFFFFFF gives -1, $80000000 gives INT32_MIN). Decimal outside the
// int32 range gives the default instead. A prefix with no digits, trailing text, inner blanks, two
// signs or a decimal point all give the default.
INSTANTIATE_TEST_SUITE_P(
    Cases, IniIntegerTest,
    ::testing::Values(IntegerCase{"0", 0}, IntegerCase{"12", 12}, IntegerCase{" 12 ", 12},
                      IntegerCase{"+12", 12}, IntegerCase{"-12", -12}, IntegerCase{"007", 7},
                      IntegerCase{"1073741823", 1073741823}, IntegerCase{"2147483647", 2147483647},
                      IntegerCase{"-2147483648", INT32_MIN}, IntegerCase{"2147483648", -7},
                      IntegerCase{"-2147483649", -7}, IntegerCase{"99999999999999999999", -7},
                      IntegerCase{"0x1F", 31}, IntegerCase{"0X1f", 31},
                      IntegerCase{"$3FFFFFFF", 1073741823}, IntegerCase{"-$10", -16},
                      IntegerCase{"$7FFFFFFF", 2147483647}, IntegerCase{"$80000000", INT32_MIN},
                      IntegerCase{"$FFFFFFFF", -1}, IntegerCase{"$100000000", -7},
                      IntegerCase{"0x", -7}, IntegerCase{"$", -7}, IntegerCase{"12abc", -7},
                      IntegerCase{"1 2", -7}, IntegerCase{"0x1G", -7}, IntegerCase{"", -7},
                      IntegerCase{"+", -7}, IntegerCase{"--1", -7}, IntegerCase{"1.5", -7},
                      IntegerCase{"abc", -7}));

// A missing key returns the default unchanged, here the largest value the $3FFFFFFF case also
// produces.
TEST(IniFileTest, MissingIntegerKeyGivesDefault) {
  EXPECT_EQ(IniFile("[Setup]\r\n").ReadInteger("Setup", "ItemNumberEx", 1073741823), 1073741823);
}

// FindRepeatedName reports the first name seen twice, with the 1-based lines of both sightings. A
// repeated section has an empty key, and the two lines are its headers (1 and 6 in the fourth
// case). A key before any header reports the empty section. The same key in two different
// sections, or a commented line, is no repeat.
TEST(IniFileTest, NamesGivenTwiceAreFoundWithBothLines) {
  struct Case {
    const char* content;
    std::optional<RepeatedName> found;
  };
  const Case cases[] = {
      {"[Path]\r\nA=1\r\nB=2\r\n[Merge]\r\nA=3\r\n", std::nullopt},
      {"[Path]\r\nA=1\r\n; A=2\r\nno key here\r\n", std::nullopt},
      {"[Path]\r\nA=1\r\nB=2\r\n a = 3\r\n", RepeatedName{"Path", "A", 2, 4}},
      {"[Path]\nKey=\n\n[Merge]\nX=1\n[path]\n", RepeatedName{"Path", "", 1, 6}},
      {"A=1\rA=2\r[S]\r", RepeatedName{"", "A", 1, 2}},
      // The trail byte of a GBK character is no letter to fold: 81 61 and 81 41 are two names.
      {"[S]\r\n\x81\x61=1\r\n\x81\x41=2\r\n", std::nullopt},
  };
  // ASSERT stops the test when only one side has a value, so `found->` is never used on an empty
  // optional. The `continue` skips field checks when both sides are empty.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.content);
    std::optional<RepeatedName> found = FindRepeatedName(c.content);
    ASSERT_EQ(found.has_value(), c.found.has_value());
    if (!found) continue;
    EXPECT_EQ(found->section, c.found->section);
    EXPECT_EQ(found->key, c.found->key);
    EXPECT_EQ(found->first_line, c.found->first_line);
    EXPECT_EQ(found->second_line, c.found->second_line);
  }
}

// A counter file is the game server's too: only the counters given twice count.
TEST(IniFileTest, CountersGivenTwiceAreFoundWithBothLines) {
  struct Case {
    const char* content;
    std::optional<RepeatedName> found;
  };
  const Case cases[] = {
      {"[Setup]\r\nItemNumber=5\r\nItemNumberEx=7\r\n", std::nullopt},
      {"[Setup]\r\nItemNumber=5\r\nServerName=a\r\nServerName=b\r\n", std::nullopt},
      {"[Server]\r\nItemNumber=1\r\n[Setup]\r\nItemNumber=5\r\n", std::nullopt},
      {"[Setup]\r\n;ItemNumber=1\r\nItemNumber=5\r\n", std::nullopt},
      {"[Setup]\r\nItemNumber=5\r\nItemNumberEx=7\r\nitemnumber=9\r\n",
       RepeatedName{"Setup", "ItemNumber", 2, 4}},
      {"[Setup]\nItemNumberEx=7\n[Other]\nA=1\n[SETUP]\nItemNumberEx=8\n",
       RepeatedName{"Setup", "ItemNumberEx", 2, 6}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.content);
    std::optional<RepeatedName> found =
        FindRepeatedKey(c.content, "Setup", {"ItemNumber", "ItemNumberEx"});
    ASSERT_EQ(found.has_value(), c.found.has_value());
    if (!found) continue;
    EXPECT_EQ(found->section, c.found->section);
    EXPECT_EQ(found->key, c.found->key);
    EXPECT_EQ(found->first_line, c.found->first_line);
    EXPECT_EQ(found->second_line, c.found->second_line);
  }
}

// Loading a file that does not exist gives empty content rather than an error, so every read falls
// back to its default.
TEST(IniFileTest, LoadOfMissingFileIsEmpty) {
  testing::TestDir dir;
  IniFile ini = IniFile::Load(dir / "absent.ini");
  EXPECT_EQ(ini.content(), "");
  EXPECT_EQ(ini.ReadInteger("Setup", "ItemNumber", 5), 5);
}

struct UpdateCase {
  const char* name;
  std::string before;
  const char* section;
  const char* key;
  const char* value;
  std::string after;
};

void PrintTo(const UpdateCase& c, std::ostream* os) { *os << c.name; }

class IniUpdateTest : public ::testing::TestWithParam<UpdateCase> {};

// UpdateIniContent changes one key and returns the whole new text. The cases pin down which bytes
// it leaves alone.
TEST_P(IniUpdateTest, EditsInPlace) {
  const UpdateCase& c = GetParam();
  EXPECT_EQ(UpdateIniContent(c.before, c.section, c.key, c.value), c.after);
}

// These cases pin down the edit. A key that is found gets its line rewritten as key=value, in the
// caller's spelling and without blanks, keeping that line's own ending. Only the first occurrence
// changes. A missing key goes after the last non-blank line of the first matching section (a
// comment counts), ending in CRLF. If that line had no ending, a CRLF is added first. A missing
// section is appended at the end as a CRLF header and key line.
INSTANTIATE_TEST_SUITE_P(
    Cases, IniUpdateTest,
    ::testing::Values(
        UpdateCase{"ReplaceKeepsOtherBytes",
                   "; counters\n[Setup] \r\n  itemnumber = 5 \r\nItemNumberEx=9\rX\n", "setup",
                   "ItemNumber", "77",
                   "; counters\n[Setup] \r\nItemNumber=77\r\nItemNumberEx=9\rX\n"},
        UpdateCase{"ReplaceKeepsLineEnd", "[S]\nA=1\nB=2", "S", "B", "3", "[S]\nA=1\nB=3"},
        UpdateCase{"ReplaceFirstOfTwo", "[S]\nA=1\nA=2\n", "S", "A", "x", "[S]\nA=x\nA=2\n"},
        UpdateCase{"ReplaceInFirstSectionOnly", "[S]\nA=1\n[S]\nB=2\n", "S", "B", "x",
                   "[S]\nA=1\nB=x\r\n[S]\nB=2\n"},
        UpdateCase{"MissingKeyBeforeTrailingBlanks", "[A]\r\nX=1\r\n\r\n \r\n[B]\r\nY=2\r\n", "A",
                   "Z", "3", "[A]\r\nX=1\r\nZ=3\r\n\r\n \r\n[B]\r\nY=2\r\n"},
        UpdateCase{"MissingKeyInLastSection", "[A]\nX=1\n", "A", "Z", "3", "[A]\nX=1\nZ=3\r\n"},
        UpdateCase{"MissingKeyAfterUnendedLine", "[A]\nX=1", "A", "Z", "3", "[A]\nX=1\r\nZ=3\r\n"},
        UpdateCase{"MissingKeyInEmptySection", "[A]\r\n\r\n[B]\r\n", "A", "Z", "3",
                   "[A]\r\nZ=3\r\n\r\n[B]\r\n"},
        UpdateCase{"MissingKeyAfterComment", "[A]\nX=1\n;note\n\n", "A", "Z", "3",
                   "[A]\nX=1\n;note\nZ=3\r\n\n"},
        UpdateCase{"MissingSectionAfterLineEnd", "[A]\r\nX=1\r\n", "Setup", "ItemNumber", "0",
                   "[A]\r\nX=1\r\n[Setup]\r\nItemNumber=0\r\n"},
        UpdateCase{"MissingSectionAfterUnendedLine", "[A]\nX=1", "Setup", "K", "v",
                   "[A]\nX=1\r\n[Setup]\r\nK=v\r\n"},
        UpdateCase{"MissingSectionAfterBlankLines", "[A]\n\n", "B", "K", "v",
                   "[A]\n\n[B]\r\nK=v\r\n"},
        UpdateCase{"EmptyContent", "", "Setup", "ItemNumber", "1", "[Setup]\r\nItemNumber=1\r\n"},
        UpdateCase{"EmptyValue", "[S]\nK=1\n", "S", "K", "", "[S]\nK=\n"}),
    [](const ::testing::TestParamInfo<UpdateCase>& info) { return info.param.name; });

// The first call creates the file and section. The second finds that section and adds its key
// after the first, all with CRLF endings.
TEST(WriteIniStringTest, CreatesMissingFile) {
  testing::TestDir dir;
  const std::string path = dir / "!Setup.txt";
  WriteIniString(testing::Files(), path, "Setup", "ItemNumber", "12");
  WriteIniString(testing::Files(), path, "Setup", "ItemNumberEx", "1073741830");
  EXPECT_EQ(os::ReadWholeFile(path), "[Setup]\r\nItemNumber=12\r\nItemNumberEx=1073741830\r\n");
}

// Bytes outside the edited value survive: the LF endings and the GBK value of another section come
// out identical.
TEST(WriteIniStringTest, UpdatesExistingFileInPlace) {
  testing::TestDir dir;
  const std::string path = dir / "Config.ini";
  os::WriteWholeFile(path, "[Path]\nA=" + Gbk("数据") + "\n[Setup]\nItemNumber=5\n");
  WriteIniString(testing::Files(), path, "Setup", "ItemNumber", "6");
  EXPECT_EQ(os::ReadWholeFile(path), "[Path]\nA=" + Gbk("数据") + "\n[Setup]\nItemNumber=6\n");
}

// An unwritable path (its folder does not exist) must throw zun::Error whose text contains the
// full path.
TEST(WriteIniStringTest, WriteFailureNamesTheFile) {
  testing::TestDir dir;
  const std::string path = dir / "missing-folder/Setup.ini";
  try {
    WriteIniString(testing::Files(), path, "Setup", "ItemNumber", "1");
    FAIL() << "no error";
  } catch (const Error& e) {
    EXPECT_NE(std::string(e.what()).find(path), std::string::npos) << e.what();
  }
}

#if !defined(_WIN32)
// The counter file of a live server: a reader (or a crash) must find the old file or the new one.
// The new content is renamed over the old file, so the old file's bytes are never overwritten: a
// second name of the old file still shows them, and a failed write leaves the file as it was.
TEST(WriteIniStringTest, ReplacesTheFileInsteadOfRewritingIt) {
  testing::TestDir dir;
  const std::string path = dir / "!Setup.txt";
  const std::string old_bytes = "; kept\r\n[Setup]\r\nItemNumber=5\r\nItemNumberEx=1073741830\r\n";
  os::WriteWholeFile(path, old_bytes);
  // A hard link gives the old file a second name. If the writer rewrote the file in place,
  // old-name would show the new bytes too.
  ASSERT_EQ(::link(path.c_str(), (dir / "old-name").c_str()), 0);
  WriteIniStrings(testing::Files(), path, "Setup",
                  {{"ItemNumber", "9"}, {"ItemNumberEx", "1073741999"}});
  EXPECT_EQ(os::ReadWholeFile(path),
            "; kept\r\n[Setup]\r\nItemNumber=9\r\nItemNumberEx=1073741999\r\n");
  // old-name still holds the old bytes, so the path now names a new file renamed over the old one.
  EXPECT_EQ(os::ReadWholeFile(dir / "old-name"), old_bytes);
  // The temporary file is the target path plus ".zunmerge-tmp" and must not remain after success.
  EXPECT_FALSE(os::FileExists(path + ".zunmerge-tmp"));
  auto entries = os::ListDir(dir.path());
  ASSERT_TRUE(entries);
  // Exactly two entries, the file and old-name, so nothing else is left in the folder.
  EXPECT_EQ(entries->size(), 2u);
}

#endif

TEST(WriteIniStringTest, AFailedWriteLeavesTheOldFile) {
  testing::TestDir dir;
  const std::string path = dir / "!Setup.txt";
  os::WriteWholeFile(path, "[Setup]\r\nItemNumber=5\r\n");
  // The temporary file cannot be made: a folder has its name.
  ASSERT_TRUE(os::CreateDir(path + ".zunmerge-tmp"));
  // The temporary file cannot be created, so WriteIniString throws before the target is touched.
  EXPECT_THROW(WriteIniString(testing::Files(), path, "Setup", "ItemNumber", "6", /*sync=*/false),
               Error);
  // The target keeps its old content byte for byte.
  EXPECT_EQ(os::ReadWholeFile(path), "[Setup]\r\nItemNumber=5\r\n");
}

}  // namespace
}  // namespace zun
