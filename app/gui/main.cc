// zunmerge-gui: the main window of the merge tool. The program ends when the main window closes.
//
// Hidden options for the documentation: --screenshot FILE saves a picture of the window (on tab
// --tab N, counted from 0) and ends the program instead of running it.
#include <QApplication>
#include <QCommandLineParser>
#include <QPixmap>
#include <QTabWidget>
#include <exception>
#include <iostream>

#include "layout.h"
#include "main_window.h"
#include "util/large_pages.h"

namespace {

int RunWindow(int argc, char** argv) {
  zun::RestartWithLargePages(argv);
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("zunmerge-gui"));

  QCommandLineParser parser;
  parser.addHelpOption();
  QCommandLineOption screenshot(QStringLiteral("screenshot"),
                                QStringLiteral("Save a picture of the window and quit."),
                                QStringLiteral("file"));
  QCommandLineOption tab(QStringLiteral("tab"), QStringLiteral("The tab of the picture."),
                         QStringLiteral("index"), QStringLiteral("0"));
  screenshot.setFlags(QCommandLineOption::HiddenFromHelp);
  tab.setFlags(QCommandLineOption::HiddenFromHelp);
  parser.addOption(screenshot);
  parser.addOption(tab);
  parser.process(app);

  zun::gui::MainWindow window;
  window.show();
  if (parser.isSet(screenshot)) {
    if (auto* pages = qobject_cast<QTabWidget*>(window.control(zun::form::keys::kPages))) {
      pages->setCurrentIndex(parser.value(tab).toInt());
    }
    QApplication::processEvents();
    return window.grab().save(parser.value(screenshot)) ? 0 : 1;
  }
  return QApplication::exec();
}

}  // namespace

int main(int argc, char** argv) {
  // The last resort: no exception leaves the program unreported (exit 2, a run error).
  try {
    return RunWindow(argc, argv);
  } catch (const std::exception& e) {
    std::cerr << "zunmerge-gui: " << e.what() << "\n";
  } catch (...) {
    std::cerr << "zunmerge-gui: 未知的异常\n";
  }
  return 2;
}
