// What the fuzz targets share: one fuzz input split into the files a reader is given, a scratch
// folder per process to put them in, and the checks that the source files stayed as written.
//
// Input format (also what make_seeds writes):
// - Parts are separated by kPartMarker; a target gives each part a fixed meaning. A part that
//   the input does not reach is empty.
// - Binary database-like parts are zero-run coded (ZeroRunDecode): records are mostly zero
//   bytes, and this keeps seeds a few KB and lets mutations reach the fields that matter.
// - A part may hold several named files, separated by kFileMarker; each is a name (GBK bytes up
//   to the first NUL) followed by the file's bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace zun::fuzz {

inline constexpr std::string_view kPartMarker =
    "\xFF"
    "ZP\xFF";
inline constexpr std::string_view kFileMarker =
    "\xFF"
    "ZF\xFF";

// The parts of an input; parts past the last marker are empty.
class Parts {
 public:
  Parts(const uint8_t* data, size_t size, size_t count);
  std::string_view operator[](size_t i) const { return i < parts_.size() ? parts_[i] : ""; }
  // Byte `i` of part `part`, or `fallback` when the part is shorter.
  uint8_t Byte(size_t part, size_t i, uint8_t fallback) const;
  bool Bit(size_t part, size_t byte, int bit, bool fallback) const;

 private:
  std::vector<std::string_view> parts_;
};

std::string JoinParts(const std::vector<std::string>& parts);

// Zero-run coding: a 0x00 byte followed by a 16-bit little-endian n stands for n + 1 zero bytes
// (a code cut short at the end stands for what it can); every other byte stands for itself.
// Decoding stops at `max_size` bytes so that a few input bytes never become a huge file.
std::string ZeroRunDecode(std::string_view coded, size_t max_size = 1 << 20);
std::string ZeroRunEncode(std::string_view plain);

struct NamedFile {
  std::string name;  // GBK bytes
  std::string content;
};
std::vector<NamedFile> SplitFiles(std::string_view part);
std::string JoinFiles(const std::vector<NamedFile>& files);

// A folder of this process for the files of one input, emptied before every input and removed
// when the process ends. Paths end with "/".
class Scratch {
 public:
  // Empties the folder (creating it on first use) and answers its path.
  static const std::string& Fresh();
};

// Creates the folder and its missing parents; aborts when it cannot (the scratch area is the
// harness's, not the code under test's).
void MakeDirs(const std::string& path);
// Writes a file the code under test will read; aborts on failure.
void PutFile(const std::string& path, std::string_view content);
// The same for a file named after fuzzed text, which the file system may refuse (a name too
// long); answers whether the file was written.
bool TryPutFile(const std::string& path, std::string_view content);

// Every file and folder below `root` (relative path -> content, "/" for a folder), for the
// check that a source tree was left as it was.
std::map<std::string, std::string> Snapshot(const std::string& root);
// Aborts with a message naming the first difference when two snapshots differ.
void ExpectSameTree(const std::map<std::string, std::string>& before,
                    const std::map<std::string, std::string>& after, const char* what);

// Reports a broken property and aborts, so that libFuzzer records the input.
[[noreturn]] void Fail(const std::string& message);

}  // namespace zun::fuzz
