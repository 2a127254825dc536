// The merge command and the frame of the run: validation, counters, the stages in their order,
// the common ending, and the side files joined after a completed run.
#include "merge/merge_engine.h"

#include <algorithm>
#include <chrono>
#include <exception>
#include <iterator>
#include <new>
#include <optional>
#include <set>
#include <system_error>
#include <variant>

#include "db/store_file.h"
#include "merge/checks/missing_side_paths.h"
#include "merge/output_names.h"
#include "merge/run_fence.h"
#include "merge/run_record.h"
#include "merge/run_sources.h"
#include "merge/run_state.h"
#include "merge/save_folder.h"
#include "util/disk_env.h"
#include "util/error.h"
#include "util/gbk.h"
#include "util/lock_record.h"
#include "util/os.h"
#include "util/source_snapshot.h"
#include "util/text_file.h"

namespace zun {

namespace {

// The databases a run makes anew in the save folder.
constexpr const char* kMergedDatabases[] = {"Hum.DB", "Zun.DB", "ID.DB"};

// The stages of a run, in their order, as the timings and the messages name them.
constexpr const char* kRunStages[] = {"headers and side lists",
                                      "primary guilds",
                                      "opening databases",
                                      "primary accounts and characters",
                                      "primary text files",
                                      "market files",
                                      "opening secondary databases",
                                      "secondary accounts and characters",
                                      "secondary guilds",
                                      "companions",
                                      "closing databases",
                                      "reports",
                                      "closing"};

// Adds the time since the previous mark to the named stage, and knows the stage under way.
class StageTimer {
 public:
  explicit StageTimer(MergeStats& stats) : stats_(stats), last_(std::chrono::steady_clock::now()) {}
  void Mark(const char* stage) {
    auto now = std::chrono::steady_clock::now();
    stats_.stage_times.push_back({stage, std::chrono::duration<double>(now - last_).count()});
    last_ = now;
  }
  // The stage after the last one marked.
  const char* Current() const {
    const size_t done = stats_.stage_times.size();
    return done < std::size(kRunStages) ? kRunStages[done] : "closing";
  }

 private:
  MergeStats& stats_;
  std::chrono::steady_clock::time_point last_;
};

// The refusal of a save folder whose lock another holder has: who holds it, as its lock file
// says, and how a lock left behind by a run that is gone is cleared.
std::string FolderInUseMessage(const std::string& save) {
  const std::string lock_file = save + os::FolderLock::kLockFileName;
  const std::optional<std::string> text = os::ReadWholeFile(lock_file);
  const std::optional<std::string> holder = text ? os::LockHolderText(*text) : std::nullopt;
  return "保存目录正在被另一个合并使用: " + save + " (" +
         (holder ? "占用者: " + *holder : std::string("锁文件中没有可读的占用者记录")) +
         "). 如果那个合并已经不在运行, 且没有别的合并使用这个目录, 可以手动删除锁文件 " +
         lock_file + " 后再合并";
}

}  // namespace

TMergeEngine::TMergeEngine(Host& host, const Clock& clock) : host_(host), clock_(clock) {}

TMergeEngine::~TMergeEngine() = default;

RunInputs TMergeEngine::InputsOf(TMergeSettings settings) const {
  return RunInputs(std::move(settings), text_pairs_, operator_files_);
}

CheckProgress TMergeEngine::ChecksProgress() {
  return {[this](const std::string& text) { host_.SetStatus(text); },
          [this] { checkpoints_.Check(); }, checkpoints_.checking_host()};
}

std::optional<CheckedRun> TMergeEngine::CheckPaths(RunInputs inputs) {
  std::variant<CheckedRun, std::string> checked =
      CheckRun(std::move(inputs), ChecksProgress(), CheckScope::kPaths);
  if (const std::string* refusal = std::get_if<std::string>(&checked)) {
    host_.ShowError(*refusal);
    return std::nullopt;
  }
  return std::move(std::get<CheckedRun>(checked));
}

TMergeEngine::Outcome TMergeEngine::StartMerge(TMergeSettings settings) {
  return StartMerge(InputsOf(std::move(settings)));
}

TMergeEngine::Outcome TMergeEngine::StartMerge(RunInputs inputs, CheckScope scope) {
  // From the press of the button on, every step hands the host's events over, and a host that is
  // terminating ends the run at the next checkpoint. Up to the removal of the earlier result
  // nothing was deleted or written then; the stages end a cancelled run themselves.
  checkpoints_.Begin();
  try {
    return StartChecked(std::move(inputs), scope);
  } catch (const Cancelled&) {
    host_.CloseMainWindow();
    return Outcome::kCancelled;
  }
}

TMergeEngine::Outcome TMergeEngine::StartChecked(RunInputs inputs, CheckScope scope) {
  std::variant<CheckedRun, std::string> checked =
      CheckRun(std::move(inputs), ChecksProgress(), scope);
  if (const std::string* refusal = std::get_if<std::string>(&checked)) {
    host_.ShowError(*refusal);
    return Outcome::kRejected;
  }
  CheckedRun& run = std::get<CheckedRun>(checked);
  const TMergeSettings& settings = run.inputs.settings();
  // A mistyped side folder would leave its data out: the operator decides before anything is
  // deleted.
  if (!run.missing_side_paths.empty() &&
      !host_.Ask(MissingSidePathsQuestion(run.missing_side_paths))) {
    return Outcome::kRejected;
  }
  checkpoints_.Check();
  // From here on every file the run changes lies within its fence: the save folder and the
  // counter file. Every file the run writes is digested as it is written, for the completion
  // record.
  DiskEnv disk(RunFence(settings),
               write_record_ ? DiskEnv::Digests::kKeep : DiskEnv::Digests::kNone);
  const UseEnv use_env(env_, disk);
  if (!env_->DirExists(settings.SavePath)) {
    std::string reason;
    if (!env_->CreateDirs(settings.SavePath, &reason)) {
      throw Error("无法创建保存目录: " + settings.SavePath + " (" + reason + ")");
    }
  }
  // One run per save directory: the lock is taken before anything is deleted, and held to the
  // end of this call.
  // A lock file left by a run that is gone marks the folder as a run's, as its record does.
  const bool lock_file_before = os::TypeOf(settings.SavePath + kMergeLockFile,
                                           os::Links::kDoNotFollow) != os::EntryType::kMissing;
  std::unique_ptr<os::FolderLock> lock = os::FolderLock::TryLock(settings.SavePath);
  if (!lock) {
    host_.ShowError(FolderInUseMessage(settings.SavePath));
    return Outcome::kRejected;
  }
  // The sources as they are before the run touches anything, so that a change from here on ends it.
  host_.SetStatus("正在记录源文件...");
  const SourceSnapshot sources = SnapshotSources(run.inputs, checkpoints_.checking_host());
  // The result holds nothing but this run's files: an earlier one goes first, as a whole. A large
  // one takes a while to delete: the host's events flow meanwhile, and a cancel asked for then is
  // honoured once the removal returned.
  std::optional<std::string> foreign;
  host_.SetStatus("正在清理保存目录...");
  // The checks are done: the window shows the run's first status now, and a stop asked for
  // meanwhile still deletes nothing.
  checkpoints_.Begin();
  checkpoints_.Check();
  try {
    checkpoints_.RunBlocking([&](const std::atomic<bool>&) {
      foreign = RemoveEarlierResult(*env_, settings, durable_, lock_file_before);
    });
  } catch (const Cancelled&) {
    host_.CloseMainWindow();
    return Outcome::kCancelled;
  }
  if (foreign) {
    host_.ShowError(*foreign);
    return Outcome::kRejected;
  }
  host_.SetStatus("正在分析原始数据...");
  if (write_record_) {
    env_->WriteWholeFile(settings.SavePath + kMergeRunIncomplete, "zunmerge: 合并尚未完成\r\n");
  }

  // From here on the run goes by the checked run: its settings, its sets and every step's text
  // pairs as the checks read them.
  settings_ = settings;
  text_pairs_ = run.inputs.first().pairs;
  inputs_ = std::move(run.inputs);
  setup_file_ = std::move(run.setup_file);
  // A run's reports and numbers are its own: a window that merges twice writes, the second
  // time, exactly what a command line run of the same settings writes.
  counters_ = run.counters;
  random_ = Random();
  account_renames_.clear();
  character_renames_.clear();
  guild_renames_.clear();
  companions_.clear();
  stats_ = MergeStats{};
  stats_.missing_side_paths = std::move(run.missing_side_paths);
  stats_.item_number_start = counters_.ItemNumber;
  stats_.item_number_ex_start = counters_.ItemNumberEx;
  market_.Clear();
  run_files_.clear();

  plan_steps_.clear();
  const bool completed =
      settings_.MoreSets.empty() ? RunToCompletion(sources) : RunPlanToCompletion(sources);
  if (!completed) return Outcome::kCancelled;
  host_.SetStatus("合并完成...");
  return Outcome::kCompleted;
}

std::vector<std::string> TMergeEngine::RunFilesRelative() const {
  const std::string& save = settings_.SavePath;
  std::set<std::string> seen;
  std::vector<std::string> relative;
  auto add = [&](const std::vector<std::string>& paths) {
    for (const std::string& path : paths) {
      if (!path.starts_with(save) || path.size() == save.size()) continue;
      // The completion record names files the same way on every platform.
      std::string rel = os::Portable(path.substr(save.size()));
      if (seen.insert(rel).second) relative.push_back(std::move(rel));
    }
  };
  add(run_files_);
  add(guilds_.written());
  add(text_merge_.written());
  return relative;
}

void TMergeEngine::RunMerge() {
  const TMergeSettings& s = settings_;
  StartRunState();
  StageTimer timer(stats_);
  // A stage ends at a checkpoint; the stages pass more of their own on the way.
  auto stage_done = [&](const char* stage) {
    timer.Mark(stage);
    checkpoints_.Check();
  };
  try {
    // A stop asked for before the run began writes nothing.
    checkpoints_.Check();
    ReadAccountHeaders();
    LoadSideLists();
    stage_done("headers and side lists");
    guilds_.PrepareSideFolders();
    stats_.primary.guild_names_unusable = guilds_.unnamable(/*primary=*/true);
    stage_done("primary guilds");
    OpenDatabases();
    stage_done("opening databases");
    host_.SetStatus("开始合并主库数据...");
    AccountPass(Set::kPrimary);
    stage_done("primary accounts and characters");
    text_merge_.CopyPrimaryTextFiles();
    stage_done("primary text files");
    if (!s.PrimarySellPath.empty()) LoadMarket();
    stage_done("market files");
    OpenSecondarySources();
    stage_done("opening secondary databases");
    AccountPass(Set::kSecondary);
    ReleaseSources();
    stage_done("secondary accounts and characters");
    guilds_.MergeSecondaryGuilds(guild_renames_);
    stats_.secondary.guild_names_unusable = guilds_.unnamable(/*primary=*/false);
    stage_done("secondary guilds");
    if (s.boCompanionEdition) ApplyCompanionRenames();
    stage_done("companions");
    SaveMarketFiles();
    // The merged databases are complete on disk before any report of the run exists.
    CloseMergedDatabases();
    stage_done("closing databases");
    host_.SetStatus("正在写入报告...");
    WriteRenameReports();
    stage_done("reports");
  } catch (const std::bad_alloc&) {
    // Memory runs out on a file far larger than its kind ever is; the run ends as for any
    // other error, naming where it was.
    const std::string stage = timer.Current();
    try {
      CloseRun();
    } catch (...) {
    }
    throw Error("内存不足, 合并在阶段 \"" + stage + "\" 中止");
  } catch (...) {
    try {
      CloseRun();
    } catch (...) {
      // The first error is the one the operator needs to see.
    }
    throw;
  }
  CloseRun();
  stage_done("closing");
}

void TMergeEngine::StartRunState() {
  const TMergeSettings& s = settings_;
  run_ = std::make_unique<RunState>();
  for (auto* list : {&limit_items_[0], &limit_items_[1]}) list->BeginRun();
  for (auto* list : {&stalls_[0], &stalls_[1]}) list->BeginRun();
  for (auto* list : {&paid_lists_[0], &paid_lists_[1]}) list->BeginRun();
  guilds_.BeginRun(*env_,
                   {s.PrimaryGuildPath, s.SecondlyGuildPath, s.PrimaryStoraPath, s.SavePath,
                    held_primary_.guilds.get(), held_result_.guilds.get()},
                   &checkpoints_);
  text_merge_.BeginRun(*env_, s.SavePath, text_pairs_, &checkpoints_);
}

bool TMergeEngine::AccountsThere(int set) const {
  if (set == 0 && held_primary_.id) return held_primary_.id->created();
  return env_->FileExists(IdPath(set));
}

void TMergeEngine::ReadAccountHeaders() {
  for (int set = 0; set < 2; ++set) {
    run_->account_header[set].Clear();
    if (!AccountsThere(set)) continue;
    if (set == 0 && held_primary_.id) {
      run_->account_file[set] = held_primary_.id;
    } else if (auto file = env_->Open(IdPath(set), os::File::Mode::kRead)) {
      run_->account_file[set] = std::make_shared<StoreFile>(std::move(file));
    }
    if (run_->account_file[set]) {
      run_->account_file[set]->ReadAt(0, run_->account_header[set].data(), TDbFileHeader::kSize);
    }
  }
  int64_t primary_count = run_->account_header[0].RecordCount();
  int64_t secondary_count = run_->account_header[1].RecordCount();
  stats_.primary.accounts_counted = primary_count;
  stats_.secondary.accounts_counted = secondary_count;
  // The progress bar steps once per five accounts of both sets.
  host_.SetProgressPosition(0);
  host_.SetProgressMax(static_cast<int>(
      (std::max<int64_t>(primary_count, 0) + std::max<int64_t>(secondary_count, 0)) / 5));
}

void TMergeEngine::LoadSideLists() {
  for (int set = 0; set < 2; ++set) {
    const SourceSet paths = SetOf(settings_, set);
    if (!paths.LimitPath.empty() && env_->FileExists(paths.LimitPath)) {
      limit_items_[set].LoadReplace(*env_, paths.LimitPath);
    }
    if (!paths.StallPath.empty()) stalls_[set].Load(*env_, paths.StallPath);
    if (paths.IdPath.empty() || !AccountsThere(set)) continue;
    const std::string paid = PaidListOf(paths);
    if (env_->FileExists(paid)) paid_lists_[set].LoadReplace(*env_, paid);
  }
}

void TMergeEngine::OpenDatabases() {
  const TMergeSettings& s = settings_;
  StoreEnv env{&clock_, &checkpoints_.paced_host(), env_};
  run_->out_hum = std::make_unique<TFileHumDB>(s.SavePath + "Hum.DB", StoreMode::kOutput, env,
                                               held_result_.hum);
  // The run deleted these databases; an index file left beside one describes another file.
  run_->out_zun = std::make_unique<TFileDB>(s.SavePath + "Zun.DB", StoreMode::kOutput, env,
                                            IndexFileUse::kIgnore, held_result_.zun);
  run_->out_id = std::make_unique<TFileIDDB>(s.SavePath + "ID.DB", env, IndexFileUse::kIgnore,
                                             held_result_.id);
  // A merged database that cannot be created would make every add a silent no-op.
  for (auto [opened, path] : {std::pair{run_->out_hum->Open(), s.SavePath + "Hum.DB"},
                              {run_->out_zun->Open(), s.SavePath + "Zun.DB"},
                              {run_->out_id->Open(), s.SavePath + "ID.DB"}}) {
    if (!opened) throw Error("无法创建合并后的数据库: " + path + " (" + os::LastErrorText() + ")");
  }
  run_->out_hum->Close();
  run_->out_zun->Close();
  run_->out_id->Close();
  for (const char* name : kMergedDatabases) run_files_.push_back(s.SavePath + name);
  // The merged databases take one add after another for the whole run: their writes are
  // batched in memory and reach the files in large blocks (CloseRun flushes them).
  run_->out_hum->DeferWrites();
  run_->out_zun->DeferWrites();
  run_->out_id->DeferWrites();
  run_->src_hum =
      std::make_unique<TFileHumDB>(s.PrimaryHumPath, StoreMode::kSource, env, held_primary_.hum);
  run_->src_zun = std::make_unique<TFileDB>(s.PrimaryZunPath, StoreMode::kSource, env,
                                            IndexFileUse::kTrustWhenConsistent, held_primary_.zun);
}

void TMergeEngine::OpenSecondarySources() {
  run_->src_hum.reset();
  run_->src_zun.reset();
  host_.SetStatus("开始合并从库数据...");
  StoreEnv env{&clock_, &checkpoints_.paced_host(), env_};
  run_->src_hum = std::make_unique<TFileHumDB>(settings_.SecondlyHumPath, StoreMode::kSource, env);
  run_->src_zun = std::make_unique<TFileDB>(settings_.SecondlyZunPath, StoreMode::kSource, env);
}

void TMergeEngine::ReleaseSources() {
  for (auto& f : run_->account_file) f.reset();
  run_->src_hum.reset();
  run_->src_zun.reset();
  for (auto& listing : run_->storage_folder) listing.reset();
  run_->storage_owner_by_key = {};
}

void TMergeEngine::SaveMarketFiles() {
  const std::string& save = settings_.SavePath;
  if (settings_.PrimarySellPath.empty()) return;
  stats_.secondary.sell_records_left_out +=
      market_.DropUncarried(SellOffMarket::kSell, /*from_secondary=*/true);
  stats_.secondary.gold_records_left_out +=
      market_.DropUncarried(SellOffMarket::kGold, /*from_secondary=*/true);
  market_.SaveSellOffFiles(*env_, save);
  NoteWritten(save + "UserSellOff.sell");
  NoteWritten(save + "UserSellOff.gold");
}

void TMergeEngine::CloseMergedDatabases() {
  if (!run_) return;
  std::exception_ptr error;
  auto close = [&error](auto& store) {
    if (!store) return;
    try {
      store->CloseFile();
    } catch (...) {
      if (!error) error = std::current_exception();
    }
    store.reset();
  };
  close(run_->out_id);
  close(run_->out_zun);
  close(run_->out_hum);
  if (error) std::rethrow_exception(error);
}

void TMergeEngine::CloseRun() {
  if (!run_) return;
  for (auto& f : run_->account_file) f.reset();
  run_->src_hum.reset();
  run_->src_zun.reset();
  // The merged databases hold back writes until flushed. Each is flushed and closed here, before
  // it is released, so that a failing write ends the run with its error instead of vanishing in
  // a destructor; the first error is raised once everything was tried.
  std::exception_ptr error;
  try {
    CloseMergedDatabases();
  } catch (...) {
    error = std::current_exception();
  }
  run_.reset();
  // The merged text files reach the disk as far as the run came, whatever way it ended.
  try {
    text_merge_.Flush();
  } catch (...) {
    if (!error) error = std::current_exception();
  }
  stats_.item_number_end = counters_.ItemNumber;
  stats_.item_number_ex_end = counters_.ItemNumberEx;
  if (error) std::rethrow_exception(error);
}

void TMergeEngine::LoadMarket() {
  const TMergeSettings& s = settings_;
  for (auto& lines : market_limit_lines_) lines.clear();
  SellOffMarket::Intake primary;
  primary.keep = [this](std::string_view seller) {
    return run_->primary_moved.contains(std::string(seller));
  };
  if (s.boRenumberItems) {
    primary.draw = [this](int32_t old_serial) {
      const int32_t new_serial = counters_.DrawForMarket(old_serial);
      if (auto line = limit_items_[0].RemapLimitItemSerial(old_serial, new_serial)) {
        limit_items_[0].MarkCarried(*line);
      }
      return new_serial;
    };
  }
  for (SellOffMarket::File file : {SellOffMarket::kSell, SellOffMarket::kGold}) {
    const int64_t kept_out = market_.Load(*env_, file, s.PrimarySellPath, false, primary);
    (file == SellOffMarket::kSell ? stats_.primary.sell_records_left_out
                                  : stats_.primary.gold_records_left_out) += kept_out;
    market_.MarkAllCarried(file, false);
    if (s.boRenumberItems) continue;
    for (const TSellOffRecord& record : market_.records(file, false)) {
      limit_items_[0].MarkHeld(record.Serial());
    }
  }
  run_->primary_moved.clear();
  // Secondary records are carried only with the characters that claim them; the line each
  // draw rewrote waits with its record.
  for (SellOffMarket::File file : {SellOffMarket::kSell, SellOffMarket::kGold}) {
    SellOffMarket::Intake secondary;
    secondary.draw = [this, file](int32_t old_serial) {
      const int32_t new_serial = counters_.DrawForMarket(old_serial);
      auto line = limit_items_[1].RemapLimitItemSerial(old_serial, new_serial);
      market_limit_lines_[file].push_back(line.value_or(kNoLine));
      return new_serial;
    };
    market_.Load(*env_, file, s.SecondlySellPath, true, secondary);
  }
}

void TMergeEngine::WriteJoinedSideFiles() {
  const TMergeSettings& s = settings_;
  // Only what travels with a carried character or item reaches the joined files.
  stats_.primary.limit_lines_left_out += limit_items_[0].DropUncarried();
  stats_.secondary.limit_lines_left_out += limit_items_[1].DropUncarried();
  stats_.primary.stall_goods_left_out += stalls_[0].DropUncarried();
  stats_.secondary.stall_goods_left_out += stalls_[1].DropUncarried();
  if (!limit_items_[1].empty()) limit_items_[0].AppendLines(limit_items_[1]);
  if (!limit_items_[0].empty()) {
    std::string path = s.SavePath + "LimitItem.txt";
    limit_items_[0].Save(*env_, path);
    NoteWritten(path);
  }
  SaveStallFile(*env_, s.SavePath, stalls_[0], stalls_[1]);
  NoteWritten(s.SavePath + "BaiTan.Sell");
  if (!paid_lists_[1].lines().empty()) paid_lists_[0].AppendLines(paid_lists_[1].lines());
  if (!paid_lists_[0].lines().empty()) {
    std::string path = s.SavePath + "付费列表.txt";
    SaveLines(*env_, path, paid_lists_[0].lines());
    NoteWritten(path);
  }
}

}  // namespace zun
