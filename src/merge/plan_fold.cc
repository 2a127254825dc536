// The fold of a plan of several sets: every step on an engine of its own, as a separate run of
// that pair would be, and the completion of the run by the last one.
#include "merge/plan_fold.h"

#include <nlohmann/json.hpp>
#include <optional>

#include "db/held_database.h"
#include "db/records.h"
#include "merge/checks/plan_checks.h"
#include "merge/merge_engine.h"
#include "merge/output_names.h"
#include "merge/run_fence.h"
#include "merge/run_state.h"
#include "util/disk_env.h"
#include "util/error.h"
#include "util/folder_layout.h"
#include "util/held_files.h"
#include "util/os.h"

namespace zun {

SourceSet ResultAsPrimary(const std::string& save, std::string name) {
  SourceSet set;
  set.Name = std::move(name);
  set.IdPath = save + "ID.DB";
  set.HumPath = save + "Hum.DB";
  set.ZunPath = save + "Zun.DB";
  set.GuildPath = save + os::Native("GuildBase/");
  set.StoraPath = save + os::Native("无限仓库/");
  set.SellPath = save;
  set.LimitPath = save + "LimitItem.txt";
  set.StallPath = save + "BaiTan.Sell";
  return set;
}

void RemovePlanScratch(Env& env, const std::string& folder) {
  if (env.TypeOf(folder, os::Links::kDoNotFollow) == os::EntryType::kMissing) return;
  const LayoutListing listing = ListAgainstLayout(folder, SaveFolderLayout());
  if (!listing.foreign.empty()) {
    throw Error("合并的临时文件夹中有不属于合并的文件, 未删除: " + folder + " (" +
                FirstFewPaths(listing.foreign, 3) + ")");
  }
  RemoveListed(env, folder, listing);
  if (!env.RemoveEmptyDir(folder)) {
    throw Error("无法删除合并的临时文件夹: " + folder + " (" + os::LastErrorText() + ")");
  }
}

std::vector<PlanSetShare> PlanSetShares(const std::vector<PlanStepResult>& steps) {
  std::vector<PlanSetShare> shares;
  if (steps.empty()) return shares;
  shares.push_back({steps[0].primary_name, &steps[0].stats.primary});
  for (const PlanStepResult& step : steps) {
    shares.push_back({step.secondary_name, &step.stats.secondary});
  }
  return shares;
}

std::vector<PlanRename> PlanRenames(const std::vector<PlanStepResult>& steps, RenameKind kind) {
  std::vector<PlanRename> renames;
  for (size_t k = 0; k < steps.size(); ++k) {
    const PlanStepResult& step = steps[k];
    const Lines& lines = kind == RenameKind::kAccount     ? step.account_renames
                         : kind == RenameKind::kCharacter ? step.character_renames
                                                          : step.guild_renames;
    for (const std::string& line : lines) renames.push_back({line, k + 1, step.secondary_name});
  }
  return renames;
}

namespace {

using nlohmann::json;

json SetPathsJson(const SourceSet& set) {
  json out = {{"Name", set.Name}};
  for (const SourceSetKey& k : kSourceSetKeys) out[k.key] = set.*k.field;
  if (!set.TextPairsPath.empty()) out["TextPairs"] = set.TextPairsPath;
  return out;
}

json SetShareJson(const SetStats& s) {
  return {{"accounts_read", s.accounts_read},       {"accounts_written", s.accounts_written},
          {"accounts_renamed", s.accounts_renamed}, {"characters_read", s.characters_read},
          {"characters_moved", s.characters_moved}, {"characters_renamed", s.characters_renamed},
          {"serials_drawn", s.serials_drawn},       {"storage_files", s.storage_files}};
}

}  // namespace

std::string PlanRecordJson(const std::string& step_record, const std::vector<SourceSet>& sets,
                           const std::vector<PlanStepResult>& steps) {
  json record = json::parse(step_record);
  // The record's settings are the run's: the first two sets, not the last step's pair.
  for (size_t i = 0; i < 2 && i < sets.size(); ++i) {
    for (const SourceSetKey& k : kSourceSetKeys) {
      record["settings"][SetKeyName(i, k.key)] = sets[i].*k.field;
    }
  }
  json list = json::array();
  for (size_t i = 0; i < sets.size(); ++i) {
    json set = SetPathsJson(sets[i]);
    // The first set is the first step's primary; every other set is the secondary of its step.
    if (i == 0 && !steps.empty()) set["summary"] = SetShareJson(steps[0].stats.primary);
    if (i > 0 && i - 1 < steps.size()) {
      const PlanStepResult& step = steps[i - 1];
      set["summary"] = SetShareJson(step.stats.secondary);
      set["summary"]["collisions"] = {{"accounts", step.account_renames.size()},
                                      {"characters", step.character_renames.size()},
                                      {"guilds", step.guild_renames.size()}};
    }
    list.push_back(std::move(set));
  }
  record["sets"] = std::move(list);
  return record.dump(2, ' ', false, json::error_handler_t::replace) + "\n";
}

TextPairs ResultTextPairs(TextPairs pairs, const std::string& save) {
  for (std::string& file : pairs.primary) {
    file = save + os::Native("文本文件/") + os::BaseName(file);
  }
  return pairs;
}

// The step's share of the report: what its engine did, with the lines of its own renames.
PlanStepResult StepResult(const TMergeEngine& engine, const TMergeEngine::PlanStep& step,
                          std::string primary_name, std::string secondary_name) {
  PlanStepResult r;
  r.primary_name = std::move(primary_name);
  r.secondary_name = std::move(secondary_name);
  r.stats = engine.stats();
  auto own = [](const Lines& all, const Lines& before) {
    return Lines(all.begin() + static_cast<std::ptrdiff_t>(std::min(before.size(), all.size())),
                 all.end());
  };
  r.account_renames = own(engine.AccountRenames(), step.account_renames);
  r.character_renames = own(engine.CharacterRenames(), step.character_renames);
  r.guild_renames = own(engine.GuildRenames(), step.guild_renames);
  return r;
}

bool TMergeEngine::RunPlanToCompletion(const SourceSnapshot& sources) {
  const TMergeSettings plan = settings_;
  const std::vector<SourceSet>& sets = inputs_->sets();
  const std::string save = plan.SavePath;
  std::string scratch[2];
  for (int i = 0; i < 2; ++i) scratch[i] = save + os::Native(kPlanScratchFolders[i]);

  SourceSet primary = sets[0];
  // With renumbering off every step goes on from the counters the one before ended with; the
  // first from those the run read from the counter file.
  SerialCounters counters = counters_;
  // What the run's start put in the summary, which the last step's summary keeps.
  const MergeStats kept = stats_;
  bool last_taken = false;  // the last step's result, taken for the host before the counter file
  Lines account_lines, character_lines, guild_lines;
  std::string merged_names = sets[0].Name;
  std::string primary_save;  // the save folder of the step before
  // The result of the step before, held in memory: only the last step writes its result. Its
  // databases, storage and guild folders refer to the sources they were read from; its small
  // files (side lists, market and text files, reports) are held whole at the path the result
  // stands for, a scratch folder that never reaches the disk.
  // The sources the held results refer to are only read, through an Env that may change nothing.
  DiskEnv reading{Fence()};
  HeldResult held;
  os::HeldFiles small_files;
  for (size_t k = 1; k < sets.size(); ++k) {
    const bool last = k + 1 == sets.size();
    PlanStep step;
    step.settings = PairOf(plan, primary, sets[k]);
    step.settings.SavePath = last ? save : scratch[(k - 1) % 2];
    step.account_renames = account_lines;
    step.character_renames = character_lines;
    step.guild_renames = guild_lines;
    step.primary = held;
    step.small_files = &small_files;
    if (!last) {
      const std::string& into = step.settings.SavePath;
      step.result.id = std::make_shared<HeldDatabase>(reading, into + "ID.DB", kDbHeaderSize,
                                                      TAccountRecord::kSize);
      step.result.hum = std::make_shared<HeldDatabase>(reading, into + "Hum.DB", kDbHeaderSize,
                                                       TCharIndexRecord::kSize);
      // The next step builds the character name index from each record's prefix.
      step.result.zun =
          std::make_shared<HeldDatabase>(reading, into + "Zun.DB", kDbHeaderSize,
                                         TCharDataRecord::kSize, TCharDataRecord::kPrefixSize);
      step.result.storage = std::make_shared<HeldFolder>(reading, into + os::Native("无限仓库/"));
      // Without a primary guild folder a step makes no guild folder of its own.
      if (!step.settings.PrimaryGuildPath.empty()) {
        step.result.guilds = std::make_shared<HeldFolder>(reading, into + os::Native("GuildBase/"));
      }
    }
    host_.SetStatus("第 " + std::to_string(k) + " 步: 合并 " + sets[k].Name + "...");
    // A step engine is the separate run the step stands for.
    TMergeEngine engine(host_, clock_);
    engine.text_pairs() =
        k == 1 ? text_pairs_ : ResultTextPairs(inputs_->Further(k).pairs, primary_save);
    engine.set_durable(durable_);
    engine.set_write_record(write_record_);
    if (!plan.boRenumberItems) engine.counters() = counters;
    if (last) {
      step.sources = &sources;
      step.setup_file = setup_file_;
      // The primary of the last step was read to its end: nothing of the steps before outlives
      // the run, nor does a scratch folder a plan run that was killed left behind.
      step.before_completion = [this, &scratch, &small_files] {
        for (const std::string& folder : scratch) {
          small_files.Release(folder);
          RemovePlanScratch(*env_, folder);
        }
      };
      step.record = [&, k](std::string step_record) {
        std::vector<PlanStepResult> all = plan_steps_;
        all.push_back(StepResult(engine, step, merged_names, sets[k].Name));
        return PlanRecordJson(step_record, sets, all);
      };
      // The host's last write before the counter file sees the plan's whole result.
      if (before_counter_file_) {
        engine.set_before_counter_file([&, k](const PendingCompletion& pending) {
          TakeLastStep(engine, step, merged_names, sets[k].Name, kept);
          last_taken = true;
          before_counter_file_(pending);
        });
      }
    } else {
      // The scratch folder of two steps before is taken anew.
      small_files.Hold(step.settings.SavePath);
    }
    const bool done = engine.RunPlanStep(step);
    if (!done) return false;
    if (last) {
      // Taken again when the host saw it before the counter file: the summary gains the stages
      // after that.
      if (last_taken) plan_steps_.pop_back();
      TakeLastStep(engine, step, merged_names, sets[k].Name, kept);
      return true;
    }
    plan_steps_.push_back(StepResult(engine, step, merged_names, sets[k].Name));
    counters = engine.counters();
    account_lines = engine.AccountRenames();
    character_lines = engine.CharacterRenames();
    guild_lines = engine.GuildRenames();
    merged_names += " + " + sets[k].Name;
    // The step before this one is read no more.
    if (k >= 2) small_files.Release(scratch[k % 2]);
    primary = ResultAsPrimary(step.settings.SavePath, merged_names);
    primary_save = step.settings.SavePath;
    held = step.result;
  }
  return true;
}

void TMergeEngine::TakeLastStep(TMergeEngine& engine, const PlanStep& step,
                                const std::string& merged_names, const std::string& set_name,
                                const MergeStats& kept) {
  plan_steps_.push_back(StepResult(engine, step, merged_names, set_name));
  counters_ = engine.counters();
  // The last step's lists hold every step's lines in step order.
  account_renames_ = engine.AccountRenames();
  character_renames_ = engine.CharacterRenames();
  guild_renames_ = engine.GuildRenames();
  // The run's summary: the last step's, with the counters from the run's start and the renames
  // of every step.
  stats_ = engine.stats();
  stats_.missing_side_paths = kept.missing_side_paths;
  stats_.item_number_start = kept.item_number_start;
  stats_.item_number_ex_start = kept.item_number_ex_start;
  stats_.companion_links_updated = 0;
  stats_.market_records_renumbered = 0;
  for (const PlanStepResult& done_step : plan_steps_) {
    stats_.companion_links_updated += done_step.stats.companion_links_updated;
    stats_.market_records_renumbered += done_step.stats.market_records_renumbered;
  }
}

bool TMergeEngine::RunPlanStep(PlanStep step) {
  NormalizeFolderPaths(step.settings);
  // Only the last step changes the disk, within the plan's fence, and its files are digested for
  // the completion record; a step before it writes into memory only (its small files held, its
  // databases and folders held results), and a change it would make on disk is refused. Two
  // names of one file are looked for among the step's own files, as a run of its own would.
  const bool last = step.sources != nullptr;
  DiskEnv disk(last ? RunFence(step.settings) : Fence(),
               last && write_record_ ? DiskEnv::Digests::kKeep : DiskEnv::Digests::kNone);
  os::HeldFiles no_held;
  os::HeldFilesEnv step_env(step.small_files ? *step.small_files : no_held, disk);
  const UseEnv use_env(env_, step_env);
  if (!env_->DirExists(step.settings.SavePath)) {
    std::string reason;
    if (!env_->CreateDirs(step.settings.SavePath, &reason)) {
      throw Error("无法创建保存目录: " + step.settings.SavePath + " (" + reason + ")");
    }
  }
  settings_ = std::move(step.settings);
  held_primary_ = std::move(step.primary);
  held_result_ = std::move(step.result);
  account_renames_ = std::move(step.account_renames);
  character_renames_ = std::move(step.character_renames);
  guild_renames_ = std::move(step.guild_renames);
  stats_ = MergeStats{};
  stats_.item_number_start = counters_.ItemNumber;
  stats_.item_number_ex_start = counters_.ItemNumberEx;
  market_.Clear();
  run_files_.clear();
  checkpoints_.Begin();
  try {
    RunMerge();
    if (!step.sources) {
      WriteJoinedSideFiles();
      return true;
    }
    if (step.before_completion) step.before_completion();
    setup_file_ = std::move(step.setup_file);
    plan_record_ = std::move(step.record);
    CompleteRun(*step.sources);
  } catch (const Cancelled&) {
    host_.CloseMainWindow();
    return false;
  }
  return true;
}

}  // namespace zun
