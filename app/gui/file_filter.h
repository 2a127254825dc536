// The file pickers' filters in Qt's form.
#pragma once

#include <QString>

namespace zun::gui {

// Turns a filter of "description|pattern" pairs ("ID.DB|id.db", "文本文件|*.txt") into Qt's form
// ("ID.DB (id.db)"); several pairs become several filters separated by ";;", and ";" between
// patterns of one pair becomes a blank. A trailing description without a pattern stands alone.
QString QtFileFilter(const QString& bar_filter);

}  // namespace zun::gui
