#include "merge/sets_apart.h"

#include <vector>

#include "sidedata/paid_list.h"
#include "util/os.h"

namespace zun {
namespace {

struct NamedSource {
  std::string setting;
  std::string path;
};

// The sources the primary (or the secondary) set names, each with its setting's key.
std::vector<NamedSource> SourcesOf(const TMergeSettings& s, bool primary) {
  const std::string set = primary ? "Primary" : "Secondly";
  auto pick = [primary](const std::string& p, const std::string& q) { return primary ? p : q; };
  std::vector<NamedSource> sources = {
      {set + "IdPath", pick(s.PrimaryIdPath, s.SecondlyIdPath)},
      {set + "HumPath", pick(s.PrimaryHumPath, s.SecondlyHumPath)},
      {set + "ZunPath", pick(s.PrimaryZunPath, s.SecondlyZunPath)},
      {set + "GuildPath", pick(s.PrimaryGuildPath, s.SecondlyGuildPath)},
      {set + "StoraPath", pick(s.PrimaryStoraPath, s.SecondlyStoraPath)},
      {set + "SellPath", pick(s.PrimarySellPath, s.SecondlySellPath)},
      {set + "LimitPath", pick(s.PrimaryLimitPath, s.SecondlyLimitPath)},
      {set + "StallPath", pick(s.PrimaryStallPath, s.SecondlyStallPath)},
  };
  // The paid list has no setting of its own: it is read from the folder of the account
  // database. Two account databases in one folder are fine as long as no paid list lies there
  // to be read for both; one that is there is the same file for both sets.
  const std::string& id = pick(s.PrimaryIdPath, s.SecondlyIdPath);
  if (!id.empty()) {
    const std::string paid = PaidListPath(id);
    if (os::TypeOf(paid, os::Links::kFollow) != os::EntryType::kMissing) {
      sources.push_back({set + "IdPath 旁的付费列表.txt", paid});
    }
  }
  return sources;
}

}  // namespace

std::optional<std::string> CheckSetsApart(const TMergeSettings& s) {
  const std::vector<NamedSource> primary = SourcesOf(s, true);
  const std::vector<NamedSource> secondary = SourcesOf(s, false);
  for (const NamedSource& p : primary) {
    if (p.path.empty()) continue;
    for (const NamedSource& q : secondary) {
      if (q.path.empty() || !os::SamePath(p.path, q.path)) continue;
      const bool folder = os::TypeOf(p.path, os::Links::kFollow) == os::EntryType::kFolder;
      return "主库和存库不能相同: " + p.setting + " (" + p.path + ") 和 " + q.setting + " (" +
             q.path + ") 是同一个" + (folder ? "文件夹" : "文件");
    }
  }
  return std::nullopt;
}

}  // namespace zun
