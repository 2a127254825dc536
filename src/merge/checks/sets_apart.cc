#include "merge/checks/sets_apart.h"

#include <vector>

#include "sidedata/paid_list.h"
#include "util/os.h"

namespace zun {
namespace {

struct NamedSource {
  std::string setting;
  std::string path;
};

// The sources set `index` names, each with its setting's key.
std::vector<NamedSource> SourcesOf(const SourceSet& set, size_t index) {
  std::vector<NamedSource> sources;
  for (const SourceSetKey& k : kSourceSetKeys) {
    sources.push_back({SetKeyName(index, k.key), set.*k.field});
  }
  // The paid list has no setting of its own: it is read from the folder of the account
  // database. Two account databases in one folder are fine as long as no paid list lies there
  // to be read for both; one that is there is the same file for both sets.
  const std::string paid = PaidListOf(set);
  if (!paid.empty() && os::TypeOf(paid, os::Links::kFollow) != os::EntryType::kMissing) {
    sources.push_back({SetKeyName(index, "IdPath") + " 旁的付费列表.txt", paid});
  }
  return sources;
}

// The first source the two sets share, as the operator's message.
std::optional<std::string> FirstShared(const std::vector<NamedSource>& a,
                                       const std::vector<NamedSource>& b, const char* heading) {
  for (const NamedSource& p : a) {
    if (p.path.empty()) continue;
    for (const NamedSource& q : b) {
      if (q.path.empty() || !os::SamePath(p.path, q.path)) continue;
      const bool folder = os::TypeOf(p.path, os::Links::kFollow) == os::EntryType::kFolder;
      return std::string(heading) + ": " + p.setting + " (" + p.path + ") 和 " + q.setting + " (" +
             q.path + ") 是同一个" + (folder ? "文件夹" : "文件");
    }
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::string> CheckSetsApart(const std::vector<SourceSet>& sets) {
  std::vector<std::vector<NamedSource>> sources;
  for (size_t i = 0; i < sets.size(); ++i) sources.push_back(SourcesOf(sets[i], i));
  for (size_t i = 0; i < sets.size(); ++i) {
    for (size_t j = i + 1; j < sets.size(); ++j) {
      const char* heading = j == 1 ? "主库和存库不能相同" : "两个集合不能使用同一个源";
      if (auto message = FirstShared(sources[i], sources[j], heading)) return message;
    }
  }
  return std::nullopt;
}

}  // namespace zun
