// SHA-256 (FIPS 180-4), for the completion record of a run: the digest of every file it wrote.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace zun {

class Sha256 {
 public:
  Sha256();
  // Adds bytes to the message.
  void Update(const void* data, size_t n);
  void Update(std::string_view bytes) { Update(bytes.data(), bytes.size()); }
  // The digest of everything added; the object must not be used afterwards.
  std::array<uint8_t, 32> Finish();
  // The digest as 64 lower-case hex digits.
  std::string FinishHex();

 private:
  void Block(const uint8_t* p);

  uint32_t state_[8];
  uint8_t buffer_[64];
  size_t buffered_ = 0;
  uint64_t length_ = 0;  // bytes added
};

// The size and SHA-256 (hex) of a whole file, read front to back; throws zun::Error naming the
// file when it cannot be opened or read. `each_block` (when given) is called before each block
// of 256 KB is read.
struct FileDigest {
  int64_t size = 0;
  std::string sha256;
};
FileDigest DigestFile(const std::string& path, const std::function<void()>& each_block = {});

}  // namespace zun
