/*
 * Notes, before a merge starts, the source files and folders each set reads in a SourceSnapshot.
 * SnapshotSources passes every set through AddSetSources, then adds the files named by the first
 * step's text pairs. AddSetSources gives AddFolder a callback that lets the host process its
 * events during long folder scans.
 */
#include "merge/run_sources.h"

#include "util/os.h"

namespace zun {

SourceSnapshot SnapshotSources(const RunInputs& inputs, Host& host) {
  SourceSnapshot snapshot;
  for (size_t index = 0; index < inputs.sets().size(); ++index) {
    // Only sets from index 2 on that name a text-pair file pass their pairs; the first two sets
    // pass nullptr, and the first step's pair files are added after the loop.
    const SourceSet& set = inputs.sets()[index];
    // A further set's text pairs were read by its checks.
    const TextPairs* pairs =
        index >= 2 && !set.TextPairsPath.empty() ? &inputs.Further(index).pairs : nullptr;
    AddSetSources(snapshot, set, pairs, host);
  }
  const TextPairs& first = inputs.first().pairs;
  for (const auto* list : {&first.primary, &first.secondary}) {
    for (const std::string& file : *list) snapshot.AddFile(file);
  }
  return snapshot;
}

void AddSetSources(SourceSnapshot& snapshot, const SourceSet& set, const TextPairs* pairs,
                   Host& host) {
  // Handed to each AddFolder call, so the host's events are processed while a large folder is
  // scanned.
  const auto each_file = [&host] { host.ProcessEvents(); };
  for (const std::string* db : {&set.IdPath, &set.HumPath, &set.ZunPath}) {
    snapshot.AddFile(*db, /*database=*/true);
  }
  // All three databases are marked as databases above, but only the ID and Zun databases add an
  // .idx file beside them.
  for (const std::string* db : {&set.IdPath, &set.ZunPath}) snapshot.AddFile(*db + ".idx");
  // The paid list is taken from the ID database's folder.
  snapshot.AddFile(os::DirName(set.IdPath) + "付费列表.txt");
  if (!set.GuildPath.empty()) {
    snapshot.AddFile(set.GuildPath + "GuildList.txt");
    snapshot.AddFolder(set.GuildPath + os::Native("Guilds/"), each_file);
  }
  // The storage folder, time-limited file and stall file are added whatever their paths; guild and
  // market files are added only when their folder path is set.
  snapshot.AddFolder(set.StoraPath, each_file);
  if (!set.SellPath.empty()) {
    snapshot.AddFile(set.SellPath + "UserSellOff.sell");
    snapshot.AddFile(set.SellPath + "UserSellOff.gold");
  }
  snapshot.AddFile(set.LimitPath);
  snapshot.AddFile(set.StallPath);
  if (!set.TextPairsPath.empty()) {
    snapshot.AddFile(set.TextPairsPath);
    if (pairs) {
      for (const auto* list : {&pairs->primary, &pairs->secondary}) {
        for (const std::string& file : *list) snapshot.AddFile(file);
      }
    }
  }
}

}  // namespace zun
