/*
 * Merges two guild folders into one. PrepareSideFolders copies the primary list and each listed
 * guild's files. RenameGuildMember rewrites member lines in in-memory working copies of the
 * secondary member files. MergeSecondaryGuilds appends the secondary guilds under free names and
 * copies their files, or their changed working copies. Each source and the merged side go to disk
 * or to a HeldFolder, chosen per call by held_primary and held_result. BeginRun must come first in
 * each run, since it resets the index, listings and working copies; the secondary index is built
 * lazily by the first rename.
 */
#include "sidedata/guilds.h"

#include <unordered_set>

#include "util/env.h"
#include "util/error.h"
#include "util/os.h"
#include "util/path_name.h"

namespace zun {
namespace {

// Only the first 255 bytes after "+" key a member line, so longer names are indexed by that
// prefix.
constexpr size_t kMemberNameLimit = 255;
// Attempt n appends kSuffixLetters[n % 26], so the 27th attempt appends "a" again.
constexpr char kSuffixLetters[] = "abcdefghijklmnopqrstuvwxyz";

// An existing directory is left as is; only a failed create throws, with the OS error text.
void EnsureDir(Env& env, const std::string& path) {
  if (env.DirExists(path)) return;
  if (!env.CreateDir(path)) {
    throw Error("无法创建目录: " + path + " (" + os::LastErrorText() + ")");
  }
}

// A guild file in a folder on disk: nullopt when it is missing; throws zun::Error when it is there
// but cannot be read. With `origin`, its bytes are noted there as read at `path`.
std::optional<std::string> ReadGuildFile(Env& env, const std::string& path, FileOrigin* origin) {
  std::optional<std::string> content = ReadNotingOrigin(env, path, origin);
  // A failed read with nothing at the path counts as missing and answers nullopt. Anything present
  // there, followed through links (a directory, FIFO or unreadable file), throws.
  if (!content && env.TypeOf(path, os::Links::kFollow) != os::EntryType::kMissing) {
    throw Error("无法读取行会文件: " + path + " (" + os::LastErrorText() + ")");
  }
  return content;
}

const char kGuildList[] = "GuildList.txt";

}  // namespace

std::optional<std::string> GuildMerge::ReadPrimary(const std::string& relative,
                                                   FileOrigin* origin) const {
  // A held primary folder is read from memory; otherwise the relative name is simply prefixed with
  // the primary folder path.
  if (folders_.held_primary) return folders_.held_primary->Read(relative, origin);
  return ReadGuildFile(*env_, folders_.PrimaryGuildPath + relative, origin);
}

bool GuildMerge::MergedHas(const std::string& relative) const {
  if (folders_.held_result) return folders_.held_result->Has(relative);
  return env_->FileExists(folders_.SavePath + os::Native("GuildBase/") + relative);
}

void GuildMerge::WriteMerged(const std::string& relative, std::string_view bytes,
                             const FileOrigin* origin) {
  if (folders_.held_result) {
    folders_.held_result->Put(relative, bytes, origin);
    return;
  }
  const std::string path = folders_.SavePath + os::Native("GuildBase/") + relative;
  env_->WriteWholeFile(path, bytes);
  // Only disk writes are recorded in written_; writes into a held result are not.
  written_.push_back(path);
}

bool GuildMerge::SourceLists(bool primary, const std::string& relative) {
  // Slot 0 is the primary folder and 1 the secondary. Each listing is built once, from the folder
  // of the first name asked; every caller here passes a "Guilds/" name, so that one listing serves
  // every later call.
  std::optional<FolderListing>& listing = listings_[primary ? 0 : 1];
  if (!listing) {
    const std::string& folder = primary ? folders_.PrimaryGuildPath : folders_.SecondlyGuildPath;
    listing.emplace(*env_, folder + os::DirName(relative));
  }
  return listing->FileExists(os::BaseName(relative));
}

bool GuildMerge::CopyGuildFile(bool primary, const std::string& source, const std::string& target) {
  // A file on disk is there only under its listed long name; a held folder holds names only.
  if (!(primary && folders_.held_primary) && !SourceLists(primary, source)) return false;
  FileOrigin origin;
  // The origin is noted only for a held result, whose Put diffs the bytes against the source it
  // names; disk writes need no origin.
  FileOrigin* noted = folders_.held_result ? &origin : nullptr;
  const std::optional<std::string> content =
      primary ? ReadPrimary(source, noted)
              : ReadGuildFile(*env_, folders_.SecondlyGuildPath + source, noted);
  // Nullopt here means a listed file is missing on read, or a held primary lacks it; nothing is
  // written and the copy answers false.
  if (!content) return false;
  WriteMerged(target, *content, noted);
  return true;
}

void GuildMerge::BeginRun(Env& env, const GuildFolders& folders, Checkpoints* checkpoints) {
  env_ = &env;
  folders_ = folders;
  checkpoints_ = checkpoints;
  // Every per-run cache is cleared, so working copies of a previous run are dropped unwritten and
  // the next index re-reads the sources.
  indexed_ = false;
  has_secondary_list_ = false;
  files_.clear();
  file_by_name_.clear();
  members_.Clear();
  first_missing_.reset();
  written_.clear();
  for (std::vector<std::string>& names : unnamable_) names.clear();
  for (std::optional<FolderListing>& listing : listings_) listing.reset();
}

void GuildMerge::PrepareSideFolders() {
  const std::string& save = folders_.SavePath;
  if (!folders_.PrimaryStoraPath.empty()) EnsureDir(*env_, save + os::Native("无限仓库/"));
  if (!folders_.PrimaryGuildPath.empty() && !folders_.held_result) {
    EnsureDir(*env_, save + os::Native("GuildBase/"));
    EnsureDir(*env_, save + os::Native("GuildBase/Guilds/"));
  }
  // An empty PrimaryGuildPath names "GuildList.txt" in the working folder, as any folder path
  // is simply prefixed.
  const bool listed = folders_.held_primary
                          ? folders_.held_primary->Has(kGuildList)
                          : env_->FileExists(folders_.PrimaryGuildPath + kGuildList);
  if (!listed) return;
  Lines guilds = folders_.held_primary
                     ? SplitLines(folders_.held_primary->Read(kGuildList).value_or(""))
                     : LoadLines(*env_, folders_.PrimaryGuildPath + kGuildList);
  for (const std::string& guild : guilds) {
    if (checkpoints_) checkpoints_->Check();
    // Empty lines copy no files but stay in the saved list, because guilds is written back
    // unfiltered.
    if (guild.empty()) continue;
    std::optional<std::string> name = FileNameFromGbk(guild);
    if (!name) {
      // A name with no safe file name is counted, and its files are neither copied nor looked up.
      unnamable_[0].push_back(guild);
      continue;
    }
    for (const char* ext : {".txt", ".ini"}) {
      const std::string relative = os::Native("Guilds/") + *name + ext;
      // A missing .txt or .ini is skipped silently; the answer of the copy is not needed.
      CopyGuildFile(/*primary=*/true, relative, relative);
    }
  }
  // The list is written after the guild files; "Alpha\r\n\r\nBeta\r\n" is saved unchanged, empty
  // line included.
  WriteMerged(kGuildList, JoinLines(guilds), nullptr);
}

void GuildMerge::EnsureSecondaryIndex() {
  // indexed_ is set even when there is no secondary list, so later calls return at once.
  if (indexed_) return;
  const std::string list_path = folders_.SecondlyGuildPath + "GuildList.txt";
  if (env_->FileExists(list_path)) {
    Lines guilds = LoadLines(*env_, list_path);
    has_secondary_list_ = true;
    for (const std::string& guild : guilds) {
      if (checkpoints_) checkpoints_->Check();
      if (guild.empty()) continue;
      std::optional<std::string> name = FileNameFromGbk(guild);
      // A guild listed twice keeps its first entry. Names with no safe file name are skipped here
      // and are counted by MergeSecondaryGuilds.
      if (!name || file_by_name_.contains(*name)) continue;
      size_t index = files_.size();
      file_by_name_.emplace(*name, index);
      MemberFile& file = files_.emplace_back();
      const std::string relative = os::Native("Guilds/") + *name + ".txt";
      file.path = folders_.SecondlyGuildPath + relative;
      if (!SourceLists(/*primary=*/false, relative)) {
        // Raised only when a search reaches this guild, as for any file that cannot be read.
        file.missing = true;
        file.load_error = "无法打开文件: " + file.path + " (文件不存在)";
        // files_ grows in list order, so the first index kept here is the earliest unreadable
        // guild.
        if (!first_missing_) first_missing_ = index;
        continue;
      }
      try {
        file.lines = LoadLines(*env_, file.path);
      } catch (const Error& e) {
        // Raised only when a search reaches this guild.
        file.missing = true;
        file.load_error = e.what();
        if (!first_missing_) first_missing_ = index;
        continue;
      }
      for (size_t i = 0; i < file.lines.size(); ++i) {
        const std::string& line = file.lines[i];
        if (!line.empty() && line[0] == '+') {
          // Every "+" line of a name is added, so repeated renames of that name take its lines one
          // by one.
          members_.Add(std::string_view(line).substr(1, kMemberNameLimit), MemberLine{index, i});
        }
      }
    }
  }
  indexed_ = true;
}

void GuildMerge::RenameGuildMember(std::string_view old_name, std::string_view new_name) {
  EnsureSecondaryIndex();
  if (!has_secondary_list_) return;
  const MemberLine* hit = members_.Peek(old_name);
  // The search runs in files_ order. An unreadable guild listed before the guild of the hit, or
  // any unreadable guild when there is no hit, is reached first and ends the run. Example: with
  // list One, Lost, Three, "Sam" in One is renamed, but "Bob" in Three throws Lost's error.
  if (first_missing_ && (!hit || *first_missing_ < hit->file)) {
    throw Error(files_[*first_missing_].load_error);
  }
  MemberLine member;
  // Take removes the line from the index, so the same name again reaches its next line. The
  // rewritten line is never indexed, so renaming new_name later cannot find it.
  if (!members_.Take(old_name, member)) return;
  MemberFile& file = files_[member.file];
  std::string line(1 + new_name.size(), '+');
  new_name.copy(line.data() + 1, new_name.size());
  file.lines[member.line] = std::move(line);
  // changed makes MergeSecondaryGuilds write this working copy instead of the source, even when
  // the name stayed the same.
  file.changed = true;
}

void GuildMerge::MergeSecondaryGuilds(Lines& guild_renames) {
  const std::string secondary_list_path = folders_.SecondlyGuildPath + "GuildList.txt";
  if (!env_->FileExists(secondary_list_path)) return;
  // Secondary guilds join only a merged list that the preparation of this run wrote.
  if (!MergedHas(kGuildList)) return;
  Lines merged;
  if (folders_.held_result) {
    merged = SplitLines(folders_.held_result->Read(kGuildList).value_or(""));
  } else {
    merged = LoadLines(*env_, folders_.SavePath + os::Native("GuildBase/GuildList.txt"));
  }
  Lines secondary = LoadLines(*env_, secondary_list_path);
  // A name is taken when it is in the merged list, or when its files would be the files of a
  // listed guild where letter case does not count ("beta" beside "Beta"): on Windows the copy
  // would replace that guild's members.
  std::unordered_set<std::string> taken;
  for (const std::string& name : merged) taken.insert(FileNameKey(name));
  for (const std::string& guild : secondary) {
    if (checkpoints_) checkpoints_->Check();
    if (guild.empty()) continue;
    std::string candidate = guild;
    // Letters accumulate. Example: merged has "Beta", and a secondary "Beta" becomes "Betaa". A
    // later "beta" shares Beta's key and tries "betaa", which shares Betaa's key, and ends at
    // "betaab".
    for (size_t attempt = 0; taken.contains(FileNameKey(candidate)); ++attempt) {
      candidate += kSuffixLetters[attempt % 26];
    }
    merged.push_back(candidate);
    // The new name's key is taken too, so later secondary entries avoid it.
    taken.insert(FileNameKey(candidate));

    std::optional<std::string> from = FileNameFromGbk(guild);
    std::optional<std::string> to = FileNameFromGbk(candidate);
    // The failing GBK name is counted: the guild when its own name cannot be a file name,
    // otherwise the candidate it took. Either way the guild stays in the merged list.
    if (!from || !to) unnamable_[1].push_back(from ? candidate : guild);
    if (from && to) {
      const std::string source = os::Native("Guilds/") + *from;
      const std::string target = os::Native("Guilds/") + *to;
      auto working = file_by_name_.find(*from);
      // The working copy is found by source name, so a guild listed twice gives both merged names
      // the same changed lines.
      if (working != file_by_name_.end() && files_[working->second].changed) {
        WriteMerged(target + ".txt", JoinLines(files_[working->second].lines), nullptr);
      } else {
        CopyGuildFile(/*primary=*/false, source + ".txt", target + ".txt");
      }
      // Settings are always copied from the source; renames never touch them.
      CopyGuildFile(/*primary=*/false, source + ".ini", target + ".ini");
    }
    if (candidate != guild) guild_renames.push_back(guild + " <==> " + candidate);
  }
  // The merged list is written last, after every guild file it names.
  WriteMerged(kGuildList, JoinLines(merged), nullptr);
}

}  // namespace zun
