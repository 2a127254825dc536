// The parts of the operating-system layer that are the same on every platform, built on the
// platform's own functions.
#include <fmt/format.h>

#include <algorithm>
#include <random>
#include <vector>

#include "util/error.h"
#include "util/gbk.h"
#include "util/os.h"
#include "util/plain_name.h"
#include "util/written_digests.h"

namespace zun::os {

std::string WithSeparator(std::string folder) {
  if (!folder.empty() && !IsSeparator(folder.back())) folder += Separator();
  return folder;
}

std::string WithoutSeparator(std::string path) {
  while (path.size() > 1 && IsSeparator(path.back())) path.pop_back();
  return path;
}

std::string Native(std::string_view relative) {
  std::string path(relative);
  // Only '/' is replaced, so on Linux this returns the text unchanged.
  std::replace(path.begin(), path.end(), '/', Separator());
  return path;
}

std::string Portable(std::string_view relative) {
  std::string path(relative);
  std::replace(path.begin(), path.end(), Separator(), '/');
  return path;
}

namespace {
// Scans backwards for either separator IsSeparator accepts; npos when the path has none.
size_t LastSeparator(std::string_view path) {
  for (size_t i = path.size(); i > 0; --i) {
    if (IsSeparator(path[i - 1])) return i - 1;
  }
  return std::string_view::npos;
}
}  // namespace

std::string PathForMessage(std::string_view path) {
  constexpr size_t kShown = 120;
  if (path.size() <= kShown) return std::string(path);
  // Cut at the start of a UTF-8 character.
  size_t cut = kShown;
  while (cut > 0 && (static_cast<unsigned char>(path[cut]) & 0xC0) == 0x80) --cut;
  return std::string(path.substr(0, cut)) + "...";
}

namespace {
char UpperAscii(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }
}  // namespace

bool IsDeviceName(std::string_view name) {
  // find answers npos when there is no '.', and substr then keeps the whole name; trailing blanks
  // go, so "CON .txt" tests "CON".
  std::string_view stem = name.substr(0, name.find('.'));
  while (!stem.empty() && stem.back() == ' ') stem.remove_suffix(1);
  // Three to seven bytes covers "CON" up to "CONOUT$", and "COM" with a two-byte superscript (five
  // bytes).
  if (stem.size() < 3 || stem.size() > 7) return false;
  std::string upper;
  for (char c : stem) upper += UpperAscii(c);
  for (std::string_view device : {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"}) {
    if (upper == device) return true;
  }
  if (!upper.starts_with("COM") && !upper.starts_with("LPT")) return false;
  const std::string_view number = std::string_view(upper).substr(3);
  // A single digit must be 1..9: "COM0" is not a device, and "COM10" fails the superscript test
  // below.
  if (number.size() == 1) return number[0] >= '1' && number[0] <= '9';
  // Superscript one, two and three (UTF-8).
  return number == "\xC2\xB9" || number == "\xC2\xB2" || number == "\xC2\xB3";
}

bool IsPlainName(std::string_view name) {
  if (name.empty() || name == "." || name == "..") return false;
  // Both '/' and '\' are refused on every platform, so a name is plain the same way on Linux and
  // on Windows.
  if (name.find_first_of("/\\") != std::string_view::npos) return false;
  return !IsDeviceName(name);
}

bool NamesDevice(std::string_view path) {
  while (!path.empty() && IsSeparator(path.back())) path.remove_suffix(1);
  const size_t last = LastSeparator(path);
  return IsDeviceName(last == std::string_view::npos ? path : path.substr(last + 1));
}

std::string DirName(std::string_view path) {
  size_t pos = LastSeparator(path);
  if (pos == std::string_view::npos) return {};
  // The separator stays with the folder part: "a/b" gives "a/", and BaseName gives "b".
  return std::string(path.substr(0, pos + 1));
}

std::string BaseName(std::string_view path) {
  size_t pos = LastSeparator(path);
  if (pos == std::string_view::npos) return {};
  return std::string(path.substr(pos + 1));
}

// Both platforms name files in Unicode: the GBK name's characters, the same text on Linux
// (UTF-8) as on Windows (UTF-16 from code page 936, whatever the machine's own code page).
std::optional<std::string> NativeName(std::string_view gbk) { return GbkToUtf8(gbk); }
std::optional<std::string> GbkFromNative(std::string_view native) { return Utf8ToGbk(native); }

std::string CreateUniqueDir(const std::string& parent, std::string_view prefix) {
  const std::string base = WithSeparator(parent) + std::string(prefix);
  std::random_device entropy;
  // CreateDir fails on an existing folder, so two callers never share one.
  for (int attempt = 0; attempt < 100; ++attempt) {
    // 24 random bits as six hex digits fill the XXXXXX of the name; up to 100 fresh names are
    // tried.
    const std::string candidate = base + fmt::format("{:06x}", entropy() & 0xFFFFFF);
    if (CreateDir(candidate)) return WithSeparator(candidate);
  }
  // LastErrorText still holds the reason from the last CreateDir that failed.
  throw Error("无法在 " + parent + " 中创建临时目录 (" + LastErrorText() + ")");
}

void RunOutputFiles::NoteCreated(const std::string& path, std::pair<uint64_t, uint64_t> id,
                                 bool existed, const std::string& known_as) {
  std::lock_guard<std::mutex> lock(mutex_);
  // The run's own paths take the platform's separator; "/" in one of them is the same name.
  const std::string name = Native(path);
  // A known identity under another name is a clash. A new identity of a file that existed before,
  // which the system knows by another name, is taken out again before the throw. The same identity
  // under the same name passes.
  auto [at, added] = by_id_.try_emplace(id, name);
  std::string other;
  if (!added && at->second != name) {
    other = at->second;
  } else if (added && existed && !known_as.empty()) {
    by_id_.erase(at);
    other = known_as;
  }
  if (!other.empty()) {
    throw Error("两个文件名是同一个文件: " + other + " 与 " + path +
                " (短文件名或仅大小写不同; 请先在源数据中为其中一个改名)");
  }
  by_name_[name] = id;
}

void RunOutputFiles::ForgetLocked(const std::string& name) {
  auto at = by_name_.find(name);
  if (at == by_name_.end()) return;
  auto id = by_id_.find(at->second);
  // The identity's entry is erased only while it still names this file, so an identity now held
  // under another name stays noted.
  if (id != by_id_.end() && id->second == name) by_id_.erase(id);
  by_name_.erase(at);
}

void RunOutputFiles::Deleted(const std::string& path) {
  std::lock_guard<std::mutex> lock(mutex_);
  ForgetLocked(Native(path));
}

void RunOutputFiles::Renamed(const std::string& from, const std::string& to) {
  std::lock_guard<std::mutex> lock(mutex_);
  const std::string to_name = Native(to);
  // The rename replaces whatever was at `to`, so its old identity is forgotten even when `from`
  // was never noted.
  ForgetLocked(to_name);
  auto at = by_name_.find(Native(from));
  if (at == by_name_.end()) return;
  const Id id = at->second;
  by_name_.erase(at);
  by_id_[id] = to_name;
  by_name_[to_name] = id;
}

File::File(intptr_t fd, std::string path) : fd_(fd), path_(std::move(path)) {}

void File::BeginDigest(Mode mode, WrittenDigests* book) {
  // kRead never touches the book; kReadWrite only makes it forget the path, and only kCreate
  // starts a digest.
  if (!book || mode == Mode::kRead) return;
  book->Forget(path_);
  // A file opened to change in place holds bytes nobody here wrote.
  if (mode == Mode::kCreate) {
    book_ = book;
    digest_ = std::make_unique<Sha256>();
  }
}

void File::DigestWrite(int64_t offset, const void* buf, size_t n) {
  if (!digest_) return;
  // Writes of 10 bytes at 0 and then at 10 keep the digest; a later write at 0 or at 30 drops it,
  // and Close then notes nothing.
  if (offset != digested_) {
    // A rewrite or a gap: the bytes written so far are no longer the file's from its start.
    digest_.reset();
    return;
  }
  digest_->Update(buf, n);
  digested_ += static_cast<int64_t>(n);
}

void File::EndDigest() {
  if (!digest_) return;
  // Moving the digest out makes a second EndDigest do nothing, so the book is noted once.
  std::unique_ptr<Sha256> digest = std::move(digest_);
  book_->Note(path_, digested_, digest->Finish());
}

bool CopyFileThroughProcess(const std::string& from, const std::string& to,
                            const FileNotes& notes) {
  auto in = File::Open(from, File::Mode::kRead);
  if (!in) return false;
  auto out = File::Open(to, File::Mode::kCreate, notes);
  if (!out) return false;
  try {
    // A 1 MiB buffer; Read answers 0 only at the end of the source.
    std::vector<char> buf(1 << 20);
    for (;;) {
      const size_t n = in->Read(buf.data(), buf.size());
      if (n == 0) break;
      out->Write(buf.data(), n);
    }
    in->Close();
    // The checked Close turns a delayed write error into a failed copy.
    out->Close();
    return true;
  } catch (const Error&) {
    // The target's handle is closed, unchecked, before its partial file is deleted.
    out.reset();
    DeleteKeepingLastError(to);
    return false;
  }
}

void WriteWholeFile(const std::string& path, std::string_view content, const FileNotes& notes) {
  auto f = File::Open(path, File::Mode::kCreate, notes);
  if (!f) throw Error("无法创建文件: " + path + " (" + LastErrorText() + ")");
  f->Write(content.data(), content.size());
  // Close is checked, so a failure reported only at close still throws.
  f->Close();
}

}  // namespace zun::os
