// A plan of several sets, merged as a fold: the primary and the secondary as a two-set run does,
// then that result as the primary and the third set as the secondary, and so on. Each step is
// the very merge a separate command-line run of that pair would make, its primary being the
// previous step's save folder read as a server's data set (ResultAsPrimary), with the same
// clock, counter file and options: with renumbering on every step starts its counters afresh,
// with it off every step goes on from the counters the step before ended with.
//
// Only the last step writes to disk, into the save folder. Every step before it makes its result
// in memory (HeldResult: the databases, storage and guild folders as where their bytes were read
// and what changed; os::HeldFiles: its small files whole), at the path of a scratch folder inside
// the save folder (two of them, used in turn; see kPlanScratchFolders) that never reaches the
// disk; the next step reads it from there, and it is let go once that step is done. The
// completion record lists only the last step's files.
#pragma once

#include <string>
#include <vector>

#include "merge/merge_stats.h"
#include "merge/source_set.h"
#include "sidedata/text_merge.h"
#include "util/text_file.h"

namespace zun {

class Env;

// The scratch folders of a plan's steps below the save folder, used in turn: the paths the results
// held in memory stand for (earlier versions wrote them, and a killed run left one behind).
inline constexpr const char* kPlanScratchFolders[] = {"zunmerge-plan-a/", "zunmerge-plan-b/"};

// The result of a step in the save folder `save` (ending with a separator) read as the primary
// set of the next step: its ID.DB, Hum.DB and Zun.DB, GuildBase/ as the guild folder, 无限仓库/ as
// the storage folder, the save folder itself as the market folder, LimitItem.txt and BaiTan.Sell;
// the paid list is the one beside its ID.DB.
SourceSet ResultAsPrimary(const std::string& save, std::string name);

// The text pairs of a step after the first: a further set's pairs name, on their primary side,
// the text file whose merged copy the steps before wrote; the step reads that copy, the file of
// that name part in the previous step's save folder `save` (文本文件/NAME).
TextPairs ResultTextPairs(TextPairs pairs, const std::string& save);

// What one step of a plan did.
struct PlanStepResult {
  std::string primary_name;    // "主库" for the first step, else the sets merged so far
  std::string secondary_name;  // the name of the set the step merged in
  MergeStats stats;
  Lines account_renames;
  Lines character_renames;
  Lines guild_renames;
};

// A set's share of a plan's summary: the first set's counts are those of the first step's
// primary pass, every other set's those of the secondary pass of the step that merged it.
struct PlanSetShare {
  std::string name;
  const SetStats* stats = nullptr;  // into the steps
};
std::vector<PlanSetShare> PlanSetShares(const std::vector<PlanStepResult>& steps);

// A line of a rename list with the set the renamed name came from. A step renames only what its
// secondary set brings (the primary goes first into an empty result), so every line of a step
// names the set that step merged in.
struct PlanRename {
  std::string line;
  size_t step = 0;  // 1-based
  std::string from;
};
enum class RenameKind { kAccount, kCharacter, kGuild };
// Every step's lines of one list, in step order.
std::vector<PlanRename> PlanRenames(const std::vector<PlanStepResult>& steps, RenameKind kind);

// The completion record of a plan: the record of its last step's files and summary, with the plan's
// settings (every set with its name and paths) and every step's share of the summary.
std::string PlanRecordJson(const std::string& step_record, const std::vector<SourceSet>& sets,
                           const std::vector<PlanStepResult>& steps);

// Removes a scratch folder of a plan with everything in it from the disk (nothing when it does
// not exist), as an earlier version's killed run left it; throws zun::Error naming what could not
// be deleted.
void RemovePlanScratch(Env& env, const std::string& folder);

}  // namespace zun
