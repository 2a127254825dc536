// SHA-256, for the completion record of a run: the digest of every file it wrote. The work is
// the system library's (OpenSSL's libcrypto on Linux, the system's CNG in bcrypt.dll on
// Windows), which uses the processor's SHA instructions where it has them.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace zun {

// A running digest. Throws zun::Error when the system library cannot give one (which only a
// broken installation does).
class Sha256 {
 public:
  Sha256();
  ~Sha256();
  Sha256(Sha256&&) noexcept;
  Sha256& operator=(Sha256&&) noexcept;

  // Adds bytes to the message.
  void Update(const void* data, size_t n);
  void Update(std::string_view bytes) { Update(bytes.data(), bytes.size()); }
  // The digest of everything added; afterwards the object starts a new message.
  std::array<uint8_t, 32> Finish();
  // The digest as 64 lower-case hex digits.
  std::string FinishHex();

 private:
  struct State;  // the platform's hash object
  std::unique_ptr<State> state_;
};

// 64 lower-case hex digits of a digest.
std::string DigestHex(const std::array<uint8_t, 32>& digest);

// The size and SHA-256 (hex) of a whole file, read front to back; throws zun::Error naming the
// file when it cannot be opened or read. `each_block` (when given) is called before each block
// of 256 KB is read. For audits of what a disk holds; a writer digests its bytes as it writes.
struct FileDigest {
  int64_t size = 0;
  std::string sha256;
  bool operator==(const FileDigest&) const = default;
};
FileDigest DigestFile(const std::string& path, const std::function<void()>& each_block = {});

}  // namespace zun
