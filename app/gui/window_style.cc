#include "window_style.h"

#include <QFontDatabase>
#include <QStringList>

namespace zun::gui {

QFont WindowFont() {
  static const QStringList kFamilies = {QStringLiteral("宋体"), QStringLiteral("SimSun"),
                                        QStringLiteral("Noto Sans CJK SC"),
                                        QStringLiteral("Noto Serif CJK SC")};
  QFont font;
  QStringList installed;
  for (const QString& family : kFamilies) {
    if (QFontDatabase::hasFamily(family)) installed << family;
  }
  // With none installed the first name still asks the font matcher for a substitute.
  font.setFamilies(installed.isEmpty() ? kFamilies : installed);
  font.setPixelSize(12);
  return font;
}

}  // namespace zun::gui
