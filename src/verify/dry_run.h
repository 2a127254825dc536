// The dry run of a merge: everything a merge computes, with nothing created, deleted or changed
// in the save directory or beside the counter file.
//
// The engine runs for real, but with SavePath and SetupPath moved into a fresh scratch folder:
// an empty save folder (the real run removes an earlier result before it writes, so nothing
// there changes what it does) and a copy of the counter file. So the run, and its report, are the
// ones the real run then makes, the paths it wrote mapped back with RealPath(). The checks of the
// real save folder (what it may hold) are the real run's, made before the scratch folder exists.
// The scratch folder holds a whole merged data set while it lives: it wants the disk space of the
// result.
#pragma once

#include <optional>
#include <string>

#include "merge/merge_engine.h"
#include "merge/settings.h"
#include "util/disk_env.h"

namespace zun {

class DryRunMerge {
 public:
  // The scratch folder is made below `scratch_parent`, or below the system's temporary folder
  // ($TMPDIR) when it is empty.
  explicit DryRunMerge(std::string scratch_parent = "");
  // Removes the scratch folder and everything in it.
  ~DryRunMerge();
  DryRunMerge(const DryRunMerge&) = delete;
  DryRunMerge& operator=(const DryRunMerge&) = delete;

  // Checks the paths of the real inputs as the real run does (a rejection shows its message
  // through the engine's host and answers kRejected before anything is made), then prepares the
  // scratch folder and runs engine.StartMerge on the checked inputs with the scratch save folder
  // and counter file: the sources checked once, the scratch outputs and the counters checked
  // there. Call once per object. Throws zun::Error when the scratch folder cannot be made or
  // filled, and whatever the run throws.
  TMergeEngine::Outcome Start(TMergeEngine& engine, RunInputs inputs);
  // The same with the inputs of `settings` as the engine takes them (TMergeEngine::InputsOf).
  TMergeEngine::Outcome Start(TMergeEngine& engine, TMergeSettings settings);

  // After Start: the settings the engine ran with (SavePath and SetupPath in the scratch folder).
  const TMergeSettings& scratch_settings() const { return scratch_; }
  // The scratch folder ("" before Start), ending with "/".
  const std::string& folder() const { return folder_; }

  // The path the real run writes for a path of the scratch run: the scratch counter file becomes
  // SetupPath, a path below the scratch save directory the same path below SavePath; any other
  // path is answered unchanged.
  std::string RealPath(const std::string& path) const;
  // `text` (a message that names files) with every scratch counter file and scratch save
  // directory path in it replaced as RealPath does.
  std::string RealPathsIn(std::string text) const;

 private:
  void PrepareScratch();

  std::string parent_;
  std::string folder_;
  // The scratch folder is all the dry run changes (its merge makes its own Env for the save
  // folder and counter file in it).
  std::optional<DiskEnv> files_;
  TMergeSettings real_;
  TMergeSettings scratch_;
};

}  // namespace zun
