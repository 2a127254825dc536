// What the Qt windows share in look: the font, the fixed frame, the group boxes' frame and the
// colours of the layout table.
#pragma once

#include <QColor>
#include <QFont>

#include "layout.h"

namespace zun::gui {

// The table's font (kFontFamilies at kFontPixels): the first of its families that is installed;
// where none is, the first name still asks the font matcher for a substitute.
QFont WindowFont();

// Group boxes draw their caption on the top line of their frame, so the rows placed from y 16
// sit inside the frame with room to spare.
inline constexpr char kGroupBoxStyleSheet[] =
    "QGroupBox { border: 1px solid #b4b4b4; border-radius: 2px; margin-top: 6px; }"
    "QGroupBox::title { subcontrol-origin: margin; subcontrol-position: top left; left: 7px;"
    " padding: 0px 1px; }";

// A fixed window with a title, the system menu, the minimize button and the close button, and
// no maximize button.
inline constexpr Qt::WindowFlags kFixedWindowFlags =
    Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
    Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint;

inline QColor ToQColor(form::Rgb rgb) { return QColor(rgb.r, rgb.g, rgb.b); }

}  // namespace zun::gui
