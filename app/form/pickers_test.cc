/*
 * These tests drive the pickers through FakeView, which records each dialog request (filter or
 * title, and start folder) and answers from queued replies. They rely on the fixed start folders
 * not existing on the test machine.
 */
#include "pickers.h"

#include <gtest/gtest.h>

#include "fake_view.h"
#include "testing/test_dir.h"
#include "util/os.h"

namespace zun::form {
namespace {

using zun::form::testing::FakeView;
using zun::testing::TestDir;

TEST(PickFileTest, PassesTheFilterAndLeavesAMissingStartFolderToTheDialog) {
  FakeView view;
  view.file_answers = {"/srv/a/ID.DB"};
  // This guard keeps the expected empty start folder meaningful on a machine where that folder
  // happens to exist.
  ASSERT_FALSE(os::DirExists(kFileStartFolder));
  EXPECT_EQ(PickFile(view, "ID.DB|id.db"), "/srv/a/ID.DB");
  ASSERT_EQ(view.file_picks.size(), 1u);
  EXPECT_EQ(view.file_picks[0].filter_or_title, "ID.DB|id.db");
  EXPECT_EQ(view.file_picks[0].start, "");

  // The one queued answer has been used, and the call is expected to answer "" as a cancel does.
  EXPECT_EQ(PickFile(view, "ID.DB|id.db"), "") << "cancelled";
}

TEST(PickFolderTest, AnswersTheChosenFolderEndingWithASeparator) {
  const std::string sep(1, os::Separator());
  const struct {
    std::string chosen;
    std::string answer;
  } cases[] = {
      {sep + "srv" + sep + "abc", sep + "srv" + sep + "abc" + sep},
      {sep + "srv" + sep + "abc" + sep, sep + "srv" + sep + "abc" + sep},
      {sep, sep},
      {sep + "srv" + sep + "无限仓库", sep + "srv" + sep + "无限仓库" + sep},
      {"", ""},  // cancelled
  };
  for (const auto& c : cases) {
    FakeView view;
    view.folder_answers = {c.chosen};
    EXPECT_EQ(PickFolder(view), c.answer) << c.chosen;
    ASSERT_EQ(view.folder_picks.size(), 1u);
    EXPECT_EQ(view.folder_picks[0].filter_or_title, "请选择目录:");
    // kFolderStartFolder does not exist, so BrowseForFolder empties it before opening the chooser.
    EXPECT_EQ(view.folder_picks[0].start, "") << "d:/ does not exist here";
  }
}

TEST(BrowseForFolderTest, PreselectsAnExistingFolderAndKeepsItOnCancel) {
  TestDir dir;
  FakeView view;
  std::string folder = dir.path();
  // With no answer queued, the chooser's "" is a cancel: the answer is false and the existing
  // folder is kept and preselected.
  EXPECT_FALSE(BrowseForFolder(view, "t", folder));
  EXPECT_EQ(folder, dir.path());
  EXPECT_EQ(view.folder_picks.at(0).start, dir.path());

  view.folder_answers = {"/srv/x"};
  EXPECT_TRUE(BrowseForFolder(view, "t", folder));
  EXPECT_EQ(folder, "/srv/x");
}

TEST(BrowseForFolderTest, EmptiesAFolderThatDoesNotExist) {
  TestDir dir;
  FakeView view;
  // A folder that does not exist is emptied before the chooser opens and stays empty after the
  // cancel.
  std::string folder = dir / "missing/";
  EXPECT_FALSE(BrowseForFolder(view, "t", folder));
  EXPECT_EQ(folder, "");
  EXPECT_EQ(view.folder_picks.at(0).start, "");
}

}  // namespace
}  // namespace zun::form
