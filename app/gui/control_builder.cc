/*
 * Turns the layout table's rows into Qt widgets of one window and places them again at another
 * dpi. BuildControls stores the window under its key first. It then walks form::Controls() in
 * order, creating a widget for each row that InWindow ties to this window, placing it at
 * form::kTableDpi and storing it under its key in `controls`. PlaceControls later walks the same
 * table, finds those widgets by key and redoes only the sizing: font, window size, picker icons
 * and geometry.
 */
#include "control_builder.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QStyle>
#include <QTabWidget>
#include <QToolButton>
#include <algorithm>

#include "layout.h"
#include "window_style.h"

namespace zun::gui {
namespace {

using form::ControlDef;
using form::ControlKind;

QString Utf8(const char* text) { return QString::fromUtf8(text); }

// Icon edge at form::kTableDpi; Create always uses it unscaled, and PlaceControls scales it with
// the rest.
constexpr int kPickerIconPixels = 16;

// True when the row sits, through its parents, in the window `window_key`.
bool InWindow(const ControlDef& row, std::string_view window_key, const ControlMap& controls,
              const QWidget& window) {
  if (row.kind == ControlKind::kWindow) return false;
  // The parent must already be in `controls`, so a row is only found when its parent's row came
  // earlier in the table; it belongs here if that parent is this window's own key or any widget
  // already under this window.
  auto parent = controls.find(std::string_view(row.parent));
  return parent != controls.end() &&
         (parent->first == window_key || parent->second->window() == &window);
}

QWidget* Create(const ControlDef& row, QWidget* parent) {
  const QString caption = Utf8(row.caption);
  switch (row.kind) {
    case ControlKind::kTabs: {
      auto* tabs = new QTabWidget(parent);
      // Without the frame around the pages they keep the height their controls need.
      tabs->setDocumentMode(true);
      return tabs;
    }
    case ControlKind::kPage: {
      auto* page = new QWidget;
      // A page's parent row must be a kTabs control, since the cast is unchecked; addTab gives the
      // page its parent and position, which is why Place skips pages.
      static_cast<QTabWidget*>(parent)->addTab(page, caption);
      return page;
    }
    case ControlKind::kGroup:
      return new QGroupBox(caption, parent);
    case ControlKind::kLabel: {
      auto* label = new QLabel(caption, parent);
      // Set before the wrap branch, so a row that both centres and wraps ends with top alignment.
      if (row.centred) label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
      if (row.wraps) {
        label->setWordWrap(true);
        label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
      }
      return label;
    }
    case ControlKind::kField: {
      auto* field = new QLineEdit(caption, parent);
      if (!row.enabled) {
        QPalette palette = field->palette();
        // Only the Base role changes, in every colour group, so the field keeps the table's
        // background after BuildControls disables it.
        palette.setColor(QPalette::All, QPalette::Base, ToQColor(form::kDisabledFieldBackground));
        field->setPalette(palette);
      }
      return field;
    }
    case ControlKind::kPickerButton: {
      auto* button = new QToolButton(parent);
      button->setAutoRaise(true);
      button->setIcon(parent->style()->standardIcon(QStyle::SP_DirOpenIcon));
      button->setIconSize(QSize(kPickerIconPixels, kPickerIconPixels));
      return button;
    }
    case ControlKind::kButton:
      return new QPushButton(caption, parent);
    case ControlKind::kCheckBox: {
      auto* box = new QCheckBox(caption, parent);
      box->setChecked(row.checked);
      return box;
    }
    case ControlKind::kSpinBox: {
      auto* spin = new QSpinBox(parent);
      spin->setRange(row.min, row.max);
      spin->setValue(row.value);
      return spin;
    }
    case ControlKind::kProgressBar: {
      auto* bar = new QProgressBar(parent);
      bar->setTextVisible(false);
      bar->setRange(row.min, row.max);
      bar->setValue(row.value);
      return bar;
    }
    case ControlKind::kList:
      return new QListWidget(parent);
    case ControlKind::kTextBox: {
      auto* box = new QPlainTextEdit(caption, parent);
      box->setLineWrapMode(QPlainTextEdit::NoWrap);
      box->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
      box->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
      return box;
    }
    case ControlKind::kWindow:
      break;
  }
  return nullptr;
}

// Pixels of the table at `dpi`, rounded.
int Scaled(int pixels, int dpi) { return (pixels * dpi + form::kTableDpi / 2) / form::kTableDpi; }

void Place(const ControlDef& row, QWidget& widget, int dpi) {
  if (row.kind == ControlKind::kPage) return;  // the tab control places its pages
  const QSize hint = widget.sizeHint();
  // kFitText leaves the size to Qt's hint; any other value is table pixels passed through Scaled,
  // which rounds half up and returns the value unchanged when dpi equals form::kTableDpi.
  const int width = row.width == form::kFitText ? hint.width() : Scaled(row.width, dpi);
  const int height = row.height == form::kFitText ? hint.height() : Scaled(row.height, dpi);
  const int x = Scaled(row.x, dpi);
  // For kRightEnd the table's x is the right edge: x 200 and width 80 give a left of 120, and a
  // width past x is clamped to 0.
  widget.setGeometry(row.anchor == form::Anchor::kRightEnd ? std::max(0, x - width) : x,
                     Scaled(row.y, dpi), width, height);
}

void SetTextColour(QWidget& widget, const QColor& colour) {
  QPalette palette = widget.palette();
  palette.setColor(QPalette::WindowText, colour);
  palette.setColor(QPalette::ButtonText, colour);
  widget.setPalette(palette);
}

}  // namespace

void BuildControls(QWidget& window, const char* window_key, ControlMap& controls) {
  const ControlDef& frame = form::Control(window_key);
  window.setObjectName(Utf8(frame.key));
  window.setWindowTitle(Utf8(frame.caption));
  window.setFont(WindowFont());
  window.setStyleSheet(QString::fromUtf8(kGroupBoxStyleSheet));
  window.setFixedSize(frame.width, frame.height);
  // Stored before the loop so rows whose parent is `window_key` find the window in the map.
  controls[frame.key] = &window;
  // Where the window would not fit its screen at the table's size, the view places the controls
  // again at a smaller scale (PlaceControls).

  for (const ControlDef& row : form::Controls()) {
    if (!InWindow(row, window_key, controls, window)) continue;
    // InWindow has just found the parent, so this lookup cannot miss and the widget gets that
    // parent.
    QWidget* widget = Create(row, controls.find(std::string_view(row.parent))->second);
    widget->setObjectName(Utf8(row.key));
    Place(row, *widget, form::kTableDpi);
    if (*row.hint) widget->setToolTip(Utf8(row.hint));
    if (row.colour != form::Colour::kDefault) {
      SetTextColour(*widget, ToQColor(form::ColourRgb(row.colour)));
    }
    if (!row.enabled) widget->setEnabled(false);
    if (row.hidden) widget->hide();
    // A repeated key overwrites the earlier entry, so PlaceControls finds only the last widget of
    // that key.
    controls[row.key] = widget;
  }
}

void PlaceControls(QWidget& window, const char* window_key, const ControlMap& controls, int dpi) {
  const ControlDef& frame = form::Control(window_key);
  QFont font = WindowFont();
  font.setPixelSize(Scaled(form::kFontPixels, dpi));
  window.setFont(font);
  window.setFixedSize(Scaled(frame.width, dpi), Scaled(frame.height, dpi));
  for (const ControlDef& row : form::Controls()) {
    if (row.kind == ControlKind::kWindow) continue;
    auto control = controls.find(std::string_view(row.key));
    // Skips rows not built yet and controls of other windows sharing the map.
    if (control == controls.end() || control->second->window() != &window) continue;
    if (row.kind == ControlKind::kPickerButton) {
      const int icon = Scaled(kPickerIconPixels, dpi);
      // Picker icons are the only pictures resized; the cast relies on Create making kPickerButton
      // rows QToolButtons.
      static_cast<QToolButton*>(control->second)->setIconSize(QSize(icon, icon));
    }
    Place(row, *control->second, dpi);
  }
}

}  // namespace zun::gui
