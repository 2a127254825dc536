/*
 * Builds the window font, keeping the listed families that are installed.
 */
#include "window_style.h"

#include <QFontDatabase>
#include <QStringList>

namespace zun::gui {

QFont WindowFont() {
  QStringList families;
  for (const char* family : form::kFontFamilies) families << QString::fromUtf8(family);
  QStringList installed;
  for (const QString& family : families) {
    if (QFontDatabase::hasFamily(family)) installed << family;
  }
  QFont font;
  // When no family is installed, all names are still passed, so the font matcher can substitute.
  font.setFamilies(installed.isEmpty() ? families : installed);
  font.setPixelSize(form::kFontPixels);
  return font;
}

}  // namespace zun::gui
