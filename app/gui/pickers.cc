/*
 * Turns "description|pattern" filters into Qt's form and opens file and folder dialogs through
 * Dialogs. Each start folder that does not exist is cleared, so the dialog picks its own.
 */
#include "pickers.h"

#include <QFileInfo>
#include <QStringList>

namespace zun::gui {

QString QtFileFilter(const QString& bar_filter) {
  const QStringList parts = bar_filter.split(QLatin1Char('|'));
  QStringList filters;
  // Parts are read two at a time, as a description and its pattern. For example, "A|x;y|B" gives
  // "A (x y);;B".
  for (qsizetype i = 0; i < parts.size(); i += 2) {
    if (i + 1 >= parts.size()) {
      // An empty input splits into one empty part, and no filter is added for it, so the answer is
      // "".
      if (!parts[i].isEmpty()) filters << parts[i];
      break;
    }
    QString patterns = parts[i + 1];
    // simplified() merges the blanks this leaves. For example, "a; b" becomes "a b".
    patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
    filters << parts[i] + QStringLiteral(" (") + patterns.simplified() + QLatin1Char(')');
  }
  return filters.join(QStringLiteral(";;"));
}

QString PickFile(Dialogs& dialogs, const QString& bar_filter) {
  QString start = QString::fromUtf8(kFileStartFolder);
  if (!QFileInfo(start).isDir()) start.clear();
  return dialogs.PickFile(QtFileFilter(bar_filter), start);
}

bool BrowseForFolder(Dialogs& dialogs, const QString& title, QString& folder) {
  if (folder.isEmpty() || !QFileInfo(folder).isDir()) folder.clear();
  QString chosen = dialogs.PickFolder(title, folder);
  if (chosen.isEmpty()) return false;
  folder = chosen;
  return true;
}

QString PickFolder(Dialogs& dialogs) {
  QString result;
  QString start = QString::fromUtf8(kFolderStartFolder);
  // `start` is passed by reference and holds the chosen folder only when this returns true. On
  // cancel, `result` stays empty.
  if (BrowseForFolder(dialogs, QString::fromUtf8(kFolderTitle), start)) result = start;
  if (!result.isEmpty() && !result.endsWith(QLatin1Char('/'))) result += QLatin1Char('/');
  return result;
}

}  // namespace zun::gui
