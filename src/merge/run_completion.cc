// The end of a run whose stages all went through: the joined side files, forcing the output to
// disk, the last look at the sources, the digests for the completion record, and then, as the
// run's last changes, the counter file and the completion record.
//
// The counter file belongs to the live server. Until it is replaced, a run that fails or is
// cancelled leaves the server where it was; once it is replaced, the merged result is the one
// that goes on. So it is replaced only when nothing of the result can still fail: every output
// written and on disk, the sources found as they were, the record's digests taken.
#include <chrono>
#include <set>

#include "merge/merge_engine.h"
#include "merge/run_record.h"
#include "util/error.h"
#include "util/ini_file.h"
#include "util/os.h"
#include "util/sha256.h"
#include "util/text_file.h"
#include "util/written_digests.h"

namespace zun {

bool TMergeEngine::RunToCompletion(const SourceSnapshot& sources) {
  try {
    RunMerge();
    CompleteRun(sources);
  } catch (const Cancelled&) {
    // RunMerge closed the run's files; nothing further is written: no joined side file, no
    // counter, no completion record.
    host_.CloseMainWindow();
    return false;
  }
  return true;
}

void TMergeEngine::CompleteRun(const SourceSnapshot& sources) {
  auto last = std::chrono::steady_clock::now();
  auto stage_done = [&](const char* stage) {
    const auto now = std::chrono::steady_clock::now();
    stats_.stage_times.push_back({stage, std::chrono::duration<double>(now - last).count()});
    last = now;
    checkpoints_.Check();
  };
  const auto each_file = [this] { checkpoints_.Check(); };

  WriteJoinedSideFiles();
  checkpoints_.Check();
  last = std::chrono::steady_clock::now();
  const std::vector<std::string> files = RunFilesRelative();
  // The counter file, when it lies in the save directory, is listed with the run's files but
  // written only at the very end.
  const std::string counter_file = CounterFileRelative();
  std::vector<std::string> outputs;
  for (const std::string& rel : files) {
    if (rel != counter_file) outputs.push_back(rel);
  }
  if (durable_) {
    host_.SetStatus("正在写入磁盘...");
    SyncRunOutput(outputs);
    stage_done("durable sync");
  }
  // The run is the merge of the sources only if they held still to its end.
  host_.SetStatus("正在核对源文件...");
  sources.CheckUnchanged("合并", each_file);
  stage_done("source check");
  std::vector<RunRecordFile> digests;
  if (write_record_) {
    host_.SetStatus("正在记录运行结果...");
    for (const std::string& rel : outputs) digests.push_back(WrittenDigest(rel));
  }

  // The last checkpoint: a cancel asked for from here on comes too late, the run completes.
  checkpoints_.PassLast();
  host_.SetStatus("正在写入计数器...");
  // Everything that can fail comes before the counter file changes: its new bytes are made and
  // the completion record is written beside its place and forced to disk (a full disk ends the
  // run here, the counter file as it was); then the counter file is replaced, and the record
  // renamed into place, which needs no room.
  const std::string counters = CounterFileBytes();
  std::unique_ptr<FileReplacement> record_file;
  std::string record;
  if (write_record_) {
    if (!counter_file.empty()) {
      Sha256 digest;
      digest.Update(counters);
      digests.push_back({counter_file, static_cast<int64_t>(counters.size()), digest.FinishHex()});
    }
    record = RunRecordJson(settings_, clock_.Now(), stats_, account_renames_.size(),
                           character_renames_.size(), guild_renames_.size(), std::move(digests));
    if (plan_record_) record = plan_record_(std::move(record));
    checkpoints_.RunBlocking([&](const std::atomic<bool>&) {
      record_file = std::make_unique<FileReplacement>(*env_, settings_.SavePath + kRunRecordName,
                                                      record, durable_);
    });
  }
  if (before_counter_file_) before_counter_file_(PendingCompletion{record, counters});
  // Both files are forced to disk: the host's events flow meanwhile.
  checkpoints_.RunBlocking([&](const std::atomic<bool>&) {
    ReplaceCounterFile(counters);
    if (record_file) record_file->Commit();
  });
  if (record_file) {
    // The record now proves the folder; a mark left by a failed delete goes with the next run.
    env_->DeleteFile(settings_.SavePath + kMergeRunIncomplete);
    stage_done("completion record");
  }
}

RunRecordFile TMergeEngine::WrittenDigest(const std::string& relative) const {
  const std::string path = settings_.SavePath + os::Native(relative);
  const WrittenDigests* book = env_->digests();
  std::optional<FileDigest> digest = book ? book->Find(path) : std::nullopt;
  // Every writer of the run digests what it writes; a file without a digest was changed by a
  // way that does not, and the record would vouch for bytes nobody looked at.
  if (!digest) throw Error("无法取得写入文件的摘要: " + path);
  return {relative, digest->size, std::move(digest->sha256)};
}

std::string TMergeEngine::CounterFileRelative() const {
  const std::string& save = settings_.SavePath;
  const std::string& setup = settings_.SetupPath;
  if (!setup.starts_with(save) || setup.size() == save.size()) return {};
  return os::Portable(setup.substr(save.size()));
}

void TMergeEngine::SyncRunOutput(const std::vector<std::string>& relative_files) {
  const std::string& save = settings_.SavePath;
  std::set<std::string> folders = {save};
  for (const std::string& rel : relative_files) folders.insert(save + os::Native(os::DirName(rel)));
  // The save directory's own entry too, when this run made it.
  folders.insert(os::DirName(save.substr(0, save.size() - 1)));
  // Forcing to disk may take seconds on a slow disk: it runs beside this thread, which keeps
  // handing events over. One sync of the whole file system costs a fraction of thousands of
  // file syncs (a storage file per character); where the platform has none, each file and
  // folder is synced, and a cancel is honoured between two of them.
  checkpoints_.RunBlocking([&](const std::atomic<bool>& stop_asked) {
    if (env_->SyncFileSystem(save)) return;
    for (const std::string& rel : relative_files) {
      if (stop_asked) return;
      env_->SyncFile(save + os::Native(rel));
    }
    for (const std::string& folder : folders) {
      if (stop_asked) return;
      env_->SyncFolder(folder);
    }
  });
  stats_.files_synced = static_cast<int64_t>(relative_files.size());
  stats_.folders_synced = static_cast<int64_t>(folders.size());
}

std::string TMergeEngine::CounterFileBytes() {
  // A counter file that changed since the run started is somebody else's write, which the run
  // must not overwrite.
  setup_file_.CheckUnchanged("合并");
  return IniStringsWritten(*env_, settings_.SetupPath, "Setup",
                           {{"ItemNumber", std::to_string(counters_.ItemNumber)},
                            {"ItemNumberEx", std::to_string(counters_.ItemNumberEx)}});
}

void TMergeEngine::ReplaceCounterFile(const std::string& bytes) {
  // Looked at again right before: the record and the report took a moment.
  setup_file_.CheckUnchanged("合并");
  // Both counters in one replacement of the file, forced to disk with its folder.
  ReplaceWholeFile(*env_, settings_.SetupPath, bytes, durable_);
}

}  // namespace zun
