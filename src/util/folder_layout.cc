/*
 * Sorts a folder tree into what a FolderLayout names and everything else, and deletes the named
 * part. Lister visits each folder in name order, types every entry without following links, and
 * enters only folders the layout makes, appending each after its contents so the listing's folders
 * run deepest first. RemoveListed later deletes through the Env, checking again every folder on a
 * path right before deleting in it; FirstFewPaths shortens path lists for messages.
 */
#include "util/folder_layout.h"

#include <algorithm>

#include "util/env.h"
#include "util/error.h"
#include "util/os.h"

namespace zun {
namespace {

// Only a leading "*" is special: "*.txt" matches "a.txt" but not ".txt", as the name must be
// longer than the ending.
bool NameMatches(std::string_view name, std::string_view pattern) {
  if (pattern == "*") return true;
  if (pattern.starts_with("*")) {
    const std::string_view ending = pattern.substr(1);
    return name.size() > ending.size() && name.ends_with(ending);
  }
  return name == pattern;
}

// The folder part of a relative path ("GuildBase/Guilds/" of "GuildBase/Guilds/a.txt").
std::string_view FolderOf(std::string_view relative) {
  const size_t slash = relative.find_last_of('/');
  return slash == std::string_view::npos ? std::string_view() : relative.substr(0, slash + 1);
}

class Lister {
 public:
  Lister(const std::string& root, const FolderLayout& layout, const std::set<std::string>& keep,
         const std::function<void()>& each_entry)
      : root_(root), layout_(layout), keep_(keep), each_entry_(each_entry) {}

  // `folder` is relative, ending with "/", or "" for the root.
  void List(const std::string& folder) {
    std::string reason;
    const std::string path = root_ + os::Native(folder);
    auto entries = os::ListDir(path, &reason);
    if (!entries) throw Error("无法读取目录: " + path + " (" + reason + ")");
    // Sorting makes the listing, and so the delete order and the messages, independent of the
    // order the system lists in.
    std::sort(entries->begin(), entries->end(),
              [](const os::DirEntry& a, const os::DirEntry& b) { return a.name < b.name; });
    for (const os::DirEntry& entry : *entries) {
      if (each_entry_) each_entry_();
      const std::string relative = folder + entry.name;
      // A kept path is skipped whole: a kept folder is neither entered nor deleted.
      if (keep_.contains(relative)) continue;
      switch (KindOf(entry, relative)) {
        case os::EntryType::kFile:
          (layout_.HoldsFile(relative) ? out.files : out.foreign).push_back(relative);
          break;
        case os::EntryType::kFolder:
          // Recursing before the push puts children before their parent, so RemoveListed reaches
          // each folder after emptying it.
          if (layout_.HoldsFolder(relative + "/")) {
            List(relative + "/");
            out.folders.push_back(relative + "/");
          } else {
            out.foreign.push_back(relative + "/");
          }
          break;
        default:
          out.foreign.push_back(relative);
          break;
      }
    }
  }

  LayoutListing out;

 private:
  // The entry's kind, looked up by path with links never followed: a listing does not see every
  // link (under wine a link of the Linux file system is listed as the file or folder it leads
  // to), and a link taken for an earlier result's file would be deleted through.
  os::EntryType KindOf(const os::DirEntry& entry, const std::string& relative) const {
    if (entry.kind == os::DirEntry::Kind::kOther) return os::EntryType::kSpecial;
    return os::TypeOf(root_ + os::Native(relative), os::Links::kDoNotFollow);
  }

  // References only: the Lister must not outlive ListAgainstLayout's arguments.
  const std::string& root_;
  const FolderLayout& layout_;
  const std::set<std::string>& keep_;
  const std::function<void()>& each_entry_;
};

void RefuseUnlessFolder(const std::string& path) {
  if (os::TypeOf(path, os::Links::kDoNotFollow) != os::EntryType::kFolder) {
    throw Error("无法删除旧的文件: " + path + " 不再是文件夹 (链接或已被替换)");
  }
}

}  // namespace

FolderLayout& FolderLayout::Add(std::string folder, std::vector<std::string> file_patterns) {
  folders_.push_back({std::move(folder), std::move(file_patterns)});
  return *this;
}

FolderLayout& FolderLayout::Include(const std::string& folder, const FolderLayout& other) {
  // With folder "Saves/" and other's "Guilds/", the added path is "Saves/Guilds/".
  for (const Folder& f : other.folders_) folders_.push_back({folder + f.path, f.patterns});
  return *this;
}

const FolderLayout::Folder* FolderLayout::Find(std::string_view folder) const {
  for (const Folder& f : folders_) {
    if (f.path == folder) return &f;
  }
  return nullptr;
}

bool FolderLayout::HoldsFile(std::string_view relative) const {
  const std::string_view folder = FolderOf(relative);
  const std::string_view name = relative.substr(folder.size());
  const Folder* f = Find(folder);
  // A path ending in "/" has an empty name and is never a file.
  if (!f || name.empty()) return false;
  return std::any_of(f->patterns.begin(), f->patterns.end(),
                     [&](const std::string& p) { return NameMatches(name, p); });
}

bool FolderLayout::HoldsFolder(std::string_view relative) const {
  return !relative.empty() && Find(relative) != nullptr;
}

LayoutListing ListAgainstLayout(const std::string& root, const FolderLayout& layout,
                                const std::set<std::string>& keep,
                                const std::function<void()>& each_entry) {
  Lister lister(root, layout, keep, each_entry);
  // A root that is a link or a file is foreign as "" and never entered.
  switch (os::TypeOf(root, os::Links::kDoNotFollow)) {
    case os::EntryType::kMissing:
      break;
    case os::EntryType::kFolder:
      lister.List("");
      break;
    default:
      lister.out.foreign.push_back("");
      break;
  }
  return std::move(lister.out);
}

void RemoveListed(Env& files, const std::string& root, const LayoutListing& listing) {
  // With nothing to delete, the root need not exist.
  if (listing.files.empty() && listing.folders.empty()) return;
  RefuseUnlessFolder(root);
  std::string checked_folder;  // the folder last looked at, relative
  for (const std::string& relative : listing.files) {
    const std::string folder(FolderOf(relative));
    // For "A/B/x" this checks "A/" then "A/B/"; a next file in "A/B/" skips the checks, which
    // rerun whenever the folder changes.
    if (!folder.empty() && folder != checked_folder) {
      // Every part of the way, so that no link swapped in above sends a delete elsewhere.
      for (size_t at = folder.find('/'); at != std::string::npos; at = folder.find('/', at + 1)) {
        RefuseUnlessFolder(root + os::Native(folder.substr(0, at + 1)));
      }
      checked_folder = folder;
    }
    const std::string path = root + os::Native(relative);
    // A failed delete counts only if something is still there; a file already gone is as good as
    // deleted.
    if (!files.DeleteFile(path) &&
        os::TypeOf(path, os::Links::kDoNotFollow) != os::EntryType::kMissing) {
      throw Error("无法删除旧的文件: " + path + " (" + os::LastErrorText() + ")");
    }
  }
  for (const std::string& relative : listing.folders) {
    const std::string path = root + os::Native(relative);
    // A folder already gone is skipped; any other is checked to be a real folder right before
    // removal.
    if (os::TypeOf(path, os::Links::kDoNotFollow) == os::EntryType::kMissing) continue;
    RefuseUnlessFolder(path);
    if (!files.RemoveEmptyDir(path)) {
      throw Error("无法删除旧的文件夹: " + path + " (" + os::LastErrorText() + ")");
    }
  }
}

std::string FirstFewPaths(const std::vector<std::string>& paths, size_t shown) {
  std::string text;
  for (size_t i = 0; i < paths.size() && i < shown; ++i) {
    text += (i == 0 ? "" : ", ") + os::Native(paths[i]);
  }
  // With shown 2 and three paths: "a, b ... (共 3 个)".
  if (paths.size() > shown) text += " ... (共 " + std::to_string(paths.size()) + " 个)";
  return text;
}

}  // namespace zun
