// Creates the Qt controls of one window of the layout table: each row whose parents lead to
// `window_key` becomes a widget named by its key, with the row's caption, geometry, default,
// range, hint, colour and state. Qt decides only what the table leaves to the text (kFitText).
#pragma once

#include <QWidget>
#include <map>
#include <string>

namespace zun::gui {

using ControlMap = std::map<std::string, QWidget*, std::less<>>;

// Sets up `window` itself (name, title, fixed size, font, frame) and creates its controls,
// adding every one to `controls` under its key.
void BuildControls(QWidget& window, const char* window_key, ControlMap& controls);

// Places `window` (of the table's row `window_key`) and its controls of `controls` again with
// the table's pixels laid out at `dpi` (the table's own is form::kTableDpi): sizes, positions,
// font and pictures scale alike, so the window keeps the table's proportions.
void PlaceControls(QWidget& window, const char* window_key, const ControlMap& controls, int dpi);

}  // namespace zun::gui
