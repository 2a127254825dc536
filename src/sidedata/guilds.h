// The guilds of a merge run. The primary guilds are copied into SavePath + "GuildBase/" before
// the account passes; member lines of the secondary guilds follow the secondary characters'
// merged names during the secondary pass; after it the secondary guilds join the merged list,
// a taken guild name growing by suffix letters.
//
// Guild folders hold "GuildList.txt" (one guild name per line, GBK) and, per guild,
// "Guilds/" + name + ".txt" (member file; a line "+" + character name names a member) and
// "Guilds/" + name + ".ini" (settings, copied byte for byte). A guild name is a GBK name: it is
// turned into a native file name, and a name that can build no safe path (see FileNameFromGbk)
// has no member or settings file: they are neither copied nor searched, while the guild still
// stands in the merged list (and is counted, see unnamable()). A member or settings file of a
// source folder is found by its long name only, as the folder lists it (see FolderListing): never
// through another name the file system knows it by (an 8.3 short name "ABCD~AUF.txt" of
// "ABCDEFGHIJ.txt"), which would hand one guild's members to another.
//
// The secondary guild folder is only read. Member files changed during the run live in a working
// copy held here, which later renames and MergeSecondaryGuilds read in place of the source file.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "sidedata/folder_listing.h"
#include "sidedata/held_folder.h"
#include "sidedata/keyed_positions.h"
#include "util/checkpoints.h"
#include "util/text_file.h"

namespace zun {

// The folders the guild stage works with, as the run's settings give them: each ends with "/",
// or is empty when not given.
struct GuildFolders {
  std::string PrimaryGuildPath;
  std::string SecondlyGuildPath;
  std::string PrimaryStoraPath;  // given: the save directory gets its 无限仓库/ folder
  std::string SavePath;
  // A plan's step: the primary guild folder held in memory in place of PrimaryGuildPath (the
  // result of the step before), and where the merged guild folder is held in place of SavePath +
  // "GuildBase/". Names in them are relative to the guild folder ("GuildList.txt",
  // "Guilds/" + name + ".txt").
  HeldFolder* held_primary = nullptr;
  HeldFolder* held_result = nullptr;
};

class GuildMerge {
 public:
  // Starts a run with its folders; forgets the working copies of the
  // previous run. The stages pass `checkpoints` (when given) at every guild they handle.
  // Every file of the run goes through `env`, which must outlive the run.
  void BeginRun(Env& env, const GuildFolders& folders, Checkpoints* checkpoints = nullptr);

  // Creates SavePath + "无限仓库/" (when PrimaryStoraPath is given) and SavePath + "GuildBase/" and
  // "GuildBase/Guilds/" (when PrimaryGuildPath is given) where missing; then, when
  // PrimaryGuildPath + "GuildList.txt" exists, copies each listed guild's member and settings
  // files byte for byte (a source that is missing or unreadable is skipped) and saves the list as
  // loaded (empty lines kept) as SavePath + "GuildBase/GuildList.txt". Throws zun::Error when a
  // folder cannot be created or a file cannot be written.
  void PrepareSideFolders();

  // A secondary character moves under `new_name` (equal to `old_name` when it keeps its name).
  // In the first listed secondary guild whose member file holds it, the first member line
  // "+" + old_name (at most 255 bytes after the "+" compared, byte-exact) that was not rewritten
  // in this run becomes "+" + new_name in the file's working copy, even when the name is
  // unchanged; the merged guilds then carry the working copy, written with CR LF line ends. Does
  // nothing when SecondlyGuildPath + "GuildList.txt" does not exist.
  // Throws zun::Error when the search reaches a listed guild whose member file cannot be read.
  void RenameGuildMember(std::string_view old_name, std::string_view new_name);

  // When SecondlyGuildPath + "GuildList.txt" and SavePath + "GuildBase/GuildList.txt" both
  // exist: appends each non-empty secondary guild name to the merged list, a name already in the
  // list growing by the suffix letters a, b, ... z, a, ... (one per attempt) until it is free;
  // copies the guild's member file (the working copy when renames changed it) and settings file
  // under the merged name (a source that is missing or unreadable is skipped); appends old + " <==>
  // " + new to `guild_renames` for each renamed guild; saves the merged list. Throws zun::Error
  // when a file cannot be read or written.
  void MergeSecondaryGuilds(Lines& guild_renames);

  // Every file this run wrote below the save directory, in the order written (a file written
  // twice is listed twice).
  const std::vector<std::string>& written() const { return written_; }

  // The guilds of one set (the primary's when `primary`) that stand in the merged list but whose
  // member and settings files were neither copied nor searched because their name cannot name a
  // file ("CON", "..", "a/b"; for a secondary guild also the free name it took): GBK, in the order
  // the stages met them, a guild listed twice counted twice.
  const std::vector<std::string>& unnamable(bool primary) const {
    return unnamable_[primary ? 0 : 1];
  }

 private:
  struct MemberFile {
    std::string path;        // the source member file
    bool missing = false;    // it could not be read
    std::string load_error;  // the operator's text for that
    Lines lines;             // the working copy
    bool changed = false;    // a rename rewrote a line
  };
  struct MemberLine {
    size_t file;  // index into files_
    size_t line;
  };

  // Loads the secondary guild list and every member file it names, once per run.
  void EnsureSecondaryIndex();
  // A file of the primary guild folder by its name there: its bytes, nullopt when it is missing;
  // throws zun::Error when it is there but cannot be read. With `origin`, also where its bytes
  // come from.
  std::optional<std::string> ReadPrimary(const std::string& relative, FileOrigin* origin) const;
  // Whether the merged guild folder holds the file.
  bool MergedHas(const std::string& relative) const;
  // Writes a file of the merged guild folder; `origin`: where its bytes were read, or nullptr.
  void WriteMerged(const std::string& relative, std::string_view bytes, const FileOrigin* origin);
  // Copies a guild file of a source folder (the primary's when `primary`) into the merged folder
  // under `target` (both names relative to the guild folders). A missing source is skipped
  // (answers false); one that is there but cannot be read (a FIFO or device included) ends the
  // run naming it, as the target does when it cannot be written. Answers whether the target was
  // written.
  bool CopyGuildFile(bool primary, const std::string& source, const std::string& target);
  // Whether the source guild folder on disk (the primary's when `primary`) lists a file of the
  // name `relative` (relative to the guild folder: "Guilds/" + name + ext, in native form).
  bool SourceLists(bool primary, const std::string& relative);

  Env* env_ = nullptr;
  GuildFolders folders_;
  Checkpoints* checkpoints_ = nullptr;
  bool indexed_ = false;
  bool has_secondary_list_ = false;
  // Distinct member files of the secondary list, in the order of their first listing; the
  // search visits guilds in this order, and a guild listed twice is found at its first listing.
  std::vector<MemberFile> files_;
  std::unordered_map<std::string, size_t> file_by_name_;  // native guild name -> files_ index
  KeyedPositions<MemberLine> members_;   // member name -> member lines not rewritten in this run
  std::optional<size_t> first_missing_;  // first listed guild whose member file cannot be read
  std::vector<std::string> written_;
  std::vector<std::string> unnamable_[2];  // primary, secondary
  // The "Guilds/" folders of the source guild folders, each listed once per run when first asked.
  std::optional<FolderListing> listings_[2];
};

}  // namespace zun
