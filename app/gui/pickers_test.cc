/*
 * Tests the pickers against FakeDialogs, which records each pick's filter or title and its start
 * folder, and answers from queued lists. A pick with no queued answer comes back empty, which acts
 * as a cancel.
 */
#include "pickers.h"

#include <gtest/gtest.h>

#include <QDir>

#include "fake_dialogs.h"
#include "testing/test_dir.h"

namespace zun::gui {
namespace {

using zun::gui::testing::FakeDialogs;
using zun::testing::TestDir;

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
    EXPECT_EQ(QtFileFilter(QString::fromUtf8(c.bar)), QString::fromUtf8(c.qt)) << c.bar;
  }
}

TEST(PickFileTest, ConvertsTheFilterAndLeavesAMissingStartFolderToTheDialog) {
  FakeDialogs dialogs;
  dialogs.file_answers = {QStringLiteral("/srv/a/ID.DB")};
  // The expected empty start holds only while the start folder is missing on the test machine.
  ASSERT_FALSE(QDir(QString::fromUtf8(kFileStartFolder)).exists());
  EXPECT_EQ(PickFile(dialogs, QStringLiteral("ID.DB|id.db")), QStringLiteral("/srv/a/ID.DB"));
  ASSERT_EQ(dialogs.file_picks.size(), 1u);
  EXPECT_EQ(dialogs.file_picks[0].filter_or_title, QStringLiteral("ID.DB (id.db)"));
  EXPECT_TRUE(dialogs.file_picks[0].start.isEmpty());

  // The single queued answer is already used, so this call is a cancel.
  EXPECT_TRUE(PickFile(dialogs, QStringLiteral("ID.DB|id.db")).isEmpty()) << "cancelled";
}

TEST(PickFolderTest, AnswersTheChosenFolderEndingWithASlash) {
  const struct {
    const char* chosen;
    const char* answer;
  } cases[] = {
      {"/srv/abc", "/srv/abc/"},
      {"/srv/abc/", "/srv/abc/"},
      {"/", "/"},
      {"/srv/无限仓库", "/srv/无限仓库/"},
      {"", ""},  // cancelled
  };
  for (const auto& c : cases) {
    // A fresh fake for each case keeps exactly one recorded pick to check.
    FakeDialogs dialogs;
    dialogs.folder_answers = {QString::fromUtf8(c.chosen)};
    EXPECT_EQ(PickFolder(dialogs), QString::fromUtf8(c.answer)) << c.chosen;
    ASSERT_EQ(dialogs.folder_picks.size(), 1u);
    EXPECT_EQ(dialogs.folder_picks[0].filter_or_title, QStringLiteral("请选择目录:"));
    EXPECT_TRUE(dialogs.folder_picks[0].start.isEmpty()) << "d:/ does not exist here";
  }
}

TEST(BrowseForFolderTest, PreselectsAnExistingFolderAndKeepsItOnCancel) {
  TestDir dir;
  FakeDialogs dialogs;
  QString folder = QString::fromStdString(dir.path());
  // No answer is queued, so this is a cancel. The existing folder is kept and was also offered as
  // the start.
  EXPECT_FALSE(BrowseForFolder(dialogs, QStringLiteral("t"), folder));
  EXPECT_EQ(folder, QString::fromStdString(dir.path()));
  EXPECT_EQ(dialogs.folder_picks.at(0).start, QString::fromStdString(dir.path()));

  dialogs.folder_answers = {QStringLiteral("/srv/x")};
  EXPECT_TRUE(BrowseForFolder(dialogs, QStringLiteral("t"), folder));
  EXPECT_EQ(folder, QStringLiteral("/srv/x"));
}

TEST(BrowseForFolderTest, EmptiesAFolderThatDoesNotExist) {
  TestDir dir;
  FakeDialogs dialogs;
  // The folder lies under the test directory but is never created.
  QString folder = QString::fromStdString(dir / "missing/");
  EXPECT_FALSE(BrowseForFolder(dialogs, QStringLiteral("t"), folder));
  EXPECT_TRUE(folder.isEmpty());
  EXPECT_TRUE(dialogs.folder_picks.at(0).start.isEmpty());
}

}  // namespace
}  // namespace zun::gui
