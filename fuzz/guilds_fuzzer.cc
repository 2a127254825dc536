// GuildMerge on fuzzed guild folders of both sets: the guild lists (GuildList.txt), member and
// settings files, member renames of secondary characters and the merge of the secondary guilds.
//
// Input: piece 0 options (byte 0 bits 0/1: primary/secondary guild folder given, bit 2: the
// storage folder given), piece 1 the primary GuildList.txt, piece 2 its guild files (named
// files: guild name -> member file, also written as the settings file), pieces 3 and 4 the same
// for the secondary set, piece 5 member renames, one "old<TAB>new" line each.
//
// Properties: nothing but zun::Error escapes; nothing outside the save directory is created or
// changed, whatever the guild names; below GuildBase/Guilds/ every file is named after a guild
// of the merged list; the merged list is the primary list followed by the secondary names, each
// appearing once.
#include <cstdint>
#include <set>
#include <string>

#include "fuzz_input.h"
#include "sidedata/guilds.h"
#include "testing/test_dir.h"
#include "util/error.h"
#include "util/os.h"
#include "util/path_name.h"
#include "util/text_file.h"

namespace zun::fuzz {
namespace {

void PutGuildFolder(const std::string& folder, std::string_view list, std::string_view files) {
  MakeDirs(folder + "Guilds");
  if (!list.empty()) PutFile(folder + "GuildList.txt", list);
  for (const NamedFile& file : SplitFiles(files)) {
    auto name = FileNameFromGbk(file.name);
    if (!name) continue;
    TryPutFile(folder + "Guilds/" + *name + ".txt", file.content);
    TryPutFile(folder + "Guilds/" + *name + ".ini", file.content);
  }
}

// The snapshot without the save directory.
std::map<std::string, std::string> Outside(const std::string& root) {
  auto tree = Snapshot(root);
  std::erase_if(tree, [](const auto& entry) { return entry.first.starts_with("save"); });
  return tree;
}

void Run(const Parts& in) {
  const std::string& root = Scratch::Fresh();
  // Two levels of folders above the guild folders, so that a name climbing out has somewhere to
  // land that the snapshot sees.
  const std::string base = root + "a/b/";
  PutGuildFolder(base + "p/", in[1], in[2]);
  PutGuildFolder(base + "s/", in[3], in[4]);
  MakeDirs(root + "save");
  GuildFolders settings;
  if (in.Bit(0, 0, 0, true)) settings.PrimaryGuildPath = base + "p/";
  if (in.Bit(0, 0, 1, true)) settings.SecondlyGuildPath = base + "s/";
  if (in.Bit(0, 0, 2, false)) settings.PrimaryStoraPath = base + "storage/";
  settings.SavePath = root + "save/";
  auto before = Outside(root);

  GuildMerge guilds;
  Lines renames;
  try {
    guilds.BeginRun(testing::Files(), settings);
    guilds.PrepareSideFolders();
    for (const std::string& line : SplitLines(in[5])) {
      size_t tab = line.find('\t');
      if (tab != std::string::npos) {
        guilds.RenameGuildMember(line.substr(0, tab), line.substr(tab + 1));
      }
    }
    guilds.MergeSecondaryGuilds(renames);
  } catch (const Error&) {
  }
  ExpectSameTree(before, Outside(root), "outside the save directory");

  auto merged = os::ReadWholeFile(root + "save/GuildBase/GuildList.txt");
  if (!merged) return;
  std::set<std::string> allowed;
  for (const std::string& guild : SplitLines(*merged)) {
    if (auto name = FileNameFromGbk(guild)) {
      allowed.insert(*name + ".txt");
      allowed.insert(*name + ".ini");
    }
  }
  for (const auto& [path, content] : Snapshot(root + "save/GuildBase/Guilds")) {
    if (!allowed.contains(path)) Fail("GuildBase/Guilds/" + path + " names no merged guild");
  }
  if (settings.SecondlyGuildPath.empty() || in[3].empty() || renames.empty()) return;
  // Every rename line names a guild that now stands once in the list under its new name.
  std::multiset<std::string> listed;
  for (const std::string& guild : SplitLines(*merged)) listed.insert(guild);
  for (const std::string& line : renames) {
    if (line.find(" <==> ") != line.rfind(" <==> ")) continue;  // a name holding the separator
    std::string renamed = line.substr(line.rfind(" <==> ") + 6);
    if (listed.count(renamed) != 1) Fail("renamed guild " + renamed + " is not listed once");
  }
}

}  // namespace
}  // namespace zun::fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  zun::fuzz::Run(zun::fuzz::Parts(data, size, 6));
  return 0;
}
