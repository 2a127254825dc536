// TfrmViewLog: the window that shows the three collision lists of the merge engine (accounts,
// characters, guilds), one text box each, captioned with the number of lines. It shows the
// lists in memory, so it works before any run and during one; text typed into a box changes
// nothing and is gone at the next Fill.
#pragma once

#include <QDialog>

#include "merge/merge_stats.h"
#include "util/text_file.h"

class QGroupBox;
class QLabel;
class QPlainTextEdit;

namespace zun::gui {

class TfrmViewLog : public QDialog {
  Q_OBJECT

 public:
  explicit TfrmViewLog(QWidget* parent = nullptr);

  // Replaces the boxes' texts with the lists' lines (GBK, shown converted to Unicode) and sets
  // the captions "帐号重名(%d)", "人物重名(%d)" and "行会重名(%d)".
  void Fill(const Lines& account_renames, const Lines& character_renames,
            const Lines& guild_renames);

  // The line under the lists: the side entries the last run left out because the character or
  // item they belonged to was not carried, both sets together.
  void ShowLeftOut(const MergeStats& stats);

  QGroupBox* group(int k) const { return groups_[k]; }
  QPlainTextEdit* box(int k) const { return boxes_[k]; }
  QLabel* left_out() const { return left_out_; }

 private:
  QGroupBox* groups_[3];
  QPlainTextEdit* boxes_[3];
  QLabel* left_out_;
};

}  // namespace zun::gui
