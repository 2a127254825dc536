/*
 * A table of seventeen rows drives the path fields of the "数据合并" tab. Each row ties a control key
 * and caption to a file picker filter or the folder picker, a button hint, the TMergeSettings
 * member it fills and the PathKey it is stored under. The first eight rows and the next eight
 * mirror each other for the two source sets and repeat the same y positions, since each set has
 * its own group box. The last row is the save folder. PathLabelKey and PathButtonKey derive the
 * label and button keys from a row's name.
 */
#include "path_rows.h"

namespace zun::form {
namespace {

// Rows are 24 apart starting at 16, so row 3 sits at 16 + 3 * 24 = 88 in its group box.
constexpr int RowY(int row) { return 16 + 24 * row; }

using S = TMergeSettings;
constexpr int kW = 249;  // field width in the source groups
constexpr int kB = 320;  // picker button x in the source groups

}  // namespace

// The order must match kPrimaryRows (0), kSecondaryRows (8) and kSaveRow (16) in the header. The
// two stall rows use kPathKeyCount, so they are not stored, and they are created disabled. The
// save row has its own geometry: top 16, field width 281, button at x 348 and width 22.
const std::array<PathFieldDef, kPathRowCount> kPathRows = {{
    {"PrimaryIdPath", "ID.DB:", "ID.DB|id.db", nullptr, &S::PrimaryIdPath, kPrimaryIdPath, true,
     RowY(0), kW, kB, 20},
    {"PrimaryHumPath", "Hum.DB:", "Hum.DB|Hum.db", nullptr, &S::PrimaryHumPath, kPrimaryHumPath,
     true, RowY(1), kW, kB, 20},
    {"PrimaryZunPath", "Zun.DB:", "Zun.DB|Zun.db", nullptr, &S::PrimaryZunPath, kPrimaryZunPath,
     true, RowY(2), kW, kB, 20},
    {"PrimaryGuildPath", "行会目录:", nullptr, "./Zun200/GuildBase/", &S::PrimaryGuildPath,
     kPrimaryGuildPath, true, RowY(3), kW, kB, 20},
    {"PrimaryStoraPath", "无限仓库:", nullptr, "./Envir/Market_Storage", &S::PrimaryStoraPath,
     kPrimaryStoraPath, true, RowY(4), kW, kB, 20},
    {"PrimarySellPath", "拍卖物品:", nullptr, "./Envir/Market_SellOff", &S::PrimarySellPath,
     kPrimarySellPath, true, RowY(5), kW, kB, 20},
    {"PrimaryLimitPath", "限时装备:", "LimitItem.txt|LimitItem.txt",
     "./Envir/UserData/LimitItem.txt", &S::PrimaryLimitPath, kPrimaryLimitPath, true, RowY(6), kW,
     kB, 20},
    {"PrimaryStallPath", "摆摊物品:", "BaiTan.Sell|BaiTan.Sell",
     "./Envir/UserData/BaiTan/BaiTan.Sell", &S::PrimaryStallPath, kPathKeyCount, false, RowY(7), kW,
     kB, 20},

    {"SecondlyIdPath", "ID.DB:", "ID.DB|id.db", nullptr, &S::SecondlyIdPath, kSecondlyIdPath, true,
     RowY(0), kW, kB, 20},
    {"SecondlyHumPath", "Hum.DB:", "Hum.DB|Hum.db", nullptr, &S::SecondlyHumPath, kSecondlyHumPath,
     true, RowY(1), kW, kB, 20},
    {"SecondlyZunPath", "Zun.DB:", "Zun.DB|Zun.db", nullptr, &S::SecondlyZunPath, kSecondlyZunPath,
     true, RowY(2), kW, kB, 20},
    {"SecondlyGuildPath", "行会目录:", nullptr, "./Zun200/GuildBase", &S::SecondlyGuildPath,
     kSecondlyGuildPath, true, RowY(3), kW, kB, 20},
    {"SecondlyStoraPath", "无限仓库:", nullptr, "./Envir/Market_Storage", &S::SecondlyStoraPath,
     kSecondlyStoraPath, true, RowY(4), kW, kB, 20},
    {"SecondlySellPath", "拍卖物品:", nullptr, "./Envir/Market_SellOff", &S::SecondlySellPath,
     kSecondlySellPath, true, RowY(5), kW, kB, 20},
    {"SecondlyLimitPath", "限时装备:", "LimitItem.txt|LimitItem.txt",
     "./Envir/UserData/LimitItem.txt", &S::SecondlyLimitPath, kSecondlyLimitPath, true, RowY(6), kW,
     kB, 20},
    {"SecondlyStallPath", "摆摊物品:", "BaiTan.Sell|BaiTan.Sell",
     "./Envir/UserData/BaiTan/BaiTan.Sell", &S::SecondlyStallPath, kPathKeyCount, false, RowY(7),
     kW, kB, 20},

    {"SavePath", "保存目录:", nullptr, nullptr, &S::SavePath, kPathKeyCount, true, 16, 281, 348,
     22},
}};

}  // namespace zun::form

namespace zun::form {

// A row named "SavePath" gives "SavePathLabel" here and "SavePathButton" below; the std::string is
// built first because name is a plain const char*.
std::string PathLabelKey(const PathFieldDef& row) { return std::string(row.name) + "Label"; }
std::string PathButtonKey(const PathFieldDef& row) { return std::string(row.name) + "Button"; }

}  // namespace zun::form
