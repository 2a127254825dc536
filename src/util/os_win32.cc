// Windows implementation of the operating-system layer. Paths arrive as UTF-8 and reach the
// system as UTF-16 (the wide functions only); an absolute path too long for the classic limit
// goes through the "\\?\" form. Sources open for reading with every sharing mode, so that a
// file a running server holds open can still be read.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <system_error>
#include <vector>

// The layer's own DeleteFile, CopyFile and ReplaceFile, not the system's ANSI/wide macros.
#undef DeleteFile
#undef CopyFile
#undef ReplaceFile

#include "util/console_output.h"
#include "util/error.h"
#include "util/lock_record.h"
#include "util/os.h"
#include "util/plain_name.h"
#include "util/sha256.h"
#include "util/wide_text.h"

namespace zun::os {
namespace {

using win32::Narrow;

std::wstring FullPath(const std::wstring& path) {
  DWORD n = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
  if (n == 0) return path;
  std::wstring full(n, L'\0');
  n = GetFullPathNameW(path.c_str(), n, full.data(), nullptr);
  if (n == 0 || n >= full.size()) return path;
  full.resize(n);
  return full;
}

// The wide path for a system call. A path near or past MAX_PATH (folders allow 12 characters
// less) is made absolute and normalised, then put in the "\\?\" form, which has no such limit.
std::wstring Wide(std::string_view utf8) {
  std::wstring wide = win32::Wide(utf8);
  if (wide.size() < MAX_PATH - 12 || wide.starts_with(L"\\\\?\\")) return wide;
  std::wstring full = FullPath(wide);
  if (full.starts_with(L"\\\\?\\") || full.starts_with(L"\\\\.\\")) return full;
  if (full.starts_with(L"\\\\")) return L"\\\\?\\UNC\\" + full.substr(2);
  return L"\\\\?\\" + full;
}

std::wstring WithoutTrailingSeparators(std::wstring path) {
  // "C:\" and "\" keep theirs: they are roots.
  while (path.size() > 1 && (path.back() == L'\\' || path.back() == L'/') &&
         !(path.size() == 3 && path[1] == L':')) {
    path.pop_back();
  }
  return path;
}

// A path of the "\\?\" form in its ordinary spelling ("\\?\UNC\host\share" as "\\host\share").
std::wstring WithoutLongPrefix(std::wstring path) {
  if (path.starts_with(L"\\\\?\\UNC\\")) return L"\\\\" + path.substr(8);
  if (path.starts_with(L"\\\\?\\")) return path.substr(4);
  return path;
}

DWORD Attributes(const std::string& path) {
  if (path.empty()) return INVALID_FILE_ATTRIBUTES;
  if (NamesDevice(path)) return FILE_ATTRIBUTE_DEVICE;
  return GetFileAttributesW(Wide(path).c_str());
}

HANDLE AsHandle(intptr_t fd) { return reinterpret_cast<HANDLE>(fd); }

// The reason this layer gave for its last refusal, with the error code it set for it;
// LastErrorText prefers it while GetLastError() still holds that code.
thread_local const char* t_own_reason = nullptr;
thread_local DWORD t_own_error = 0;

constexpr char kIsFolder[] = "这是一个文件夹";
constexpr char kNotRegular[] = "不是普通文件 (设备、管道或其他特殊文件)";
constexpr char kIsLink[] = "这是一个链接 (符号链接、目录联接或其他重解析点)";

void Refuse(HANDLE h, DWORD error, const char* reason) {
  if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
  t_own_reason = reason;
  t_own_error = error;
  SetLastError(error);
}

// What an entry is, looked at through a handle that reads nothing: with `follow` false a link
// (any reparse point) is opened as itself.
HANDLE OpenToLookAt(const std::wstring& path, bool follow) {
  if (NamesDevice(Narrow(path))) {
    Refuse(INVALID_HANDLE_VALUE, ERROR_BAD_FILE_TYPE, kNotRegular);
    return INVALID_HANDLE_VALUE;
  }
  return CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES,
                     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                     FILE_FLAG_BACKUP_SEMANTICS | (follow ? 0 : FILE_FLAG_OPEN_REPARSE_POINT),
                     nullptr);
}

std::optional<BY_HANDLE_FILE_INFORMATION> InfoOf(HANDLE h) {
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(h, &info)) return std::nullopt;
  return info;
}

// The path of an open handle as the system resolved it (links followed), in its ordinary
// spelling; nullopt when the system cannot tell.
std::optional<std::wstring> FinalPathOf(HANDLE h) {
  std::wstring path(32768, L'\0');
  const DWORD n = GetFinalPathNameByHandleW(h, path.data(), static_cast<DWORD>(path.size()),
                                            FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
  if (n == 0 || n >= path.size()) return std::nullopt;
  path.resize(n);
  return WithoutTrailingSeparators(WithoutLongPrefix(path));
}

std::wstring LongPrefixed(const std::wstring& full) {
  if (full.size() < MAX_PATH - 12 || full.starts_with(L"\\\\?\\")) return full;
  if (full.starts_with(L"\\\\")) return L"\\\\?\\UNC\\" + full.substr(2);
  return L"\\\\?\\" + full;
}

bool SameName(std::wstring_view a, std::wstring_view b);

// Whether the entry at `path`, open as `h`, leads somewhere else than to the entry of its name in
// its folder: a link that the file system does not mark as a reparse point (a symbolic link of
// the Linux file system seen through wine). Both sides are the system's own resolution, so a
// short (8.3) name, another letter case or another drive that maps the same folder is no link.
bool LeadsElsewhere(const std::wstring& path, HANDLE h) {
  const std::optional<std::wstring> final_path = FinalPathOf(h);
  if (!final_path) return false;
  const std::wstring full = WithoutLongPrefix(WithoutTrailingSeparators(FullPath(path)));
  const size_t sep = full.find_last_of(L'\\');
  if (sep == std::wstring::npos || sep + 1 >= full.size()) return false;  // a root
  std::wstring parent = full.substr(0, sep);
  if (parent.size() == 2 && parent[1] == L':') parent += L'\\';
  std::wstring name = full.substr(sep + 1);
  std::wstring long_path(32768, L'\0');
  const DWORD n = GetLongPathNameW(LongPrefixed(full).c_str(), long_path.data(),
                                   static_cast<DWORD>(long_path.size()));
  if (n > 0 && n < long_path.size()) {
    long_path.resize(n);
    name = long_path.substr(long_path.find_last_of(L'\\') + 1);
  }
  HANDLE folder = CreateFileW(LongPrefixed(parent).c_str(), FILE_READ_ATTRIBUTES,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (folder == INVALID_HANDLE_VALUE) return false;
  std::optional<std::wstring> expected = FinalPathOf(folder);
  CloseHandle(folder);
  if (!expected) return false;
  if (!expected->ends_with(L'\\')) *expected += L'\\';
  return !SameName(*final_path, *expected + name);
}

// The volume and file index of an existing file or folder (links followed).
std::optional<BY_HANDLE_FILE_INFORMATION> Identity(const std::wstring& path) {
  HANDLE h = OpenToLookAt(path, /*follow=*/true);
  if (h == INVALID_HANDLE_VALUE) return std::nullopt;
  auto info = InfoOf(h);
  CloseHandle(h);
  return info;
}

bool SameIdentity(const BY_HANDLE_FILE_INFORMATION& a, const BY_HANDLE_FILE_INFORMATION& b) {
  return a.dwVolumeSerialNumber == b.dwVolumeSerialNumber && a.nFileIndexHigh == b.nFileIndexHigh &&
         a.nFileIndexLow == b.nFileIndexLow;
}

// Names on Windows compare without regard to letter case.
bool SameName(std::wstring_view a, std::wstring_view b) {
  return CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(),
                              static_cast<int>(b.size()), TRUE) == CSTR_EQUAL;
}

// An I/O request at a file offset; on a synchronous handle ReadFile and WriteFile then act there.
OVERLAPPED At(uint64_t offset) {
  OVERLAPPED o{};
  o.Offset = static_cast<DWORD>(offset);
  o.OffsetHigh = static_cast<DWORD>(offset >> 32);
  return o;
}

// One request's size: at most 1 GiB, so that it fits a DWORD.
DWORD Chunk(size_t left) { return static_cast<DWORD>(std::min<size_t>(left, 1u << 30)); }

}  // namespace

char Separator() { return '\\'; }
bool IsSeparator(char c) { return c == '/' || c == '\\'; }

std::string FileNameKey(std::string_view name) {
  const std::wstring wide = win32::Wide(name);
  if (wide.empty()) return {};
  std::wstring upper(wide.size(), L'\0');
  // Without LCMAP_LINGUISTIC_CASING the mapping is the system's simple one, unit for unit.
  const int n = LCMapStringEx(LOCALE_NAME_INVARIANT, LCMAP_UPPERCASE, wide.data(),
                              static_cast<int>(wide.size()), upper.data(),
                              static_cast<int>(upper.size()), nullptr, nullptr, 0);
  if (n <= 0) return std::string(name);
  upper.resize(static_cast<size_t>(n));
  return Narrow(upper);
}

bool FileExists(const std::string& path) {
  const DWORD a = Attributes(path);
  return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

bool DirExists(const std::string& path) {
  const DWORD a = Attributes(path);
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

bool CreateDir(const std::string& path) {
  if (path.empty()) return false;
  return CreateDirectoryW(WithoutTrailingSeparators(Wide(path)).c_str(), nullptr) != 0;
}

bool DeleteFile(const std::string& path) {
  t_own_reason = nullptr;
  if (path.empty()) return false;
  const std::wstring wide = Wide(path);
  // Under wine, deleting a link of the Linux file system deletes what it leads to: such a link
  // is refused.
  HANDLE h = OpenToLookAt(wide, /*follow=*/false);
  if (h != INVALID_HANDLE_VALUE) {
    const bool elsewhere = GetFileType(h) == FILE_TYPE_DISK && LeadsElsewhere(wide, h);
    CloseHandle(h);
    if (elsewhere) {
      Refuse(INVALID_HANDLE_VALUE, ERROR_CANT_ACCESS_FILE, kIsLink);
      return false;
    }
  }
  return DeleteFileW(wide.c_str()) != 0;
}

void DeleteKeepingLastError(const std::string& path) {
  const DWORD error = GetLastError();
  DeleteFile(path);
  SetLastError(error);
}

bool CopyFile(const std::string& from, const std::string& to, const FileNotes& notes) {
  return CopyFileThroughProcess(from, to, notes);
}

std::string ProgramDir() {
  if (const wchar_t* home = _wgetenv(L"ZUNMERGE_HOME"); home && *home) {
    return WithSeparator(Narrow(home));
  }
  std::wstring buf(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = GetModuleFileNameW(nullptr, buf.data(), static_cast<DWORD>(buf.size()));
    if (n == 0) return ".\\";
    if (n < buf.size()) {
      buf.resize(n);
      break;
    }
    buf.resize(buf.size() * 2);
  }
  return DirName(Narrow(WithoutLongPrefix(buf)));
}

std::string LastErrorText() {
  const DWORD error = GetLastError();
  if (t_own_reason && error == t_own_error) return t_own_reason;
  wchar_t* text = nullptr;
  const DWORD n = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::string out;
  if (n > 0 && text) out = Narrow(std::wstring_view(text, n));
  if (text) LocalFree(text);
  while (!out.empty() &&
         (out.back() == '\n' || out.back() == '\r' || out.back() == ' ' || out.back() == '.')) {
    out.pop_back();
  }
  if (out.empty()) out = "error " + std::to_string(error);
  return out;
}

bool CreateDirs(const std::string& path, std::string* reason) {
  if (DirExists(path)) return true;
  const std::wstring wide = WithoutTrailingSeparators(win32::Wide(path));
  const std::string trimmed = Narrow(wide);
  const std::string parent = DirName(trimmed);
  if (!parent.empty() && parent != trimmed && !DirExists(parent) && !CreateDirs(parent, reason)) {
    return false;
  }
  if (CreateDir(trimmed)) return true;
  // The reason of the failed create, not of the look that follows ("file not found").
  const DWORD error = GetLastError();
  if (DirExists(trimmed)) return true;  // made meanwhile
  SetLastError(error);
  if (reason) *reason = LastErrorText();
  return false;
}

bool RemoveEmptyDir(const std::string& path) {
  return !path.empty() && RemoveDirectoryW(WithoutTrailingSeparators(Wide(path)).c_str()) != 0;
}

std::optional<std::string> HomeDir() {
  const wchar_t* home = _wgetenv(L"USERPROFILE");
  if (!home || !*home) return std::nullopt;
  return Narrow(home);
}

void RemoveTree(const std::string& path) {
  std::error_code ec;
  std::filesystem::remove_all(std::filesystem::path(WithoutTrailingSeparators(Wide(path))), ec);
}

std::optional<std::string> TempDir(std::string* reason) {
  wchar_t buf[MAX_PATH + 2];
  const DWORD n = GetTempPathW(MAX_PATH + 1, buf);
  if (n == 0 || n > MAX_PATH + 1) {
    if (reason) *reason = LastErrorText();
    return std::nullopt;
  }
  return Narrow(std::wstring_view(buf, n));
}

std::string AbsolutePath(const std::string& path) {
  return Narrow(FullPath(win32::Wide(path.empty() ? std::string(".") : path)));
}

bool CanCreateIn(const std::string& folder, std::string* reason) {
  // The rights of a folder are an access list that only an attempt reads reliably: a probe
  // folder of a fresh name is created there and removed again.
  const std::string base = WithSeparator(folder.empty() ? std::string(".") : folder);
  const std::wstring probe = WithoutTrailingSeparators(
      Wide(base + ".zunmerge-probe-" + std::to_string(GetCurrentProcessId()) + "-" +
           std::to_string(GetTickCount64())));
  if (CreateDirectoryW(probe.c_str(), nullptr) != 0) {
    RemoveDirectoryW(probe.c_str());
    return true;
  }
  if (GetLastError() == ERROR_ALREADY_EXISTS) return true;
  if (reason) *reason = LastErrorText();
  return false;
}

EntryType TypeOf(const std::string& path, Links links) {
  if (NamesDevice(path)) return EntryType::kSpecial;
  const std::wstring wide = WithoutTrailingSeparators(Wide(path.empty() ? "." : path));
  HANDLE h = OpenToLookAt(wide, links == Links::kFollow);
  if (h == INVALID_HANDLE_VALUE) return EntryType::kMissing;
  const DWORD type = GetFileType(h);
  const auto info = InfoOf(h);
  const bool elsewhere =
      links == Links::kDoNotFollow && type == FILE_TYPE_DISK && LeadsElsewhere(wide, h);
  CloseHandle(h);
  if (elsewhere) return EntryType::kLink;
  if (type != FILE_TYPE_DISK || !info) return EntryType::kSpecial;
  const DWORD a = info->dwFileAttributes;
  if (links == Links::kDoNotFollow && (a & FILE_ATTRIBUTE_REPARSE_POINT)) return EntryType::kLink;
  if (a & FILE_ATTRIBUTE_DIRECTORY) return EntryType::kFolder;
  if (a & FILE_ATTRIBUTE_DEVICE) return EntryType::kSpecial;
  return EntryType::kFile;
}

namespace {

// The absolute form of a path with its links resolved as far as it exists; the rest is appended
// as written ("." and ".." resolved by name, "/" made "\\"), without trailing separators.
std::wstring Canonical(const std::string& path) {
  std::wstring full =
      WithoutLongPrefix(WithoutTrailingSeparators(FullPath(Wide(path.empty() ? "." : path))));
  for (size_t known = full.size();;) {
    const std::wstring prefix = full.substr(0, known);
    HANDLE h = OpenToLookAt(Wide(Narrow(prefix)), /*follow=*/true);
    if (h != INVALID_HANDLE_VALUE) {
      std::wstring final_path(32768, L'\0');
      const DWORD n =
          GetFinalPathNameByHandleW(h, final_path.data(), static_cast<DWORD>(final_path.size()),
                                    FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
      CloseHandle(h);
      if (n == 0 || n >= final_path.size()) return full;
      final_path.resize(n);
      return WithoutTrailingSeparators(WithoutLongPrefix(final_path)) + full.substr(known);
    }
    const size_t sep = prefix.find_last_of(L'\\');
    if (sep == std::wstring::npos || sep == 0 || known <= 3) return full;
    // "C:" alone is the working folder of drive C: the drive's root is "C:\\".
    known = sep == 2 && prefix[1] == L':' ? 3 : sep;
  }
}

// The folder above a canonical path ("C:\a" gives "C:\"); empty at a root.
std::wstring Parent(const std::wstring& path) {
  const size_t sep = path.find_last_of(L'\\');
  if (sep == std::wstring::npos) return {};
  std::wstring parent = path.substr(0, sep);
  if (parent.size() == 2 && parent[1] == L':') parent += L'\\';
  return parent == path ? std::wstring() : parent;
}

}  // namespace

bool IsLinkLoop(const std::string& path) {
  if (path.empty()) return false;
  HANDLE h = OpenToLookAt(WithoutTrailingSeparators(Wide(path)), /*follow=*/true);
  if (h != INVALID_HANDLE_VALUE) {
    CloseHandle(h);
    return false;
  }
  return GetLastError() == ERROR_CANT_RESOLVE_FILENAME;
}

// The "\\?\" form takes up to 32,767 UTF-16 units.
std::optional<std::string> PathTooLong(std::string_view path) {
  constexpr size_t kLongest = 32767;
  // UTF-16 units of the UTF-8 text: one per character, two above U+FFFF (a four-byte sequence);
  // counted without converting a path that may be megabytes long.
  size_t units = 0;
  for (const char c : path) {
    const auto byte = static_cast<unsigned char>(c);
    if ((byte & 0xC0) != 0x80) ++units;
    if (byte >= 0xF0) ++units;
  }
  if (units <= kLongest) return std::nullopt;
  return "路径过长 (" + std::to_string(units) + " 个 UTF-16 字符, 最长 " +
         std::to_string(kLongest) + "): " + PathForMessage(path);
}

bool SamePath(const std::string& a, const std::string& b) {
  const auto ia = Identity(Wide(a.empty() ? "." : a));
  const auto ib = Identity(Wide(b.empty() ? "." : b));
  if (ia && ib) return SameIdentity(*ia, *ib);
  if (ia.has_value() != ib.has_value()) return false;
  return SameName(Canonical(a), Canonical(b));
}

bool IsFileSystemRoot(const std::string& path) {
  const std::wstring full = Canonical(path);
  if (full.size() == 3 && full[1] == L':' && full[2] == L'\\') return true;  // "C:\"
  if (!full.starts_with(L"\\\\")) return false;
  // "\\host\share": two parts after the leading separators.
  const std::wstring rest = full.substr(2);
  const size_t sep = rest.find(L'\\');
  return sep != std::wstring::npos && sep > 0 && sep + 1 < rest.size() &&
         rest.find(L'\\', sep + 1) == std::wstring::npos;
}

bool IsSameOrInside(const std::string& path, const std::string& folder) {
  const std::wstring inner = Canonical(path);
  const auto target = Identity(Wide(folder.empty() ? "." : folder));
  if (!target) {
    std::wstring outer = Canonical(folder);
    if (SameName(inner, outer)) return true;
    if (!outer.ends_with(L'\\')) outer += L'\\';
    return inner.size() > outer.size() && SameName(inner.substr(0, outer.size()), outer);
  }
  // Every existing folder on the way up is compared by identity: a link or another spelling of
  // the folder is found all the same.
  for (std::wstring at = inner; !at.empty(); at = Parent(at)) {
    if (auto here = Identity(Wide(Narrow(at))); here && SameIdentity(*here, *target)) return true;
  }
  return false;
}

std::optional<uint64_t> FreeSpace(const std::string& path) {
  ULARGE_INTEGER available;
  std::wstring folder = WithoutTrailingSeparators(Wide(path.empty() ? "." : path));
  if (!folder.ends_with(L'\\')) folder += L'\\';
  if (!GetDiskFreeSpaceExW(folder.c_str(), &available, nullptr, nullptr)) return std::nullopt;
  return available.QuadPart;
}

std::optional<std::vector<DirEntry>> ListDir(const std::string& folder, std::string* reason) {
  std::wstring pattern = WithoutTrailingSeparators(Wide(folder.empty() ? "." : folder));
  pattern += L"\\*";
  WIN32_FIND_DATAW data;
  HANDLE h = FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &data, FindExSearchNameMatch,
                              nullptr, FIND_FIRST_EX_LARGE_FETCH);
  if (h == INVALID_HANDLE_VALUE) {
    if (reason) *reason = LastErrorText();
    return std::nullopt;
  }
  std::vector<DirEntry> entries;
  do {
    const std::wstring_view name(data.cFileName);
    if (name == L"." || name == L"..") continue;
    DirEntry::Kind kind = DirEntry::Kind::kFile;
    std::string narrow = Narrow(name);
    // Through wine a Linux folder can list "..\..\x": such a name would lead elsewhere.
    if (!IsPlainName(narrow)) {
      kind = DirEntry::Kind::kOther;
    } else if (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) {
      kind = DirEntry::Kind::kLink;
    } else if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
      kind = DirEntry::Kind::kDir;
    } else if (data.dwFileAttributes & FILE_ATTRIBUTE_DEVICE) {
      kind = DirEntry::Kind::kOther;
    }
    entries.push_back({std::move(narrow), kind});
  } while (FindNextFileW(h, &data));
  const DWORD error = GetLastError();
  FindClose(h);
  if (error != ERROR_NO_MORE_FILES) {
    SetLastError(error);
    if (reason) *reason = LastErrorText();
    return std::nullopt;
  }
  return entries;
}

namespace {

// After a CreateFileW of `path` that failed: a folder does not open without
// FILE_FLAG_BACKUP_SEMANTICS and answers "access denied"; the reason then says what it is, as on
// Linux. Other failures keep the system's error.
void ExplainFailedOpen(const std::wstring& path) {
  const DWORD error = GetLastError();
  const DWORD a = GetFileAttributesW(path.c_str());
  if (error == ERROR_ACCESS_DENIED && a != INVALID_FILE_ATTRIBUTES &&
      (a & FILE_ATTRIBUTE_DIRECTORY)) {
    Refuse(INVALID_HANDLE_VALUE, ERROR_DIRECTORY, kIsFolder);
  } else {
    SetLastError(error);
  }
}

// An input: any regular file, links followed, others may go on reading and writing it.
HANDLE OpenInput(const std::wstring& path) {
  HANDLE h = CreateFileW(path.c_str(), GENERIC_READ,
                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    ExplainFailedOpen(path);
    return INVALID_HANDLE_VALUE;
  }
  return h;
}

// An output: never written through a link. A link or a file with other names (hard links) of
// that name is removed first (the entry itself); a link put there after that is refused.
HANDLE OpenOutput(const std::wstring& path, bool create, RunOutputFiles* outputs) {
  if (create) {
    HANDLE old = OpenToLookAt(path, /*follow=*/false);
    if (old != INVALID_HANDLE_VALUE) {
      const auto info = InfoOf(old);
      const bool elsewhere = GetFileType(old) == FILE_TYPE_DISK && LeadsElsewhere(path, old);
      CloseHandle(old);
      if (elsewhere) {
        // A link the system does not mark (a link of the Linux file system under wine) cannot be
        // removed from here: wine removes what it leads to. It is refused.
        Refuse(INVALID_HANDLE_VALUE, ERROR_CANT_ACCESS_FILE, kIsLink);
        return INVALID_HANDLE_VALUE;
      } else if (info && (info->dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
        const bool removed = (info->dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                                 ? RemoveDirectoryW(path.c_str())
                                 : DeleteFileW(path.c_str());
        if (!removed) return INVALID_HANDLE_VALUE;
      } else if (info && !(info->dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) &&
                 info->nNumberOfLinks > 1 && !DeleteFileW(path.c_str())) {
        // Truncating a file with a second name would empty the other name as well.
        return INVALID_HANDLE_VALUE;
      }
    }
  }
  // Opened without truncating: a link put there meanwhile is refused before anything of what it
  // leads to is changed.
  HANDLE h =
      CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE,
                  nullptr, create ? OPEN_ALWAYS : OPEN_EXISTING,
                  FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    ExplainFailedOpen(path);
    return h;
  }
  const bool existed = create && GetLastError() == ERROR_ALREADY_EXISTS;
  const auto info = InfoOf(h);
  if ((info && (info->dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)) ||
      (GetFileType(h) == FILE_TYPE_DISK && LeadsElsewhere(path, h))) {
    Refuse(h, ERROR_CANT_ACCESS_FILE, kIsLink);
    return INVALID_HANDLE_VALUE;
  }
  if (create && outputs && info && GetFileType(h) == FILE_TYPE_DISK) {
    // The system's own name of the file: another one than asked for when `path` is an alias.
    std::string known_as;
    if (existed) {
      const auto final_path = FinalPathOf(h);
      const std::wstring asked = WithoutTrailingSeparators(path);
      if (final_path) {
        const std::wstring_view final_name =
            std::wstring_view(*final_path).substr(final_path->find_last_of(L'\\') + 1);
        const std::wstring_view asked_name =
            std::wstring_view(asked).substr(asked.find_last_of(L"\\/") + 1);
        if (!SameName(final_name, asked_name)) known_as = Narrow(*final_path);
      }
    }
    try {
      outputs->NoteCreated(Narrow(WithoutLongPrefix(path)),
                           {info->dwVolumeSerialNumber,
                            (uint64_t{info->nFileIndexHigh} << 32) | info->nFileIndexLow},
                           existed, known_as);
    } catch (...) {
      CloseHandle(h);
      throw;
    }
  }
  FILE_END_OF_FILE_INFO empty{};
  if (existed && GetFileType(h) == FILE_TYPE_DISK &&
      !SetFileInformationByHandle(h, FileEndOfFileInfo, &empty, sizeof empty)) {
    const DWORD error = GetLastError();
    CloseHandle(h);
    SetLastError(error);
    return INVALID_HANDLE_VALUE;
  }
  return h;
}

}  // namespace

std::unique_ptr<File> File::Open(const std::string& path, Mode mode, const FileNotes& notes) {
  t_own_reason = nullptr;
  if (path.empty()) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return nullptr;
  }
  if (NamesDevice(path)) {
    // Never opened: a device would be, whatever folder the name is in.
    Refuse(INVALID_HANDLE_VALUE, ERROR_BAD_FILE_TYPE, kNotRegular);
    return nullptr;
  }
  const std::wstring wide = Wide(path);
  HANDLE h = mode == Mode::kRead ? OpenInput(wide)
                                 : OpenOutput(wide, mode == Mode::kCreate, notes.outputs);
  if (h == INVALID_HANDLE_VALUE) return nullptr;
  if (GetFileType(h) != FILE_TYPE_DISK) {
    // A device name ("CON", "NUL", ...) or a pipe is no data file.
    Refuse(h, ERROR_BAD_FILE_TYPE, kNotRegular);
    return nullptr;
  }
  std::unique_ptr<File> file(new File(reinterpret_cast<intptr_t>(h), path));
  file->BeginDigest(mode, notes.book);
  return file;
}

File::~File() {
  if (fd_ != -1) CloseHandle(AsHandle(fd_));
}

size_t File::ReadAt(int64_t offset, void* buf, size_t n) {
  if (offset < 0) return 0;
  size_t got = 0;
  char* p = static_cast<char*>(buf);
  while (got < n) {
    OVERLAPPED o = At(static_cast<uint64_t>(offset) + got);
    DWORD r = 0;
    if (!ReadFile(AsHandle(fd_), p + got, Chunk(n - got), &r, &o)) {
      if (GetLastError() == ERROR_HANDLE_EOF) break;
      throw Error("读取文件失败: " + path_ + " (" + LastErrorText() + ")");
    }
    if (r == 0) break;
    got += r;
  }
  return got;
}

void File::WriteAt(int64_t offset, const void* buf, size_t n) {
  if (offset < 0) throw Error("写入文件失败: " + path_ + " (negative offset)");
  const char* p = static_cast<const char*>(buf);
  size_t done = 0;
  while (done < n) {
    OVERLAPPED o = At(static_cast<uint64_t>(offset) + done);
    DWORD w = 0;
    if (!WriteFile(AsHandle(fd_), p + done, Chunk(n - done), &w, &o) || w == 0) {
      throw Error("写入文件失败: " + path_ + " (" + LastErrorText() + ")");
    }
    done += w;
  }
  DigestWrite(offset, buf, n);
}

size_t File::Read(void* buf, size_t n) {
  const size_t got = ReadAt(position_, buf, n);
  position_ += static_cast<int64_t>(got);
  return got;
}

void File::Write(const void* buf, size_t n) {
  WriteAt(position_, buf, n);
  position_ += static_cast<int64_t>(n);
}

int64_t File::Size() {
  LARGE_INTEGER size;
  if (!GetFileSizeEx(AsHandle(fd_), &size)) return 0;
  return size.QuadPart;
}

void File::Close() {
  if (fd_ == -1) return;
  HANDLE h = AsHandle(fd_);
  fd_ = -1;
  if (!CloseHandle(h)) throw Error("关闭文件失败: " + path_ + " (" + LastErrorText() + ")");
  EndDigest();
}

std::optional<std::string> ReadWholeFile(const std::string& path) {
  auto f = File::Open(path, File::Mode::kRead);
  if (!f) return std::nullopt;
  std::string content;
  const int64_t size = f->Size();
  // A file that grows while it is read gives what it has at the end; the loop reads until a
  // short read.
  size_t want = size > 0 ? static_cast<size_t>(size) + 1 : 1 << 16;
  for (;;) {
    const size_t at = content.size();
    content.resize(at + want);
    const size_t n = f->Read(content.data() + at, want);
    content.resize(at + n);
    if (n < want) break;
    want = 1 << 16;
  }
  f->Close();
  return content;
}

void File::Sync() {
  if (fd_ == -1) return;
  if (!FlushFileBuffers(AsHandle(fd_))) {
    throw Error("写入磁盘失败: " + path_ + " (" + LastErrorText() + ")");
  }
}

void SyncFile(const std::string& path) {
  // FlushFileBuffers needs a handle that may write.
  HANDLE h = CreateFileW(Wide(path).c_str(), GENERIC_WRITE,
                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE || path.empty()) {
    throw Error("无法打开文件: " + path + " (" + LastErrorText() + ")");
  }
  if (!FlushFileBuffers(h)) {
    const std::string reason = LastErrorText();
    CloseHandle(h);
    throw Error("写入磁盘失败: " + path + " (" + reason + ")");
  }
  CloseHandle(h);
}

void SyncFolder(const std::string& path) {
  // NTFS keeps folder entries in its journal, which the files' own flushes commit; a folder has
  // nothing of its own to force.
  if (!DirExists(path.empty() ? "." : path)) {
    throw Error("无法打开目录: " + path + " (" + LastErrorText() + ")");
  }
}

// Windows has no call that flushes one volume for an unprivileged program.
bool SyncFileSystem(const std::string&) { return false; }

bool ReplaceFile(const std::string& from, const std::string& to) {
  if (!MoveFileExW(Wide(from).c_str(), Wide(to).c_str(),
                   MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    return false;
  }
  return true;
}

std::optional<FileStamp> StampFile(const std::string& path) {
  if (path.empty()) return std::nullopt;
  HANDLE h = OpenToLookAt(Wide(path), /*follow=*/true);
  if (h == INVALID_HANDLE_VALUE) return std::nullopt;
  const auto info = InfoOf(h);
  CloseHandle(h);
  if (!info) return std::nullopt;
  // FILETIME counts 100 ns steps since 1601-01-01.
  constexpr int64_t kFrom1601To1970 = 116444736000000000;
  const int64_t ticks = static_cast<int64_t>(
      (uint64_t{info->ftLastWriteTime.dwHighDateTime} << 32) | info->ftLastWriteTime.dwLowDateTime);
  FileStamp stamp;
  stamp.size = static_cast<int64_t>((uint64_t{info->nFileSizeHigh} << 32) | info->nFileSizeLow);
  stamp.mtime_ns = (ticks - kFrom1601To1970) * 100;
  stamp.id = (uint64_t{info->nFileIndexHigh} << 32) | info->nFileIndexLow;
  return stamp;
}

// Windows looks each entry up by its full path.
FolderStamps::FolderStamps(std::string folder) : folder_(std::move(folder)) {}

FolderStamps::~FolderStamps() = default;

std::optional<FileStamp> FolderStamps::Stamp(const std::string& name) const {
  return StampFile(folder_ + name);
}

namespace lock_platform {

std::string HostName() {
  wchar_t name[256];
  DWORD n = 256;
  if (!GetComputerNameExW(ComputerNameDnsHostname, name, &n) || n == 0) {
    n = 256;
    if (!GetComputerNameW(name, &n)) return "localhost";
  }
  return Narrow(std::wstring_view(name, n));
}

const char* SystemName() { return "windows"; }

int64_t ProcessId() { return GetCurrentProcessId(); }

ProcessSeen LookAtProcess(int64_t pid) {
  ProcessSeen seen;
  if (pid <= 0 || pid > 0xFFFFFFFF) return seen;
  HANDLE h = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(pid));
  if (!h) {
    // A process of another user cannot be looked into, but it runs.
    seen.alive = GetLastError() == ERROR_ACCESS_DENIED;
    return seen;
  }
  DWORD code = 0;
  seen.alive = !GetExitCodeProcess(h, &code) || code == STILL_ACTIVE;
  FILETIME created, exited, kernel, user;
  if (seen.alive && GetProcessTimes(h, &created, &exited, &kernel, &user)) {
    // FILETIME counts 100 ns steps since 1601-01-01.
    const int64_t ticks =
        static_cast<int64_t>((uint64_t{created.dwHighDateTime} << 32) | created.dwLowDateTime);
    seen.started = (ticks - 116444736000000000) / 10000000;
  }
  CloseHandle(h);
  return seen;
}

}  // namespace lock_platform

namespace {

std::string ReadAll(HANDLE h) {
  std::string text(4096, '\0');
  OVERLAPPED o = At(0);
  DWORD n = 0;
  if (!ReadFile(h, text.data(), static_cast<DWORD>(text.size()), &n, &o)) n = 0;
  text.resize(n);
  return text;
}

// Replaces the file's content with this process's record; false when it cannot.
bool WriteRecord(HANDLE h) {
  const std::string text = LockRecordText(ThisProcessRecord());
  FILE_END_OF_FILE_INFO end{};
  if (!SetFileInformationByHandle(h, FileEndOfFileInfo, &end, sizeof end)) return false;
  OVERLAPPED o = At(0);
  DWORD w = 0;
  return WriteFile(h, text.data(), static_cast<DWORD>(text.size()), &w, &o) && w == text.size();
}

int64_t AgeSeconds(HANDLE h) {
  FILETIME written;
  if (!GetFileTime(h, nullptr, nullptr, &written)) return 0;
  FILETIME now;
  GetSystemTimeAsFileTime(&now);
  auto ticks = [](const FILETIME& t) {
    return static_cast<int64_t>((uint64_t{t.dwHighDateTime} << 32) | t.dwLowDateTime);
  };
  return (ticks(now) - ticks(written)) / 10000000;
}

// The lock file opened to be shared for reading only: while the handle lives, every other open
// that may write it fails with a sharing violation, in this process or another, and the system
// closes it when its process dies; the record can still be read (by an operator too). DELETE
// access lets the holder remove the file as it closes it.
HANDLE OpenLockFile(const std::wstring& path, DWORD disposition) {
  return CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE | DELETE, FILE_SHARE_READ, nullptr,
                     disposition, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
}

}  // namespace

// The lock file is created exclusively and names its holder; the handle without sharing keeps
// out the other Windows holders on top of that. A lock file already there is looked at through
// such a handle, so that of two runs that find the same ended holder only one takes it over.
std::unique_ptr<FolderLock> FolderLock::TryLock(const std::string& folder) {
  const std::string path = folder + kLockFileName;
  const std::wstring wide = Wide(path);
  // The last failure of the attempts, for the message when none succeeds: a folder that may not
  // be written refuses the new file with "access denied" every time.
  std::string last_failure;
  for (int attempt = 0; attempt < 100; ++attempt) {
    HANDLE h = OpenLockFile(wide, CREATE_NEW);
    if (h != INVALID_HANDLE_VALUE) {
      if (!WriteRecord(h)) {
        const std::string reason = LastErrorText();
        FILE_DISPOSITION_INFO remove{TRUE};
        SetFileInformationByHandle(h, FileDispositionInfo, &remove, sizeof remove);
        CloseHandle(h);
        throw Error("无法创建锁文件: " + path + " (" + reason + ")");
      }
      return std::unique_ptr<FolderLock>(new FolderLock(reinterpret_cast<intptr_t>(h), path));
    }
    DWORD error = GetLastError();
    // A file on its way out (its holder just ended) refuses every open with "access denied".
    if (error == ERROR_ACCESS_DENIED && !FileExists(path)) {
      SetLastError(error);
      last_failure = "无法创建锁文件: " + path + " (" + LastErrorText() + ")";
      continue;
    }
    if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS &&
        error != ERROR_SHARING_VIOLATION && error != ERROR_ACCESS_DENIED) {
      SetLastError(error);
      throw Error("无法创建锁文件: " + path + " (" + LastErrorText() + ")");
    }
    h = OpenLockFile(wide, OPEN_EXISTING);
    if (h == INVALID_HANDLE_VALUE) {
      error = GetLastError();
      if (error == ERROR_SHARING_VIOLATION) return nullptr;
      SetLastError(error);
      last_failure = "无法打开锁文件: " + path + " (" + LastErrorText() + ")";
      if (error == ERROR_FILE_NOT_FOUND || error == ERROR_ACCESS_DENIED) continue;
      throw Error(last_failure);
    }
    if (!LockHolderIsGone(ReadAll(h), AgeSeconds(h))) {
      CloseHandle(h);
      return nullptr;
    }
    if (!WriteRecord(h)) {
      const std::string reason = LastErrorText();
      CloseHandle(h);
      throw Error("无法写入锁文件: " + path + " (" + reason + ")");
    }
    return std::unique_ptr<FolderLock>(new FolderLock(reinterpret_cast<intptr_t>(h), path));
  }
  throw Error(last_failure.empty() ? "无法锁定目录: " + folder : last_failure);
}

bool FolderLock::IsHeld(const std::string& folder) {
  HANDLE h = CreateFileW(Wide(folder + kLockFileName).c_str(), GENERIC_READ, FILE_SHARE_READ,
                         nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return GetLastError() == ERROR_SHARING_VIOLATION;
  const bool held = !LockHolderIsGone(ReadAll(h), AgeSeconds(h));
  CloseHandle(h);
  return held;
}

FolderLock::~FolderLock() {
  // Marked for removal while still held: the file goes with the handle, and the next holder
  // never finds a lock file that is about to vanish under it.
  HANDLE h = AsHandle(fd_);
  FILE_DISPOSITION_INFO remove{TRUE};
  const bool marked = SetFileInformationByHandle(h, FileDispositionInfo, &remove, sizeof remove);
  CloseHandle(h);
  if (!marked) DeleteFileW(Wide(path_).c_str());
}

LocalTime LocalNow() {
  SYSTEMTIME t;
  GetLocalTime(&t);
  return LocalTime{t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute, t.wSecond, t.wMilliseconds};
}

namespace {

std::atomic<bool> g_interrupted{false};
std::atomic<bool> g_watching{false};

BOOL WINAPI OnConsoleEvent(DWORD type) {
  switch (type) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
      g_interrupted = true;
      return TRUE;
    case CTRL_CLOSE_EVENT:
      // The console is closing: the system ends the process once this returns (or after five
      // seconds). The run stops at its next check; give it the time to do so.
      g_interrupted = true;
      for (int i = 0; i < 45 && g_watching; ++i) Sleep(100);
      return TRUE;
    default:
      return FALSE;
  }
}

}  // namespace

void WatchInterrupt() {
  g_interrupted = false;
  g_watching = true;
  SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
}

bool Interrupted() { return g_interrupted; }

void StopWatchingInterrupt() {
  SetConsoleCtrlHandler(OnConsoleEvent, FALSE);
  g_watching = false;
}

void WriteStd(StdStream stream, std::string_view utf8) {
  HANDLE h = GetStdHandle(stream == StdStream::kOut ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE);
  if (h == nullptr || h == INVALID_HANDLE_VALUE || utf8.empty()) return;
  DWORD mode = 0;
  if (GetConsoleMode(h, &mode)) {
    // A console shows characters, whatever its code page.
    const std::wstring wide = win32::Wide(utf8);
    for (size_t at = 0; at < wide.size();) {
      DWORD written = 0;
      const DWORD chunk = static_cast<DWORD>(std::min<size_t>(wide.size() - at, 1 << 14));
      if (!WriteConsoleW(h, wide.data() + at, chunk, &written, nullptr) || written == 0) return;
      at += written;
    }
    return;
  }
  // A file or pipe: the bytes, as on Linux.
  for (size_t at = 0; at < utf8.size();) {
    DWORD written = 0;
    if (!WriteFile(h, utf8.data() + at, Chunk(utf8.size() - at), &written, nullptr) ||
        written == 0) {
      return;
    }
    at += written;
  }
}

void PrepareConsole() {
  // The program prints UTF-8 with "\n" line ends, the same bytes as on Linux, all of it through
  // WriteStd: into a file as they are, to a console as characters.
  std::fflush(stdout);
  std::fflush(stderr);
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
  RouteStdStreams();
  // The progress line redraws itself with terminal control sequences.
  HANDLE err = GetStdHandle(STD_ERROR_HANDLE);
  DWORD mode = 0;
  if (err != INVALID_HANDLE_VALUE && GetConsoleMode(err, &mode)) {
    SetConsoleMode(err, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING);
  }
}

void StopHere() { Sleep(INFINITE); }

bool StderrIsTerminal() {
  DWORD mode = 0;
  HANDLE err = GetStdHandle(STD_ERROR_HANDLE);
  return err != INVALID_HANDLE_VALUE && GetConsoleMode(err, &mode) != 0;
}

}  // namespace zun::os
