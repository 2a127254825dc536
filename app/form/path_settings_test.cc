/*
 * These tests round-trip the fourteen path settings through "!Config.ini" in a temporary folder.
 * They check the key order, a new file written with GBK values and reading of GBK, UTF-8 and
 * missing values. They also check that the byte-order-mark encodings survive a save, that keys are
 * updated in place, that a value is cut at a line break and that an unwritable folder raises an
 * error naming the file.
 */
#include "path_settings.h"

#include <gtest/gtest.h>

#include "testing/test_dir.h"
#include "util/error.h"
#include "util/gbk.h"
#include "util/os.h"
#include "util/settings_text.h"

namespace zun::form {
namespace {

using zun::testing::TestDir;

std::string Read(const std::string& path) { return os::ReadWholeFile(path).value_or("<none>"); }

// The enum puts Zun before Hum while the window's rows show Hum first; this test pins the order of
// the file, not of the window.
TEST(PathSettingsTest, KeysFollowTheFileOrder) {
  const char* expected[] = {"PrimaryIdPath",    "PrimaryZunPath",    "PrimaryHumPath",
                            "PrimaryGuildPath", "PrimaryStoraPath",  "PrimarySellPath",
                            "PrimaryLimitPath", "SecondlyIdPath",    "SecondlyZunPath",
                            "SecondlyHumPath",  "SecondlyGuildPath", "SecondlyStoraPath",
                            "SecondlySellPath", "SecondlyLimitPath"};
  for (size_t k = 0; k < kPathKeyCount; ++k) {
    EXPECT_STREQ(PathKeyName(PathKey(k)), expected[k]);
  }
}

TEST(PathSettingsTest, ANewFileHoldsTheFourteenKeysInOrderAsGbk) {
  TestDir dir;
  PathSettings settings;
  settings[kPrimaryIdPath] = "/srv/主库/ID.DB";
  // The value with no GBK form must be written as its UTF-8 bytes, while the primary ID path
  // converts.
  settings[kSecondlyLimitPath] = "/srv/😀/LimitItem.txt";  // no GBK form: kept as UTF-8
  SavePathSettings(dir / "!Config.ini", settings);

  std::string expected = "[Path]\r\n";
  for (size_t k = 0; k < kPathKeyCount; ++k) {
    std::string value = settings[k];
    // Only the primary ID path is converted here; the other values are empty or ASCII except the
    // UTF-8 one, so their bytes are unchanged.
    if (k == kPrimaryIdPath) value = Gbk(value);
    expected += std::string(PathKeyName(PathKey(k))) + "=" + value + "\r\n";
  }
  EXPECT_EQ(Read(dir / "!Config.ini"), expected);
  // Loading gives the same values back: the GBK bytes are not valid UTF-8 and go through
  // GbkToUtf8, while the UTF-8 value is taken as it is.
  EXPECT_EQ(LoadPathSettings(dir / "!Config.ini"), settings);
}

TEST(PathSettingsTest, ReadsGbkAndUtf8ValuesAndMissingKeysAsEmpty) {
  TestDir dir;
  // A lowercase section and key, with spaces around "=", are expected to match "Path" and
  // "PrimaryIdPath".
  os::WriteWholeFile(dir / "!Config.ini", "[path]\r\nprimaryidpath = " + Gbk("D:/数据/ID.DB") +
                                              "\r\nSecondlyIdPath=/srv/从库/ID.DB\r\n");
  PathSettings settings = LoadPathSettings(dir / "!Config.ini");
  EXPECT_EQ(settings[kPrimaryIdPath], "D:/数据/ID.DB");
  EXPECT_EQ(settings[kSecondlyIdPath], "/srv/从库/ID.DB");
  EXPECT_EQ(settings[kPrimaryZunPath], "");

  // A file that does not exist reads as fourteen empty paths rather than failing.
  EXPECT_EQ(LoadPathSettings(dir / "none.ini"), PathSettings{});
}

TEST(PathSettingsTest, FilesAsNotepadSavesThemAreReadAndKeepTheirEncoding) {
  TestDir dir;
  const std::string text = "; 路径\r\n[Path]\r\nPrimaryIdPath=D:/数据/ID.DB\r\n";
  for (TextEncoding encoding :
       {TextEncoding::kUtf8Bom, TextEncoding::kUtf16Le, TextEncoding::kUtf16Be}) {
    SCOPED_TRACE(static_cast<int>(encoding));
    // Each encoding is written with its byte-order mark, as Notepad would save it.
    os::WriteWholeFile(dir / "!Config.ini", EncodeSettingsText(text, encoding).value());
    PathSettings settings = LoadPathSettings(dir / "!Config.ini");
    EXPECT_EQ(settings[kPrimaryIdPath], "D:/数据/ID.DB");

    settings[kSecondlyIdPath] = "E:/从库/ID.DB";
    SavePathSettings(dir / "!Config.ini", settings);
    std::optional<DecodedText> saved = DecodeSettingsText(Read(dir / "!Config.ini"));
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->encoding, encoding);
    // The comment line and the original key come back first, unchanged, and the other keys follow
    // after them.
    EXPECT_TRUE(saved->text.starts_with(text));
    EXPECT_EQ(LoadPathSettings(dir / "!Config.ini"), settings);
  }
}

// The comment, the "[Other]" section, the blank line and the unknown key "Extra" must survive.
// SecondlyIdPath is replaced in place, and the thirteen keys not yet present are appended at the
// end in PathKey order.
TEST(PathSettingsTest, UpdatesKeysInPlaceAndKeepsEverythingElse) {
  TestDir dir;
  const std::string before =
      "; paths\r\n[Other]\r\nA=1\r\n\r\n[Path]\r\nSecondlyIdPath=old\r\nExtra=x\r\n";
  os::WriteWholeFile(dir / "!Config.ini", before);
  PathSettings settings;
  settings[kSecondlyIdPath] = "new";
  settings[kPrimaryIdPath] = "p";
  SavePathSettings(dir / "!Config.ini", settings);

  std::string expected =
      "; paths\r\n[Other]\r\nA=1\r\n\r\n[Path]\r\nSecondlyIdPath=new\r\nExtra=x\r\n";
  for (size_t k = 0; k < kPathKeyCount; ++k) {
    if (k == kSecondlyIdPath) continue;
    // The appended values are "p" and empty strings, which are the same bytes in GBK, so no
    // conversion is needed.
    expected += std::string(PathKeyName(PathKey(k))) + "=" + settings[k] + "\r\n";
  }
  EXPECT_EQ(Read(dir / "!Config.ini"), expected);
}

TEST(PathSettingsTest, AValueIsCutAtItsFirstLineBreak) {
  TestDir dir;
  PathSettings settings;
  // Without the cut, the text after "\n" would be a line of its own that sets SecondlyIdPath.
  settings[kPrimaryIdPath] = "/srv/a\nSecondlyIdPath=/evil";
  SavePathSettings(dir / "!Config.ini", settings);
  PathSettings read = LoadPathSettings(dir / "!Config.ini");
  EXPECT_EQ(read[kPrimaryIdPath], "/srv/a");
  EXPECT_EQ(read[kSecondlyIdPath], "");
}

TEST(PathSettingsTest, AFolderThatCannotBeWrittenRaisesAnErrorNamingTheFile) {
  TestDir dir;
  // The subfolder "missing" does not exist, so the write fails and SavePathSettings is expected to
  // throw.
  const std::string path = dir / "missing/!Config.ini";
  try {
    SavePathSettings(path, PathSettings{});
    FAIL() << "no error";
  } catch (const Error& e) {
    EXPECT_NE(std::string(e.what()).find(path), std::string::npos) << e.what();
  }
}

}  // namespace
}  // namespace zun::form
