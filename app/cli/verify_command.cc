/*
 * Registers the verify subcommand and runs it. The callback first refuses empty paths, then
 * RunVerify builds a DataSetPaths from a folder or from a RUN.ini (a named or numbered set, or the
 * save directory), checks the counter file and the report path, and audits the set with
 * VerifyDataSet under a CliHost. It prints the result as text or as JSON, and can also write an
 * HTML report. Any failure before or during the audit, or while writing the report, returns 2;
 * otherwise the code is 1 when findings were made and 0 when none were, notes not counting.
 */
#include "verify_command.h"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <cstdint>
#include <iostream>
#include <memory>
#include <nlohmann/json.hpp>

#include "cli_host.h"
#include "merge/checks/run_inputs.h"
#include "merge/run_settings.h"
#include "merge/settings.h"
#include "report_html.h"
#include "settings_encoding_option.h"
#include "util/disk_env.h"
#include "util/error.h"
#include "util/gbk.h"
#include "util/os.h"
#include "util/output_path.h"
#include "verify/data_set.h"
#include "verify/verify.h"

namespace zun {
namespace {

// A caller can only see 1 from an audit that completed and made findings; 2 covers bad arguments,
// a failed audit and a report that could not be written.
constexpr int kExitNothingFound = 0;
constexpr int kExitFound = 1;
constexpr int kExitTrouble = 2;

// Filled in by the CLI11 parse through a shared pointer that the callback also holds. `set` keeps
// "primary" when --set is absent, and it is read only on the --settings path.
struct VerifyCommandOptions {
  std::string dir;
  std::string settings;
  // kEither stays until --settings-encoding maps a name to kGbk or kUtf8, and it is passed on
  // unchanged to LoadRunSettings.
  PlainEncoding settings_encoding = PlainEncoding::kEither;
  std::string set = "primary";
  std::string setup;
  std::string report;
  bool json = false;
  bool all = false;  // list every finding instead of the first few of each kind
};

// Examples shown for each kind of finding unless --all.
constexpr size_t kExamplesPerKind = 5;

// A save directory without a completion record: the audit stopped at that finding.
bool IsIncompleteMerge(const DataSetPaths& p, const VerifyResult& r) {
  // Only a save directory can be incomplete: a source set has an empty save_dir, so it is never
  // reported as incomplete, whatever run_record holds.
  return !p.save_dir.empty() && !r.run_record;
}

// The same twelve counts as the "read:" line of PrintResult, so a count added there belongs here
// too.
nlohmann::json CountsJson(const DataSetCounts& c) {
  return {{"accounts", c.accounts},
          {"characters", c.characters},
          {"character_data", c.character_data},
          {"items", c.items},
          {"storage_files", c.storage_files},
          {"storage_items", c.storage_items},
          {"market_records", c.market_records},
          {"stall_records", c.stall_records},
          {"guilds", c.guilds},
          {"guild_members", c.guild_members},
          {"limit_lines", c.limit_lines},
          {"paid_lines", c.paid_lines}};
}

// The position key is "line" for kinds that IsLineFinding accepts and "record" for the others, so
// a reader of the JSON must look for either key; names go through Printable because the data's
// names are GBK.
nlohmann::json FindingsJson(const std::vector<VerifyFinding>& findings) {
  nlohmann::json a = nlohmann::json::array();
  for (const VerifyFinding& f : findings) {
    a.push_back({{"kind", FindingKindId(f.kind)},
                 {"file", f.file},
                 {IsLineFinding(f.kind) ? "line" : "record", f.record},
                 {"name", Printable(f.name)},
                 {"slot", f.slot},
                 {"detail", f.detail}});
  }
  return a;
}

// Only kinds with a nonzero total appear, keyed by FindingKindId, so an audit that found nothing
// gives an empty object.
nlohmann::json TotalsJson(const std::array<int64_t, kFindingKindCount>& totals) {
  nlohmann::json o = nlohmann::json::object();
  for (size_t k = 0; k < kFindingKindCount; ++k) {
    if (totals[k] != 0) o[FindingKindId(static_cast<FindingKind>(k))] = totals[k];
  }
  return o;
}

// The completion record of a save directory: null when there is none (or a source set).
nlohmann::json RecordJson(const VerifyResult& r) {
  // A source set, or a save directory without a completion record, gives JSON null.
  if (!r.run_record) return nullptr;
  nlohmann::json record = {{"version", r.run_record->version},
                           {"clock", r.run_record->clock},
                           {"files", r.run_record->files.size()}};
  // "sets" appears only when the record lists set names, as a plan run does.
  if (!r.run_record->set_names.empty()) record["sets"] = r.run_record->set_names;
  return record;
}

nlohmann::json ResultJson(const DataSetPaths& p, const VerifyResult& r) {
  // item_number_ex is dereferenced whenever item_number is set, so the audit must fill both or
  // neither.
  nlohmann::json counters = nullptr;
  if (r.item_number) {
    counters = {{"file", p.setup_file},
                {"ItemNumber", *r.item_number},
                {"ItemNumberEx", *r.item_number_ex}};
  }
  // "findings" and "notes" hold only the entries the audit kept, while the totals count every one,
  // so an array can be shorter than its total.
  return {{"data_set",
           {{"id_db", p.id_db},
            {"hum_db", p.hum_db},
            {"zun_db", p.zun_db},
            {"guild_dir", p.guild_dir},
            {"storage_dir", p.storage_dir},
            {"sell_dir", p.sell_dir},
            {"limit_file", p.limit_file},
            {"stall_file", p.stall_file},
            {"paid_list", p.paid_list},
            {"merge_result", p.merge_result}}},
          {"incomplete_merge", IsIncompleteMerge(p, r)},
          {"counters", counters},
          {"run_record", RecordJson(r)},
          {"counts", CountsJson(r.counts)},
          {"finding_count", r.finding_count()},
          {"note_count", r.note_count()},
          {"finding_totals", TotalsJson(r.finding_totals)},
          {"note_totals", TotalsJson(r.note_totals)},
          {"findings", FindingsJson(r.findings)},
          {"notes", FindingsJson(r.notes)}};
}

// Builds e.g. `  K: Hum.DB record 12 "N" S: D` for kind K, record 12, name N, slot S and detail D;
// a negative record, an empty name or an empty slot each drop their part.
std::string FindingLine(const VerifyFinding& f) {
  std::string where = f.file;
  if (f.record >= 0)
    where += fmt::format(" {} {}", IsLineFinding(f.kind) ? "line" : "record", f.record);
  if (!f.name.empty()) where += " \"" + Printable(f.name) + "\"";
  if (!f.slot.empty()) where += " " + f.slot;
  return fmt::format("  {}: {}: {}\n", FindingKindId(f.kind), where, f.detail);
}

// One group of findings or notes: each kind with its count and its first examples (every one
// with `all`), the kinds in their order.
void PrintGroup(const char* title, const std::vector<VerifyFinding>& kept,
                const std::array<int64_t, kFindingKindCount>& totals, int64_t count, bool all,
                std::ostream& out) {
  // Kinds print in enum order; for each kind the whole of `kept` is scanned, so examples appear in
  // the order the audit kept them.
  out << fmt::format("{}: {}\n", title, count);
  for (size_t k = 0; k < kFindingKindCount; ++k) {
    if (totals[k] == 0) continue;
    out << fmt::format("  {}: {}\n", FindingKindId(static_cast<FindingKind>(k)), totals[k]);
    int64_t shown = 0;
    for (const VerifyFinding& f : kept) {
      if (static_cast<size_t>(f.kind) != k) continue;
      // Without --all at most kExamplesPerKind lines are printed per kind; with --all every kept
      // one is printed.
      if (!all && shown == static_cast<int64_t>(kExamplesPerKind)) break;
      out << "  " << FindingLine(f);
      ++shown;
    }
    // E.g. 12 findings of one kind without --all print 5 lines and "... 7 more". With --all, any
    // surplus is findings that were counted but not kept.
    if (totals[k] > shown) {
      out << fmt::format("      ... {} more{}\n", totals[k] - shown,
                         all ? " (not kept)" : "; --all lists every one");
    }
  }
}

// The findings grouped by kind, then what was read and the verdict last, where a person sees it.
void PrintResult(const std::string& title, const DataSetPaths& p, const VerifyResult& r, bool all,
                 std::ostream& out) {
  const DataSetCounts& c = r.counts;
  // This check runs before anything else is printed, so the warning is the first line a person
  // reads.
  if (IsIncompleteMerge(p, r)) {
    // The verdict first: nothing in an unfinished result is worth auditing.
    out << fmt::format(
        "data set: {} (incomplete merge: a save directory without a completion record; a run "
        "stopped, was cancelled or failed here, or one runs now; merge again)\n",
        title);
  } else {
    out << fmt::format("data set: {} ({})\n", title,
                       p.merge_result ? "merge result" : "source set");
  }
  if (r.item_number) {
    out << fmt::format("counter file: {}: ItemNumber {}, ItemNumberEx {}\n", p.setup_file,
                       *r.item_number, *r.item_number_ex);
  } else {
    out << "counter file: none (serials not compared with counters)\n";
  }
  // Only a save directory has a completion record to report; a source set prints no record line.
  if (!p.save_dir.empty()) {
    if (r.run_record) {
      out << fmt::format("completion record: zunmerge {}, clock {}, {} files\n",
                         r.run_record->version, r.run_record->clock, r.run_record->files.size());
      if (!r.run_record->set_names.empty()) {
        out << fmt::format("a plan of {} sets, merged in this order: {}\n",
                           r.run_record->set_names.size(),
                           fmt::join(r.run_record->set_names, ", "));
      }
    } else {
      out << "completion record: none (incomplete, or not a merge result)\n";
    }
  }
  PrintGroup("findings", r.findings, r.finding_totals, r.finding_count(), all, out);
  // The notes group is left out entirely when there are none, whereas the findings group always
  // prints, even with a count of 0.
  if (r.note_count() > 0) {
    PrintGroup("notes (references to what is not in the set, as a merge's cleanup leaves them)",
               r.notes, r.note_totals, r.note_count(), all, out);
  }
  out << fmt::format(
      "read: {} accounts, {} characters ({} character records with {} items), {} storage files "
      "({} items), {} market records, {} stall goods, {} guilds ({} members), {} time-limited "
      "lines, {} paid-list lines\n",
      c.accounts, c.characters, c.character_data, c.items, c.storage_files, c.storage_items,
      c.market_records, c.stall_records, c.guilds, c.guild_members, c.limit_lines, c.paid_lines);
  // An incomplete merge ends before the verdict line, but the exit code still follows
  // finding_count alone.
  if (IsIncompleteMerge(p, r)) {
    out << "verify: incomplete merge (the data was not audited)\n";
    return;
  }
  out << (r.finding_count() == 0 ? "verify: nothing found\n"
                                 : fmt::format("verify: {} findings\n", r.finding_count()));
}

// The number of a set given as "1", "2", "3", ...; 0 for anything else.
size_t PlanSetNumber(const std::string& text) {
  // At most three digits with no leading zero, so "0", "01" and "1000" all give 0 and any result
  // is below 1000; e.g. "12" gives 1×10+2 = 12.
  if (text.empty() || text.size() > 3 || text[0] == '0') return 0;
  size_t n = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return 0;
    n = n * 10 + static_cast<size_t>(c - '0');
  }
  return n;
}

// Every check that can fail before the audit is in the first try block, so a bad argument prints
// one line and returns 2 before any database is read.
int RunVerify(const VerifyCommandOptions& o) {
  DataSetPaths paths;
  std::string title;
  try {
    if (!o.settings.empty()) {
      // Giving both DIR and --settings is refused before RUN.ini is loaded.
      if (!o.dir.empty()) throw Error("请只给出 DIR 或 --settings 其中之一");
      // The run's inputs as a merge reads them: the settings normalised and every set.
      const RunInputs inputs(LoadRunSettings(o.settings, o.settings_encoding), {}, {});
      const TMergeSettings& settings = inputs.settings();
      const std::vector<SourceSet>& sets = inputs.sets();
      // Only --set save has its folder checked here, against the SavePath that RunInputs
      // normalised.
      if (o.set == "save" && !os::DirExists(settings.SavePath)) {
        throw Error("找不到保存目录 (not found): " + settings.SavePath);
      }
      // A set of a plan by its number: the first two are the primary and the secondary.
      if (const size_t number = PlanSetNumber(o.set)) {
        // A number here is at least 1, so sets[number - 1] is in range once it is no more than
        // sets.size(); e.g. --set 3 with two sets is refused.
        if (number > sets.size()) {
          throw Error(
              fmt::format("{} 中没有第 {} 个集合 (共 {} 个)", o.settings, number, sets.size()));
        }
        paths = DataSetFromSet(sets[number - 1], settings.SetupPath);
      } else if (o.set == "save") {
        paths = DataSetFromSettings(settings, SettingsSet::kSave);
      } else {
        // After the number and save branches, the --set check leaves only primary or secondary,
        // which are the first two sets.
        paths = DataSetFromSet(sets[o.set == "secondary" ? 1 : 0], settings.SetupPath);
      }
      // A numbered set is titled "set N of FILE", a named one "the NAME set of FILE".
      title = PlanSetNumber(o.set) ? fmt::format("set {} of {}", o.set, o.settings)
                                   : fmt::format("the {} set of {}", o.set, o.settings);
    } else if (!o.dir.empty()) {
      // When DirExists fails, the message depends on the entry type; anything that is neither a
      // file nor a special entry is reported as not found.
      if (!os::DirExists(o.dir)) {
        switch (os::TypeOf(o.dir, os::Links::kFollow)) {
          case os::EntryType::kFile:
            throw Error("DIR 是一个文件, 不是目录 (请给出数据库所在的目录): " + o.dir);
          case os::EntryType::kSpecial:
            throw Error("DIR 不是目录 (FIFO、设备等): " + o.dir);
          case os::EntryType::kMissing:
          case os::EntryType::kFolder:
          case os::EntryType::kLink:
            throw Error("找不到目录: " + o.dir);
        }
      }
      paths = DataSetInFolder(o.dir);
      title = o.dir;
    } else {
      throw Error("需要一个数据目录 DIR 或 --settings RUN.ini");
    }
    // --setup replaces whatever counter file the data set's paths chose, and it must already
    // exist.
    if (!o.setup.empty()) {
      if (!os::FileExists(o.setup)) throw Error("找不到计数文件: " + o.setup);
      paths.setup_file = o.setup;
    }
    // The report path is checked before the audit, so a bad path fails at once rather than after a
    // long audit.
    if (!o.report.empty()) {
      if (auto message = OutputFileFault(o.report, "报告文件")) throw Error(*message);
    }
    // The report never replaces a file of the set it describes.
    for (const std::string* file : {&paths.id_db, &paths.hum_db, &paths.zun_db, &paths.limit_file,
                                    &paths.stall_file, &paths.paid_list, &paths.setup_file}) {
      if (!o.report.empty() && !file->empty() && os::SamePath(o.report, *file)) {
        throw Error("报告文件不能是数据文件: " + o.report);
      }
    }
  } catch (const Error& e) {
    std::cerr << EscapeControls(e.what()) << "\n";
    return kExitTrouble;
  }

  // Finish is called on both paths below before anything goes to stdout or stderr, so the host's
  // own output has ended first.
  CliHost host(!o.json && os::StderrIsTerminal());
  VerifyResult result;
  try {
    VerifyOptions options;
    // --all lifts the per-kind cap on what the audit keeps, so both the text and the JSON can list
    // every finding.
    if (o.all) options.max_per_kind = SIZE_MAX;
    result = VerifyDataSet(paths, host, options);
  } catch (const Error& e) {
    host.Finish();
    std::cerr << "检查出错: " << EscapeControls(e.what()) << "\n";
    return kExitTrouble;
  }
  host.Finish();
  if (o.json) {
    std::cout << ResultJson(paths, result).dump(2) << "\n";
  } else {
    PrintResult(title, paths, result, o.all, std::cout);
  }
  if (!o.report.empty()) {
    try {
      // The report and its temporary file are all this write may change.
      DiskEnv report_file(Fence().AllowReplacedFile(o.report));
      WriteOutputFile(report_file, o.report, VerifyReportHtml(title, paths, result),
                      /*sync=*/false);
    } catch (const Error& e) {
      std::cerr << "无法写入报告: " << EscapeControls(e.what()) << "\n";
      return kExitTrouble;
    }
    // With --json the "report:" line is left out, so stdout stays a single JSON object.
    if (!o.json) std::cout << "report: " << EscapeControls(o.report) << "\n";
  }
  // The exit code follows finding_count alone; notes and an incomplete merge do not change it.
  return result.finding_count() == 0 ? kExitNothingFound : kExitFound;
}

}  // namespace

// The options live in a shared_ptr captured by the callback, so they outlive this function;
// `exit_code` is captured by reference.
void AddVerifyCommand(CLI::App& app, int& exit_code) {
  auto options = std::make_shared<VerifyCommandOptions>();
  CLI::App* verify = app.add_subcommand(
      "verify", "Audit one data set (a save directory or a source set) for contradictions");
  verify->add_option("DIR", options->dir,
                     "folder of the data set (a save directory, or a server's ID.DB, Hum.DB, "
                     "Zun.DB with GuildBase/, Market_Storage/, Market_SellOff/)");
  CLI::Option* settings =
      verify->add_option("--settings", options->settings, "take the paths from a RUN.ini instead");
  // --settings-encoding is accepted only together with --settings.
  AddSettingsEncodingOption(*verify, options->settings_encoding)->needs(settings);
  verify->add_option("--set", options->set, "with --settings: which set to audit")
      ->check([](const std::string& value) -> std::string {
        if (value == "primary" || value == "secondary" || value == "save") return "";
        if (PlanSetNumber(value) > 0) return "";
        return "--set takes primary, secondary, save or the number of a set (1, 2, 3, ...)";
      });
  verify->add_option("--setup", options->setup,
                     "counter file (!Setup.txt) to compare serials with");
  verify->add_flag("--json", options->json, "print the audit as one JSON object");
  verify->add_flag("--all", options->all,
                   "list every finding (by default each kind shows its count and first " +
                       std::to_string(kExamplesPerKind) + ")");
  verify->add_option("--report", options->report, "also write an HTML report to this file");
  verify->callback([options, verify, &exit_code] {
    // An empty path names nothing: "" is never "no report" nor the working folder.
    for (const char* name : {"DIR", "--settings", "--setup", "--report"}) {
      const CLI::Option* option = verify->get_option(name);
      // count() tells a given option from one left out, so an explicit "" is refused with code 2
      // while an absent option keeps its default.
      if (option->count() > 0 && option->as<std::string>().empty()) {
        std::cerr << name << ": 路径不能为空\n";
        exit_code = kExitTrouble;
        return;
      }
    }
    exit_code = RunVerify(*options);
  });
}

}  // namespace zun
