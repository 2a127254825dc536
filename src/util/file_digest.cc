/*
 * Hashes a file's bytes with Sha256 in 256 KiB reads, returning the lowercase hex digest and the
 * byte count; a file that cannot be opened throws zun::Error.
 */
#include <vector>

#include "util/error.h"
#include "util/os.h"
#include "util/sha256.h"

namespace zun {

std::string DigestHex(const std::array<uint8_t, 32>& digest) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string hex;
  hex.reserve(64);
  for (uint8_t b : digest) {
    // High nibble first: the byte 0xA5 gives "a5".
    hex += kHex[b >> 4];
    hex += kHex[b & 15];
  }
  return hex;
}

std::string Sha256::FinishHex() { return DigestHex(Finish()); }

FileDigest DigestFile(const std::string& path, const std::function<void()>& each_block) {
  auto file = os::File::Open(path, os::File::Mode::kRead);
  if (!file) throw Error("无法打开文件: " + path + " (" + os::LastErrorText() + ")");
  Sha256 sha;
  std::vector<char> buffer(256 << 10);
  FileDigest digest;
  for (;;) {
    // Runs before every read, the final empty one included, so a 512 KiB file read in full blocks
    // makes three calls.
    if (each_block) each_block();
    const size_t n = file->Read(buffer.data(), buffer.size());
    if (n == 0) break;
    sha.Update(buffer.data(), n);
    digest.size += static_cast<int64_t>(n);
  }
  digest.sha256 = sha.FinishHex();
  return digest;
}

}  // namespace zun
