/*
 * Checks every set after the second as the secondary of a two-set run against the first set: it
 * builds that pair, runs the two-set disk checks on it, and rewrites each message into the set's
 * own keys and section. Sets are checked in order, and the names of merged text files carry from
 * one set to the next, so each set's pairs are compared with the set before. Within a set, the
 * required database paths and text pairs come first, then the databases, the run paths and the
 * outputs. The same pairing serves the report-output check and the missing side path list;
 * AddSetSources records what a run of one set reads.
 */
#include "merge/plan_checks.h"

#include <set>

#include "merge/output_checks.h"
#include "merge/path_checks.h"
#include "util/error.h"
#include "util/os.h"

namespace zun {
namespace {

// `message` of a check of the pair (first set, set `index`) in the words of the plan: the
// secondary set's keys become the set's own.
std::string InPlanTerms(std::string message, size_t index, const SourceSet& set) {
  // Each key's "Secondly" form becomes the set's key. The search resumes after the inserted text,
  // so a replacement that itself contains "Secondly" is not scanned again.
  for (const SourceSetKey& k : kSourceSetKeys) {
    const std::string from = std::string("Secondly") + k.key;
    const std::string to = SetKeyName(index, k.key);
    for (size_t at = message.find(from); at != std::string::npos;
         at = message.find(from, at + to.size())) {
      // "SecondlyIdPath" but not a longer key that starts with it.
      message.replace(at, from.size(), to);
    }
  }
  // Index 2 gives "[Set3]". A message already naming that section, as one carrying a rewritten key
  // may, gets no second prefix.
  const std::string section = "[Set" + std::to_string(index + 1) + "]";
  if (message.find(section) == std::string::npos) {
    message = section + " (" + set.Name + "): " + message;
  }
  return message;
}

// The names of the merged text files that pairs make in 文本文件/.
std::set<std::string> MergedNames(const TextPairs& pairs) {
  // Only the primary side names merged files. A std::set drops duplicate base names and keeps them
  // sorted.
  std::set<std::string> names;
  for (const std::string& file : pairs.primary) names.insert(os::BaseName(file));
  return names;
}

}  // namespace

TextPairs FurtherSetTextPairs(const SourceSet& set, size_t index) {
  // A set without a TextPairs= file has no pairs, so it merges no text files.
  if (set.TextPairsPath.empty()) return {};
  // Links are followed, so a dangling link counts as missing. Other read failures are thrown by
  // TextPairs::Load.
  if (os::TypeOf(set.TextPairsPath, os::Links::kFollow) == os::EntryType::kMissing) {
    throw Error(SetKeyName(index, "TextPairs") + ": 找不到文本设置文件: " + set.TextPairsPath);
  }
  return TextPairs::Load(set.TextPairsPath, TextPairs::BadLines::kRefuse, set.TextPairsEncoding);
}

std::optional<std::string> CheckFurtherSets(const TMergeSettings& s, const TextPairs& first_pairs,
                                            const std::vector<std::string>& operator_files) {
  const SourceSet first = SetOf(s, 0);
  // Starts from the command line's pairs and becomes each set's names in turn at the end of its
  // checks.
  std::set<std::string> merged_before = MergedNames(first_pairs);
  for (size_t index = 2; index < SetCount(s); ++index) {
    // Index 2 is MoreSets[0], the plan's third set.
    const SourceSet& set = s.MoreSets[index - 2];
    const TMergeSettings pair = PairOf(s, first, set);
    auto fail = [&](const std::string& message) { return InPlanTerms(message, index, set); };
    // Required database paths are refused before anything touches the disk.
    if (set.IdPath.empty()) return fail("ID.DB不能为空! (" + SetKeyName(index, "IdPath") + ")");
    if (set.HumPath.empty()) return fail("Hum.DB不能为空! (" + SetKeyName(index, "HumPath") + ")");
    if (set.ZunPath.empty()) return fail("Zun.DB不能为空! (" + SetKeyName(index, "ZunPath") + ")");
    TextPairs pairs;
    try {
      pairs = FurtherSetTextPairs(set, index);
    } catch (const Error& e) {
      return fail(e.what());
    }
    // The step reads the merged copies the step before wrote, and writes only its own.
    const std::set<std::string> names = MergedNames(pairs);
    // Example: if earlier steps merged {a.txt, b.txt} and this set pairs only a.txt, b.txt fails
    // here; pairing {a.txt, b.txt, c.txt} fails on c.txt in the next loop.
    for (const std::string& name : merged_before) {
      if (!names.contains(name)) {
        return fail(SetKeyName(index, "TextPairs") + " 没有文本文件 " + name +
                    " 的文本对: 前面合并的 " + name + " 将不在结果中");
      }
    }
    for (const std::string& name : names) {
      if (!merged_before.contains(name)) {
        return fail(SetKeyName(index, "TextPairs") + ": 前面的步骤没有合并文本文件 " + name +
                    ", 这一组的 " + name + " 无处合并");
      }
    }
    merged_before = names;
    if (auto message = CheckSourceDatabases(pair)) return fail(*message);
    if (auto message = CheckRunPaths(pair, pairs)) return fail(*message);
    // A fresh copy for each set, so one set's pairs file never joins another set's list.
    std::vector<std::string> files = operator_files;
    if (!set.TextPairsPath.empty()) files.push_back(set.TextPairsPath);
    if (auto message = CheckOutputsApart(pair, files)) return fail(*message);
  }
  return std::nullopt;
}

std::optional<std::string> CheckOutputAwayFromFurtherSets(const TMergeSettings& s,
                                                          const std::string& output) {
  const SourceSet first = SetOf(s, 0);
  for (size_t index = 2; index < SetCount(s); ++index) {
    const SourceSet& set = s.MoreSets[index - 2];
    TextPairs pairs;
    try {
      pairs = FurtherSetTextPairs(set, index);
    } catch (const Error& e) {
      // A set whose pairs cannot be loaded stops the check with that set's message.
      return InPlanTerms(e.what(), index, set);
    }
    if (auto message = CheckOutputAwayFromSources(PairOf(s, first, set), pairs, output)) {
      return InPlanTerms(*message, index, set);
    }
  }
  return std::nullopt;
}

std::vector<MissingSidePath> FurtherSetsMissingSidePaths(const TMergeSettings& s) {
  std::vector<MissingSidePath> missing;
  for (size_t index = 2; index < SetCount(s); ++index) {
    const SourceSet& set = s.MoreSets[index - 2];
    for (const SourceSetKey& k : kSourceSetKeys) {
      // The three databases are skipped here; CheckFurtherSets refuses them when empty and checks
      // them through CheckSourceDatabases.
      if (k.field == &SourceSet::IdPath || k.field == &SourceSet::HumPath ||
          k.field == &SourceSet::ZunPath) {
        continue;
      }
      const std::string& path = set.*k.field;
      // An empty path is unconfigured, not missing.
      if (!path.empty() && os::TypeOf(path, os::Links::kFollow) == os::EntryType::kMissing) {
        // A further set is a step's secondary: only its own data is left out.
        missing.push_back({SetKeyName(index, k.key), path, {}});
      }
    }
  }
  return missing;
}

void AddSetSources(SourceSnapshot& snapshot, const SourceSet& set, Host& host) {
  // Called for each file a folder adds, so the host stays responsive.
  const auto each_file = [&host] { host.ProcessEvents(); };
  for (const std::string* db : {&set.IdPath, &set.HumPath, &set.ZunPath}) {
    snapshot.AddFile(*db, /*database=*/true);
  }
  // Index files are taken for ID.DB and Zun.DB only, not Hum.DB.
  for (const std::string* db : {&set.IdPath, &set.ZunPath}) snapshot.AddFile(*db + ".idx");
  snapshot.AddFile(os::DirName(set.IdPath) + "付费列表.txt");
  // The guild list and its Guilds/ folder are read only when a guild folder is configured; the
  // storage folder is added either way.
  if (!set.GuildPath.empty()) {
    snapshot.AddFile(set.GuildPath + "GuildList.txt");
    snapshot.AddFolder(set.GuildPath + os::Native("Guilds/"), each_file);
  }
  snapshot.AddFolder(set.StoraPath, each_file);
  if (!set.SellPath.empty()) {
    snapshot.AddFile(set.SellPath + "UserSellOff.sell");
    snapshot.AddFile(set.SellPath + "UserSellOff.gold");
  }
  snapshot.AddFile(set.LimitPath);
  snapshot.AddFile(set.StallPath);
  if (!set.TextPairsPath.empty()) {
    snapshot.AddFile(set.TextPairsPath);
    // Can throw zun::Error as TextPairs::Load does. The pairs file and every file it names on both
    // sides become sources.
    const TextPairs pairs =
        TextPairs::Load(set.TextPairsPath, TextPairs::BadLines::kRefuse, set.TextPairsEncoding);
    for (const auto* list : {&pairs.primary, &pairs.secondary}) {
      for (const std::string& file : *list) snapshot.AddFile(file);
    }
  }
}

}  // namespace zun
