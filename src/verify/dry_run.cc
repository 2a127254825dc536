#include "verify/dry_run.h"

#include <fmt/format.h>

#include <optional>
#include <random>
#include <utility>

#include "util/error.h"
#include "util/os.h"

namespace zun {
namespace {

void MakeDir(Env& files, const std::string& path) {
  if (!files.DirExists(path) && !files.CreateDir(path)) {
    throw Error("无法创建临时目录: " + path + " (" + os::LastErrorText() + ")");
  }
}

void CopyInto(Env& files, const std::string& from, const std::string& to) {
  if (!files.CopyFile(from, to)) {
    throw Error("无法复制文件: " + from + " -> " + to + " (" + os::LastErrorText() + ")");
  }
}

}  // namespace

DryRunMerge::DryRunMerge(std::string scratch_parent) : parent_(std::move(scratch_parent)) {}

DryRunMerge::~DryRunMerge() {
  if (folder_.empty()) return;
  files_->RemoveTree(folder_);
}

TMergeEngine::Outcome DryRunMerge::Start(TMergeEngine& engine, TMergeSettings settings) {
  return Start(engine, engine.InputsOf(std::move(settings)));
}

TMergeEngine::Outcome DryRunMerge::Start(TMergeEngine& engine, RunInputs inputs) {
  std::optional<CheckedRun> checked;
  try {
    checked = engine.CheckPaths(std::move(inputs));
    if (!checked) return TMergeEngine::Outcome::kRejected;
  } catch (const Cancelled&) {
    // Stopped during the checks of the real paths: nothing was made yet.
    return TMergeEngine::Outcome::kCancelled;
  }
  real_ = checked->inputs.settings();
  PrepareScratch();
  // The scratch folder is deleted afterwards: nothing in it needs to reach the disk, and it is
  // no merge result to record.
  engine.set_durable(false);
  engine.set_write_record(false);
  return engine.StartMerge(checked->inputs.WithOutputs(scratch_.SavePath, scratch_.SetupPath),
                           CheckScope::kOutputs);
}

void DryRunMerge::PrepareScratch() {
  std::string parent = parent_;
  if (parent.empty()) {
    std::string reason;
    std::optional<std::string> temp = os::TempDir(&reason);
    if (!temp) throw Error("找不到临时目录 (" + reason + ")");
    parent = *temp;
  }
  parent = os::WithSeparator(parent);
  if (!os::DirExists(parent)) throw Error("临时目录不存在: " + parent);
  // A fresh name: create_directory reports an existing folder, so two dry runs never share one.
  std::random_device entropy;
  for (int attempt = 0; attempt < 100 && folder_.empty(); ++attempt) {
    std::string candidate = parent + fmt::format("zunmerge-dry-run-{:08x}", entropy());
    files_.emplace(Fence().AllowTree(candidate));
    if (files_->CreateDir(candidate)) folder_ = os::WithSeparator(candidate);
  }
  if (folder_.empty()) throw Error("无法在 " + parent + " 中创建临时目录");

  scratch_ = real_;
  scratch_.SavePath = folder_ + os::Native("save/");
  MakeDir(*files_, scratch_.SavePath);
  // The real run removes any earlier result before it writes: it starts from an empty folder,
  // as the scratch run does.

  const std::string setup_folder = folder_ + os::Native("setup/");
  MakeDir(*files_, setup_folder);
  std::string setup_name = os::BaseName(real_.SetupPath);
  if (setup_name.empty()) setup_name = "!Setup.txt";
  scratch_.SetupPath = setup_folder + setup_name;
  // A missing counter file stays missing: the run then rejects or creates it as the real one.
  if (os::FileExists(real_.SetupPath)) CopyInto(*files_, real_.SetupPath, scratch_.SetupPath);
}

std::string DryRunMerge::RealPath(const std::string& path) const {
  if (folder_.empty()) return path;
  if (path == scratch_.SetupPath) return real_.SetupPath;
  if (path.starts_with(scratch_.SavePath)) {
    return real_.SavePath + path.substr(scratch_.SavePath.size());
  }
  return path;
}

std::string DryRunMerge::RealPathsIn(std::string text) const {
  if (folder_.empty()) return text;
  // The counter file first: it may lie inside the save directory's mapping otherwise.
  for (const auto& [from, to] : {std::pair{scratch_.SetupPath, real_.SetupPath},
                                 std::pair{scratch_.SavePath, real_.SavePath}}) {
    for (size_t at = text.find(from); at != std::string::npos;
         at = text.find(from, at + to.size())) {
      text.replace(at, from.size(), to);
    }
  }
  return text;
}

}  // namespace zun
