/*
 * Runs the check and repair subcommands for one character data file. The parser stores the
 * operator's words in shared objects, and each subcommand's callback passes them to RunCheck or
 * RunRepair, whose integer result becomes the process's exit code. RunCheck probes the path itself
 * before CheckCharacterData reads it, so that a folder, a special file or an unreadable file is
 * reported with its own reason. It then maps the check's outcome to a message and a code.
 * RunRepair validates the clock text, the output folder and the output files before
 * RepairCharacterData writes anything, then prints counts of the records kept and dropped.
 */
#include "check_repair.h"

#include <fmt/format.h>

#include <iostream>
#include <memory>
#include <optional>
#include <string>

#include "db/records.h"
#include "path_option.h"
#include "repair/check_repair.h"
#include "util/catalog.h"
#include "util/clock.h"
#include "util/date_stamp.h"
#include "util/disk_env.h"
#include "util/error.h"
#include "util/gbk.h"
#include "util/host.h"
#include "util/os.h"
#include "util/output_path.h"

namespace zun {
namespace {

// Exit codes. An invalid record and bad input both use 1, so a caller tells them apart only by
// which subcommand ran. Code 2 covers a missing or unreadable source and every other failure.
constexpr int kExitClean = 0;
constexpr int kExitInvalidRecord = 1;
constexpr int kExitInputError = 1;
constexpr int kExitFileError = 2;

// Turns the check's reason into a sentence in `lang`. Only kLevelWithoutAccount carries a number,
// the record's level. A reason value outside the listed cases gives an empty string.
std::string ReasonText(const CheckResult& r, Lang lang) {
  switch (r.reason) {
    case InvalidReason::kEmptyCharName:
      return std::string(Tr(lang, "empty character name"));
    case InvalidReason::kLevelWithoutAccount:
      return TrFormat(lang, "level {level} without an account name", fmt::arg("level", r.level));
    case InvalidReason::kCutShort:
      return std::string(Tr(lang, "the file ends in it"));
  }
  return {};
}

// Why the file at `path`, which is there, cannot be opened for reading; nullopt when it can.
std::optional<std::string> OpenFault(const std::string& path, Lang lang) {
  // Opening is tried first, so a readable path costs no type lookup. The entry type is asked for
  // only to explain a failed open.
  if (os::File::Open(path, os::File::Mode::kRead)) return std::nullopt;
  const auto path_arg = fmt::arg("path", path);
  switch (os::TypeOf(path, os::Links::kFollow)) {
    case os::EntryType::kFolder:
      return TrFormat(lang, "cannot open the file: {path} (it is a folder)", path_arg);
    case os::EntryType::kSpecial:
      return TrFormat(
          lang,
          "cannot open the file: {path} (not a regular file: a FIFO, device or other special file)",
          path_arg);
    // A regular file that still failed to open, or any other entry type, falls back to the
    // system's last error text.
    default:
      // The system's own reason (no permission, ...).
      return TrFormat(lang, "cannot open the file: {path} ({reason})", path_arg,
                      fmt::arg("reason", os::LastErrorText()));
  }
}

// Returns 0 when the file is clean, 1 when it holds an invalid record, and 2 for every failure to
// name, find or read the file. Only the clean and invalid outcomes print to standard output.
int RunCheck(const std::string& path, Lang lang) {
  if (path.empty()) {
    std::cerr << Tr(lang, "no file given") << "\n";
    return kExitFileError;
  }
  // A missing path skips the open probe and goes straight to CheckCharacterData, so the check
  // itself decides how a missing file is reported.
  if (os::TypeOf(path, os::Links::kFollow) != os::EntryType::kMissing) {
    if (std::optional<std::string> fault = OpenFault(path, lang)) {
      // The fault quotes the path, which may hold control characters. They are escaped before
      // reaching the terminal.
      std::cerr << EscapeControls(*fault) << "\n";
      return kExitFileError;
    }
  }
  CheckResult r;
  try {
    // An Error thrown while reading ends the check with code 2 and the error's own text.
    r = CheckCharacterData(path, lang);
  } catch (const Error& e) {
    std::cerr << EscapeControls(e.what()) << "\n";
    return kExitFileError;
  }
  switch (r.outcome) {
    case CheckOutcome::kNothing:
      std::cerr << EscapeControls(
                       TrFormat(lang, "the file does not exist: {path}", fmt::arg("path", path)))
                << "\n";
      return kExitFileError;
    case CheckOutcome::kClean:
      std::cout << Tr(lang, "No errors found!") << "\n";
      return kExitClean;
    case CheckOutcome::kInvalid:
      std::cout << TrFormat(lang,
                            "Zun.DB holds invalid data: write a repaired copy with zunmerge "
                            "repair {path} [--out DIR]",
                            fmt::arg("path", path))
                << "\n";
      // A fault found together with the invalid record is printed before the record's details.
      if (r.fault) std::cout << r.fault->text << "\n";
      // A file cut short inside a record has no complete record to point at, so the record, offset
      // and name line is left out for kCutShort.
      if (r.reason != InvalidReason::kCutShort) {
        // RecordOffset derives the byte offset from the record number and the fixed record size
        // TCharDataRecord::kSize. The name goes through Printable because a record's bytes need
        // not be printable text.
        std::cout << TrFormat(lang,
                              "first invalid record: number {record} (at byte {offset}), "
                              "character \"{name}\": {reason}",
                              fmt::arg("record", r.record),
                              fmt::arg("offset", RecordOffset(TCharDataRecord::kSize, r.record)),
                              fmt::arg("name", Printable(r.char_name)),
                              fmt::arg("reason", ReasonText(r, lang)))
                  << "\n";
      }
      return kExitInvalidRecord;
    case CheckOutcome::kNotCharacterData:
      // The message for this outcome comes from r.fault, prefixed with the path.
      std::cerr << EscapeControls(path + ": " + r.fault->text) << "\n";
      return kExitFileError;
  }
  // Reached only if the outcome holds a value outside the listed cases.
  return kExitFileError;
}

// Filled in by the parser. `out` stays empty when --out is absent, and NonEmptyPath refuses an
// empty value for `path` or `out` when one is given.
struct RepairOptions {
  std::string path;
  std::string out;
  std::optional<std::string> clock;  // nullopt: the system clock
  bool no_sync = false;
};

// Returns 1 for a bad clock or a refused output location, both found before anything is written.
// Returns 2 when the repair itself throws, and 0 once the repaired files are written and the
// counts are printed.
int RunRepair(const RepairOptions& o) {
  std::unique_ptr<Clock> clock;
  try {
    // The system's current time is read once and passed in as the reference against which --clock
    // text is judged.
    clock = OperatorClock(o.clock, SystemClock().Now());
  } catch (const Error& e) {
    std::cerr << EscapeControls(e.what()) << "\n";
    return kExitInputError;
  }
  // Without --out the files go beside the program. WithSeparator lets the file names below be
  // appended directly.
  std::string folder = o.out.empty() ? os::ProgramDir() : o.out;
  folder = os::WithSeparator(folder);
  // The output folder and the two files written in it are folders and regular files or absent:
  // a FIFO or device there is refused before anything is deleted or written.
  std::optional<std::string> fault = OutputFolderFault(folder, "输出目录");
  // Each file is checked only while no fault has been found and the folder exists. When the folder
  // is absent, the folder check's verdict stands and no file check runs.
  for (const char* name : {"Zun.db", "Hum.db"}) {
    if (!fault && os::DirExists(folder)) fault = OutputFileFault(folder + name, "输出文件");
  }
  if (fault) {
    std::cerr << EscapeControls(*fault) << "\n";
    return kExitInputError;
  }

  NullHost host;
  RepairResult r;
  try {
    // The DiskEnv is fenced by RepairFence(folder), which limits what this repair may change on
    // disk. It exists only for the duration of the repair call.
    DiskEnv files(RepairFence(folder));
    // !o.no_sync asks the repair to force its output to disk before returning, as the --no-sync
    // help text describes.
    r = RepairCharacterData(o.path, folder, StoreEnv{clock.get(), &host, &files}, !o.no_sync);
  } catch (const Error& e) {
    std::cerr << "修复出错: " << EscapeControls(e.what()) << "\n";
    return kExitFileError;
  }
  // The two success lines differ only in that the second names the folder given with --out.
  if (o.out.empty()) {
    std::cout << "修复成功,修复后的Zun.DB和Hum.DB保存在程序相同的目录中\n";
  } else {
    std::cout << "修复成功,修复后的Zun.DB和Hum.DB保存在 " << EscapeControls(folder) << "\n";
  }
  // dropped() is printed as the total, followed by the count for each reason.
  std::cout << fmt::format(
      "records: {} read, {} kept, {} dropped ({} deleted, {} empty character name, {} empty "
      "account name, {} duplicate name)\n",
      r.records_read, r.kept, r.dropped(), r.dropped_deleted, r.dropped_empty_char_name,
      r.dropped_empty_account, r.dropped_duplicate_key);
  // A source cut short still ends in success, with CutShortSummary printed after the counts.
  if (r.cut_short) std::cout << CutShortSummary(r) << "\n";
  return kExitClean;
}

}  // namespace

// The option targets live in shared_ptr objects captured by the callbacks, so they outlive this
// function and stay valid through app.parse. exit_code and lang are captured by reference, and
// lang is read only when the check callback runs.
void AddCheckRepairCommands(CLI::App& app, int& exit_code, const Lang& lang) {
  auto check_path = std::make_shared<std::string>();
  CLI::App* check = app.add_subcommand(
      "check", "Check a character data database (Zun.DB) for records a merge cannot handle");
  check->add_option("ZUN.DB", *check_path, "the Zun.DB to check")->required();
  check->callback([check_path, &exit_code, &lang] { exit_code = RunCheck(*check_path, lang); });

  auto options = std::make_shared<RepairOptions>();
  CLI::App* repair = app.add_subcommand(
      "repair", "Write a cleaned copy of a Zun.DB as DIR/Zun.db with a matching DIR/Hum.db");
  repair->add_option("ZUN.DB", options->path, "the Zun.DB to repair (only read)")
      ->required()
      ->check(NonEmptyPath());
  repair->add_option("--out", options->out, "output folder (default: the program's folder)")
      ->check(NonEmptyPath());
  auto clock_text = std::make_shared<std::string>();
  CLI::Option* clock_option = repair->add_option(
      "--clock", *clock_text,
      "fixed \"now\": \"YYYY-MM-DD HH:MM:SS\" (from 1990-01-01 to one day after the system clock)");
  repair->add_flag(
      "--no-sync", options->no_sync,
      "do not force the output to disk before reporting success (scratch runs, tests)");
  repair->callback([options, clock_text, clock_option, &exit_code] {
    // --clock is copied only when it appeared on the command line, so an empty --clock value is
    // kept as given text rather than meaning the system clock.
    if (clock_option->count() > 0) options->clock = *clock_text;
    exit_code = RunRepair(*options);
  });
}

}  // namespace zun
