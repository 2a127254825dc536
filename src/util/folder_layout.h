// The names one writer gives the files and folders it makes below a folder of its own (a merge in
// its save folder, `zunmerge gen` in its sample folder), to tell what an earlier run of that
// writer left there from anything else, and to remove the former without ever touching the
// latter.
//
// Relative paths here put "/" between their parts; folders end with "/"; "" is the folder itself.
#pragma once

#include <functional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace zun {

class Env;

class FolderLayout {
 public:
  // A folder the writer fills (its parents must be added too, or be "") and the names of the
  // files it writes there: an exact name, "*.EXT" for any name ending with ".EXT" (and longer
  // than it), or "*" for any name. Folders not added are never the writer's.
  FolderLayout& Add(std::string folder, std::vector<std::string> file_patterns);
  // Every folder of `other`, below `folder` here.
  FolderLayout& Include(const std::string& folder, const FolderLayout& other);

  // Whether the writer writes a file at this relative path.
  bool HoldsFile(std::string_view relative) const;
  // Whether the writer makes this relative folder (ending with "/").
  bool HoldsFolder(std::string_view relative) const;

 private:
  struct Folder {
    std::string path;
    std::vector<std::string> patterns;
  };
  const Folder* Find(std::string_view folder) const;
  std::vector<Folder> folders_;
};

// What a folder holds, measured against a layout.
struct LayoutListing {
  std::vector<std::string> files;    // regular files the layout names
  std::vector<std::string> folders;  // folders the layout names, each listed after its contents
  // Everything else, in the order found: files the layout does not name, folders it does not
  // make (ending with "/", never entered), links and special files wherever they are.
  std::vector<std::string> foreign;
};

// Lists `root` (a folder path ending with a separator) against `layout` without following any
// link. A missing root holds nothing; a root that is not a folder is foreign as a whole ("").
// Relative paths in `keep` are left out of the listing (neither the layout's nor foreign).
// Throws zun::Error naming the folder when one cannot be listed. `each_entry` (when given) is
// called before each entry is looked at: a folder may hold many thousands, and what it throws
// ends the listing.
LayoutListing ListAgainstLayout(const std::string& root, const FolderLayout& layout,
                                const std::set<std::string>& keep = {},
                                const std::function<void()>& each_entry = {});

// Deletes the listed files, then the listed folders that are empty by then, never through a link:
// each folder is looked at again right before anything in it is deleted. Throws zun::Error naming
// the first file or folder that could not be deleted (or that became a link).
void RemoveListed(Env& files, const std::string& root, const LayoutListing& listing);

// The first `shown` relative paths, comma-separated, each in this platform's form (the folder
// they lie in is shown before them), and how many there are in all when there are more.
std::string FirstFewPaths(const std::vector<std::string>& paths, size_t shown = 5);

}  // namespace zun
