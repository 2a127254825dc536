// What the main window and the report viewer share in look: the font, the fixed frame and the
// text colours of the notices.
#pragma once

#include <QColor>
#include <QFont>

namespace zun::gui {

// "宋体" at 12 pixels; where that family is not installed, an installed CJK family
// ("Noto Sans CJK SC") so the Chinese captions render.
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

inline const QColor kRed{0xFF, 0x00, 0x00};
inline const QColor kBlue{0x00, 0x00, 0xFF};
inline const QColor kPurple{0x80, 0x00, 0x80};
// The menu colour that marks a field which cannot be used.
inline const QColor kMenuColour{0xF0, 0xF0, 0xF0};

}  // namespace zun::gui
