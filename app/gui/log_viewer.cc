/*
 * Builds the log window by hand: three group boxes side by side, each holding a non-wrapping text
 * box, and a label under them. Fill replaces each box's text with its list, line by line through
 * Printable, and retitles the group with the count. ShowLeftOut rewrites the label from both sets'
 * stats.
 */
#include "log_viewer.h"

#include <QGroupBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QStringList>

#include "util/gbk.h"
#include "window_style.h"

namespace zun::gui {
namespace {

// Index k matches the order of Fill's lists; %1 takes the line count.
constexpr const char* kCaptions[3] = {"帐号重名(%1)", "人物重名(%1)", "行会重名(%1)"};
constexpr const char* kGroupNames[3] = {"GroupBox1", "GroupBox2", "GroupBox3"};
constexpr const char* kBoxNames[3] = {"Memo1", "Memo2", "Memo3"};
// Groups are 227 wide, so these left edges leave a 5-pixel gap between them.
constexpr int kGroupX[3] = {6, 238, 470};

QString Caption(int k, qsizetype count) { return QString::fromUtf8(kCaptions[k]).arg(count); }

}  // namespace

TfrmViewLog::TfrmViewLog(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("frmViewLog"));
  setWindowTitle(QStringLiteral("日志查看"));
  setWindowFlags(kFixedWindowFlags | Qt::Dialog);
  setFont(WindowFont());
  setStyleSheet(QString::fromUtf8(kGroupBoxStyleSheet));
  setFixedSize(699, 352);
  for (int k = 0; k < 3; ++k) {
    groups_[k] = new QGroupBox(Caption(k, 0), this);
    groups_[k]->setObjectName(QString::fromUtf8(kGroupNames[k]));
    groups_[k]->setGeometry(kGroupX[k], 8, 227, 321);
    boxes_[k] = new QPlainTextEdit(groups_[k]);
    boxes_[k]->setObjectName(QString::fromUtf8(kBoxNames[k]));
    boxes_[k]->setGeometry(7, 16, 212, 297);
    boxes_[k]->setLineWrapMode(QPlainTextEdit::NoWrap);
    boxes_[k]->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    boxes_[k]->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  }
  left_out_ = new QLabel(this);
  left_out_->setObjectName(QStringLiteral("LeftOut"));
  left_out_->setGeometry(8, 332, 683, 16);
  // Run with empty stats so the label shows zeros before any run.
  ShowLeftOut(MergeStats{});
}

void TfrmViewLog::ShowLeftOut(const MergeStats& stats) {
  // Sums one SetStats counter over the primary and secondary sets through a member pointer.
  auto both = [&](int64_t SetStats::*field) {
    return stats.primary.*field + stats.secondary.*field;
  };
  left_out_->setText(
      QStringLiteral("未随人物合并而略去: 摆摊物品 %1, 拍卖物品 %2, 拍卖金币 %3, 限时物品 %4")
          .arg(both(&SetStats::stall_goods_left_out))
          .arg(both(&SetStats::sell_records_left_out))
          .arg(both(&SetStats::gold_records_left_out))
          .arg(both(&SetStats::limit_lines_left_out)));
}

void TfrmViewLog::Fill(const Lines& account_renames, const Lines& character_renames,
                       const Lines& guild_renames) {
  const Lines* lists[3] = {&account_renames, &character_renames, &guild_renames};
  for (int k = 0; k < 3; ++k) {
    boxes_[k]->clear();
    QStringList shown;
    shown.reserve(static_cast<qsizetype>(lists[k]->size()));
    // Each line goes through Printable before it becomes a QString.
    for (const std::string& line : *lists[k]) shown << QString::fromStdString(Printable(line));
    boxes_[k]->setPlainText(shown.join(QLatin1Char('\n')));
    // Counts the list's lines, so an empty list shows (0).
    groups_[k]->setTitle(Caption(k, static_cast<qsizetype>(lists[k]->size())));
  }
}

}  // namespace zun::gui
