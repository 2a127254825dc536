/*
 * Builds the merge, gen and demo subcommands. The merge callback passes its options to RunMerge.
 * RunMerge reads the settings, clock and text pairs once into RunInputs and checks the report path
 * before anything runs, then drives TMergeEngine either directly or through DryRunMerge in a
 * scratch folder. Afterwards the result is printed as text or JSON, and an HTML report may be
 * written. A real run writes its report from the engine's before-counter-file hook instead, so a
 * failed report leaves the counter file unchanged. gen and demo write generated sample servers,
 * and demo then merges them with RunMerge.
 */
#include "merge_command.h"

#include <fmt/format.h>

#include <iostream>
#include <memory>
#include <new>
#include <nlohmann/json.hpp>
#include <optional>

#include "cli_host.h"
#include "merge/checks/output_checks.h"
#include "merge/checks/plan_checks.h"
#include "merge/checks/run_inputs.h"
#include "merge/merge_engine.h"
#include "merge/plan_settings.h"
#include "merge/run_settings.h"
#include "path_option.h"
#include "plan_summary.h"
#include "report_html.h"
#include "samples/sample_servers.h"
#include "settings_encoding_option.h"
#include "util/clock.h"
#include "util/disk_env.h"
#include "util/error.h"
#include "util/gbk.h"
#include "util/os.h"
#include "util/output_path.h"
#include "util/text_file.h"
#include "verify/data_set.h"
#include "verify/dry_run.h"
#include "verify/verify.h"

namespace zun {
namespace {

// Exit codes. 1 means bad settings, bad inputs, or a refusal by the engine's checks. 2 means a
// failure or cancellation during the run, or a report that could not be written.
constexpr int kExitCompleted = 0;
constexpr int kExitInputError = 1;
constexpr int kExitRunError = 2;

// Filled in by the parser. demo fills settings, text_pairs and clock itself and leaves every other
// field at its default.
struct MergeOptions {
  std::string settings;
  std::string text_pairs;
  PlainEncoding settings_encoding = PlainEncoding::kEither;  // of the files without a mark
  std::optional<std::string> clock;                          // nullopt: the system clock
  bool json = false;
  bool dry_run = false;
  bool no_sync = false;  // skip the durable completion (scratch runs, tests)
  std::string scratch;   // dry run: the folder to make the scratch folder in ("" = $TMPDIR)
  std::string report;    // an HTML report to write, or ""
};

// The first line of a dry run's summary; the rest is the summary the real run prints.
constexpr const char* kDryRunMarker =
    "dry run: nothing was created, deleted or changed in the save directory or beside the counter "
    "file";

// Each line goes through Printable, as the lines of the text summary do.
nlohmann::json LinesJson(const Lines& lines) {
  nlohmann::json a = nlohmann::json::array();
  for (const auto& l : lines) a.push_back(Printable(l));
  return a;
}

// The keys follow the text summary's lines for one set, with some spelled out beyond the SetStats
// field names, such as accounts_login_age becoming accounts_dropped_login_age. The unnamable lists
// give both a count and the full list of names.
nlohmann::json SetJson(const SetStats& s) {
  return {
      {"accounts_counted", s.accounts_counted},
      {"accounts_read", s.accounts_read},
      {"accounts_written", s.accounts_written},
      {"accounts_renamed", s.accounts_renamed},
      {"accounts_dropped_login_age", s.accounts_login_age},
      {"accounts_left_out_no_characters", s.accounts_no_characters},
      {"accounts_refused", s.accounts_refused},
      {"characters_read", s.characters_read},
      {"characters_moved", s.characters_moved},
      {"characters_renamed", s.characters_renamed},
      {"characters_dropped_deleted", s.characters_deleted},
      {"characters_dropped_age_level", s.characters_age_level},
      {"characters_unreadable", s.characters_unreadable},
      {"characters_refused", s.characters_refused},
      {"duplicate_items_removed", s.duplicate_items},
      {"serials_drawn", s.serials_drawn},
      {"storage_files", s.storage_files},
      {"left_out",
       {{"stall_goods", s.stall_goods_left_out},
        {"sell_records", s.sell_records_left_out},
        {"gold_records", s.gold_records_left_out},
        {"limit_lines", s.limit_lines_left_out}}},
      {"storage_files_unnamable",
       {{"count", s.storage_names_unusable.size()},
        {"names", LinesJson(s.storage_names_unusable)}}},
      {"guild_files_unnamable",
       {{"count", s.guild_names_unusable.size()}, {"names", LinesJson(s.guild_names_unusable)}}}};
}

// The time the run spent forcing its output to disk (0 when it did not).
double SyncSeconds(const MergeStats& st) {
  // Scans the recorded stage times for the stage named "durable sync". The first match is
  // returned.
  for (const auto& t : st.stage_times) {
    if (t.stage == "durable sync") return t.seconds;
  }
  return 0;
}

// Each entry keeps the setting's name and its configured path. also_left_out is kept as text when
// there is any and as null otherwise.
nlohmann::json MissingJson(const std::vector<MissingSidePath>& missing) {
  nlohmann::json a = nlohmann::json::array();
  for (const MissingSidePath& m : missing) {
    // What else the path's absence leaves out, or null when only its own set's data.
    nlohmann::json also = nullptr;
    if (!m.also_left_out.empty()) also = m.also_left_out;
    a.push_back({{"setting", m.setting}, {"path", m.path}, {"also_left_out", also}});
  }
  return a;
}

// `files_written`: the engine's, as the real run writes them (a dry run's mapped back).
void PrintSummary(const TMergeEngine& engine, const char* outcome,
                  const std::vector<std::string>& files_written, std::ostream& out) {
  const MergeStats& st = engine.stats();
  // Prints one set's counts. It is called for the two fixed sets, or once for each set share of a
  // plan.
  auto set = [&](const char* title, const SetStats& s) {
    out << fmt::format(
        "{}:\n"
        "  accounts: {} read, {} written, {} renamed, {} dropped by login age, {} left out "
        "(no character), {} refused\n"
        "  characters: {} read, {} moved, {} renamed, {} dropped as deleted, {} dropped by "
        "age and level, {} unreadable, {} refused\n"
        "  items: {} duplicates removed, {} serials drawn; {} storage files carried\n"
        "  left out with characters or items not carried: {} stall goods, {} market sell "
        "records, {} market gold records, {} time-limited lines\n",
        title, s.accounts_read, s.accounts_written, s.accounts_renamed, s.accounts_login_age,
        s.accounts_no_characters, s.accounts_refused, s.characters_read, s.characters_moved,
        s.characters_renamed, s.characters_deleted, s.characters_age_level, s.characters_unreadable,
        s.characters_refused, s.duplicate_items, s.serials_drawn, s.storage_files,
        s.stall_goods_left_out, s.sell_records_left_out, s.gold_records_left_out,
        s.limit_lines_left_out);
    // Shows at most 20 names, then how many remain. For example, 25 names print 20 names followed
    // by ", ... 5 more".
    auto unnamable = [&](const char* what, const std::vector<std::string>& names) {
      if (names.empty()) return;
      out << fmt::format("  {} not carried: the name cannot name a file: {} (", what, names.size());
      size_t shown = 0;
      for (const std::string& name : names) {
        if (shown == 20) {
          out << fmt::format(", ... {} more", names.size() - shown);
          break;
        }
        out << (shown++ ? ", " : "") << Printable(name);
      }
      out << ")\n";
    };
    unnamable("storage files", s.storage_names_unusable);
    unnamable("guild member and settings files", s.guild_names_unusable);
  };
  out << "merge " << outcome << "\n";
  // Missing side paths are listed right after the outcome line, each with what else its absence
  // left out.
  if (!st.missing_side_paths.empty()) {
    out << "configured side paths that do not exist (skipped):\n";
    for (const MissingSidePath& m : st.missing_side_paths) {
      out << "  " << m.setting << " = " << EscapeControls(m.path);
      if (!m.also_left_out.empty()) out << " (" << m.also_left_out << ")";
      out << "\n";
    }
  }
  const std::vector<PlanStepResult>& steps = engine.plan_steps();
  // With no plan steps the run merged two sets, printed as primary and secondary. A plan prints
  // its steps first, then one block per set share.
  if (steps.empty()) {
    set("primary set", st.primary);
    set("secondary set", st.secondary);
  } else {
    PrintPlanSteps(steps, out);
    for (const PlanSetShare& share : PlanSetShares(steps)) {
      set(("set \"" + EscapeControls(share.name) + "\"").c_str(), *share.stats);
    }
  }
  out << fmt::format("companion links updated: {}\n", st.companion_links_updated);
  out << fmt::format("collisions: {} accounts, {} characters, {} guilds\n",
                     engine.AccountRenames().size(), engine.CharacterRenames().size(),
                     engine.GuildRenames().size());
  out << fmt::format("counters: ItemNumber {} -> {}, ItemNumberEx {} -> {}\n", st.item_number_start,
                     st.item_number_end, st.item_number_ex_start, st.item_number_ex_end);
  // A plan's lines name the set each renamed name came from.
  auto show = [&](const char* title, const Lines& lines, RenameKind kind) {
    if (lines.empty()) return;
    // Origins are paired with lines by position: the i-th rename line takes the i-th origin. A
    // line past the end of origins gets no bracketed set name.
    const std::vector<PlanRename> origins = PlanRenames(steps, kind);
    out << title << ":\n";
    size_t shown = 0;
    for (const auto& l : lines) {
      // At most 20 lines are shown. On the 21st iteration the loop prints how many are hidden
      // instead, so 23 lines give "... 3 more".
      if (++shown > 20) {
        out << fmt::format("  ... {} more\n", lines.size() - 20);
        break;
      }
      const size_t at = shown - 1;
      out << "  " << (at < origins.size() ? "[" + EscapeControls(origins[at].from) + "] " : "")
          << Printable(l) << "\n";
    }
  };
  show("renamed accounts", engine.AccountRenames(), RenameKind::kAccount);
  show("renamed characters", engine.CharacterRenames(), RenameKind::kCharacter);
  show("renamed guilds", engine.GuildRenames(), RenameKind::kGuild);
  // The line about forcing output to disk appears only when at least one file or folder was forced
  // to disk.
  if (st.files_synced > 0 || st.folders_synced > 0) {
    out << fmt::format("forced to disk: {} files, {} folders in {:.3f} s\n", st.files_synced,
                       st.folders_synced, SyncSeconds(st));
  }
  out << "files written:\n";
  for (const auto& f : files_written) out << "  " << EscapeControls(f) << "\n";
}

// The JSON counterpart of PrintSummary. It always carries primary and secondary, and adds "sets"
// only when plan steps exist.
nlohmann::json SummaryJson(const TMergeEngine& engine, const char* outcome,
                           const std::vector<std::string>& files_written) {
  const MergeStats& st = engine.stats();
  nlohmann::json summary = {
      {"outcome", outcome},
      {"primary", SetJson(st.primary)},
      {"secondary", SetJson(st.secondary)},
      {"companion_links_updated", st.companion_links_updated},
      {"account_renames", LinesJson(engine.AccountRenames())},
      {"character_renames", LinesJson(engine.CharacterRenames())},
      {"guild_renames", LinesJson(engine.GuildRenames())},
      {"counters",
       {{"ItemNumber", {{"start", st.item_number_start}, {"end", st.item_number_end}}},
        {"ItemNumberEx", {{"start", st.item_number_ex_start}, {"end", st.item_number_ex_end}}}}},
      {"files_written", files_written},
      {"synced",
       {{"files", st.files_synced}, {"folders", st.folders_synced}, {"seconds", SyncSeconds(st)}}},
      {"missing_side_paths", MissingJson(st.missing_side_paths)}};
  if (!engine.plan_steps().empty()) {
    summary["sets"] = PlanSetsJson(engine.plan_steps(), SetJson, LinesJson);
  }
  return summary;
}

// Writes the HTML report of a completed run: the two sets counted, the save directory (the
// scratch one of a dry run) audited, its paths shown as the real run's.
// A real run's report is written right before the counter file is replaced (`pending`: what the
// run is about to put in place, which the audit reads instead of the disk), so that a report
// that cannot be written fails the run with the counter file as it was.
// `settings`: the run's, folder paths normalised (RunInputs::settings).
void WriteMergeReport(const MergeOptions& o, const TMergeEngine& engine,
                      const TMergeSettings& settings, const DryRunMerge* dry,
                      const std::vector<std::string>& files_written, Host& host,
                      const TMergeEngine::PendingCompletion* pending = nullptr) {
  // A dry run audits its scratch save directory, whose settings DryRunMerge holds. A real run
  // audits the configured one.
  const TMergeSettings& ran = dry ? dry->scratch_settings() : settings;
  DataSetPaths result_paths = DataSetFromSettings(ran, SettingsSet::kSave);
  // A dry run's scratch folder gets no completion record.
  if (dry) result_paths.save_dir.clear();
  // The pending record and counter file let the audit see the completion the run is about to put
  // in place, before it is on disk.
  if (pending) {
    if (!pending->record.empty()) result_paths.pending_record = pending->record;
    result_paths.pending_counters = pending->counter_file;
  }
  VerifyResult audit = VerifyDataSet(result_paths, host);
  if (dry) {
    // The audit's findings and notes name scratch paths, so they are mapped back to the real paths
    // the operator knows.
    for (auto* list : {&audit.findings, &audit.notes}) {
      for (VerifyFinding& f : *list) {
        f.file = dry->RealPath(f.file);
        f.detail = dry->RealPathsIn(f.detail);
      }
    }
  }
  MergeReportInput input;
  input.settings_file = o.settings;
  input.save_path = settings.SavePath;
  input.dry_run = dry != nullptr;
  input.stats = &engine.stats();
  input.account_renames = &engine.AccountRenames();
  input.character_renames = &engine.CharacterRenames();
  input.guild_renames = &engine.GuildRenames();
  input.files_written = files_written;
  // Both source sets are counted from the real settings, in a dry run as well.
  input.primary = CountDataSet(DataSetFromSettings(settings, SettingsSet::kPrimary));
  input.secondary = CountDataSet(DataSetFromSettings(settings, SettingsSet::kSecondary));
  input.result_audit = &audit;
  input.plan_steps = &engine.plan_steps();
  // The report and its temporary file are all this write may change.
  DiskEnv report_file(Fence().AllowReplacedFile(o.report));
  // The sync follows --no-sync, as for the merge's own output.
  WriteOutputFile(report_file, o.report, MergeReportHtml(input), /*sync=*/!o.no_sync);
}

// The operator's files that the command reads besides the sources: no output may be one.
std::vector<std::string> OperatorFiles(const MergeOptions& o) { return {o.settings, o.text_pairs}; }

// "12 and 15", or "12, 15 and 14" for more sets.
std::string SetCharacterCounts(const SampleResult& r) {
  // The two fixed sets come first, then any further sets. With three counts, i=1 takes ", " and
  // i=2 takes " and ". With two counts, i=1 takes " and ", giving "12 and 15".
  std::vector<int64_t> counts = {r.characters[0], r.characters[1]};
  counts.insert(counts.end(), r.more_characters.begin(), r.more_characters.end());
  std::string text;
  for (size_t i = 0; i < counts.size(); ++i) {
    text += (i == 0 ? "" : i + 1 == counts.size() ? " and " : ", ") + std::to_string(counts[i]);
  }
  return text;
}

// Runs in two phases. Any failure in the first try block gives 1 before the engine has started.
// After that, failures give 2, except a rejection by the engine's checks, which gives 1.
int RunMerge(const MergeOptions& o) {
  std::unique_ptr<Clock> clock;
  // The run's inputs, read once: the checks here, the engine's and the report take them.
  std::optional<RunInputs> inputs;
  try {
    // The settings are loaded before --clock is parsed, so a bad settings file is reported ahead
    // of a bad clock.
    TMergeSettings settings = LoadRunSettings(o.settings, o.settings_encoding);
    clock = OperatorClock(o.clock, SystemClock().Now());
    TextPairs pairs;
    if (!o.text_pairs.empty()) {
      // A text-pair file that does not exist is reported here by its path, before the loader runs.
      if (os::TypeOf(o.text_pairs, os::Links::kFollow) == os::EntryType::kMissing) {
        throw Error("找不到文本设置文件: " + o.text_pairs);
      }
      pairs = TextPairs::Load(o.text_pairs, TextPairs::BadLines::kRefuse, o.settings_encoding);
    }
    // The operator's files go into RunInputs so that later checks can refuse an output that would
    // overwrite one of them.
    inputs.emplace(std::move(settings), std::move(pairs), OperatorFiles(o));
    // The scratch folder is checked against the inputs only when --scratch names one.
    if (o.dry_run && !o.scratch.empty()) {
      if (auto message = CheckScratchApart(*inputs, o.scratch)) throw Error(*message);
    }
    // The report path is checked before any merge work, in four ways: its entry type, and its
    // distance from the first sources, from the plan's further sets, and from the settings and
    // operator files.
    if (!o.report.empty()) {
      // A FIFO, a device or a folder, or a folder that is not there, is found before the run.
      if (auto message = OutputFileFault(o.report, "报告文件")) throw Error(*message);
      if (auto message = CheckOutputAwayFromSources(inputs->first(), o.report)) {
        throw Error(*message);
      }
      if (auto message = CheckOutputAwayFromFurtherSets(*inputs, o.report)) {
        throw Error(*message);
      }
      if (auto message =
              CheckExtraOutputApart(inputs->settings(), inputs->operator_files(), o.report)) {
        throw Error(*message);
      }
    }
  } catch (const Error& e) {
    std::cerr << EscapeControls(e.what()) << "\n";
    return kExitInputError;
  }

  // The bar is drawn only for text output on a terminal, so JSON runs and redirected runs get no
  // progress lines.
  CliHost host(!o.json && os::StderrIsTerminal());
  TMergeEngine engine(host, *clock);
  engine.set_durable(!o.no_sync);
  TMergeEngine::Outcome outcome;
  // Lives to the end: a report audits the scratch save directory of a dry run.
  std::unique_ptr<DryRunMerge> dry;
  bool report_written = false;
  // A real run writes its report inside the engine, just before the counter file is replaced. The
  // hook's Error is rethrown with a prefix, so the run fails with the counter file as it was and
  // report_written stays false.
  if (!o.report.empty() && !o.dry_run) {
    engine.set_before_counter_file([&](const TMergeEngine::PendingCompletion& pending) {
      try {
        WriteMergeReport(o, engine, inputs->settings(), nullptr, engine.stats().files_written, host,
                         &pending);
      } catch (const Error& e) {
        throw Error(std::string("无法写入报告: ") + e.what());
      }
      report_written = true;
    });
  }
  try {
    if (o.dry_run) {
      // The dry run's scratch folder is made inside o.scratch, or inside the default location when
      // o.scratch is empty.
      dry = std::make_unique<DryRunMerge>(o.scratch);
      outcome = dry->Start(engine, *inputs);
    } else {
      outcome = engine.StartMerge(*inputs);
    }
  } catch (const Error& e) {
    // Finish clears the progress line first, so the error message starts on a clean line.
    host.Finish();
    std::cerr << "合并出错: " << EscapeControls(e.what()) << "\n";
    return kExitRunError;
  } catch (const std::bad_alloc&) {
    host.Finish();
    std::cerr << "合并出错: 内存不足\n";
    return kExitRunError;
  }
  host.Finish();
  switch (outcome) {
    case TMergeEngine::Outcome::kRejected:
      // A dry run's refusal names the real counter file and save directory, not its scratch.
      for (const auto& m : host.errors()) {
        std::cerr << EscapeControls(dry ? dry->RealPathsIn(m) : m) << "\n";
      }
      return kExitInputError;
    case TMergeEngine::Outcome::kCancelled:
      std::cerr << "合并已取消\n";
      return kExitRunError;
    case TMergeEngine::Outcome::kCompleted:
      // A stop asked for after the run's last checkpoint (the counter file was being replaced):
      // the run went on to its end, and the operator learns why it did not stop.
      if (host.IsTerminating()) std::cerr << "too late to cancel: the run completes\n";
      break;
  }
  // Copied so that a dry run's scratch paths can be mapped to real ones without changing the
  // engine's stats.
  std::vector<std::string> files_written = engine.stats().files_written;
  if (dry) {
    for (auto& f : files_written) f = dry->RealPath(f);
  }
  if (o.json) {
    nlohmann::json summary = SummaryJson(engine, "completed", files_written);
    if (dry) summary["dry_run"] = true;
    std::cout << summary.dump(2) << "\n";
  } else {
    if (dry) std::cout << kDryRunMarker << "\n";
    // PrintSummary shows the missing side paths right after its first line.
    PrintSummary(engine, "completed", files_written, std::cout);
  }
  // A dry run, or a real run whose hook did not write the report, writes it here after the summary
  // is printed.
  if (!o.report.empty() && !report_written) {
    try {
      WriteMergeReport(o, engine, inputs->settings(), dry.get(), files_written, host);
    } catch (const Error& e) {
      host.Finish();
      std::cerr << "无法写入报告: " << EscapeControls(e.what()) << "\n";
      return kExitRunError;
    } catch (const std::bad_alloc&) {
      host.Finish();
      std::cerr << "无法写入报告: 内存不足\n";
      return kExitRunError;
    }
    host.Finish();
  }
  // The report path line is left out in JSON mode, so that standard output stays one JSON object.
  if (!o.report.empty() && !o.json) std::cout << "report: " << EscapeControls(o.report) << "\n";
  return kExitCompleted;
}

}  // namespace

// Option targets live in shared_ptr objects owned by the callbacks, so they outlive this function.
// exit_code is captured by reference and must outlive the parse.
void AddMergeCommands(CLI::App& app, int& exit_code) {
  auto merge_options = std::make_shared<MergeOptions>();
  CLI::App* merge =
      app.add_subcommand("merge", "Merge a primary and a secondary set into one save directory");
  merge->add_option("--settings", merge_options->settings, "RUN.ini with [Path] and [Merge]")
      ->required()
      ->check(NonEmptyPath());
  merge
      ->add_option("--text-pairs", merge_options->text_pairs,
                   "text-pair file (\"%s|<==|%s\" lines)")
      ->check(NonEmptyPath());
  AddSettingsEncodingOption(*merge, merge_options->settings_encoding);
  auto clock_text = std::make_shared<std::string>();
  CLI::Option* clock_option = merge->add_option(
      "--clock", *clock_text,
      "fixed \"now\": \"YYYY-MM-DD HH:MM:SS\" (from 1990-01-01 to one day after the system clock)");
  merge->add_flag("--json", merge_options->json, "print the summary as one JSON object");
  merge->add_flag("--dry-run", merge_options->dry_run,
                  "compute and report everything, but change nothing in the save directory or "
                  "beside the counter file (the run goes into a scratch folder that is deleted)");
  merge
      ->add_option("--scratch", merge_options->scratch,
                   "dry run: folder to make the scratch folder in (default: $TMPDIR); it needs "
                   "room for the merged databases")
      ->check(NonEmptyPath());
  merge->add_flag("--no-sync", merge_options->no_sync,
                  "do not force the result to disk before reporting completion (scratch runs and "
                  "tests only: a crash soon after may lose part of the result)");
  merge
      ->add_option("--report", merge_options->report,
                   "also write an HTML report of the run and an audit of its result")
      ->check(NonEmptyPath());
  merge->callback([merge_options, clock_text, clock_option, &exit_code] {
    // An empty --clock is a mistake, not "now": only a missing option means the system clock.
    if (clock_option->count() > 0) merge_options->clock = *clock_text;
    exit_code = RunMerge(*merge_options);
  });

  auto gen_options = std::make_shared<SampleOptions>();
  CLI::App* gen = app.add_subcommand("gen", "Write two generated sample servers");
  gen->add_option("--out", gen_options->out_dir, "folder to write into")
      ->required()
      ->check(NonEmptyPath());
  // --accounts is limited to 0..10,000,000 and --sets to 2..kMaxPlanSets.
  gen->add_option("--accounts", gen_options->accounts, "accounts per set")
      ->check(CLI::Range(0, 10000000));
  gen->add_option("--seed", gen_options->seed, "seed of the generator");
  gen->add_option("--sets", gen_options->sets,
                  "how many servers (2 to 64): from 3 on, a plan of them in run.ini")
      ->check(CLI::Range(2, static_cast<int>(kMaxPlanSets)));
  gen->add_flag("--awkward-names", gen_options->awkward_names,
                "add characters and guilds named aux, Con.x, a:b, x?y, CONIN$, COM1 and the like");
  // The folder and the free room are checked before anything is generated. Either failure sets 1
  // and writes nothing.
  gen->callback([gen_options, &exit_code] {
    if (auto message = CheckSampleFolder(gen_options->out_dir)) {
      std::cerr << EscapeControls(*message) << "\n";
      exit_code = kExitInputError;
      return;
    }
    if (auto message = CheckRoomForSample(*gen_options)) {
      std::cerr << EscapeControls(*message) << "\n";
      exit_code = kExitInputError;
      return;
    }
    try {
      SampleResult r = GenerateSampleServers(*gen_options);
      // The printed merge command includes the generated clock, so repeating it uses the same
      // fixed "now".
      std::cout << fmt::format(
          "wrote {} sets: {} characters\nsettings: {}\ntext pairs: {}\n"
          "merge them with:\n  zunmerge merge --settings {} --text-pairs {} --clock \"{}\"\n",
          gen_options->sets == 2 ? "two" : std::to_string(gen_options->sets), SetCharacterCounts(r),
          r.run_ini, r.text_pairs, r.run_ini, r.text_pairs, r.clock);
      exit_code = 0;
    } catch (const Error& e) {
      std::cerr << EscapeControls(e.what()) << "\n";
      exit_code = kExitRunError;
    }
  });

  auto demo_options = std::make_shared<SampleOptions>();
  // demo's default folder is a relative path, so it is made in the current directory.
  demo_options->out_dir = "zunmerge-demo";
  CLI::App* demo = app.add_subcommand("demo", "Generate two sample servers and merge them");
  demo->add_option("--out", demo_options->out_dir, "folder to write into")->check(NonEmptyPath());
  demo->add_option("--accounts", demo_options->accounts, "accounts per set")
      ->check(CLI::Range(0, 10000000));
  demo->callback([demo_options, &exit_code] {
    if (auto message = CheckSampleFolder(demo_options->out_dir)) {
      std::cerr << EscapeControls(*message) << "\n";
      exit_code = kExitInputError;
      return;
    }
    if (auto message = CheckRoomForSample(*demo_options)) {
      std::cerr << EscapeControls(*message) << "\n";
      exit_code = kExitInputError;
      return;
    }
    try {
      SampleResult r = GenerateSampleServers(*demo_options);
      std::cout << fmt::format("generated two sample servers in {} ({} and {} characters)\n",
                               demo_options->out_dir, r.characters[0], r.characters[1]);
      // The demo merge uses the sample's run.ini, text pairs and clock, with every other option at
      // its default: text output, a real run, output forced to disk, and no report.
      MergeOptions m;
      m.settings = r.run_ini;
      m.text_pairs = r.text_pairs;
      m.clock = r.clock;
      // RunMerge's result becomes demo's exit code. RunMerge prints its own errors, so this catch
      // handles failures in generation.
      exit_code = RunMerge(m);
    } catch (const Error& e) {
      std::cerr << EscapeControls(e.what()) << "\n";
      exit_code = kExitRunError;
    }
  });
}

}  // namespace zun
