// The inputs of a merge run, read once: the settings with their folder paths normalised, every
// set of the run, the text pairs of every step, the files the host reads besides the sources, and
// what a run of each pair of sets reads. Every check of the run takes what it needs from here
// instead of converting the settings again.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "merge/settings.h"
#include "sidedata/text_merge.h"

namespace zun {

// A path setting with the key that names it ("PrimaryGuildPath").
struct NamedPath {
  std::string setting;
  std::string path;
};

// What the run of two sets reads: the first two sets of the run, or the first set and a further
// set as the step that merges that set stands for them.
struct PairSources {
  TMergeSettings settings;  // the two-set run (folder paths normalised, no further sets)
  TextPairs pairs;          // its text pairs
  // The guild, storage and market folders of both sets, the primary's first (empty ones too).
  std::vector<NamedPath> side_folders;
  // The time-limited and stall files of both sets (empty ones too).
  std::vector<NamedPath> side_files;
  std::vector<std::string> databases;  // the six databases
  // Every file the run reads when it is there: the databases and their index files, the paid
  // lists, the side files, the files inside the side folders that the run opens by name, and the
  // text files.
  std::vector<std::string> files;
  // Folders that hold nothing but sources: those of the databases and the side folders.
  std::vector<std::string> folders;
};

// What the two-set run `pair` (folder paths normalised) with `pairs` reads.
PairSources SourcesOfPair(TMergeSettings pair, TextPairs pairs);

class RunInputs {
 public:
  // `operator_files`: the files the host reads besides the sources (the command line's settings
  // and text-pair files), which no output may be.
  RunInputs(TMergeSettings settings, TextPairs pairs, std::vector<std::string> operator_files);

  // The settings, folder paths normalised.
  const TMergeSettings& settings() const { return settings_; }
  // Every set in merge order: the primary, the secondary, then the further sets.
  const std::vector<SourceSet>& sets() const { return sets_; }
  const std::vector<std::string>& operator_files() const { return operator_files_; }
  // What the run of the first two sets reads.
  const PairSources& first() const { return first_; }
  // What the step that merges further set `index` (2 and on) reads: that set's text pairs are
  // read from its TextPairs= file the first time they are asked for. Throws zun::Error as
  // FurtherSetTextPairs does (each time asked, with the same message) when they cannot be read.
  const PairSources& Further(size_t index) const;

  // The same inputs with the save folder and the counter file elsewhere (a dry run's scratch
  // run); what was read of the further sets stays.
  RunInputs WithOutputs(const std::string& save_path, const std::string& setup_path) const;

 private:
  TMergeSettings settings_;
  std::vector<SourceSet> sets_;
  std::vector<std::string> operator_files_;
  PairSources first_;
  // Each further set's sources once read, or the message of why its text pairs cannot be read.
  mutable std::vector<std::optional<std::variant<PairSources, std::string>>> further_;
};

}  // namespace zun
