// Times one merge run started from the window, for comparison with the command line:
//
//   window_merge RUN.ini TEXT-PAIRS
//
// The window is created on Qt's offscreen platform (unless QT_QPA_PLATFORM says otherwise) with
// a program folder of its own (ZUNMERGE_HOME, made beside RUN.ini): its "!Config.ini" holds the
// stored source paths of RUN.ini and its "Config.ini" the text pairs. The other controls are
// filled from RUN.ini, then "开始合并(&S)" runs the merge on the window's thread, as an operator's
// click does. Prints the wall seconds of the run; exits 1 when the run showed an error.
#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QSpinBox>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "fake_dialogs.h"
#include "layout.h"
#include "main_window.h"
#include "merge/run_settings.h"
#include "merge/setting_keys.h"
#include "merge/settings.h"
#include "path_rows.h"
#include "path_settings.h"
#include "util/large_pages.h"

namespace {

using zun::TMergeSettings;

template <typename W>
W* Control(zun::gui::MainWindow& window, const char* name) {
  W* control = window.findChild<W*>(QString::fromUtf8(name));
  if (control == nullptr) {
    std::fprintf(stderr, "window_merge: no control %s\n", name);
    std::exit(2);
  }
  return control;
}

void FillControls(zun::gui::MainWindow& window, const TMergeSettings& s) {
  for (const zun::form::PathFieldDef& row : zun::form::kPathRows) {
    Control<QLineEdit>(window, row.name)->setText(QString::fromStdString(s.*(row.setting)));
  }
  Control<QLineEdit>(window, "SetupPath")->setText(QString::fromStdString(s.SetupPath));
  for (const auto& k : zun::setting_keys::kFlagKeys) {
    Control<QCheckBox>(window, k.key)->setChecked(s.*k.field);
  }
  for (const auto& k : zun::setting_keys::kNumberKeys) {
    Control<QSpinBox>(window, k.key)->setValue(s.*k.field);
  }
}

}  // namespace

int main(int argc, char** argv) {
  zun::RestartWithLargePages(argv);
  if (argc != 3) {
    std::fprintf(stderr, "usage: window_merge RUN.ini TEXT-PAIRS\n");
    return 2;
  }
  const std::filesystem::path run_ini = std::filesystem::absolute(argv[1]);
  const std::filesystem::path home = run_ini.parent_path() / "window-home";
  std::filesystem::create_directories(home);
  ::setenv("ZUNMERGE_HOME", home.c_str(), 1);
  ::setenv("QT_QPA_PLATFORM", "offscreen", 0);

  const TMergeSettings settings = zun::LoadRunSettings(run_ini.string());
  zun::form::PathSettings stored;
  for (const zun::form::PathFieldDef& row : zun::form::kPathRows) {
    if (row.key != zun::form::kPathKeyCount) stored[row.key] = settings.*(row.setting);
  }
  zun::form::SavePathSettings((home / "!Config.ini").string(), stored);
  std::filesystem::copy_file(argv[2], home / "Config.ini",
                             std::filesystem::copy_options::overwrite_existing);

  QApplication app(argc, argv);
  zun::gui::testing::FakeDialogs dialogs;
  zun::gui::MainWindow window(&dialogs);
  window.show();
  FillControls(window, settings);

  const auto start = std::chrono::steady_clock::now();
  window.form().OnClicked(zun::form::keys::kMergeButton);
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (!dialogs.errors.isEmpty()) {
    std::fprintf(stderr, "window_merge: %s\n", dialogs.errors.join("; ").toUtf8().constData());
    return 1;
  }
  std::printf("%.2f\n", seconds);
  return 0;
}
