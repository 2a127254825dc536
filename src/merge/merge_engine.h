// TMergeEngine: the one object that carries out merges, for the life of its host (the window or
// one command-line process). It owns the collision lists, the two serial counters, the companion
// list, the side lists of both sets, the sell-off collections and the text-pair list. Every run
// starts with the lists empty, the name draws from their start and the counters as a fresh
// process has them (or as read from the counter file), so that a window's second run writes the
// bytes a command line run writes; the lists stay readable after the run for the report viewer.
//
// The run works on the caller's thread; only the merged databases hand their batched writes to a
// writer thread of their own (see the stores). Progress, status texts, pending events,
// cancellation and message boxes go through the Host.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "db/hum_db.h"
#include "db/id_db.h"
#include "db/mud_util.h"
#include "db/records.h"
#include "db/serial_counters.h"
#include "db/zun_db.h"
#include "merge/checks/checked_run.h"
#include "merge/merge_stats.h"
#include "merge/plan_fold.h"
#include "merge/run_record.h"
#include "merge/settings.h"
#include "sidedata/guilds.h"
#include "sidedata/held_folder.h"
#include "sidedata/limit_items.h"
#include "sidedata/market.h"
#include "sidedata/paid_list.h"
#include "sidedata/stall_goods.h"
#include "sidedata/text_merge.h"
#include "util/checkpoints.h"
#include "util/clock.h"
#include "util/env.h"
#include "util/held_files.h"
#include "util/host.h"
#include "util/random.h"
#include "util/source_snapshot.h"
#include "util/text_file.h"

namespace zun {

// What a plan holds in memory of a result between two steps: its three databases, its
// unlimited-storage folder and its guild folder (each when the result has it).
struct HeldResult {
  std::shared_ptr<HeldDatabase> id, hum, zun;
  std::shared_ptr<HeldFolder> storage, guilds;
};

// One entry of the companion list: a secondary character that got a new name and is bound to
// another character of its account.
struct TCompanionRenameEntry {
  std::string NewName;      // cut to 14 bytes
  std::string OldName;      // cut to 14 bytes
  std::string AccountName;  // cut to 10 bytes
};

class TMergeEngine {
 public:
  enum class Outcome {
    kRejected,   // an input check failed, or another run holds the save directory; its message
                 // went to Host::ShowError; or the operator chose not to go on without the
                 // configured side paths that do not exist (Host::Ask); nothing deleted
    kCompleted,  // the run went through every stage, the joined side files were written, the
                 // sources held still, the output is on disk and the completion record written
    kCancelled,  // the host was terminating at a checkpoint (any stage up to the counter file's
                 // replacement): nothing further was written, no completion record, the counter
                 // file untouched; at one of the checks before the earlier result's removal,
                 // nothing deleted either
  };

  TMergeEngine(Host& host, const Clock& clock);
  ~TMergeEngine();

  // The merge command (without saving the window's path settings, which is the window's part):
  // validates, asks the host whether to go on without the configured side paths that do not
  // exist (Host::Ask, only when there are some), locks the save directory (os::FolderLock: one run
  // per save directory, in this process or another), removes the earlier result there as a whole
  // (merge/save_folder.h), marks the folder as a run under way, notes how the sources look,
  // prepares the counters, runs, writes the joined side files, forces the output to disk, checks
  // that no source changed meanwhile, and only then replaces the counter file and writes the
  // completion record. Errors that end the run (a source that changed included) are thrown as
  // zun::Error after the run's files were closed; the lock ends with the call. A run that ends
  // before the counter file's replacement (an error, a cancel) leaves the counter file as it was.
  //
  // Every stage, from the input checks on, passes checkpoints (see util/checkpoints.h): the
  // host's pending events are handed over every few tens of milliseconds, the status line names
  // the stage, and a host that is terminating cancels the run at the next one. The last checkpoint
  // comes right before the counter file is replaced; a host that asks to stop after it sees the run
  // complete.
  //
  // The checks are one walk (merge/checks/checked_run.h) of the inputs: the settings with the
  // engine's text pairs and operator files (InputsOf). From there on the run goes by the checked
  // run, never by the raw settings again. `scope` kOutputs: the sources were checked by a walk of
  // the same inputs before (a dry run's scratch run, see verify/dry_run.h).
  Outcome StartMerge(TMergeSettings settings);
  Outcome StartMerge(RunInputs inputs, CheckScope scope = CheckScope::kAll);

  // The inputs of a run of `settings`: with the text pairs (text_pairs()) and the operator files
  // (set_operator_files) the engine holds.
  RunInputs InputsOf(TMergeSettings settings) const;

  // The checks of the paths in order (CheckScope::kPaths): the checked run, or nullopt when one
  // refused (its message went to Host::ShowError). The status line names the check under way;
  // every check passes checkpoints, and throws Cancelled at one where the host is terminating.
  std::optional<CheckedRun> CheckPaths(RunInputs inputs);

  // Durable completion (on by default): before a run reports completion, every file it wrote,
  // the folders it wrote into and the counter file are forced to stable storage. Off only for
  // scratch runs and tests (the command line's --no-sync).
  void set_durable(bool durable) { durable_ = durable; }
  // The completion record (on by default): a completed run's last write is zunmerge-run.json in
  // the save directory (see merge/run_record.h). The dry run writes none.
  void set_write_record(bool write) { write_record_ = write; }
  // The files the host reads besides the sources (the command line's settings and text-pair
  // files): no output of a run may be one of them.
  void set_operator_files(std::vector<std::string> files) { operator_files_ = std::move(files); }

  // What a completed run is about to put in place, once everything else is written and on disk:
  // its completion record (empty without one) and the counter file's new bytes.
  struct PendingCompletion {
    const std::string& record;
    const std::string& counter_file;
  };
  // Called after the run's last checkpoint, right before the counter file is replaced: the last
  // write that may still fail the run with the counter file as it was (the command line's
  // report). What it throws ends the run as any error does.
  void set_before_counter_file(std::function<void(const PendingCompletion&)> call) {
    before_counter_file_ = std::move(call);
  }

  // One step of a plan of several sets (merge/plan_fold.h), made as a separate run of that pair
  // would make it, on a fresh engine (fresh serial counters unless given, fresh name draws): the
  // stages and the joined side files into the step's save folder, which it makes when missing.
  // The plan checked the inputs, holds the lock and noted the sources. A step before the last
  // makes its result in memory (`result`, and the plan's os::HeldFiles for its save folder),
  // writes no counter file and no completion record; the last step completes the run as
  // StartMerge does, with the plan's sources, counter file and record.
  struct PlanStep {
    TMergeSettings settings;  // the step's two sets and its save folder
    // The rename lines of the steps before, written ahead of this step's own.
    Lines account_renames, character_renames, guild_renames;
    // The last step only: the sources and the counter file as the plan found them, what is done
    // before the completion (the results of the steps before let go), and the plan's record
    // made of the step's own.
    const SourceSnapshot* sources = nullptr;
    SourceSnapshot setup_file;
    // The step's primary databases when they are the result of the step before, held in memory
    // instead of read from files; and, for a step before the last, where the step's own merged
    // databases are held instead of written.
    HeldResult primary, result;
    // The small files of the steps before the last, held in memory at their scratch folders
    // (util/held_files.h): the step reads and writes them there, the disk below the rest.
    os::HeldFiles* small_files = nullptr;
    std::function<void()> before_completion;
    std::function<std::string(std::string step_record)> record;
  };
  // False when the run was cancelled. Throws as StartMerge does.
  bool RunPlanStep(PlanStep step);
  // The steps of the last run when it was a plan of more than two sets, in order (else empty).
  const std::vector<PlanStepResult>& plan_steps() const { return plan_steps_; }

  const Lines& AccountRenames() const { return account_renames_; }
  const Lines& CharacterRenames() const { return character_renames_; }
  const Lines& GuildRenames() const { return guild_renames_; }
  const std::vector<TCompanionRenameEntry>& CompanionRenames() const { return companions_; }
  SerialCounters& counters() { return counters_; }
  TextPairs& text_pairs() { return text_pairs_; }
  const MergeStats& stats() const { return stats_; }

 private:
  struct RunState;  // the open files and stores of the run under way
  class UseEnv;     // makes an Env the run's (env_) for its own life
  enum class Set { kPrimary = 0, kSecondary = 1 };

  // The side entries a character takes along: claimed while the character is prepared, and
  // carried into the result only once the merged databases took the character. A character the
  // merged databases refuse carries none of them, and its draws are taken back from the lines
  // they rewrote (ReleaseClaims).
  struct Claims {
    std::vector<size_t> stall_goods;        // positions in the set's stall list
    std::vector<size_t> limit_lines;        // time-limited lines its draws rewrote
    std::vector<std::string> limit_before;  // those lines' text before, parallel to limit_lines
    std::vector<size_t> market[2];          // secondary sell and gold records (SellOffMarket::File)
  };

  // StartMerge after its checkpoints began; throws Cancelled at one of the checks before the
  // earlier result's removal where the host is terminating.
  Outcome StartChecked(RunInputs inputs, CheckScope scope);
  // How the checks tell the host of their progress: the status line and the checkpoints.
  CheckProgress ChecksProgress();
  // The run, stage after stage, up to its reports; throws Cancelled at a checkpoint where the
  // host is terminating, after the common ending closed the run's files.
  void RunMerge();
  // The stages of RunMerge that are not a pass or a side-data step of their own.
  void StartRunState();         // fresh run state and side lists, nothing read yet
  void ReadAccountHeaders();    // both ID.DB headers (kept open for the passes), and progress
  void LoadSideLists();         // time-limited, stall and paid lists of both sets
  void OpenDatabases();         // the merged databases and the primary character databases
  void OpenSecondarySources();  // the secondary character databases in place of the primary
  // After the secondary pass: lets go of the source databases (their name indexes), the storage
  // folder listings and the storage owners, which no later stage reads.
  void ReleaseSources();
  void SaveMarketFiles();  // the merged market files, uncarried records left out
  // The account database of set 0 (primary) or 1 (secondary).
  const std::string& IdPath(int set) const {
    return set == 0 ? settings_.PrimaryIdPath : settings_.SecondlyIdPath;
  }
  // Whether that account database is there: a held one once created, else the file.
  bool AccountsThere(int set) const;
  // Flushes and closes the merged databases, checked; the first failure is thrown after all
  // three were tried.
  void CloseMergedDatabases();
  void CloseRun();
  void WriteJoinedSideFiles();
  // The files below the save directory that this run wrote, each once, relative to it.
  std::vector<std::string> RunFilesRelative() const;
  // The run and its completion (run_completion.cc); false when it was cancelled (the main window
  // was closed, nothing further written).
  bool RunToCompletion(const SourceSnapshot& sources);
  // The same for a plan of more than two sets: every step on an engine of its own
  // (merge/plan_fold.cc).
  bool RunPlanToCompletion(const SourceSnapshot& sources);
  // The plan's result from its last step's engine: the step's share, the counters, the rename
  // lists of every step, and the summary (the last step's, with `kept`'s counters at the start,
  // missing side paths and the sums of every step).
  void TakeLastStep(TMergeEngine& engine, const PlanStep& step, const std::string& merged_names,
                    const std::string& set_name, const MergeStats& kept);
  // The end of a run whose stages all went through: writes the joined side files, forces the
  // output to disk, checks the sources, digests the files for the record, passes the last
  // checkpoint, replaces the counter file and writes the completion record.
  void CompleteRun(const SourceSnapshot& sources);
  // Forces what the run wrote to stable storage (see set_durable).
  void SyncRunOutput(const std::vector<std::string>& relative_files);
  // The counter file's path relative to the save directory when it lies there, else "".
  std::string CounterFileRelative() const;
  // The size and digest of a file the run wrote (relative to the save directory), as its writer
  // noted them in the run's book of written digests; throws zun::Error when none did.
  RunRecordFile WrittenDigest(const std::string& relative) const;
  // The counter file's bytes with both counters of the run, unless somebody else changed it
  // since the run started (then zun::Error).
  std::string CounterFileBytes();
  // Replaces the counter file with those bytes in one step, unless somebody else changed it
  // meanwhile.
  void ReplaceCounterFile(const std::string& bytes);

  // Account passes.
  void AccountPass(Set set);
  bool FindFreeAccountName(TAccountRecord& record, std::string& new_name);
  // `origin`: where the record was read, for a held result, or nullptr.
  void StoreAccount(const TAccountRecord& record, SetStats& stats, const RecordOrigin* origin);

  // Character stages.
  bool TransferPrimaryCharacters(const std::string& account_name);
  void TransferSecondaryCharacters(const std::string& account_name,
                                   const std::string& new_account_name);
  // The characters the source Hum.DB files under the account (its name lower-cased in ASCII, as
  // servers store it).
  std::vector<TQuickIDEntry> ListSourceCharacters(const std::string& account_name);
  // Where a character's two records have their bytes, for a held result.
  struct CharacterOrigins {
    RecordOrigin index, data;
  };
  // With `origins`, also where the character's records have their bytes.
  bool ReadCharacter(const TQuickIDEntry& entry, TCharDataRecord& data, TCharIndexRecord& index,
                     CharacterOrigins* origins);
  bool DropByFilters(const TCharDataRecord& data, const TCharIndexRecord& index, SetStats& stats);
  std::string FindFreeCharacterName(const std::string& name);
  // Answers whether both merged databases took the character; `origins` as ReadCharacter found
  // them, or nullptr.
  bool StoreCharacter(const TCharIndexRecord& index, TCharDataRecord& data, SetStats& stats,
                      const CharacterOrigins* origins);
  // The character reached the result: what it claimed is carried. In a set whose serials stay,
  // the time-limited lines of the serials its items hold are carried too.
  void CarryClaims(Set set, const Claims& claims, TCharDataRecord& data,
                   const std::string& storage_source, std::string& storage_bytes);
  // The merged databases refused the character: the time-limited lines its draws rewrote get
  // their text back and wait for the item that holds their serial, as if it never was drawn.
  // Its claimed stall goods and market records stay uncarried.
  void ReleaseClaims(Set set, Claims& claims);
  // Whether the items of a set take fresh serials in this run.
  bool Renumbers(Set set) const { return set == Set::kSecondary || settings_.boRenumberItems; }

  // Items.
  void RemoveDuplicateItems(TCharDataRecord& record, SetStats& stats);
  // Renumbers the four item groups, the storage file's items (read from storage_source into
  // storage_bytes, when storage_source is not empty) and the stall goods the character claimed.
  void RenumberItemSerials(TCharDataRecord& record, Set set, const std::string& storage_source,
                           std::string& storage_bytes, Claims& claims, SetStats& stats);
  // Hands out a fresh serial for an item of the set, keeping the time-limited list in step; the
  // line it rewrote goes into claims.
  int32_t DrawSerial(int32_t old_serial, Set set, Claims& claims, SetStats& stats);
  // Loads both sets' market files: primary records only of sellers the primary pass moved.
  void LoadMarket();
  // The unlimited-storage file of the character `char_name` that the run copies to
  // `target_name` in the save directory: its native path in the set's folder, or "" when the
  // folder is not given, the name cannot build a path, the file does not exist, or the copy
  // cannot be made (see StorageTarget). A file that is not copied is not read: its items draw
  // no serials and no time-limited line follows them.
  std::string StorageSource(Set set, const std::string& char_name, const std::string& target_name);
  // The native path of the storage copy named `target_name` in the save directory, or "" when
  // the name cannot build a path or the save directory has no storage folder (it is made only
  // when the primary storage folder is given).
  std::string StorageTarget(const std::string& target_name);
  // The bytes of the storage file `source` (a path StorageSource gave); throws zun::Error when it
  // cannot be read. While the run's storage folder is held, also notes where they come from.
  std::string ReadStorage(const std::string& source);
  // Copies the storage file of a character the merged databases took (the renumbered bytes when
  // `renumbered`; else the source's bytes, read into `storage_bytes` when it is still empty, for
  // CarryClaims to use too); nothing when `source` is "".
  void CarryStorage(const std::string& source, std::string& storage_bytes, bool renumbered,
                    const std::string& target_name, SetStats& stats);

  void ApplyCompanionRenames();
  void WriteRenameReports();
  // A file of the run's summary (and of its completion record when below the save directory).
  void NoteWritten(const std::string& path) {
    stats_.files_written.push_back(path);
    run_files_.push_back(path);
  }

  Host& host_;
  // What the run under way does to files: every loader, writer and store of the run is handed
  // it. A run makes its own (a DiskEnv fenced to the run's outputs; a plan's step holds its small
  // files in memory over one) and clears this when it ends; nullptr between runs.
  Env* env_ = nullptr;
  // Every stage's pace of event hand-overs and its cancel checks.
  Checkpoints checkpoints_{host_};
  const Clock& clock_;
  Random random_;
  SerialCounters counters_;

  Lines account_renames_;
  Lines character_renames_;
  Lines guild_renames_;
  std::vector<TCompanionRenameEntry> companions_;

  LimitItemList limit_items_[2];
  StallList stalls_[2];
  PaidList paid_lists_[2];
  SellOffMarket market_;
  // The time-limited line that the draw of each secondary sell and gold record rewrote, or
  // kNoLine; parallel to the market's secondary records.
  static constexpr size_t kNoLine = static_cast<size_t>(-1);
  std::vector<size_t> market_limit_lines_[2];
  GuildMerge guilds_;
  TextPairs text_pairs_;
  std::vector<std::string> operator_files_;
  std::function<void(const PendingCompletion&)> before_counter_file_;
  TextMerge text_merge_;

  TMergeSettings settings_;
  // The checked inputs of the run under way (not of a plan's step, whose settings_ are its own).
  std::optional<RunInputs> inputs_;
  MergeStats stats_;
  bool durable_ = true;
  bool write_record_ = true;
  // Every file the run wrote (native paths, in order, repeats possible) beyond the guild and
  // text-file stages' own lists: the merged databases, storage copies, reports, side files.
  std::vector<std::string> run_files_;
  // The counter file as the run found it: the run rewrites it only if nobody else did meanwhile.
  SourceSnapshot setup_file_;
  std::unique_ptr<RunState> run_;
  // A plan's steps, and the last step's maker of the plan's completion record.
  std::vector<PlanStepResult> plan_steps_;
  std::function<std::string(std::string)> plan_record_;
  // A plan step's held databases (see PlanStep).
  HeldResult held_primary_, held_result_;
};

}  // namespace zun
