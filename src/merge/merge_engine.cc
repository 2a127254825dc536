// The merge command and the frame of the run: validation, counters, the stages in their order,
// the common ending, and the side files joined after a completed run.
#include "merge/merge_engine.h"

#include <algorithm>
#include <chrono>
#include <exception>
#include <system_error>

#include "merge/run_state.h"
#include "util/error.h"
#include "util/gbk.h"
#include "util/ini_file.h"
#include "util/os.h"

namespace zun {

namespace {

using os::SameFolder;

}  // namespace

namespace {

// Adds the time since the previous mark to the named stage.
class StageTimer {
 public:
  explicit StageTimer(MergeStats& stats) : stats_(stats), last_(std::chrono::steady_clock::now()) {}
  void Mark(const char* stage) {
    auto now = std::chrono::steady_clock::now();
    stats_.stage_times.push_back({stage, std::chrono::duration<double>(now - last_).count()});
    last_ = now;
  }

 private:
  MergeStats& stats_;
  std::chrono::steady_clock::time_point last_;
};

}  // namespace

TMergeEngine::TMergeEngine(Host& host, const Clock& clock) : host_(host), clock_(clock) {}

TMergeEngine::~TMergeEngine() = default;

bool TMergeEngine::ValidatePaths(const TMergeSettings& s) {
  auto fail = [&](const std::string& message) {
    host_.ShowError(message);
    return false;
  };
  if (s.PrimaryIdPath.empty() || s.SecondlyIdPath.empty()) return fail("ID.DB不能为空!");
  if (s.PrimaryHumPath.empty() || s.SecondlyHumPath.empty()) return fail("Hum.DB不能为空!");
  if (s.PrimaryZunPath.empty() || s.SecondlyZunPath.empty()) return fail("Zun.DB不能为空!");
  if (s.PrimaryIdPath == s.SecondlyIdPath) return fail("主库和存库不能相同(ID.DB)");
  if (s.PrimaryHumPath == s.SecondlyHumPath) return fail("主库和存库不能相同(Hum.DB)");
  if (s.PrimaryZunPath == s.SecondlyZunPath) return fail("主库和存库不能相同(Zun.DB)");
  if (!s.PrimaryGuildPath.empty() && !s.SecondlyGuildPath.empty() &&
      s.PrimaryGuildPath == s.SecondlyGuildPath) {
    return fail("主库和存库不能相同(行会数据)");
  }
  if (!s.PrimarySellPath.empty() && !s.SecondlySellPath.empty() &&
      s.PrimarySellPath == s.SecondlySellPath) {
    return fail("主库和存库不能相同(拍卖物品)");
  }
  // The run deletes the three databases of the save directory first: it must be a folder of its
  // own, never the working folder by omission nor the folder of a source database.
  if (s.SavePath.empty()) return fail("保存目录不能为空!");
  for (const std::string* db : {&s.PrimaryIdPath, &s.PrimaryHumPath, &s.PrimaryZunPath,
                                &s.SecondlyIdPath, &s.SecondlyHumPath, &s.SecondlyZunPath}) {
    if (SameFolder(os::DirName(*db), s.SavePath)) return fail("保存目录不能是数据库所在目录!");
  }
  // Nor may the run write its merged guild, storage, market, time-limited or stall files into a
  // source folder: the save directory, and the folders the run fills in it, hold no source.
  const std::string save = os::WithSeparator(s.SavePath);
  const std::string output_folders[] = {
      save, save + os::Native("GuildBase/"), save + os::Native("GuildBase/Guilds/"),
      save + os::Native("无限仓库/"), save + os::Native("文本文件/")};
  for (const std::string* folder :
       {&s.PrimaryGuildPath, &s.PrimaryStoraPath, &s.PrimarySellPath, &s.SecondlyGuildPath,
        &s.SecondlyStoraPath, &s.SecondlySellPath}) {
    if (folder->empty()) continue;
    for (const std::string& out : output_folders) {
      if (SameFolder(*folder, out)) return fail("保存目录不能是源数据所在目录!");
    }
  }
  for (const std::string* file :
       {&s.PrimaryLimitPath, &s.PrimaryStallPath, &s.SecondlyLimitPath, &s.SecondlyStallPath}) {
    if (!file->empty() && SameFolder(os::DirName(*file), save)) {
      return fail("保存目录不能是源数据所在目录!");
    }
  }
  // The counters are written beside SetupPath at the end of every run.
  std::string setup_folder = os::DirName(s.SetupPath);
  if (s.SetupPath.empty() || (!setup_folder.empty() && !os::DirExists(setup_folder))) {
    return fail("!Setup.txt所在目录不存在: " + s.SetupPath);
  }
  return true;
}

TMergeEngine::Outcome TMergeEngine::StartMerge(TMergeSettings settings) {
  NormalizeFolderPaths(settings);
  if (!ValidatePaths(settings)) return Outcome::kRejected;
  host_.SetStatus("正在分析原始数据...");

  if (!settings.boRenumberItems) {
    if (!os::FileExists(settings.SetupPath)) {
      host_.ShowError("无法找到!Setup.txt");
      return Outcome::kRejected;
    }
    IniFile setup = IniFile::Load(settings.SetupPath);
    counters_.ItemNumber = setup.ReadInteger("Setup", "ItemNumber", counters_.ItemNumber);
    counters_.ItemNumberEx = setup.ReadInteger("Setup", "ItemNumberEx", counters_.ItemNumberEx);
  }
  if (!os::DirExists(settings.SavePath)) {
    std::string reason;
    if (!os::CreateDirs(settings.SavePath, &reason)) {
      throw Error("无法创建保存目录: " + settings.SavePath + " (" + reason + ")");
    }
  }

  settings_ = std::move(settings);
  stats_ = MergeStats{};
  stats_.item_number_start = counters_.ItemNumber;
  stats_.item_number_ex_start = counters_.ItemNumberEx;
  market_.Clear();

  if (!RunMerge()) return Outcome::kCancelled;

  host_.SetStatus("合并完成...");
  WriteJoinedSideFiles();
  return Outcome::kCompleted;
}

bool TMergeEngine::RunMerge() {
  const TMergeSettings& s = settings_;
  run_ = std::make_unique<RunState>();
  for (auto* list : {&limit_items_[0], &limit_items_[1]}) list->BeginRun();
  for (auto* list : {&stalls_[0], &stalls_[1]}) list->BeginRun();
  for (auto* list : {&paid_lists_[0], &paid_lists_[1]}) list->BeginRun();
  guilds_.BeginRun({s.PrimaryGuildPath, s.SecondlyGuildPath, s.PrimaryStoraPath, s.SavePath});
  text_merge_.BeginRun(s.SavePath, text_pairs_);
  StageTimer timer(stats_);
  try {
    // 1. The merged databases are made anew; their index files and every other file stay.
    for (const char* name : {"Hum.DB", "Zun.DB", "ID.DB"}) {
      std::string path = s.SavePath + name;
      if (os::FileExists(path) && !os::DeleteFile(path)) {
        throw Error("无法删除旧的数据库: " + path + " (" + os::LastErrorText() + ")");
      }
    }
    // 2. Both account headers, with the handles kept for the passes.
    const std::string* id_paths[2] = {&s.PrimaryIdPath, &s.SecondlyIdPath};
    for (int set = 0; set < 2; ++set) {
      run_->account_header[set].Clear();
      if (!os::FileExists(*id_paths[set])) continue;
      run_->account_file[set] = os::File::Open(*id_paths[set], os::File::Mode::kRead);
      if (run_->account_file[set]) {
        run_->account_file[set]->ReadAt(0, run_->account_header[set].data(), TDbFileHeader::kSize);
      }
    }
    int64_t primary_count = run_->account_header[0].RecordCount();
    int64_t secondary_count = run_->account_header[1].RecordCount();
    stats_.primary.accounts_counted = primary_count;
    stats_.secondary.accounts_counted = secondary_count;
    // 3. Progress.
    host_.SetProgressPosition(0);
    host_.SetProgressMax(static_cast<int>(
        (std::max<int64_t>(primary_count, 0) + std::max<int64_t>(secondary_count, 0)) / 5));
    // 4. Side lists of both sets.
    if (!s.PrimaryLimitPath.empty() && os::FileExists(s.PrimaryLimitPath)) {
      limit_items_[0].LoadReplace(s.PrimaryLimitPath);
    }
    if (!s.SecondlyLimitPath.empty() && os::FileExists(s.SecondlyLimitPath)) {
      limit_items_[1].LoadReplace(s.SecondlyLimitPath);
    }
    if (!s.PrimaryStallPath.empty()) stalls_[0].Load(s.PrimaryStallPath);
    if (!s.SecondlyStallPath.empty()) stalls_[1].Load(s.SecondlyStallPath);
    for (int set = 0; set < 2; ++set) {
      const std::string& id_path = *id_paths[set];
      if (id_path.empty() || !os::FileExists(id_path)) continue;
      const std::string paid = PaidListPath(id_path);
      if (os::FileExists(paid)) paid_lists_[set].LoadReplace(paid);
    }
    timer.Mark("headers and side lists");
    // 5. Guild folders and the primary guilds.
    guilds_.PrepareSideFolders();
    timer.Mark("primary guilds");
    // 6. The merged databases, then the primary character databases.
    StoreEnv env{&clock_, &host_};
    run_->out_hum = std::make_unique<TFileHumDB>(s.SavePath + "Hum.DB", StoreMode::kOutput, env);
    // Step 1 deleted these databases; an index file left beside one describes another file.
    run_->out_zun = std::make_unique<TFileDB>(s.SavePath + "Zun.DB", StoreMode::kOutput, env,
                                              IndexFileUse::kIgnore);
    run_->out_id = std::make_unique<TFileIDDB>(s.SavePath + "ID.DB", env, IndexFileUse::kIgnore);
    // A merged database that cannot be created would make every add a silent no-op.
    for (auto [opened, path] : {std::pair{run_->out_hum->Open(), s.SavePath + "Hum.DB"},
                                {run_->out_zun->Open(), s.SavePath + "Zun.DB"},
                                {run_->out_id->Open(), s.SavePath + "ID.DB"}}) {
      if (!opened)
        throw Error("无法创建合并后的数据库: " + path + " (" + os::LastErrorText() + ")");
    }
    run_->out_hum->Close();
    run_->out_zun->Close();
    run_->out_id->Close();
    // The merged databases take one add after another for the whole run: their writes are
    // batched in memory and reach the files in large blocks (CloseRun flushes them).
    run_->out_hum->DeferWrites();
    run_->out_zun->DeferWrites();
    run_->out_id->DeferWrites();
    run_->src_hum = std::make_unique<TFileHumDB>(s.PrimaryHumPath, StoreMode::kSource, env);
    run_->src_zun = std::make_unique<TFileDB>(s.PrimaryZunPath, StoreMode::kSource, env);
    timer.Mark("opening databases");
    // 7. The primary account pass.
    host_.SetStatus("开始合并主库数据...");
    if (!AccountPass(Set::kPrimary)) {
      CloseRun();
      return false;
    }
    timer.Mark("primary accounts and characters");
    // 8. The primary text files.
    text_merge_.CopyPrimaryTextFiles();
    timer.Mark("primary text files");
    // 9. Both sets' market files.
    if (!s.PrimarySellPath.empty()) LoadMarket();
    timer.Mark("market files");
    // 10. The secondary character databases.
    run_->src_hum.reset();
    run_->src_zun.reset();
    host_.SetStatus("开始合并从库数据...");
    run_->src_hum = std::make_unique<TFileHumDB>(s.SecondlyHumPath, StoreMode::kSource, env);
    run_->src_zun = std::make_unique<TFileDB>(s.SecondlyZunPath, StoreMode::kSource, env);
    timer.Mark("opening secondary databases");
    // 11. The secondary account pass.
    if (!AccountPass(Set::kSecondary)) {
      CloseRun();
      return false;
    }
    timer.Mark("secondary accounts and characters");
    // 12.-15.
    guilds_.MergeSecondaryGuilds(guild_renames_);
    timer.Mark("secondary guilds");
    if (s.boCompanionEdition) ApplyCompanionRenames();
    timer.Mark("companions");
    if (!s.PrimarySellPath.empty()) {
      stats_.secondary.sell_records_left_out +=
          market_.DropUncarried(SellOffMarket::kSell, /*from_secondary=*/true);
      stats_.secondary.gold_records_left_out +=
          market_.DropUncarried(SellOffMarket::kGold, /*from_secondary=*/true);
      market_.SaveSellOffFiles(s.SavePath);
      NoteWritten(s.SavePath + "UserSellOff.sell");
      NoteWritten(s.SavePath + "UserSellOff.gold");
    }
    WriteRenameReports();
    timer.Mark("reports and counters");
  } catch (...) {
    try {
      CloseRun();
    } catch (...) {
      // The first error is the one the operator needs to see.
    }
    throw;
  }
  CloseRun();
  timer.Mark("closing");
  return true;
}

void TMergeEngine::CloseRun() {
  if (!run_) return;
  std::unique_ptr<RunState> run = std::move(run_);
  for (auto& f : run->account_file) f.reset();
  run->src_hum.reset();
  run->src_zun.reset();
  // The merged databases hold back writes until flushed. Each is flushed here, before it is
  // released, so that a failing write ends the run with its error instead of vanishing in a
  // destructor; the first error is raised once everything was tried.
  std::exception_ptr error;
  auto flush = [&error](auto& store) {
    if (!store) return;
    try {
      store->Flush();
    } catch (...) {
      if (!error) error = std::current_exception();
    }
    store.reset();
  };
  flush(run->out_id);
  flush(run->out_zun);
  flush(run->out_hum);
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
    const int64_t kept_out = market_.Load(file, s.PrimarySellPath, false, primary);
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
    market_.Load(file, s.SecondlySellPath, true, secondary);
  }
}

void TMergeEngine::WriteJoinedSideFiles() {
  const TMergeSettings& s = settings_;
  // Only what travels with a carried character or item reaches the joined files.
  stats_.primary.limit_lines_left_out += limit_items_[0].DropUncarried();
  stats_.secondary.limit_lines_left_out += limit_items_[1].DropUncarried();
  stats_.primary.stall_goods_left_out += stalls_[0].DropUncarried();
  stats_.secondary.stall_goods_left_out += stalls_[1].DropUncarried();
  if (!limit_items_[1].lines().empty()) limit_items_[0].AppendLines(limit_items_[1].lines());
  if (!limit_items_[0].lines().empty()) {
    std::string path = s.SavePath + "LimitItem.txt";
    SaveLines(path, limit_items_[0].lines());
    NoteWritten(path);
  }
  SaveStallFile(s.SavePath, stalls_[0], stalls_[1]);
  NoteWritten(s.SavePath + "BaiTan.Sell");
  if (!paid_lists_[1].lines().empty()) paid_lists_[0].AppendLines(paid_lists_[1].lines());
  if (!paid_lists_[0].lines().empty()) {
    std::string path = s.SavePath + "付费列表.txt";
    SaveLines(path, paid_lists_[0].lines());
    NoteWritten(path);
  }
}

}  // namespace zun
