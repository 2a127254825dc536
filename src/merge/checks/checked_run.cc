#include "merge/checks/checked_run.h"

#include <optional>
#include <utility>

#include "merge/checks/counter_checks.h"
#include "merge/checks/missing_side_paths.h"
#include "merge/checks/output_checks.h"
#include "merge/checks/plan_checks.h"
#include "merge/checks/save_folder_checks.h"
#include "merge/checks/sets_apart.h"
#include "merge/checks/source_checks.h"
#include "merge/run_settings.h"

namespace zun {

std::variant<CheckedRun, std::string> CheckRun(RunInputs inputs, const CheckProgress& progress,
                                               CheckScope scope) {
  // With scope kOutputs the sources were checked by an earlier walk of the same inputs.
  const bool sources_checked = scope == CheckScope::kOutputs;
  const TMergeSettings& s = inputs.settings();
  const PairSources& first = inputs.first();
  // A check may look at thousands of files (an earlier result in the save folder): every one
  // hands the host's events over when due, and a host that is terminating ends the run here.
  const std::function<void()>& checkpoint = progress.checkpoint;
  progress.status("正在检查源文件...");
  checkpoint();
  if (!sources_checked) {
    if (auto message = CheckDatabasesGiven(s)) return *message;
  }
  if (auto message = CheckSettingPathLengths(s)) return *message;
  if (!sources_checked) {
    if (auto message = CheckPairNamesApart(s)) return *message;
    // A mistyped path, a database of another kind or a damaged header would make a whole set
    // vanish from the result.
    if (auto message = CheckSourceDatabases(first.settings)) return *message;
  }
  checkpoint();
  if (!sources_checked) {
    if (auto message = CheckSetsApart(inputs.sets())) return *message;
  }
  checkpoint();
  progress.status("正在检查路径...");
  if (auto message = CheckSaveDirectory(first)) return *message;
  if (!sources_checked) {
    if (auto message = CheckSourceKinds(first)) return *message;
  }
  if (auto message = CheckCounterFile(first)) return *message;
  checkpoint();
  if (auto message = CheckOutputsApart(s, inputs.operator_files())) return *message;
  if (auto message = CheckRunOutputs(s, inputs.sets())) return *message;
  progress.status("正在检查保存目录...");
  checkpoint();
  LayoutListing save_folder;
  if (auto message = CheckSaveFolder(s, checkpoint, &save_folder)) return *message;
  checkpoint();
  // A plan's further sets, each as the secondary of the first one.
  if (!s.MoreSets.empty()) progress.status("正在检查其余各组...");
  if (auto message = CheckFurtherSets(inputs, sources_checked)) return *message;
  checkpoint();
  if (scope == CheckScope::kPaths) {
    return CheckedRun{std::move(inputs), std::move(save_folder), {}, {}, {}};
  }

  progress.status("正在分析原始数据...");
  std::variant<CheckedCounters, std::string> counters =
      CheckCounters(s, progress.status, progress.host);
  if (std::string* message = std::get_if<std::string>(&counters)) return std::move(*message);
  CheckedCounters& start = std::get<CheckedCounters>(counters);
  // A mistyped side folder would leave its data out: the operator decides before anything is
  // deleted.
  std::vector<MissingSidePath> missing = MissingSidePaths(inputs);
  return CheckedRun{std::move(inputs), std::move(save_folder), std::move(start.setup_file),
                    start.start, std::move(missing)};
}

}  // namespace zun
