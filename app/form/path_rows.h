// The path fields of tab "数据合并": for each, its key and label, where it sits in its group box,
// its picker (a file picker with a filter, or the folder picker), the hint of the picker button,
// the merge setting it fills and the stored path it is remembered as.
#pragma once

#include <array>
#include <cstddef>
#include <string>

#include "merge/settings.h"
#include "path_settings.h"

namespace zun::form {

struct PathFieldDef {
  const char* name;    // key of the field: the name of its merge setting
  const char* label;   // caption of the label at x 8
  const char* filter;  // the file picker's "description|pattern" filter; nullptr: folder picker
  const char* hint;    // hint of the picker button, or nullptr
  std::string TMergeSettings::*setting;
  PathKey key;  // kPathKeyCount when the path is not stored
  bool enabled;
  int y;  // the row's top in its group box
  int field_width;
  int button_x, button_width;
};

// Rows 0 to 7 sit in group "主库", 8 to 15 in group "从库", 16 in group "数据保存".
inline constexpr size_t kPrimaryRows = 0;
inline constexpr size_t kSecondaryRows = 8;
inline constexpr size_t kSaveRow = 16;
inline constexpr size_t kPathRowCount = 17;

extern const std::array<PathFieldDef, kPathRowCount> kPathRows;

// The keys of a row's label and picker button: the field's key followed by "Label", "Button".
std::string PathLabelKey(const PathFieldDef& row);
std::string PathButtonKey(const PathFieldDef& row);

}  // namespace zun::form
