#include "main_window.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <cstdlib>
#include <filesystem>

#include "fake_dialogs.h"
#include "gui_host.h"
#include "log_viewer.h"
#include "merge/merge_engine.h"
#include "merge/run_settings.h"
#include "samples/sample_servers.h"
#include "testing/db_builder.h"
#include "testing/test_dir.h"
#include "util/gbk.h"
#include "util/os.h"
#include "util/text_file.h"

namespace zun::gui {
namespace {

using zun::gui::testing::FakeDialogs;
using zun::testing::TestDir;

// Every test gets a program folder of its own (ZUNMERGE_HOME) and dialogs that never block.
class MainWindowTest : public ::testing::Test {
 protected:
  MainWindowTest() {
    QApplication::setQuitOnLastWindowClosed(false);
    SetHome(home_.path());
  }

  static void SetHome(const std::string& folder) {
    qputenv("ZUNMERGE_HOME", QByteArray::fromStdString(folder));
  }

  template <typename W>
  static W* Find(const TForm1& form, const char* name) {
    W* widget = form.findChild<W*>(QString::fromUtf8(name));
    if (!widget) ADD_FAILURE() << "no control " << name;
    return widget;
  }
  static QLineEdit* Field(const TForm1& form, const char* name) {
    return Find<QLineEdit>(form, name);
  }
  static void Click(const TForm1& form, const char* name) {
    Find<QAbstractButton>(form, name)->click();
  }
  static void ShowTab(const TForm1& form, int k) {
    Find<QTabWidget>(form, "PageControl1")->setCurrentIndex(k);
  }
  // The captions of the report viewer as "合并日志(&O)" shows it (closed again at once).
  static QStringList ViewerCaptions(TForm1& form, QString* account_text = nullptr) {
    QStringList captions;
    QTimer::singleShot(0, &form, [&] {
      for (int k = 0; k < 3; ++k) captions << form.viewer().group(k)->title();
      if (account_text) *account_text = form.viewer().box(0)->toPlainText();
      form.viewer().accept();
    });
    Click(form, "ShowLogButton");
    return captions;
  }

  TestDir home_;
  FakeDialogs dialogs_;
};

// ---- Layout ----------------------------------------------------------------------------------

TEST_F(MainWindowTest, WindowCaptionSizeAndFont) {
  TForm1 form(&dialogs_);
  form.show();
  EXPECT_EQ(form.windowTitle(), QStringLiteral("TAVO英雄版数据合并(Build 2010/09/01)"));
  EXPECT_EQ(form.size(), QSize(720, 458));
  EXPECT_EQ(form.minimumSize(), form.maximumSize());
  EXPECT_TRUE(form.windowFlags() & Qt::WindowMinimizeButtonHint);
  EXPECT_FALSE(form.windowFlags() & Qt::WindowMaximizeButtonHint);
  EXPECT_EQ(form.font().pixelSize(), 12);
  const QString family = QFontInfo(form.font()).family();
  EXPECT_TRUE(family == QStringLiteral("宋体") || family == QStringLiteral("SimSun") ||
              family.contains(QStringLiteral("CJK")))
      << family.toStdString();

  auto* pages = Find<QTabWidget>(form, "PageControl1");
  ASSERT_EQ(pages->count(), 3);
  EXPECT_EQ(pages->tabText(0), QStringLiteral("数据合并"));
  EXPECT_EQ(pages->tabText(1), QStringLiteral("文本设置"));
  EXPECT_EQ(pages->tabText(2), QStringLiteral("数据修正"));
  EXPECT_EQ(pages->currentIndex(), 0);
  // Every tab's controls reach x 713 and y 429: the page must hold them.
  EXPECT_GE(pages->currentWidget()->width(), 713);
  EXPECT_GE(pages->currentWidget()->height(), 429);
}

TEST_F(MainWindowTest, ControlsSitWhereTheyBelongWithTheirCaptions) {
  TForm1 form(&dialogs_);
  const struct {
    const char* name;
    QRect geometry;  // width or height -1: the text decides
    const char* text;
    bool enabled;
  } cases[] = {
      {"GroupBoxPrimary", {3, 0, 350, 209}, "主库", true},
      {"GroupBoxSecondary", {359, 0, 350, 209}, "从库", true},
      {"GroupBoxOptions", {3, 216, 706, 105}, "合并设置", true},
      {"GroupBoxSave", {3, 328, 373, 81}, "数据保存", true},
      {"PrimaryIdPathLabel", {8, 16, -1, 20}, "ID.DB:", true},
      {"PrimaryIdPath", {64, 16, 249, 20}, "", true},
      {"PrimaryIdPathButton", {320, 16, 20, 20}, "", true},
      {"PrimaryHumPathLabel", {8, 40, -1, 20}, "Hum.DB:", true},
      {"PrimaryZunPathLabel", {8, 64, -1, 20}, "Zun.DB:", true},
      {"SecondlyGuildPathLabel", {8, 88, -1, 20}, "行会目录:", true},
      {"SecondlyStoraPath", {64, 112, 249, 20}, "", true},
      {"PrimarySellPathLabel", {8, 136, -1, 20}, "拍卖物品:", true},
      {"PrimaryLimitPathButton", {320, 160, 20, 20}, "", true},
      {"PrimaryStallPathLabel", {8, 184, -1, 20}, "摆摊物品:", true},
      {"PrimaryStallPath", {64, 184, 249, 20}, "", false},
      {"SecondlyStallPathButton", {320, 184, 20, 20}, "", false},
      {"SavePathLabel", {8, 16, -1, 20}, "保存目录:", true},
      {"SavePath", {64, 16, 281, 20}, "", true},
      {"SavePathButton", {348, 16, 22, 20}, "", true},
      {"StatusLabel", {8, 54, 153, -1}, "准备合并...", true},
      {"StartMergeButton", {200, 48, 81, 25}, "开始合并(&S)", true},
      {"ShowLogButton", {286, 48, 81, 25}, "合并日志(&O)", true},
      {"HintLabel",
       {384, 376, -1, -1},
       "提示:无限仓库,拍卖物品,限时装备如果没有请不要选择目录.",
       true},
      {"NoticeLabel", {384, 392, -1, -1}, "注意:此程序只适用于2009-11-10之后的Q5", true},
      {"ProgressBar1", {1, 412, 710, 17}, "", true},
      {"boCleanCharacters", {8, 18, -1, 17}, "清理人物-> 创建", true},
      {"nCleanCharDays", {120, 16, -1, 20}, "", true},
      {"nCleanCharDaysLabel", {-1, 16, -1, 20}, "天 未到", true},
      {"nCleanCharLevel", {216, 16, -1, 20}, "", true},
      {"nCleanCharLevelLabel", {-1, 16, -1, 20}, "级", true},
      {"boCleanAccounts", {8, 42, -1, 17}, "清理帐号-> 距今", true},
      {"nCleanAccountDays", {120, 40, -1, 20}, "", true},
      {"nCleanAccountDaysLabel", {-1, 40, -1, 20}, "天未登录", true},
      {"boCleanEmptyAccounts", {8, 62, -1, 17}, "清理无角色帐号", true},
      {"boCleanDeletedChars", {8, 82, -1, 17}, "清理已删除人物", true},
      {"boDeleteCopiedItems", {296, 16, -1, 17}, "删除复制物品", true},
      {"boRenumberItems", {296, 32, -1, 17}, "重新排列物品ID", true},
      {"boCompanionEdition", {296, 49, -1, 17}, "英雄版", true},
      {"boMergePaidList", {408, 16, -1, 17}, "合并帐号点卡记录", true},
      {"SetupPathLabel", {294, 84, -1, -1}, "!Setup.txt路径:", true},
      {"SetupPath", {384, 80, 313, 20}, "D:/Veriziror/Zun200/!Setup.txt", true},
      {"TextPrimaryLabel", {-1, 8, -1, 20}, "主:", true},
      {"TextPrimaryPath", {18, 8, 310, 20}, "", true},
      {"TextPrimaryButton", {330, 8, 20, 20}, "", true},
      {"TextSecondaryLabel", {-1, 8, -1, 20}, "从:", true},
      {"TextSecondaryPath", {378, 8, 310, 20}, "", true},
      {"TextSecondaryButton", {690, 8, 20, 20}, "", true},
      {"ListBox1", {0, 32, 713, 361}, "", true},
      {"SingleMergeButton", {432, 400, 65, 25}, "单独合并", true},
      {"Button5", {504, 400, 65, 25}, "保存(&S)", true},
      {"Button4", {576, 400, 65, 25}, "添加(&A)", true},
      {"Button3", {648, 400, 65, 25}, "删除(&D)", false},
      {"Label19", {-1, 8, -1, 20}, "Zun.DB", true},
      {"Edit17", {48, 8, 241, 20}, "D:/数据/old/Zun.DB", true},
      {"SpeedButton16", {290, 8, 20, 20}, "", true},
      {"Button7", {144, 32, 65, 25}, "修复(&R)", false},
      {"Button6", {216, 32, 65, 25}, "检测(&C)", true},
      {"Label20",
       {8, 64, -1, -1},
       "合并前请先分别对主库和从库进行检测,确保数据没有错误时在进行合区操作.",
       true},
      {"ListBox2", {8, 80, 561, 313}, "", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    QWidget* w = Find<QWidget>(form, c.name);
    if (!w) continue;
    const QRect g = w->geometry();
    if (c.geometry.x() >= 0) {
      EXPECT_EQ(g.x(), c.geometry.x());
    }
    EXPECT_EQ(g.y(), c.geometry.y());
    if (c.geometry.width() >= 0) {
      EXPECT_EQ(g.width(), c.geometry.width());
    }
    if (c.geometry.height() >= 0) {
      EXPECT_EQ(g.height(), c.geometry.height());
    }
    EXPECT_EQ(w->isEnabled(), c.enabled);
    QString text;
    if (auto* label = qobject_cast<QLabel*>(w)) text = label->text();
    if (auto* field = qobject_cast<QLineEdit*>(w)) text = field->text();
    if (auto* button = qobject_cast<QAbstractButton*>(w)) text = button->text();
    if (auto* group = qobject_cast<QGroupBox*>(w)) text = group->title();
    EXPECT_EQ(text, QString::fromUtf8(c.text));
  }
  // The spin boxes' labels follow them without touching the next control.
  EXPECT_LT(Find<QWidget>(form, "nCleanCharDaysLabel")->geometry().right(), 216);
  EXPECT_LT(Find<QWidget>(form, "nCleanCharLevelLabel")->geometry().right(), 296);
  EXPECT_TRUE(Find<QWidget>(form, "ListBox2")->isHidden());
  // Labels in front of fields end before them.
  EXPECT_LT(Find<QWidget>(form, "Label19")->geometry().right(), 48);
  EXPECT_LT(Find<QWidget>(form, "TextPrimaryLabel")->geometry().right(), 18);
  EXPECT_LT(Find<QWidget>(form, "TextSecondaryLabel")->geometry().right(), 378);
}

TEST_F(MainWindowTest, OptionDefaultsRangesHintsAndColours) {
  TForm1 form(&dialogs_);
  const struct {
    const char* name;
    int min, max, value;
  } spins[] = {{"nCleanCharDays", 1, 5000, 90},
               {"nCleanCharLevel", 1, 65535, 35},
               {"nCleanAccountDays", 1, 5000, 90}};
  for (const auto& s : spins) {
    auto* spin = Find<QSpinBox>(form, s.name);
    EXPECT_EQ(spin->minimum(), s.min) << s.name;
    EXPECT_EQ(spin->maximum(), s.max) << s.name;
    EXPECT_EQ(spin->value(), s.value) << s.name;
  }
  const TMergeSettings s = form.SettingsFromControls();
  const TMergeSettings defaults;
  EXPECT_EQ(s.boCleanCharacters, true);
  EXPECT_EQ(s.boCleanAccounts, false);
  EXPECT_EQ(s.boCleanEmptyAccounts, true);
  EXPECT_EQ(s.boCleanDeletedChars, true);
  EXPECT_EQ(s.boDeleteCopiedItems, true);
  EXPECT_EQ(s.boRenumberItems, true);
  EXPECT_EQ(s.boCompanionEdition, false);
  EXPECT_EQ(s.boMergePaidList, false);
  EXPECT_EQ(s.SetupPath, defaults.SetupPath);

  const struct {
    const char* name;
    const char* hint;
  } hints[] = {
      {"PrimaryGuildPathButton", "./Zun200/GuildBase/"},
      {"SecondlyGuildPathButton", "./Zun200/GuildBase"},
      {"PrimaryStoraPathButton", "./Envir/Market_Storage"},
      {"SecondlySellPathButton", "./Envir/Market_SellOff"},
      {"PrimaryLimitPathButton", "./Envir/UserData/LimitItem.txt"},
      {"SecondlyStallPathButton", "./Envir/UserData/BaiTan/BaiTan.Sell"},
      {"boCompanionEdition", "有英雄时选择此选项."},
      {"boMergePaidList", "没有可不选."},
      {"PrimaryIdPathButton", ""},
  };
  for (const auto& h : hints) {
    EXPECT_EQ(Find<QWidget>(form, h.name)->toolTip(), QString::fromUtf8(h.hint)) << h.name;
  }

  auto colour = [&](const char* name) {
    return Find<QWidget>(form, name)->palette().color(QPalette::WindowText);
  };
  EXPECT_EQ(colour("StatusLabel"), QColor(Qt::red));
  EXPECT_EQ(colour("NoticeLabel"), QColor(Qt::red));
  EXPECT_EQ(colour("Label20"), QColor(Qt::red));
  EXPECT_EQ(colour("HintLabel"), QColor(Qt::blue));
  EXPECT_EQ(colour("boCompanionEdition"), QColor(0x80, 0x00, 0x80));
}

// ---- Path fields, pickers and !Config.ini -----------------------------------------------------

TEST_F(MainWindowTest, TheFourteenStoredPathsFillTheirFieldsAtStart) {
  PathSettings stored;
  for (size_t k = 0; k < kPathKeyCount; ++k) {
    stored[k] = "/srv/路径" + std::to_string(k) + "/" + PathKeyName(PathKey(k));
  }
  SavePathSettings(home_ / "!Config.ini", stored);
  TForm1 form(&dialogs_);
  EXPECT_EQ(form.stored_paths(), stored);
  const TMergeSettings s = form.SettingsFromControls();
  EXPECT_EQ(s.PrimaryIdPath, stored[kPrimaryIdPath]);
  EXPECT_EQ(s.PrimaryZunPath, stored[kPrimaryZunPath]);
  EXPECT_EQ(s.PrimaryHumPath, stored[kPrimaryHumPath]);
  EXPECT_EQ(s.SecondlyHumPath, stored[kSecondlyHumPath]);
  EXPECT_EQ(s.SecondlyLimitPath, stored[kSecondlyLimitPath]);
  EXPECT_EQ(s.PrimaryStallPath, "");
  EXPECT_EQ(s.SavePath, "");
  EXPECT_TRUE(dialogs_.errors.isEmpty());
}

TEST_F(MainWindowTest, PickersFillTheirFieldAndAStoredPathAndACancelEmptiesBoth) {
  PathSettings stored;
  stored[kPrimaryIdPath] = "/old/ID.DB";
  stored[kSecondlyGuildPath] = "/old/guilds/";
  SavePathSettings(home_ / "!Config.ini", stored);
  TForm1 form(&dialogs_);

  dialogs_.folder_answers = {QStringLiteral("/srv/guilds")};
  Click(form, "SecondlyGuildPathButton");
  EXPECT_EQ(Field(form, "SecondlyGuildPath")->text(), QStringLiteral("/srv/guilds/"));
  EXPECT_EQ(form.stored_paths()[kSecondlyGuildPath], "/srv/guilds/");

  Click(form, "PrimaryIdPathButton");  // cancelled
  ASSERT_EQ(dialogs_.file_picks.size(), 1u);
  EXPECT_EQ(dialogs_.file_picks[0].filter_or_title, QStringLiteral("ID.DB (id.db)"));
  EXPECT_EQ(Field(form, "PrimaryIdPath")->text(), QString());
  EXPECT_EQ(form.stored_paths()[kPrimaryIdPath], "");

  // The save folder is picked but not stored; a typed path is used but not stored.
  dialogs_.folder_answers = {QStringLiteral("/srv/out")};
  Click(form, "SavePathButton");
  EXPECT_EQ(Field(form, "SavePath")->text(), QStringLiteral("/srv/out/"));
  Field(form, "SecondlyIdPath")->clear();
  QTest::keyClicks(Field(form, "SecondlyIdPath"), QStringLiteral("/typed/ID.DB"));
  EXPECT_EQ(form.SettingsFromControls().SecondlyIdPath, "/typed/ID.DB");

  form.StartMerge();  // stops at the validation, after storing the paths
  EXPECT_EQ(dialogs_.errors, QStringList{QStringLiteral("ID.DB不能为空!")});
  PathSettings written = LoadPathSettings(home_ / "!Config.ini");
  EXPECT_EQ(written[kPrimaryIdPath], "");
  EXPECT_EQ(written[kSecondlyGuildPath], "/srv/guilds/");
  EXPECT_EQ(written[kSecondlyIdPath], "");
}

TEST_F(MainWindowTest, FilePickersOfTheOtherTabsUseTheirFilters) {
  TForm1 form(&dialogs_);
  dialogs_.file_answers = {QStringLiteral("/srv/a.txt"), QStringLiteral("/srv/b.txt"),
                           QStringLiteral("/srv/Zun.DB")};
  Click(form, "TextPrimaryButton");
  Click(form, "TextSecondaryButton");
  Click(form, "SpeedButton16");
  Click(form, "PrimaryLimitPathButton");  // cancelled
  ASSERT_EQ(dialogs_.file_picks.size(), 4u);
  EXPECT_EQ(dialogs_.file_picks[0].filter_or_title, QStringLiteral("文本文件 (*.txt)"));
  EXPECT_EQ(dialogs_.file_picks[2].filter_or_title, QStringLiteral("Zun.db (Zun.db)"));
  EXPECT_EQ(dialogs_.file_picks[3].filter_or_title,
            QStringLiteral("LimitItem.txt (LimitItem.txt)"));
  EXPECT_EQ(Field(form, "TextPrimaryPath")->text(), QStringLiteral("/srv/a.txt"));
  EXPECT_EQ(Field(form, "TextSecondaryPath")->text(), QStringLiteral("/srv/b.txt"));
  EXPECT_EQ(Field(form, "Edit17")->text(), QStringLiteral("/srv/Zun.DB"));
  EXPECT_EQ(form.stored_paths(), PathSettings{}) << "none of these is stored";
}

// ---- The merge command -----------------------------------------------------------------------

TEST_F(MainWindowTest, WithoutConfigTheFirstCommandWritesFourteenEmptyPathsThenValidates) {
  TForm1 form(&dialogs_);
  Click(form, "StartMergeButton");
  EXPECT_EQ(dialogs_.errors, QStringList{QStringLiteral("ID.DB不能为空!")});
  std::string expected = "[Path]\r\n";
  for (size_t k = 0; k < kPathKeyCount; ++k)
    expected += PathKeyName(PathKey(k)) + std::string("=\r\n");
  EXPECT_EQ(os::ReadWholeFile(home_ / "!Config.ini").value_or(""), expected);
  EXPECT_TRUE(Find<QPushButton>(form, "StartMergeButton")->isEnabled());
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  EXPECT_FALSE(form.running());
}

TEST_F(MainWindowTest, ValidationMessagesComeInOrder) {
  TForm1 form(&dialogs_);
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
    for (auto [name, text] : c.fields) Field(form, name)->setText(QString::fromUtf8(text));
    dialogs_.errors.clear();
    form.StartMerge();
    EXPECT_EQ(dialogs_.errors, QStringList{QString::fromUtf8(c.message)});
    EXPECT_EQ(Find<QLabel>(form, "StatusLabel")->text(), QStringLiteral("准备合并..."));
  }
}

TEST_F(MainWindowTest, AProgramFolderThatCannotBeWrittenStopsTheCommandWithItsError) {
  const std::string missing = home_ / "missing/";
  SetHome(missing);
  TForm1 form(&dialogs_);
  form.StartMerge();
  ASSERT_EQ(dialogs_.errors.size(), 1);
  EXPECT_TRUE(dialogs_.errors[0].contains(QStringLiteral("!Config.ini")))
      << dialogs_.errors[0].toStdString();
  EXPECT_TRUE(Find<QPushButton>(form, "StartMergeButton")->isEnabled());
  form.StartMerge();
  EXPECT_EQ(dialogs_.errors.size(), 2) << "the window keeps working";
}

// Two generated servers, their paths stored in !Config.ini and their text pairs in Config.ini.
class MergeFromWindowTest : public MainWindowTest {
 protected:
  MergeFromWindowTest() {
    SampleOptions options;
    options.out_dir = data_.path();
    options.accounts = 12;
    sample_ = GenerateSampleServers(options);
    settings_ = LoadRunSettings(sample_.run_ini);
    PathSettings stored;
    for (size_t row = 0; row < kPathRowCount; ++row) {
      if (kPathRows[row].key != kPathKeyCount) {
        stored[kPathRows[row].key] = settings_.*(kPathRows[row].setting);
      }
    }
    SavePathSettings(home_ / "!Config.ini", stored);
    std::filesystem::copy_file(sample_.text_pairs, home_ / "Config.ini");
  }

  // The fields the stored paths do not fill, and the options of the sample.
  void FillRest(TForm1& form) {
    Field(form, "SavePath")->setText(QString::fromStdString(settings_.SavePath));
    Field(form, "SetupPath")->setText(QString::fromStdString(settings_.SetupPath));
    Find<QCheckBox>(form, "boCompanionEdition")->setChecked(settings_.boCompanionEdition);
    Find<QCheckBox>(form, "boMergePaidList")->setChecked(settings_.boMergePaidList);
  }

  TestDir data_;
  SampleResult sample_;
  TMergeSettings settings_;
};

TEST_F(MergeFromWindowTest, ARunWritesTheOutputsAndTheViewerShowsItsCollisions) {
  TForm1 form(&dialogs_);
  form.show();
  FillRest(form);
  // The companion stage would size the bar for itself.
  Find<QCheckBox>(form, "boCompanionEdition")->setChecked(false);
  EXPECT_EQ(ViewerCaptions(form), (QStringList{"帐号重名(0)", "人物重名(0)", "行会重名(0)"}));

  Click(form, "StartMergeButton");
  EXPECT_TRUE(dialogs_.errors.isEmpty()) << dialogs_.errors.join("; ").toStdString();
  EXPECT_EQ(Find<QLabel>(form, "StatusLabel")->text(), QStringLiteral("合并完成..."));
  EXPECT_TRUE(Find<QPushButton>(form, "StartMergeButton")->isEnabled());
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  for (const char* name : {"ID.DB", "Hum.DB", "Zun.DB", "重名ID.txt", "重名人物.txt",
                           "重名行会.txt", "文本文件/任务.txt"}) {
    EXPECT_TRUE(os::FileExists(settings_.SavePath + name)) << name;
  }
  const MergeStats& stats = form.engine().stats();
  EXPECT_EQ(form.host().progress_max(),
            (stats.primary.accounts_counted + stats.secondary.accounts_counted) / 5);
  auto* bar = Find<QProgressBar>(form, "ProgressBar1");
  EXPECT_EQ(bar->value(), bar->maximum());

  const size_t accounts = form.engine().AccountRenames().size();
  const size_t characters = form.engine().CharacterRenames().size();
  const size_t guilds = form.engine().GuildRenames().size();
  ASSERT_GT(accounts, 0u) << "the sample has account collisions";
  auto captions = [](size_t a, size_t c, size_t g) {
    return QStringList{QStringLiteral("帐号重名(%1)").arg(a), QStringLiteral("人物重名(%1)").arg(c),
                       QStringLiteral("行会重名(%1)").arg(g)};
  };
  QString account_text;
  EXPECT_EQ(ViewerCaptions(form, &account_text), captions(accounts, characters, guilds));
  EXPECT_EQ(account_text.split('\n').first(),
            QString::fromStdString(Printable(form.engine().AccountRenames().front())));

  // A second run in the same program start appends to the lists and to the reports.
  Click(form, "StartMergeButton");
  EXPECT_TRUE(dialogs_.errors.isEmpty());
  EXPECT_EQ(ViewerCaptions(form), captions(2 * accounts, 2 * characters, 2 * guilds));
  EXPECT_EQ(LoadLines(settings_.SavePath + "重名ID.txt").size(), 2 * accounts);
}

TEST_F(MergeFromWindowTest, AnErrorOfTheRunIsShownAndTheWindowStaysUsable) {
  TForm1 form(&dialogs_);
  FillRest(form);
  os::WriteWholeFile(data_ / "blocker", "");
  Field(form, "SavePath")->setText(QString::fromStdString(data_ / "blocker/out/"));
  form.StartMerge();
  ASSERT_EQ(dialogs_.errors.size(), 1);
  EXPECT_TRUE(dialogs_.errors[0].contains(QStringLiteral("blocker")))
      << dialogs_.errors[0].toStdString();
  EXPECT_TRUE(Find<QPushButton>(form, "StartMergeButton")->isEnabled());
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);

  FillRest(form);
  form.StartMerge();
  EXPECT_EQ(dialogs_.errors.size(), 1);
  EXPECT_EQ(Find<QLabel>(form, "StatusLabel")->text(), QStringLiteral("合并完成..."));
}

TEST_F(MergeFromWindowTest, ClosingTheWindowDuringARunCancelsItAndClosesTheWindow) {
  TForm1 form(&dialogs_);
  form.show();
  FillRest(form);
  QTimer::singleShot(0, &form, [&form] {
    EXPECT_TRUE(form.running());
    EXPECT_FALSE(Find<QPushButton>(form, "StartMergeButton")->isEnabled());
    ASSERT_NE(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
    form.close();
    EXPECT_TRUE(form.isVisible()) << "the run closes the window itself";
  });
  form.StartMerge();
  EXPECT_TRUE(form.host().IsTerminating());
  EXPECT_FALSE(form.isVisible());
  EXPECT_FALSE(form.running());
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  EXPECT_NE(Find<QLabel>(form, "StatusLabel")->text(), QStringLiteral("合并完成..."));
  EXPECT_FALSE(os::FileExists(settings_.SavePath + "重名ID.txt")) << "no report after a cancel";
}

// ---- Tab "文本设置" ----------------------------------------------------------------------------

TEST_F(MainWindowTest, TextPairsLoadEditAndSaveThroughConfigIni) {
  os::WriteWholeFile(home_ / "Config.ini", Gbk("D:/a/任务.txt|<==|E:/b/任务.txt") +
                                               "\r\nx.txt|<==|y.txt\n\n" + "only-one\r\n");
  TForm1 form(&dialogs_);
  form.show();
  auto* list = Find<QListWidget>(form, "ListBox1");
  auto* remove = Find<QPushButton>(form, "Button3");
  EXPECT_EQ(list->count(), 0) << "filled at the first tab change";
  ShowTab(form, 1);
  ASSERT_EQ(list->count(), 3);
  EXPECT_EQ(list->item(0)->text(), QStringLiteral("D:/a/任务.txt <== E:/b/任务.txt"));
  EXPECT_EQ(list->item(1)->text(), QStringLiteral("x.txt <== y.txt"));
  EXPECT_EQ(list->item(2)->text(), QStringLiteral("only-one <== "));
  EXPECT_FALSE(remove->isEnabled());

  QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                    list->visualItemRect(list->item(1)).center());
  EXPECT_TRUE(remove->isEnabled());
  Click(form, "Button3");
  EXPECT_FALSE(remove->isEnabled());
  EXPECT_EQ(list->count(), 2);
  EXPECT_EQ(list->selectedItems().size(), 0);
  Click(form, "Button3");  // nothing selected: nothing removed
  EXPECT_EQ(list->count(), 2);

  QTest::keyClicks(Field(form, "TextPrimaryPath"), QStringLiteral("D:/c.txt"));
  Click(form, "Button4");  // the secondary field is empty
  EXPECT_EQ(list->count(), 2);
  QTest::keyClicks(Field(form, "TextSecondaryPath"), QStringLiteral("E:/c.txt"));
  Click(form, "Button4");
  ASSERT_EQ(list->count(), 3);
  EXPECT_EQ(list->item(2)->text(), QStringLiteral("D:/c.txt <== E:/c.txt"));
  EXPECT_EQ(Field(form, "TextPrimaryPath")->text(), QStringLiteral("D:/c.txt"));
  EXPECT_EQ(form.engine().text_pairs().secondary, (Lines{"E:/b/任务.txt", "", "E:/c.txt"}));

  Click(form, "SingleMergeButton");  // bound to nothing
  Click(form, "Button5");
  EXPECT_TRUE(dialogs_.errors.isEmpty());
  EXPECT_EQ(os::ReadWholeFile(home_ / "Config.ini").value_or(""),
            Gbk("D:/a/任务.txt|<==|E:/b/任务.txt\r\nonly-one|<==|\r\nD:/c.txt|<==|E:/c.txt\r\n"));

  // A tab change shows the list as the engine holds it.
  ShowTab(form, 0);
  ShowTab(form, 1);
  EXPECT_EQ(list->count(), 3);
}

TEST_F(MainWindowTest, ASaveThatFailsIsShownAndKeepsThePairs) {
  os::WriteWholeFile(home_ / "Config.ini", "a.txt|<==|b.txt\r\n");
  TForm1 form(&dialogs_);
  SetHome(home_ / "missing/");
  Click(form, "Button5");
  ASSERT_EQ(dialogs_.errors.size(), 1);
  EXPECT_TRUE(dialogs_.errors[0].contains(QStringLiteral("Config.ini")));
  EXPECT_EQ(form.engine().text_pairs().primary, Lines{"a.txt"});
}

// ---- Tab "数据修正" ----------------------------------------------------------------------------

TEST_F(MainWindowTest, CheckFindsAnInvalidRecordAndRepairWritesTheCleanCopy) {
  TestDir data;
  using zun::testing::MakeCharData;
  zun::testing::WriteZunDb(data / "bad.DB",
                           {MakeCharData("Hero", "alice", 40), MakeCharData("", "bob", 5)});
  zun::testing::WriteZunDb(data / "good.DB", {MakeCharData("Hero", "alice", 40)});
  TForm1 form(&dialogs_);
  ShowTab(form, 2);
  auto* repair = Find<QPushButton>(form, "Button7");

  Click(form, "Button6");  // the default path does not exist: nothing to say
  EXPECT_TRUE(dialogs_.infos.isEmpty());
  EXPECT_TRUE(dialogs_.errors.isEmpty());

  Field(form, "Edit17")->setText(QString::fromStdString(data / "bad.DB"));
  Click(form, "Button6");
  EXPECT_EQ(dialogs_.infos,
            QStringList{QStringLiteral("检查到Zun.DB中有无效数据,点击修复按钮进行修复!")});
  EXPECT_TRUE(repair->isEnabled());

  Field(form, "Edit17")->setText(QString::fromStdString(data / "good.DB"));
  Click(form, "Button6");
  EXPECT_EQ(dialogs_.infos.last(), QStringLiteral("没有检测到错误!"));
  EXPECT_TRUE(repair->isEnabled()) << "a clean check keeps the button's state";

  Field(form, "Edit17")->setText(QString::fromStdString(data / "bad.DB"));
  Click(form, "Button7");
  EXPECT_EQ(dialogs_.infos.last(),
            QStringLiteral("修复成功,修复后的Zun.DB和Hum.DB保存在程序相同的目录中"));
  EXPECT_FALSE(repair->isEnabled());
  EXPECT_TRUE(dialogs_.errors.isEmpty());
  // One kept record of 6987 bytes and its 72-byte index record, after the 124-byte headers.
  EXPECT_EQ(std::filesystem::file_size(home_ / "Zun.db"), 124u + 6987u);
  EXPECT_EQ(std::filesystem::file_size(home_ / "Hum.db"), 124u + 72u);
}

TEST_F(MainWindowTest, RepairWithAnEmptyPathDisablesTheButtonAndAMissingFileKeepsIt) {
  TestDir data;
  zun::testing::WriteZunDb(data / "bad.DB", {zun::testing::MakeCharData("", "bob", 5)});
  TForm1 form(&dialogs_);
  auto* repair = Find<QPushButton>(form, "Button7");
  Field(form, "Edit17")->setText(QString::fromStdString(data / "bad.DB"));
  Click(form, "Button6");
  ASSERT_TRUE(repair->isEnabled());
  Field(form, "Edit17")->clear();
  Click(form, "Button7");
  EXPECT_FALSE(repair->isEnabled());
  EXPECT_TRUE(dialogs_.errors.isEmpty());
  EXPECT_EQ(dialogs_.infos.size(), 1);

  Field(form, "Edit17")->setText(QString::fromStdString(data / "bad.DB"));
  Click(form, "Button6");
  Field(form, "Edit17")->setText(QString::fromStdString(data / "missing.DB"));
  Click(form, "Button7");
  ASSERT_EQ(dialogs_.errors.size(), 1);
  EXPECT_TRUE(dialogs_.errors[0].contains(QStringLiteral("missing.DB")));
  EXPECT_TRUE(repair->isEnabled()) << "a source that cannot be opened keeps the button's state";
  EXPECT_FALSE(os::FileExists(home_ / "Zun.db"));
}

}  // namespace
}  // namespace zun::gui
