// The report pages of `zunmerge merge --report` and `zunmerge verify --report`: one
// self-contained HTML file each (inline CSS and SVG charts, inline script only for filtering the
// tables; nothing is loaded from anywhere), readable in any browser. Every name from the data is
// GBK: it is shown converted with Printable and HTML-escaped.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "merge/merge_stats.h"
#include "merge/plan_fold.h"
#include "util/text_file.h"
#include "verify/data_set.h"
#include "verify/verify.h"

namespace zun {

struct MergeReportInput {
  std::string settings_file;  // the RUN.ini of the run (UTF-8 path)
  std::string save_path;
  bool dry_run = false;
  const MergeStats* stats = nullptr;  // required
  const Lines* account_renames = nullptr;
  const Lines* character_renames = nullptr;
  const Lines* guild_renames = nullptr;
  std::vector<std::string> files_written;      // as the real run writes them
  DataSetCounts primary, secondary;            // the two sets, as CountDataSet reads them
  const VerifyResult* result_audit = nullptr;  // required: the audit of the save directory
  // A plan of more than two sets: its steps (the page then counts every set by its name, and
  // each renamed name with the set it came from); null or empty for a two-set run.
  const std::vector<PlanStepResult>* plan_steps = nullptr;
};

// The page of a merge run: the two sets and the result side by side, characters and accounts
// dropped by reason, the three rename lists as filterable tables, the serial ranges each counter
// handed out, the run's time by stage, and the audit of the result.
std::string MergeReportHtml(const MergeReportInput& input);

// The page of one audit: what the data set holds, and the findings and notes as filterable
// tables. `title` names the data set (UTF-8).
std::string VerifyReportHtml(const std::string& title, const DataSetPaths& paths,
                             const VerifyResult& result);

// Text for HTML element content and attribute values: & < > " ' escaped.
std::string HtmlEscape(std::string_view utf8);

}  // namespace zun
