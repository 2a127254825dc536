// The Qt view: that it builds the controls the layout table describes and forwards the
// operator's actions and the window's events to the form. The rules themselves are the form's
// and are tested there.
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
#include <QScreen>
#include <QSpinBox>
#include <QStyle>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <algorithm>

#include "fake_dialogs.h"
#include "layout.h"
#include "merge/run_settings.h"
#include "path_rows.h"
#include "samples/sample_servers.h"
#include "testing/test_dir.h"
#include "util/os.h"
#include "window_style.h"

namespace zun::gui {
namespace {

using form::ControlDef;
using form::ControlKind;
using zun::gui::testing::FakeDialogs;
using zun::testing::TestDir;
namespace keys = form::keys;

// Every test gets a program folder of its own (ZUNMERGE_HOME) and dialogs that never block.
class MainWindowTest : public ::testing::Test {
 protected:
  MainWindowTest() {
    QApplication::setQuitOnLastWindowClosed(false);
    qputenv("ZUNMERGE_HOME", QByteArray::fromStdString(home_.path()));
  }

  template <typename W>
  static W* Find(const MainWindow& window, const char* key) {
    W* widget = qobject_cast<W*>(window.control(key));
    if (!widget) ADD_FAILURE() << "no control " << key;
    return widget;
  }
  static void Click(const MainWindow& window, const char* key) {
    Find<QAbstractButton>(window, key)->click();
  }

  TestDir home_;
  FakeDialogs dialogs_;
};

// The text a control shows: caption, title or contents.
QString Shown(const QWidget& w) {
  if (auto* label = qobject_cast<const QLabel*>(&w)) return label->text();
  if (auto* field = qobject_cast<const QLineEdit*>(&w)) return field->text();
  if (auto* button = qobject_cast<const QAbstractButton*>(&w)) return button->text();
  if (auto* group = qobject_cast<const QGroupBox*>(&w)) return group->title();
  if (auto* box = qobject_cast<const QPlainTextEdit*>(&w)) return box->toPlainText();
  if (w.isWindow()) return w.windowTitle();
  return QString();
}

TEST_F(MainWindowTest, EveryControlHonoursTheLayoutTable) {
  MainWindow window(&dialogs_);
  window.show();
  for (const ControlDef& row : form::Controls()) {
    SCOPED_TRACE(row.key);
    QWidget* w = window.control(row.key);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->objectName(), QString::fromUtf8(row.key));
    if (row.kind == ControlKind::kPage) {
      auto* pages = Find<QTabWidget>(window, keys::kPages);
      EXPECT_EQ(pages->tabText(pages->indexOf(w)), QString::fromUtf8(row.caption));
      if (pages->currentWidget() == w) {
        // Every tab's controls reach x 713 and y 429: the page must hold them.
        EXPECT_GE(w->width(), 713);
        EXPECT_GE(w->height(), 429);
      }
      continue;
    }
    EXPECT_EQ(Shown(*w), QString::fromUtf8(row.caption));
    if (row.kind == ControlKind::kWindow) {
      EXPECT_EQ(w->size(), QSize(row.width, row.height));
      EXPECT_EQ(w->minimumSize(), w->maximumSize());
      EXPECT_TRUE(w->windowFlags() & Qt::WindowMinimizeButtonHint);
      EXPECT_FALSE(w->windowFlags() & Qt::WindowMaximizeButtonHint);
      EXPECT_EQ(w->font().pixelSize(), form::kFontPixels);
      continue;
    }
    EXPECT_EQ(w->parentWidget(), window.control(row.parent));
    const QRect g = w->geometry();
    if (row.width != form::kFitText) {
      EXPECT_EQ(g.width(), row.width);
    }
    if (row.height != form::kFitText) {
      EXPECT_EQ(g.height(), row.height);
    }
    if (row.anchor == form::Anchor::kLeft) {
      EXPECT_EQ(g.x(), row.x);
    } else {
      // It ends where the table says, unless that would push it past the parent's left edge.
      EXPECT_EQ(g.x(), std::max(0, row.x - g.width()));
    }
    EXPECT_EQ(g.y(), row.y);
    EXPECT_EQ(w->isEnabled(), row.enabled);
    EXPECT_EQ(w->isHidden(), row.hidden);
    EXPECT_EQ(w->toolTip(), QString::fromUtf8(row.hint));
    if (row.colour != form::Colour::kDefault) {
      EXPECT_EQ(w->palette().color(QPalette::WindowText), ToQColor(form::ColourRgb(row.colour)));
    }
    if (auto* box = qobject_cast<QCheckBox*>(w)) {
      EXPECT_EQ(box->isChecked(), row.checked);
    }
    if (auto* spin = qobject_cast<QSpinBox*>(w)) {
      EXPECT_EQ(spin->minimum(), row.min);
      EXPECT_EQ(spin->maximum(), row.max);
      EXPECT_EQ(spin->value(), row.value);
    }
  }
  const QString family = QFontInfo(window.font()).family();
  EXPECT_TRUE(family == QStringLiteral("宋体") || family == QStringLiteral("SimSun") ||
              family.contains(QStringLiteral("CJK")))
      << family.toStdString();
  // Labels sized by their text do not run into the control after them.
  EXPECT_LT(window.control("nCleanCharDaysLabel")->geometry().right(), 216);
  EXPECT_LT(window.control("nCleanCharLevelLabel")->geometry().right(), 296);
  EXPECT_EQ(Find<QTabWidget>(window, keys::kPages)->currentIndex(), 0);
}

// The table's pixels at `dpi`, as the view rounds them.
int Scaled(int pixels, int dpi) { return (pixels * dpi + form::kTableDpi / 2) / form::kTableDpi; }

// Where the window's controls sit when the window is laid out at `dpi`: the table's places and
// sizes scaled alike, and the font with them.
void ExpectPlacedAt(const MainWindow& window, int dpi) {
  EXPECT_EQ(window.size(), QSize(Scaled(720, dpi), Scaled(458, dpi)));
  EXPECT_EQ(window.font().pixelSize(), Scaled(form::kFontPixels, dpi));
  for (const char* key : {keys::kProgress, keys::kMergeButton, "SaveGroup", "SavePath",
                          keys::kSetupPath, "PrimaryGroup", keys::kStatus}) {
    SCOPED_TRACE(key);
    const ControlDef& row = form::Control(key);
    const QRect g = window.control(key)->geometry();
    EXPECT_EQ(g.x(), Scaled(row.x, dpi));
    EXPECT_EQ(g.y(), Scaled(row.y, dpi));
    if (row.width != form::kFitText) {
      EXPECT_EQ(g.width(), Scaled(row.width, dpi));
    }
    if (row.height != form::kFitText) {
      EXPECT_EQ(g.height(), Scaled(row.height, dpi));
    }
  }
}

// A screen too small for the window (1024 x 600 at 144 DPI less a task bar is 683 x 373 of Qt's
// pixels): the window shrinks, keeping the table's proportions, and lies wholly inside the
// available area, its bottom (the save folder, the merge button, the progress bar) on screen.
TEST_F(MainWindowTest, AWindowLargerThanTheAvailableAreaShrinksToItKeepingItsProportions) {
  MainWindow window(&dialogs_);
  const QRect work(100, 50, 683, 373);
  window.FitToWorkArea(work);
  EXPECT_LT(window.dpi(), form::kTableDpi);
  EXPECT_GT(window.dpi(), form::kTableDpi / 2);
  EXPECT_TRUE(work.contains(window.frameGeometry()))
      << window.frameGeometry().x() << "," << window.frameGeometry().y();
  ExpectPlacedAt(window, window.dpi());

  // An area that holds the window leaves it at the table's size.
  window.FitToWorkArea(QRect(0, 0, 4000, 3000));
  EXPECT_EQ(window.dpi(), form::kTableDpi);
  ExpectPlacedAt(window, form::kTableDpi);
}

// As created, the window fits the available area of its screen: at the table's size where that
// holds it, else shrunk (run also on an offscreen screen of 683 x 373).
TEST_F(MainWindowTest, AsCreatedTheWindowFitsItsScreen) {
  MainWindow window(&dialogs_);
  const QRect work = window.screen()->availableGeometry();
  const int title = window.style()->pixelMetric(QStyle::PM_TitleBarHeight);
  if (work.width() >= 720 && work.height() >= 458 + title) {
    EXPECT_EQ(window.dpi(), form::kTableDpi);
  } else {
    EXPECT_LT(window.dpi(), form::kTableDpi);
  }
  ExpectPlacedAt(window, window.dpi());
  EXPECT_TRUE(work.contains(window.frameGeometry()));
  EXPECT_LE(window.height() + title, work.height());
}

TEST_F(MainWindowTest, ClicksAndSelectionsReachTheForm) {
  os::WriteWholeFile(home_ / "Config.ini", "a.txt|<==|b.txt\r\nc.txt|<==|d.txt\r\n");
  MainWindow window(&dialogs_);
  window.show();

  // A picker: the filter in Qt's form, the answer in its field.
  dialogs_.file_answers = {QStringLiteral("/srv/ID.DB")};
  Click(window, "PrimaryIdPathButton");
  ASSERT_EQ(dialogs_.file_picks.size(), 1u);
  EXPECT_EQ(dialogs_.file_picks[0].filter_or_title, QStringLiteral("ID.DB (id.db)"));
  EXPECT_EQ(Find<QLineEdit>(window, "PrimaryIdPath")->text(), QStringLiteral("/srv/ID.DB"));

  // What the operator types and ticks is what the form reads.
  QTest::keyClicks(Find<QLineEdit>(window, "SavePath"), QStringLiteral("/typed/"));
  Find<QCheckBox>(window, "boMergePaidList")->setChecked(true);
  Find<QSpinBox>(window, "nCleanCharLevel")->setValue(50);
  const TMergeSettings s = window.form().SettingsFromView();
  EXPECT_EQ(s.SavePath, "/typed/");
  EXPECT_TRUE(s.boMergePaidList);
  EXPECT_EQ(s.nCleanCharLevel, 50);

  // The merge button, its message box and the stored paths.
  Click(window, keys::kMergeButton);
  EXPECT_EQ(dialogs_.errors, QStringList{QStringLiteral("ID.DB不能为空!")});
  EXPECT_EQ(form::LoadPathSettings(home_ / "!Config.ini")[form::kPrimaryIdPath], "/srv/ID.DB");

  // A tab change fills the list; a click selects a line and enables "删除(&D)", which removes it.
  auto* list = Find<QListWidget>(window, keys::kTextPairList);
  auto* remove = Find<QAbstractButton>(window, keys::kDeletePairButton);
  EXPECT_EQ(list->count(), 0);
  Find<QTabWidget>(window, keys::kPages)->setCurrentIndex(1);
  ASSERT_EQ(list->count(), 2);
  EXPECT_EQ(list->item(1)->text(), QStringLiteral("c.txt <== d.txt"));
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                    list->visualItemRect(list->item(1)).center());
  EXPECT_TRUE(remove->isEnabled());
  remove->click();
  EXPECT_FALSE(remove->isEnabled()) << "removing the line selects no neighbour";
  EXPECT_EQ(list->count(), 1);
  EXPECT_TRUE(list->selectedItems().isEmpty());

  // The report viewer opens modally with the form's captions.
  QStringList captions;
  QTimer::singleShot(0, &window, [&] {
    for (const char* group : keys::kRenameGroups) {
      captions << Find<QGroupBox>(window, group)->title();
    }
    EXPECT_TRUE(window.viewer().isVisible());
    window.viewer().accept();
  });
  Click(window, keys::kReportButton);
  EXPECT_EQ(captions, (QStringList{"帐号重名(0)", "人物重名(0)", "行会重名(0)"}));

  // The check button: a path that does not exist has nothing to say.
  Click(window, keys::kCheckButton);
  EXPECT_TRUE(dialogs_.infos.isEmpty());
  EXPECT_EQ(dialogs_.errors.size(), 1);
}

TEST_F(MainWindowTest, TheReportViewersMissingPathsWrapWithinTheViewer) {
  MainWindow window(&dialogs_);
  auto* label = Find<QLabel>(window, keys::kMissingPaths);
  // Three paths of deep folders: far wider than the viewer on one line.
  std::string text = "不存在而未合并的路径: ";
  for (int k = 0; k < 3; ++k) {
    text += std::string(k ? "; " : "") +
            "主库 行会目录: /srv/game/servers/第一区/Mir200/GuildBase" + std::to_string(k) +
            "/ (两个库的行会都不会被合并)";
  }
  label->setText(QString::fromStdString(text));
  ASSERT_GT(label->fontMetrics().horizontalAdvance(label->text()), label->width());
  EXPECT_TRUE(label->wordWrap());
  EXPECT_LE(label->heightForWidth(label->width()), label->height()) << "every line is shown";
}

TEST_F(MainWindowTest, TheViewHandlesPendingEventsWhenTheFormAsks) {
  MainWindow window(&dialogs_);
  bool handled = false;
  QMetaObject::invokeMethod(
      qApp, [&handled] { handled = true; }, Qt::QueuedConnection);
  window.form().host().BeginRun();
  window.form().host().ProcessEvents();
  EXPECT_TRUE(handled);

  window.form().host().SetProgressMax(4);
  window.form().host().SetProgressPosition(6);
  auto* bar = Find<QProgressBar>(window, keys::kProgress);
  EXPECT_EQ(bar->maximum(), 4);
  EXPECT_EQ(bar->value(), 4);
}

TEST_F(MainWindowTest, ClosingTheWindowDuringARunCancelsItAndClosesTheWindow) {
  TestDir data;
  SampleOptions options;
  options.out_dir = data.path();
  options.accounts = 12;
  const SampleResult sample = GenerateSampleServers(options);
  const TMergeSettings settings = LoadRunSettings(sample.run_ini);
  MainWindow window(&dialogs_);
  window.show();
  for (const form::PathFieldDef& row : form::kPathRows) {
    Find<QLineEdit>(window, row.name)->setText(QString::fromStdString(settings.*(row.setting)));
  }
  Find<QLineEdit>(window, keys::kSetupPath)->setText(QString::fromStdString(settings.SetupPath));

  QTimer::singleShot(0, &window, [&window] {
    EXPECT_TRUE(window.form().running());
    EXPECT_FALSE(window.control(keys::kMergeButton)->isEnabled());
    ASSERT_NE(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
    window.close();
    EXPECT_TRUE(window.isVisible()) << "the run closes the window itself";
  });
  Click(window, keys::kMergeButton);
  EXPECT_TRUE(window.form().host().IsTerminating());
  EXPECT_FALSE(window.isVisible());
  EXPECT_FALSE(window.form().running());
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  EXPECT_TRUE(dialogs_.errors.isEmpty()) << dialogs_.errors.join("; ").toStdString();
  EXPECT_FALSE(os::FileExists(settings.SavePath + "重名ID.txt")) << "no report after a cancel";
}

TEST_F(MainWindowTest, AClickWaitingWhenARunEndsIsDroppedNotReplayed) {
  TestDir data;
  SampleOptions options;
  options.out_dir = data.path();
  options.accounts = 12;
  const SampleResult sample = GenerateSampleServers(options);
  const TMergeSettings settings = LoadRunSettings(sample.run_ini);

  // After each time the run lets it handle events, the operator clicks the greyed merge button
  // again; the click waits in the queue until the window handles events once more.
  class ClickingWindow : public MainWindow {
   public:
    using MainWindow::MainWindow;
    void ProcessEvents() override {
      MainWindow::ProcessEvents();
      QWidget* button = control(keys::kMergeButton);
      const QPointF centre = QRectF(button->rect()).center();
      for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        QCoreApplication::postEvent(
            button,
            new QMouseEvent(type, centre, button->mapToGlobal(centre), Qt::LeftButton,
                            type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton,
                            Qt::NoModifier));
      }
      ++clicks;
    }
    void SetBusy(bool busy) override {
      MainWindow::SetBusy(busy);
      if (busy) ++runs;
    }
    int clicks = 0, runs = 0;
  } window(&dialogs_);
  window.show();
  for (const form::PathFieldDef& row : form::kPathRows) {
    Find<QLineEdit>(window, row.name)->setText(QString::fromStdString(settings.*(row.setting)));
  }
  Find<QLineEdit>(window, keys::kSetupPath)->setText(QString::fromStdString(settings.SetupPath));

  Click(window, keys::kMergeButton);
  EXPECT_TRUE(dialogs_.errors.isEmpty()) << dialogs_.errors.join("; ").toStdString();
  EXPECT_EQ(Find<QLabel>(window, keys::kStatus)->text(), QStringLiteral("合并完成..."));
  EXPECT_GT(window.clicks, 0);
  QApplication::processEvents();
  EXPECT_EQ(window.runs, 1) << "a click made during the run started another";
  EXPECT_TRUE(window.control(keys::kMergeButton)->isEnabled());
}

TEST_F(MainWindowTest, TheQuestionBoxAnswersNoByDefault) {
  MainWindow window;  // Qt's own dialogs
  window.show();
  QString title;
  QTimer::singleShot(0, &window, [&title] {
    QWidget* box = QApplication::activeModalWidget();
    ASSERT_NE(box, nullptr);
    title = box->windowTitle();
    QTest::keyClick(box, Qt::Key_Return);
  });
  EXPECT_FALSE(window.Ask("继续?"));
  EXPECT_EQ(title, QStringLiteral("确认"));
}

}  // namespace
}  // namespace zun::gui
