/*
 * Tests drive MainForm through FakeView, which records the errors, infos, questions, modal shows,
 * file picks and closes it is given, and answers pickers and questions from queues the test fills.
 * Each test writes whatever settings files it needs into its own program folder first, because the
 * form reads "!Config.ini" and "Config.ini" only in its constructor, then builds the form, sets
 * control texts or check states, and clicks buttons by key through OnClicked. The checks then read
 * the view's records, the files under the program or save folder, and the engine's lists and
 * stats. MergeFromFormTest adds two generated sample servers whose paths it stores before any form
 * is created.
 */
#include "main_form.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "fake_view.h"
#include "layout.h"
#include "merge/merge_engine.h"
#include "merge/run_settings.h"
#include "path_rows.h"
#include "samples/sample_servers.h"
#include "testing/db_builder.h"
#include "testing/test_dir.h"
#include "util/gbk.h"
#include "util/os.h"
#include "util/text_file.h"

namespace zun::form {
namespace {

using zun::form::testing::FakeView;
using zun::testing::TestDir;
using Texts = std::vector<std::string>;

// Every test gets a program folder of its own and a view that never blocks.
class MainFormTest : public ::testing::Test {
 protected:
  // Must name the same file as the form's path settings file, since tests write it before the form
  // loads it and read back what the merge command wrote.
  std::string ConfigPath() const { return home_ / "!Config.ini"; }

  // A folder of its own per test, so the settings files one test writes never reach another.
  TestDir home_;
  // The forms are locals of the test bodies, so this view outlives each of them as the constructor
  // requires.
  FakeView view_;
};

// ---- Path fields, pickers and !Config.ini -----------------------------------------------------

TEST_F(MainFormTest, TheFourteenStoredPathsFillTheirFieldsAtStart) {
  // Each value differs and carries non-ASCII text and its key's name, so a row mapped to the wrong
  // key shows up as a wrong field.
  PathSettings stored;
  for (size_t k = 0; k < kPathKeyCount; ++k) {
    stored[k] = "/srv/路径" + std::to_string(k) + "/" + PathKeyName(PathKey(k));
  }
  SavePathSettings(ConfigPath(), stored);
  // Built after the file is written: the constructor is the only place the stored paths are loaded
  // and put into their fields.
  MainForm form(view_, home_.path());
  EXPECT_EQ(form.stored_paths(), stored);
  const TMergeSettings s = form.SettingsFromView();
  EXPECT_EQ(s.PrimaryIdPath, stored[kPrimaryIdPath]);
  EXPECT_EQ(s.PrimaryZunPath, stored[kPrimaryZunPath]);
  EXPECT_EQ(s.PrimaryHumPath, stored[kPrimaryHumPath]);
  EXPECT_EQ(s.SecondlyHumPath, stored[kSecondlyHumPath]);
  EXPECT_EQ(s.SecondlyLimitPath, stored[kSecondlyLimitPath]);
  // These two fields belong to rows not among the fourteen stored keys, so the constructor leaves
  // them as the view created them.
  EXPECT_EQ(s.PrimaryStallPath, "");
  EXPECT_EQ(s.SavePath, "");
  EXPECT_TRUE(view_.errors.empty());
}

// The controls' initial states must match a default TMergeSettings field by field, so an untouched
// window runs with the engine's defaults.
TEST_F(MainFormTest, TheControlsDefaultsAreTheMergeDefaults) {
  MainForm form(view_, home_.path());
  const TMergeSettings s = form.SettingsFromView();
  const TMergeSettings defaults;
  EXPECT_EQ(s.boCleanCharacters, true);
  EXPECT_EQ(s.boCleanAccounts, false);
  EXPECT_EQ(s.boCleanEmptyAccounts, true);
  EXPECT_EQ(s.boCleanDeletedChars, true);
  EXPECT_EQ(s.boDeleteCopiedItems, true);
  EXPECT_EQ(s.boRenumberItems, true);
  EXPECT_EQ(s.boCompanionEdition, false);
  EXPECT_EQ(s.boMergePaidList, false);
  EXPECT_EQ(s.nCleanCharDays, 90);
  EXPECT_EQ(s.nCleanCharLevel, 35);
  EXPECT_EQ(s.nCleanAccountDays, 90);
  EXPECT_EQ(s.SetupPath, os::Native(defaults.SetupPath)) << "as the operator types it here";
}

TEST_F(MainFormTest, PickersFillTheirFieldAndAStoredPathAndACancelEmptiesBoth) {
  PathSettings stored;
  stored[kPrimaryIdPath] = "/old/ID.DB";
  stored[kSecondlyGuildPath] = "/old/guilds/";
  SavePathSettings(ConfigPath(), stored);
  MainForm form(view_, home_.path());

  // A picked folder ends with the platform's separator ("\\" on Windows).
  const std::string guilds = os::WithSeparator("/srv/guilds");
  // Folder answers are consumed in order; the picked folder comes back with a separator appended.
  view_.folder_answers = {"/srv/guilds"};
  form.OnClicked("SecondlyGuildPathButton");
  EXPECT_EQ(view_.Text("SecondlyGuildPath"), guilds);
  EXPECT_EQ(form.stored_paths()[kSecondlyGuildPath], guilds);

  // No file answer is queued, so the picker returns an empty path, and the form still writes it
  // into the field and the stored path.
  form.OnClicked("PrimaryIdPathButton");  // cancelled
  ASSERT_EQ(view_.file_picks.size(), 1u);
  EXPECT_EQ(view_.file_picks[0].filter_or_title, "ID.DB|id.db");
  EXPECT_EQ(view_.Text("PrimaryIdPath"), "");
  EXPECT_EQ(form.stored_paths()[kPrimaryIdPath], "");

  // The save folder is picked but not stored; a typed path is used but not stored.
  view_.folder_answers = {"/srv/out"};
  // SavePath's row has no stored key, so picking it changes only the field.
  form.OnClicked("SavePathButton");
  EXPECT_EQ(view_.Text("SavePath"), os::WithSeparator("/srv/out"));
  view_.SetText("SecondlyIdPath", "/typed/ID.DB");
  EXPECT_EQ(form.SettingsFromView().SecondlyIdPath, "/typed/ID.DB");

  // The paths are written from stored_paths_ before validation, so the typed SecondlyIdPath is
  // written as empty and the cancelled PrimaryIdPath as empty.
  form.OnClicked(keys::kMergeButton);  // stops at the validation, after storing the paths
  EXPECT_EQ(view_.errors, Texts{"ID.DB不能为空!"});
  PathSettings written = LoadPathSettings(ConfigPath());
  EXPECT_EQ(written[kPrimaryIdPath], "");
  EXPECT_EQ(written[kSecondlyGuildPath], guilds);
  EXPECT_EQ(written[kSecondlyIdPath], "");
}

// Three answers are queued for four pickers, so the fourth pick is the cancelled one.
TEST_F(MainFormTest, FilePickersOfTheOtherTabsUseTheirFilters) {
  MainForm form(view_, home_.path());
  view_.file_answers = {"/srv/a.txt", "/srv/b.txt", "/srv/Zun.DB"};
  form.OnClicked(keys::kTextPrimaryButton);
  form.OnClicked(keys::kTextSecondaryButton);
  form.OnClicked(keys::kRepairPathButton);
  form.OnClicked("PrimaryLimitPathButton");  // cancelled
  ASSERT_EQ(view_.file_picks.size(), 4u);
  EXPECT_EQ(view_.file_picks[0].filter_or_title, "文本文件|*.txt");
  EXPECT_EQ(view_.file_picks[2].filter_or_title, "Zun.db|Zun.db");
  EXPECT_EQ(view_.file_picks[3].filter_or_title, "LimitItem.txt|LimitItem.txt");
  EXPECT_EQ(view_.Text(keys::kTextPrimaryPath), "/srv/a.txt");
  EXPECT_EQ(view_.Text(keys::kTextSecondaryPath), "/srv/b.txt");
  EXPECT_EQ(view_.Text(keys::kRepairPath), "/srv/Zun.DB");
  // Neither the other tabs' pickers nor the cancelled row picker leave anything in the stored
  // paths, which started empty.
  EXPECT_EQ(form.stored_paths(), PathSettings{}) << "none of these is stored";
}

// ---- The merge command -----------------------------------------------------------------------

TEST_F(MainFormTest, WithoutConfigTheFirstCommandWritesFourteenEmptyPathsThenValidates) {
  // With no "!Config.ini" the constructor starts from empty paths, and the command writes all of
  // them back before validation refuses the run.
  MainForm form(view_, home_.path());
  form.OnClicked(keys::kMergeButton);
  EXPECT_EQ(view_.errors, Texts{"ID.DB不能为空!"});
  // The expected file: a "[Path]" section line, then one "name=" line per key in key order, each
  // ending with CRLF.
  std::string expected = "[Path]\r\n";
  for (size_t k = 0; k < kPathKeyCount; ++k)
    expected += PathKeyName(PathKey(k)) + std::string("=\r\n");
  EXPECT_EQ(os::ReadWholeFile(ConfigPath()).value_or(""), expected);
  // The refused run still goes through the clean-up after StartMerge: button enabled again, not
  // busy, not running.
  EXPECT_TRUE(view_[keys::kMergeButton].enabled);
  EXPECT_FALSE(view_.busy);
  EXPECT_FALSE(form.running());
}

// Field texts are never reset between cases, so each case adds the next field: PrimaryIdPath alone
// fails on the secondary ID path, the second case fails on Hum, the third on Zun, and the fourth
// sets SecondlyIdPath to "a", equal to PrimaryIdPath.
TEST_F(MainFormTest, ValidationMessagesComeInOrder) {
  MainForm form(view_, home_.path());
  const struct {
    std::vector<std::pair<const char*, const char*>> fields;
    const char* message;
  } cases[] = {
      {{{"PrimaryIdPath", "a"}}, "ID.DB不能为空!"},
      {{{"PrimaryIdPath", "a"}, {"SecondlyIdPath", "b"}}, "Hum.DB不能为空!"},
      {{{"PrimaryHumPath", "a"}, {"SecondlyHumPath", "b"}}, "Zun.DB不能为空!"},
      {{{"PrimaryZunPath", "a"}, {"SecondlyZunPath", "a"}, {"SecondlyIdPath", "a"}},
       "主库和存库不能相同(ID.DB)"},
  };
  for (const auto& c : cases) {
    for (auto [key, text] : c.fields) view_.SetText(key, text);
    // Cleared so each case sees only the message of its own click.
    view_.errors.clear();
    form.OnClicked(keys::kMergeButton);
    EXPECT_EQ(view_.errors, Texts{c.message});
    // A refused run gets back the status text it had when clicked, here the initial idle text.
    EXPECT_EQ(view_.Text(keys::kStatus), "准备合并...");
  }
}

// The folder does not exist, so saving the path settings throws; the command shows the error and
// returns before it marks itself running.
TEST_F(MainFormTest, AProgramFolderThatCannotBeWrittenStopsTheCommandWithItsError) {
  MainForm form(view_, home_ / "missing/");
  form.OnClicked(keys::kMergeButton);
  ASSERT_EQ(view_.errors.size(), 1u);
  EXPECT_NE(view_.errors[0].find("!Config.ini"), std::string::npos) << view_.errors[0];
  EXPECT_TRUE(view_[keys::kMergeButton].enabled);
  EXPECT_FALSE(view_.busy);
  // A second click meets the same error instead of a form stuck as running.
  form.OnClicked(keys::kMergeButton);
  EXPECT_EQ(view_.errors.size(), 2u) << "the window keeps working";
}

// Two generated servers, their paths stored in !Config.ini and their text pairs in Config.ini.
class MergeFromFormTest : public MainFormTest {
 protected:
  // Everything is prepared before a test body builds its form, since the constructor is where the
  // paths and pairs are read.
  MergeFromFormTest() {
    SampleOptions options;
    options.out_dir = data_.path();
    options.accounts = 12;
    sample_ = GenerateSampleServers(options);
    settings_ = LoadRunSettings(sample_.run_ini);
    PathSettings stored;
    // Rows without a stored key are skipped, as the constructor skips them; their values come from
    // FillRest.
    for (const PathFieldDef& row : kPathRows) {
      if (row.key != kPathKeyCount) stored[row.key] = settings_.*(row.setting);
    }
    SavePathSettings(ConfigPath(), stored);
    EXPECT_TRUE(os::CopyFile(sample_.text_pairs, home_ / "Config.ini"));
  }

  // The fields the stored paths do not fill, and the options of the sample.
  void FillRest() {
    // Called after the form is built; the constructor touches only the stored rows, so these texts
    // stay.
    view_.SetText("SavePath", settings_.SavePath);
    view_.SetText(keys::kSetupPath, settings_.SetupPath);
    view_["boCompanionEdition"].checked = settings_.boCompanionEdition;
    view_["boMergePaidList"].checked = settings_.boMergePaidList;
  }

  // The captions of the report viewer as "合并日志(&O)" shows it.
  Texts ViewerCaptions(MainForm& form) {
    Texts captions;
    // The hook runs while the viewer is shown modally, so the captions are read as
    // FillReportViewer left them.
    view_.on_modal = [&] {
      for (const char* group : keys::kRenameGroups) captions.push_back(view_.Text(group));
    };
    form.OnClicked(keys::kReportButton);
    // Reset so a later modal show does not push into this call's local list.
    view_.on_modal = nullptr;
    return captions;
  }

  TestDir data_;
  SampleResult sample_;
  TMergeSettings settings_;
};

TEST_F(MergeFromFormTest, ARunWritesTheOutputsAndTheViewerShowsItsCollisions) {
  MainForm form(view_, home_.path());
  FillRest();
  // The companion stage would size the bar for itself.
  view_["boCompanionEdition"].checked = false;
  // Before any run the engine's three lists are empty, so each caption counts zero.
  EXPECT_EQ(ViewerCaptions(form), (Texts{"帐号重名(0)", "人物重名(0)", "行会重名(0)"}));
  EXPECT_EQ(view_.modal_shown, Texts{keys::kReportViewer});

  bool busy_during_run = false;
  // Runs whenever the engine lets the view handle events, so it sees the window's state in the
  // middle of the run.
  view_.on_events = [&] { busy_during_run = view_.busy && !view_[keys::kMergeButton].enabled; };
  form.OnClicked(keys::kMergeButton);
  EXPECT_TRUE(view_.errors.empty()) << view_.errors.front();
  EXPECT_TRUE(busy_during_run) << "busy, the merge button disabled";
  EXPECT_GT(view_.events_handled, 0);
  EXPECT_EQ(view_.Text(keys::kStatus), "合并完成...");
  EXPECT_TRUE(view_[keys::kMergeButton].enabled);
  EXPECT_FALSE(view_.busy);
  for (const char* name : {"ID.DB", "Hum.DB", "Zun.DB", "重名ID.txt", "重名人物.txt",
                           "重名行会.txt", "文本文件/任务.txt"}) {
    EXPECT_TRUE(os::FileExists(settings_.SavePath + name)) << name;
  }
  const MergeStats& stats = form.engine().stats();
  // The bar's maximum is the two sides' counted accounts added and divided by five, with integer
  // division.
  EXPECT_EQ(form.host().progress_max(),
            (stats.primary.accounts_counted + stats.secondary.accounts_counted) / 5);
  // A completed run leaves the bar full.
  EXPECT_EQ(view_[keys::kProgress].progress_position, view_[keys::kProgress].progress_max);

  const size_t accounts = form.engine().AccountRenames().size();
  const size_t characters = form.engine().CharacterRenames().size();
  const size_t guilds = form.engine().GuildRenames().size();
  ASSERT_GT(accounts, 0u) << "the sample has account collisions";
  auto captions = [](size_t a, size_t c, size_t g) {
    return Texts{"帐号重名(" + std::to_string(a) + ")", "人物重名(" + std::to_string(c) + ")",
                 "行会重名(" + std::to_string(g) + ")"};
  };
  EXPECT_EQ(ViewerCaptions(form), captions(accounts, characters, guilds));
  const std::string account_text = view_.Text(keys::kRenameBoxes[0]);
  // The account box's first line is the engine's first account rename as Printable renders it.
  EXPECT_EQ(account_text.substr(0, account_text.find('\n')),
            Printable(form.engine().AccountRenames().front()));

  // A second run in the same program start is a run of its own: its lists and reports are the
  // first run's again, not appended to them.
  const std::string reports[] = {"重名ID.txt", "重名人物.txt", "重名行会.txt"};
  // Read before the second run, so the comparison shows the reports rewritten with the same
  // content rather than grown.
  std::vector<std::optional<std::string>> first;
  for (const std::string& name : reports)
    first.push_back(os::ReadWholeFile(settings_.SavePath + name));
  form.OnClicked(keys::kMergeButton);
  EXPECT_TRUE(view_.errors.empty());
  EXPECT_EQ(ViewerCaptions(form), captions(accounts, characters, guilds));
  for (size_t i = 0; i < std::size(reports); ++i) {
    EXPECT_EQ(os::ReadWholeFile(settings_.SavePath + reports[i]), first[i]) << reports[i];
  }
}

TEST_F(MergeFromFormTest, AnErrorOfTheRunIsShownAndTheWindowStaysUsable) {
  MainForm form(view_, home_.path());
  FillRest();
  // A plain file named "blocker", so a save folder under it cannot be created and the run fails
  // with an error naming it.
  os::WriteWholeFile(data_ / "blocker", "");
  view_.SetText("SavePath", data_ / "blocker/out/");
  form.OnClicked(keys::kMergeButton);
  ASSERT_EQ(view_.errors.size(), 1u);
  EXPECT_NE(view_.errors[0].find("blocker"), std::string::npos) << view_.errors[0];
  EXPECT_TRUE(view_[keys::kMergeButton].enabled);
  EXPECT_FALSE(view_.busy);

  // FillRest puts back the sample's save folder; the run then completes and adds no second error.
  FillRest();
  form.OnClicked(keys::kMergeButton);
  EXPECT_EQ(view_.errors.size(), 1u);
  EXPECT_EQ(view_.Text(keys::kStatus), "合并完成...");
}

TEST_F(MergeFromFormTest, ClicksDuringARunNeverStartASecondRun) {
  MainForm form(view_, home_.path());
  FillRest();
  int events_during_run = 0;
  view_.on_events = [&] {
    // Only the first event call clicks, so the queued clicks are set once.
    if (++events_during_run > 1) return;
    // A click the toolkit hands to the form during the run does nothing; one that waits in the
    // toolkit's queue while the run holds the window is dropped when the run ends.
    form.OnClicked(keys::kMergeButton);
    // Stands for clicks waiting in the toolkit's queue; DiscardInput is expected to drop them.
    view_.queued_clicks = {keys::kMergeButton, keys::kMergeButton};
  };
  form.OnClicked(keys::kMergeButton);
  EXPECT_EQ(view_.Text(keys::kStatus), "合并完成...");
  EXPECT_GT(events_during_run, 0);
  EXPECT_EQ(view_.input_discards, 1);
  // DiscardInput comes before the merge button is enabled again, so nothing queued can reach an
  // enabled button.
  EXPECT_FALSE(view_.merge_button_enabled_at_discard) << "dropped before the button takes clicks";
  view_.on_events = nullptr;
  // Whatever the discard left is delivered now; a run started by it would raise runs_started above
  // one.
  view_.DeliverQueuedClicks(form);
  EXPECT_EQ(view_.runs_started, 1);
  EXPECT_TRUE(view_.errors.empty());
}

// One side path that does not exist makes the engine ask the operator; refusing must leave the
// save folder as it was.
TEST_F(MergeFromFormTest, MissingSidePathsAreAskedAboutBeforeAnythingIsDeleted) {
  MainForm form(view_, home_.path());
  FillRest();
  view_["boCompanionEdition"].checked = false;
  // The storage folder typed without its last letter.
  std::string typo = settings_.SecondlyStoraPath;
  while (!typo.empty() && os::IsSeparator(typo.back())) typo.pop_back();
  typo.pop_back();
  view_.SetText("SecondlyStoraPath", typo);
  ASSERT_TRUE(os::CreateDirs(settings_.SavePath));
  os::WriteWholeFile(settings_.SavePath + "ID.DB", "an earlier result");
  os::WriteWholeFile(settings_.SavePath + "zunmerge-run.incomplete", "");  // a run's mark

  // No answer is queued, so the question gets No and the engine refuses the run.
  form.OnClicked(keys::kMergeButton);  // the operator answers No (the default)
  ASSERT_EQ(view_.questions.size(), 1u);
  EXPECT_NE(view_.questions[0].find("从库 无限仓库: " + os::WithSeparator(typo)), std::string::npos)
      << view_.questions[0];
  EXPECT_EQ(os::ReadWholeFile(settings_.SavePath + "ID.DB"), "an earlier result");
  EXPECT_FALSE(os::FileExists(settings_.SavePath + "重名ID.txt"));
  // The refused run restores the status captured at the click.
  EXPECT_EQ(view_.Text(keys::kStatus), "准备合并...") << "idle again";
  EXPECT_TRUE(view_[keys::kMergeButton].enabled);
  EXPECT_FALSE(view_.busy);
  EXPECT_TRUE(view_.errors.empty());

  // A queued Yes lets the run go on without the missing folder, replacing the earlier ID.DB.
  view_.answers = {true};
  form.OnClicked(keys::kMergeButton);
  EXPECT_EQ(view_.questions.size(), 2u);
  EXPECT_EQ(view_.Text(keys::kStatus), "合并完成...");
  EXPECT_NE(os::ReadWholeFile(settings_.SavePath + "ID.DB"), "an earlier result");
  // The viewer's missing-paths line names the folder that was skipped.
  view_.on_modal = [&] {
    EXPECT_EQ(view_.Text(keys::kMissingPaths),
              "不存在而未合并的路径: 从库 无限仓库: " + os::WithSeparator(typo));
  };
  form.OnClicked(keys::kReportButton);
}

TEST_F(MergeFromFormTest, ARefusedRunLeavesTheStatusAsItWasAndANewRunStartsWithAnEmptyBar) {
  MainForm form(view_, home_.path());
  FillRest();
  // Its stage would set the bar's range itself, so without it the bar's position is the form's run
  // alone.
  view_["boCompanionEdition"].checked = false;  // its stage sizes the bar for itself
  form.OnClicked(keys::kMergeButton);
  ASSERT_EQ(view_.Text(keys::kStatus), "合并完成...");
  const FakeView::ControlState& bar = view_[keys::kProgress];
  ASSERT_GT(bar.progress_position, 0);

  // Without renumbering the counter file must exist.
  view_["boRenumberItems"].checked = false;
  view_.SetText(keys::kSetupPath, data_ / "missing/!Setup.txt");
  os::CreateDir(data_ / "missing");
  form.OnClicked(keys::kMergeButton);
  EXPECT_EQ(view_.errors, Texts{"无法找到!Setup.txt"});
  // The refused run restores the status of the previous completed run, but the bar stays at zero,
  // so a refusal does not bring back the old position.
  EXPECT_EQ(view_.Text(keys::kStatus), "合并完成...");
  EXPECT_EQ(bar.progress_position, 0);
  EXPECT_TRUE(view_[keys::kMergeButton].enabled);
}

TEST_F(MergeFromFormTest, ClosingTheWindowDuringARunCancelsItAndClosesTheWindow) {
  MainForm form(view_, home_.path());
  FillRest();
  EXPECT_TRUE(form.OnCloseRequested()) << "no run: the window closes";
  // Cleared first so the hook acts only at the run's first event.
  view_.on_events = [&] {
    view_.on_events = nullptr;
    EXPECT_TRUE(form.running());
    form.OnClicked(keys::kMergeButton);  // a second click during the run does nothing
    // During the run the request sets the host's terminating flag and is refused; the window is
    // not closed yet.
    EXPECT_FALSE(form.OnCloseRequested()) << "the run closes the window itself";
    EXPECT_EQ(view_.closes, 0);
  };
  form.OnClicked(keys::kMergeButton);
  EXPECT_TRUE(form.host().IsTerminating());
  // The run stopped at its next check and the window was closed exactly once.
  EXPECT_EQ(view_.closes, 1);
  // closing_for_good_ is now set, so the close the run asked for is allowed.
  EXPECT_TRUE(form.OnCloseRequested()) << "the close the run asked for goes through";
  EXPECT_FALSE(form.running());
  EXPECT_FALSE(view_.busy);
  EXPECT_NE(view_.Text(keys::kStatus), "合并完成...");
  // A cancelled run writes no collision report.
  EXPECT_FALSE(os::FileExists(settings_.SavePath + "重名ID.txt")) << "no report after a cancel";
}

// ---- Tab "文本设置" ----------------------------------------------------------------------------

TEST_F(MainFormTest, TextPairsLoadEditAndSaveThroughConfigIni) {
  // GBK bytes, one CRLF and one LF line end, a blank line, and "only-one", which is not a pair and
  // is kept.
  os::WriteWholeFile(home_ / "Config.ini", Gbk("D:/a/任务.txt|<==|E:/b/任务.txt") +
                                               "\r\nx.txt|<==|y.txt\n\n" + "only-one\r\n");
  MainForm form(view_, home_.path());
  const FakeView::ControlState& list = view_[keys::kTextPairList];
  const FakeView::ControlState& remove = view_[keys::kDeletePairButton];
  EXPECT_TRUE(list.lines.empty()) << "filled at the first tab change";
  form.OnTabChanged();
  // The blank line is dropped; "only-one" is shown with an empty secondary.
  EXPECT_EQ(list.lines,
            (Texts{"D:/a/任务.txt <== E:/b/任务.txt", "x.txt <== y.txt", "only-one <== "}));
  EXPECT_FALSE(remove.enabled);

  form.OnPairSelected();  // the selection went away
  EXPECT_FALSE(remove.enabled);
  // Selects "x.txt <== y.txt", which the delete then removes from both the list and the engine's
  // pairs.
  view_[keys::kTextPairList].selected = 1;
  form.OnPairSelected();
  EXPECT_TRUE(remove.enabled);
  form.OnClicked(keys::kDeletePairButton);
  EXPECT_FALSE(remove.enabled);
  EXPECT_EQ(list.lines.size(), 2u);
  EXPECT_EQ(list.selected, -1);
  // SelectedLine is -1 after the removal, so OnDeletePairClicked returns without touching
  // anything.
  form.OnClicked(keys::kDeletePairButton);  // nothing selected: nothing removed
  EXPECT_EQ(list.lines.size(), 2u);

  view_.SetText(keys::kTextPrimaryPath, "D:/c.txt");
  // A pair is added only when both fields hold text.
  form.OnClicked(keys::kAddPairButton);  // the secondary field is empty
  EXPECT_EQ(list.lines.size(), 2u);
  view_.SetText(keys::kTextSecondaryPath, "E:/c.txt");
  form.OnClicked(keys::kAddPairButton);
  ASSERT_EQ(list.lines.size(), 3u);
  EXPECT_EQ(list.lines[2], "D:/c.txt <== E:/c.txt");
  // Adding keeps the fields' texts.
  EXPECT_EQ(view_.Text(keys::kTextPrimaryPath), "D:/c.txt");
  EXPECT_EQ(form.engine().text_pairs().secondary, (Lines{"E:/b/任务.txt", "", "E:/c.txt"}));

  // No handler matches, so OnClicked falls through to the pickers, which match nothing either.
  form.OnClicked(keys::kSingleMergeButton);  // bound to nothing
  form.OnClicked(keys::kSavePairsButton);
  EXPECT_TRUE(view_.errors.empty());
  // Saved as GBK with "|<==|" between the halves and CRLF after each pair; the kept line is
  // written with an empty secondary.
  EXPECT_EQ(os::ReadWholeFile(home_ / "Config.ini").value_or(""),
            Gbk("D:/a/任务.txt|<==|E:/b/任务.txt\r\nonly-one|<==|\r\nD:/c.txt|<==|E:/c.txt\r\n"));

  // A tab change shows the list as the engine holds it.
  form.OnTabChanged();
  EXPECT_EQ(list.lines.size(), 3u);
}

TEST_F(MainFormTest, ASaveThatFailsIsShownAndKeepsThePairs) {
  TestDir home;
  // A program folder inside a separate TestDir, so it can be removed after the form has loaded its
  // pairs.
  const std::string folder = home / "program/";
  ASSERT_TRUE(os::CreateDir(folder));
  os::WriteWholeFile(folder + "Config.ini", "a.txt|<==|b.txt\r\n");
  MainForm form(view_, folder);
  // Removed after construction, so only the save fails.
  os::RemoveTree(folder);
  form.OnClicked(keys::kSavePairsButton);
  ASSERT_EQ(view_.errors.size(), 1u);
  EXPECT_NE(view_.errors[0].find("Config.ini"), std::string::npos) << view_.errors[0];
  // A failed save leaves the pairs in memory unchanged.
  EXPECT_EQ(form.engine().text_pairs().primary, Lines{"a.txt"});
}

// ---- Tab "数据修正" ----------------------------------------------------------------------------

TEST_F(MainFormTest, CheckFindsAnInvalidRecordAndRepairWritesTheCleanCopy) {
  TestDir data;
  using zun::testing::MakeCharData;
  // The second record has an empty first name, which the check reports as invalid data.
  zun::testing::WriteZunDb(data / "bad.DB",
                           {MakeCharData("Hero", "alice", 40), MakeCharData("", "bob", 5)});
  zun::testing::WriteZunDb(data / "good.DB", {MakeCharData("Hero", "alice", 40)});
  MainForm form(view_, home_.path());
  const FakeView::ControlState& repair = view_[keys::kRepairButton];

  // The repair path field starts on a file that does not exist, and the check says nothing about
  // it.
  form.OnClicked(keys::kCheckButton);  // the default path does not exist: nothing to say
  EXPECT_TRUE(view_.infos.empty());
  EXPECT_TRUE(view_.errors.empty());

  view_.SetText(keys::kRepairPath, data / "bad.DB");
  form.OnClicked(keys::kCheckButton);
  EXPECT_EQ(view_.infos, Texts{"检查到Zun.DB中有无效数据,点击修复按钮进行修复!"});
  EXPECT_TRUE(repair.enabled);

  view_.SetText(keys::kRepairPath, data / "good.DB");
  form.OnClicked(keys::kCheckButton);
  EXPECT_EQ(view_.infos.back(), "没有检测到错误!");
  // A clean result shows its message and does not touch the button.
  EXPECT_TRUE(repair.enabled) << "a clean check keeps the button's state";

  view_.SetText(keys::kRepairPath, data / "bad.DB");
  form.OnClicked(keys::kRepairButton);
  // The message names the program folder, where both repaired files are written.
  EXPECT_EQ(view_.infos.back(),
            "修复成功,修复后的Zun.DB和Hum.DB保存在程序相同的目录中:\n" + home_.path());
  EXPECT_FALSE(repair.enabled);
  EXPECT_TRUE(view_.errors.empty());
  // One kept record of 6987 bytes and its 72-byte index record, after the 124-byte headers.
  EXPECT_EQ(os::ReadWholeFile(home_ / "Zun.db").value_or("").size(), 124u + 6987u);
  EXPECT_EQ(os::ReadWholeFile(home_ / "Hum.db").value_or("").size(), 124u + 72u);
}

// The tab says what the command line says: a file that is no character database is an error
// that leaves the repair button alone; a file cut short is invalid, says where it ends, and its
// repair says how the cut record was filled.
TEST_F(MainFormTest, CheckRefusesAFileOfAnotherKindAndTellsWhereACutFileEnds) {
  TestDir data;
  using zun::testing::MakeCharData;
  std::vector<TCharIndexRecord> index = {zun::testing::MakeCharIndex("Hero", "alice", 45000)};
  // An index file given where a character data file is expected: the check must refuse it as
  // another kind.
  zun::testing::WriteDbFile(data / "Hum.DB", zun::testing::HumDbHeader(index), index);
  zun::testing::WriteZunDb(data / "cut.DB",
                           {MakeCharData("Hero", "alice", 40), MakeCharData("Mage", "bob", 5)});
  // One full record after the header and only 500 bytes of the second.
  std::filesystem::resize_file(data / "cut.DB", 124 + 6987 + 500);
  MainForm form(view_, home_.path());
  const FakeView::ControlState& repair = view_[keys::kRepairButton];

  view_.SetText(keys::kRepairPath, data / "Hum.DB");
  form.OnClicked(keys::kCheckButton);
  EXPECT_TRUE(view_.infos.empty());
  EXPECT_EQ(view_.errors,
            Texts{data / "Hum.DB" +
                  ": not a character database: header counts 1 record, the file holds 0, and its "
                  "size is that of 1 character index record (Hum.DB)"});
  // Refusing leaves the button disabled, as it was before.
  EXPECT_FALSE(repair.enabled);

  const std::string ends =
      "the file ends inside record 1: header counts 2 records, the file holds 1 and 500 of the "
      "6,987 bytes of record 1";
  view_.SetText(keys::kRepairPath, data / "cut.DB");
  form.OnClicked(keys::kCheckButton);
  EXPECT_EQ(view_.infos, Texts{"检查到Zun.DB中有无效数据,点击修复按钮进行修复!\n" + ends});
  EXPECT_TRUE(repair.enabled);

  form.OnClicked(keys::kRepairButton);
  // The repair's message adds the cut-short summary to the done message.
  EXPECT_EQ(view_.infos.back(),
            RepairDoneMessage(home_.path()) + "\n" + ends +
                "; the last record was cut: its missing 6,487 bytes were filled from record 0, "
                "and it was kept");
  // Still only the error from the first check; the repair added none.
  EXPECT_EQ(view_.errors.size(), 1u);
  EXPECT_FALSE(repair.enabled);
}

TEST_F(MainFormTest, RepairWithAnEmptyPathDisablesTheButtonAndAMissingFileKeepsIt) {
  TestDir data;
  zun::testing::WriteZunDb(data / "bad.DB", {zun::testing::MakeCharData("", "bob", 5)});
  MainForm form(view_, home_.path());
  const FakeView::ControlState& repair = view_[keys::kRepairButton];
  view_.SetText(keys::kRepairPath, data / "bad.DB");
  form.OnClicked(keys::kCheckButton);
  ASSERT_TRUE(repair.enabled);
  // An empty path disables the button and returns without any message.
  view_.SetText(keys::kRepairPath, "");
  form.OnClicked(keys::kRepairButton);
  EXPECT_FALSE(repair.enabled);
  EXPECT_TRUE(view_.errors.empty());
  // The only info is the one from the first check.
  EXPECT_EQ(view_.infos.size(), 1u);

  view_.SetText(keys::kRepairPath, data / "bad.DB");
  form.OnClicked(keys::kCheckButton);
  view_.SetText(keys::kRepairPath, data / "missing.DB");
  // The file cannot be opened: the error names it, the button stays enabled, and nothing is
  // written to the program folder.
  form.OnClicked(keys::kRepairButton);
  ASSERT_EQ(view_.errors.size(), 1u);
  EXPECT_NE(view_.errors[0].find("missing.DB"), std::string::npos);
  EXPECT_TRUE(repair.enabled) << "a source that cannot be opened keeps the button's state";
  EXPECT_FALSE(os::FileExists(home_ / "Zun.db"));
}

}  // namespace
}  // namespace zun::form
