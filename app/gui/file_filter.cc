/*
 * Splits the text at '|' and joins each description with its patterns in Qt's form.
 */
#include "file_filter.h"

#include <QStringList>

namespace zun::gui {

QString QtFileFilter(const QString& bar_filter) {
  const QStringList parts = bar_filter.split(QLatin1Char('|'));
  QStringList filters;
  for (qsizetype i = 0; i < parts.size(); i += 2) {
    // An odd last part is a lone description; an empty one, as from "", adds nothing.
    if (i + 1 >= parts.size()) {
      if (!parts[i].isEmpty()) filters << parts[i];
      break;
    }
    QString patterns = parts[i + 1];
    patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
    filters << parts[i] + QStringLiteral(" (") + patterns.simplified() + QLatin1Char(')');
  }
  return filters.join(QStringLiteral(";;"));
}

}  // namespace zun::gui
