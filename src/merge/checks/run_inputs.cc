/*
 * Builds and caches what each two-set step of a merge reads. SourcesOfPair turns one pair's
 * settings and text pairs into named side folders and files, the six databases, one flat list of
 * files and the folders that hold only sources. RunInputs normalises the folder paths once and
 * derives the sets. It builds the first pair in its constructor, while Further builds each further
 * pair on first request and keeps either the result or the failure message. WithOutputs copies
 * everything and points every stored settings copy at a new save folder and counter file.
 */
#include "merge/checks/run_inputs.h"

#include "merge/checks/plan_checks.h"
#include "util/error.h"
#include "util/os.h"

namespace zun {

// `pair` is taken by value and moved into the result only at the end, so every read through `s`
// happens before the move; moving it earlier would leave `s` reading moved-from strings.
PairSources SourcesOfPair(TMergeSettings pair, TextPairs pairs) {
  PairSources p;
  const TMergeSettings& s = pair;
  p.side_folders = {
      {"PrimaryGuildPath", s.PrimaryGuildPath},   {"PrimaryStoraPath", s.PrimaryStoraPath},
      {"PrimarySellPath", s.PrimarySellPath},     {"SecondlyGuildPath", s.SecondlyGuildPath},
      {"SecondlyStoraPath", s.SecondlyStoraPath}, {"SecondlySellPath", s.SecondlySellPath}};
  p.side_files = {{"PrimaryLimitPath", s.PrimaryLimitPath},
                  {"PrimaryStallPath", s.PrimaryStallPath},
                  {"SecondlyLimitPath", s.SecondlyLimitPath},
                  {"SecondlyStallPath", s.SecondlyStallPath}};
  p.databases = {s.PrimaryIdPath,  s.PrimaryHumPath,  s.PrimaryZunPath,
                 s.SecondlyIdPath, s.SecondlyHumPath, s.SecondlyZunPath};

  std::vector<std::string>& files = p.files;
  for (const std::string& db : p.databases) files.push_back(db);
  // Each account database adds its index file and the paid list that lies in its folder, whether
  // or not either exists.
  for (const std::string* id : {&s.PrimaryIdPath, &s.SecondlyIdPath}) {
    files.push_back(*id + ".idx");
    files.push_back(os::DirName(*id) + "付费列表.txt");
  }
  for (const std::string* zun : {&s.PrimaryZunPath, &s.SecondlyZunPath}) {
    files.push_back(*zun + ".idx");
  }
  for (const NamedPath& f : p.side_files) {
    if (!f.path.empty()) files.push_back(f.path);
  }
  for (const std::string* guild : {&s.PrimaryGuildPath, &s.SecondlyGuildPath}) {
    if (!guild->empty()) files.push_back(*guild + "GuildList.txt");
  }
  // An unset market folder adds nothing; a set one adds both market files by name.
  for (const std::string* sell : {&s.PrimarySellPath, &s.SecondlySellPath}) {
    if (sell->empty()) continue;
    files.push_back(*sell + "UserSellOff.sell");
    files.push_back(*sell + "UserSellOff.gold");
  }
  for (const Lines* column : {&pairs.primary, &pairs.secondary}) {
    files.insert(files.end(), column->begin(), column->end());
  }

  // Database folders are added unconditionally; side folders only when their setting is set.
  for (const std::string& db : p.databases) p.folders.push_back(os::DirName(db));
  for (const NamedPath& f : p.side_folders) {
    if (!f.path.empty()) p.folders.push_back(f.path);
  }
  p.settings = std::move(pair);
  p.pairs = std::move(pairs);
  return p;
}

namespace {

// Lets the member initializer normalise a by-value copy before sets_ is derived from it.
TMergeSettings Normalized(TMergeSettings settings) {
  NormalizeFolderPaths(settings);
  return settings;
}

}  // namespace

// Initialisation follows declaration order: settings_ must be normalised before SetsOf reads it.
// further_ gets one slot per set, so slots 0 and 1 are never filled.
RunInputs::RunInputs(TMergeSettings settings, TextPairs pairs,
                     std::vector<std::string> operator_files)
    : settings_(Normalized(std::move(settings))),
      sets_(SetsOf(settings_)),
      operator_files_(std::move(operator_files)),
      further_(sets_.size()) {
  TMergeSettings first = settings_;
  // Clearing MoreSets makes the first pair a plain two-set run.
  first.MoreSets.clear();
  first_ = SourcesOfPair(std::move(first), std::move(pairs));
}

const PairSources& RunInputs::Further(size_t index) const {
  // at() rejects an index past the sets.
  std::optional<std::variant<PairSources, std::string>>& known = further_.at(index);
  if (!known) {
    const SourceSet& set = sets_.at(index);
    try {
      known = SourcesOfPair(PairOf(settings_, sets_[0], set), FurtherSetTextPairs(set, index));
    } catch (const Error& e) {
      // The message is stored instead of the exception, so every later call rethrows it without
      // reading the TextPairs= file again.
      known = std::string(e.what());
    }
  }
  if (const std::string* fault = std::get_if<std::string>(&*known)) throw Error(*fault);
  return std::get<PairSources>(*known);
}

RunInputs RunInputs::WithOutputs(const std::string& save_path,
                                 const std::string& setup_path) const {
  // The copy keeps the cached further pairs; slots still empty or holding a failure message are
  // left as they are.
  RunInputs moved = *this;
  auto place = [&](TMergeSettings& s) {
    s.SavePath = save_path;
    s.SetupPath = setup_path;
  };
  place(moved.settings_);
  place(moved.first_.settings);
  for (auto& known : moved.further_) {
    if (!known) continue;
    if (PairSources* sources = std::get_if<PairSources>(&*known)) place(sources->settings);
  }
  return moved;
}

}  // namespace zun
