// Which names listed from a folder may be joined to the folder's path.
#pragma once

#include <string_view>

namespace zun::os {

// Whether a name listed from a folder may be joined to that folder's path: one plain name, not
// empty, not "." or "..", without a separator of either kind ("/" or "\"), and no device name
// (IsDeviceName). The same on every platform: on Linux "a\b" would be one file, but on Windows
// (and through wine's view of a Linux folder) it leads into another folder, and a merge never
// writes such a name (see FileNameFromGbk), so a data set reads the same on both.
//
// ListDir applies it to every entry it lists: an entry whose name fails it is listed as
// DirEntry::Kind::kOther ("..\..\Zun.DB", "CON"), like a device, and an entry of that kind is never
// joined to its folder's path: it names what it is, and nothing is opened, looked up or deleted
// by it.
bool IsPlainName(std::string_view name);

}  // namespace zun::os
