#include "merge/checks/primary_serials.h"

#include <fmt/format.h>

#include <algorithm>
#include <string_view>

#include "db/database_reader.h"
#include "db/records.h"
#include "db/storage_file.h"
#include "sidedata/market.h"
#include "sidedata/record_file.h"
#include "sidedata/stall_goods.h"
#include "util/error.h"
#include "util/gbk.h"
#include "util/os.h"

namespace zun {
namespace {

// Lets the window handle its events every so many records or files.
constexpr int64_t kEventsEvery = 256;

class PeakScan {
 public:
  explicit PeakScan(Host& host) : host_(host) {}

  // `where` is built only when the serial is a new peak.
  template <typename Where>
  void Add(int32_t serial, Where&& where) {
    const bool below = serial < SerialCounters::kBoundary;
    const bool new_below =
        below && (!peaks_.below_boundary || serial > peaks_.below_boundary->serial);
    const bool new_highest = !peaks_.highest || serial > peaks_.highest->serial;
    if (!new_below && !new_highest) return;
    HeldSerial held{serial, where()};
    if (new_below) peaks_.below_boundary = held;
    if (new_highest) peaks_.highest = std::move(held);
  }

  void Tick() {
    if (++ticks_ % kEventsEvery == 0) host_.ProcessEvents();
  }

  PrimarySerialPeaks Take() { return std::move(peaks_); }

 private:
  Host& host_;
  PrimarySerialPeaks peaks_;
  int64_t ticks_ = 0;
};

std::string ReadOrThrow(const std::string& path) {
  auto content = os::ReadWholeFile(path);
  if (!content) throw Error("无法读取文件: " + path + " (" + os::LastErrorText() + ")");
  return std::move(*content);
}

constexpr ItemGroup kGroups[] = {ItemGroup::kWornItems, ItemGroup::kExtraWornItems,
                                 ItemGroup::kBagItems, ItemGroup::kStorageItems};

void ScanCharacters(const std::string& zun_path, PeakScan& scan) {
  DatabaseReader db(zun_path, DbKind::kCharData);
  TCharDataRecord record;
  while (db.Next(record.data())) {
    scan.Tick();
    // The merge reads characters through the name index, which holds no such record.
    if (record.Deleted() != 0 || record.KeyName().empty()) continue;
    for (ItemGroup group : kGroups) {
      for (int slot = 0; slot < GroupLayout(group).slots; ++slot) {
        if (record.ItemKind(group, slot) == 0) continue;
        scan.Add(record.ItemSerial(group, slot),
                 [&] { return zun_path + " 人物 \"" + Printable(record.KeyName()) + "\""; });
      }
    }
  }
}

bool IsStorageFileName(std::string_view name) {
  if (name.size() <= 3) return false;
  std::string_view ext = name.substr(name.size() - 3);
  // Where letter case does not count, "bob.db" is the file the merge copies for Bob.
  return ext[0] == '.' && (ext[1] == 'D' || ext[1] == 'd') && (ext[2] == 'B' || ext[2] == 'b');
}

void ScanStorageFolder(const std::string& folder, PeakScan& scan) {
  if (folder.empty() || !os::DirExists(folder)) return;
  std::string reason;
  const auto entries = os::ListDir(folder, &reason);
  if (!entries) throw Error("无法读取目录: " + folder + " (" + reason + ")");
  for (const os::DirEntry& entry : *entries) {
    if (!IsStorageFileName(entry.name)) continue;
    const std::string path = folder + entry.name;
    // A link counts by what it leads to, as the copy's path lookup does.
    if (entry.kind != os::DirEntry::Kind::kFile &&
        !(entry.kind == os::DirEntry::Kind::kLink && os::FileExists(path))) {
      continue;
    }
    scan.Tick();
    std::string content = ReadOrThrow(path);
    const size_t n = StorageRecordCount(content);
    for (size_t i = 0; i < n; ++i) {
      ItemSlot item = StorageItem(content, i);
      if (item.ItemKind() != 0) scan.Add(item.Serial(), [&] { return path; });
    }
  }
}

void ScanStallFile(const std::string& path, PeakScan& scan) {
  if (path.empty() || !os::FileExists(path)) return;
  const std::string content = ReadOrThrow(path);
  const size_t n = WholeRecordCount(content, TStallRecord::kSize);
  TStallRecord record;
  for (size_t i = 0; i < n; ++i) {
    std::copy_n(RecordAt(content, TStallRecord::kSize, i), TStallRecord::kSize, record.data());
    scan.Add(record.Item().Serial(), [&] { return path; });
  }
}

void ScanMarketFile(const std::string& path, PeakScan& scan) {
  if (!os::FileExists(path)) return;
  const std::string content = ReadOrThrow(path);
  const size_t n = WholeRecordCount(content, TSellOffRecord::kSize);
  TSellOffRecord record;
  for (size_t i = 0; i < n; ++i) {
    std::copy_n(RecordAt(content, TSellOffRecord::kSize, i), TSellOffRecord::kSize, record.data());
    // The market drops a record without an item.
    if (record.ItemKind() != 0) scan.Add(record.Serial(), [&] { return path; });
  }
}

}  // namespace

PrimarySerialPeaks ScanPrimarySerials(const TMergeSettings& s, Host& host) {
  PeakScan scan(host);
  ScanCharacters(s.PrimaryZunPath, scan);
  ScanStorageFolder(s.PrimaryStoraPath, scan);
  ScanStallFile(s.PrimaryStallPath, scan);
  // Without a primary market folder no market file is read or written.
  if (!s.PrimarySellPath.empty()) {
    ScanMarketFile(s.PrimarySellPath + "UserSellOff.sell", scan);
    ScanMarketFile(s.PrimarySellPath + "UserSellOff.gold", scan);
  }
  return scan.Take();
}

std::optional<std::string> CountersBehindPrimary(const PrimarySerialPeaks& peaks,
                                                 const SerialCounters& counters,
                                                 const std::string& setup_path) {
  // A counter hands out its value and the values above it. ItemNumber serves the values below
  // the boundary and would take a billion draws to reach it; ItemNumberEx starts at the boundary
  // or, in a counter file that says so, below it.
  struct Check {
    const char* name;
    int32_t value;
    const std::optional<HeldSerial>& peak;
  };
  const Check checks[] = {
      {"ItemNumber", counters.ItemNumber,
       counters.ItemNumber < SerialCounters::kBoundary ? peaks.below_boundary : peaks.highest},
      {"ItemNumberEx", counters.ItemNumberEx, peaks.highest},
  };
  for (const Check& c : checks) {
    if (!c.peak || c.value > c.peak->serial) continue;
    return fmt::format(
        "物品ID计数器 {} = {} (计数器文件 {}) 不大于主库已有的物品ID {} ({}): 不重新排列物品ID时"
        "主库物品保留原ID, 从库物品从计数器起编号, 将与主库物品重复 (请使用主库服务器当前的计数器"
        "文件, 或勾选 \"重新排列物品ID\")",
        c.name, c.value, setup_path, c.peak->serial, c.peak->where);
  }
  return std::nullopt;
}

}  // namespace zun
