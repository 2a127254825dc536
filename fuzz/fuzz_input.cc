/*
 * Shared helpers for the fuzz targets: splitting an input into marker-separated parts and named
 * files, zero-run coding of binary parts, a per-process scratch folder, file writing and tree
 * snapshots. A Parts object holds views into the caller's input bytes, so it is valid only while
 * that buffer is. Scratch::Fresh creates its folder once per process, registers its removal at
 * exit and empties it for each input. A target then fills it with MakeDirs and PutFile, takes a
 * Snapshot, runs the code under test and compares a second Snapshot with ExpectSameTree. Every
 * broken harness step or property ends in Fail, which aborts so libFuzzer keeps the input.
 */
#include "fuzz_input.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "util/os.h"

namespace zun::fuzz {

namespace fs = std::filesystem;

Parts::Parts(const uint8_t* data, size_t size, size_t count) {
  std::string_view rest(reinterpret_cast<const char*>(data), size);
  // Splitting stops after count - 1 parts, so the final push makes at most count. With count 6 and
  // eight markers, the sixth part keeps the last three markers inside it.
  while (parts_.size() + 1 < count) {
    size_t at = rest.find(kPartMarker);
    if (at == std::string_view::npos) break;
    parts_.push_back(rest.substr(0, at));
    rest.remove_prefix(at + kPartMarker.size());
  }
  // The last part takes the rest, markers and all.
  parts_.push_back(rest);
}

uint8_t Parts::Byte(size_t part, size_t i, uint8_t fallback) const {
  std::string_view p = (*this)[part];
  return i < p.size() ? static_cast<uint8_t>(p[i]) : fallback;
}

// Bit 0 is the lowest bit. A byte past the part's end answers the fallback, so an empty options
// part takes every default.
bool Parts::Bit(size_t part, size_t byte, int bit, bool fallback) const {
  std::string_view p = (*this)[part];
  if (byte >= p.size()) return fallback;
  return (static_cast<uint8_t>(p[byte]) >> bit) & 1;
}

std::string JoinParts(const std::vector<std::string>& parts) {
  std::string out;
  for (size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) out += kPartMarker;
    out += parts[i];
  }
  return out;
}

// The count bytes are little-endian and add to one. For example, "\0\x02\x01" stands for 1 + 2 +
// 256 = 259 zeros, and a lone trailing "\0" stands for one zero. Skipping two bytes past the end
// simply ends the loop, and the min keeps the output at or below max_size.
std::string ZeroRunDecode(std::string_view coded, size_t max_size) {
  std::string out;
  for (size_t i = 0; i < coded.size() && out.size() < max_size; ++i) {
    if (coded[i] != '\0') {
      out += coded[i];
      continue;
    }
    size_t n = 1;
    if (i + 1 < coded.size()) n += static_cast<uint8_t>(coded[i + 1]);
    if (i + 2 < coded.size()) n += static_cast<size_t>(static_cast<uint8_t>(coded[i + 2])) << 8;
    i += 2;
    out.append(std::min(n, max_size - out.size()), '\0');
  }
  return out;
}

// A run is capped at 65536 so that n = run - 1 fits the two count bytes; a longer run is written
// as several codes. Three zeros encode as 00 02 00.
std::string ZeroRunEncode(std::string_view plain) {
  std::string out;
  size_t i = 0;
  while (i < plain.size()) {
    if (plain[i] != '\0') {
      out += plain[i++];
      continue;
    }
    size_t run = 0;
    while (i + run < plain.size() && plain[i + run] == '\0' && run < 65536) ++run;
    size_t n = run - 1;
    out += '\0';
    out += static_cast<char>(n & 0xFF);
    out += static_cast<char>(n >> 8);
    i += run;
  }
  return out;
}

// A piece with no NUL becomes a file with that name and empty content. The loop ends when nothing
// is left, so an empty part or a trailing marker adds no empty file.
std::vector<NamedFile> SplitFiles(std::string_view part) {
  std::vector<NamedFile> files;
  while (!part.empty()) {
    size_t end = part.find(kFileMarker);
    std::string_view one = part.substr(0, end);
    size_t nul = one.find('\0');
    if (nul == std::string_view::npos) {
      files.push_back({std::string(one), {}});
    } else {
      files.push_back({std::string(one.substr(0, nul)), std::string(one.substr(nul + 1))});
    }
    if (end == std::string_view::npos) break;
    part.remove_prefix(end + kFileMarker.size());
  }
  return files;
}

std::string JoinFiles(const std::vector<NamedFile>& files) {
  std::string out;
  for (size_t i = 0; i < files.size(); ++i) {
    if (i > 0) out += kFileMarker;
    out += files[i].name;
    out += '\0';
    out += files[i].content;
  }
  return out;
}

namespace {

std::string* scratch_root = nullptr;

void RemoveScratch() {
  if (!scratch_root) return;
  std::error_code ec;
  fs::remove_all(*scratch_root, ec);
}

}  // namespace

// ZUN_FUZZ_TMP, when set and non-empty, takes precedence over both tmpfs and the system temp
// folder.
const std::string& Scratch::Fresh() {
  if (!scratch_root) {
    // tmpfs when there is one: every input writes a few dozen small files.
    std::string base =
        fs::is_directory("/dev/shm") ? std::string("/dev/shm") : fs::temp_directory_path().string();
    if (const char* t = std::getenv("ZUN_FUZZ_TMP"); t && *t) base = t;
    std::string tmpl = base + "/zunfuzz-XXXXXX";
    if (!mkdtemp(tmpl.data())) Fail("cannot create the scratch folder in " + base);
    scratch_root = new std::string(tmpl + "/");
    std::atexit(RemoveScratch);
  }
  std::error_code ec;
  // Errors while emptying are swallowed through ec, so a leftover entry does not stop the input
  // from running.
  for (const auto& entry : fs::directory_iterator(*scratch_root, ec)) {
    fs::remove_all(entry.path(), ec);
  }
  return *scratch_root;
}

void MakeDirs(const std::string& path) {
  std::error_code ec;
  fs::create_directories(path, ec);
  if (ec) Fail("cannot create " + path + ": " + ec.message());
}

// Empty content skips fwrite. A close failure also answers false, so a refused name never aborts
// the run.
bool TryPutFile(const std::string& path, std::string_view content) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  bool ok = content.empty() || std::fwrite(content.data(), 1, content.size(), f) == content.size();
  return std::fclose(f) == 0 && ok;
}

void PutFile(const std::string& path, std::string_view content) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) Fail("cannot create " + path);
  if (!content.empty() && std::fwrite(content.data(), 1, content.size(), f) != content.size()) {
    Fail("cannot write " + path);
  }
  if (std::fclose(f) != 0) Fail("cannot close " + path);
}

// A missing root answers an empty map, so a folder that was never created compares equal to an
// empty one. Folders map to "/" and unreadable files to "<unreadable>".
std::map<std::string, std::string> Snapshot(const std::string& root) {
  std::map<std::string, std::string> tree;
  std::error_code ec;
  const std::string prefix = root.ends_with('/') ? root : root + "/";
  if (!fs::exists(prefix, ec)) return tree;
  for (auto it = fs::recursive_directory_iterator(prefix, ec);
       !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
    // Plain string work: fs::relative resolves links component by component.
    std::string rel = it->path().string().substr(prefix.size());
    if (it->is_directory(ec)) {
      tree[rel] = "/";
    } else {
      tree[rel] = os::ReadWholeFile(it->path().string()).value_or("<unreadable>");
    }
  }
  return tree;
}

// Removals and changes are checked before additions, so the message names the first such path in
// sorted order.
void ExpectSameTree(const std::map<std::string, std::string>& before,
                    const std::map<std::string, std::string>& after, const char* what) {
  for (const auto& [path, content] : before) {
    auto it = after.find(path);
    if (it == after.end()) Fail(std::string(what) + ": " + path + " disappeared");
    if (it->second != content) Fail(std::string(what) + ": " + path + " changed");
  }
  for (const auto& [path, content] : after) {
    if (!before.contains(path)) Fail(std::string(what) + ": " + path + " appeared");
  }
}

void Fail(const std::string& message) {
  std::fprintf(stderr, "\n*** fuzz property broken: %s\n", message.c_str());
  std::fflush(stderr);
  std::abort();
}

}  // namespace zun::fuzz
