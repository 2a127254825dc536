// SHA-256 through Windows' CNG (bcrypt.dll).
#include <windows.h>
// windows.h first: bcrypt.h needs its types.
#include <bcrypt.h>

#include "util/error.h"
#include "util/sha256.h"

namespace zun {

namespace {

[[noreturn]] void Fail(NTSTATUS status) {
  throw Error("SHA-256 无法使用 (CNG, 0x" + [status] {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string hex;
    for (int shift = 28; shift >= 0; shift -= 4) {
      hex += kHex[(static_cast<unsigned long>(status) >> shift) & 15];
    }
    return hex;
  }() + ")");
}

void Check(NTSTATUS status) {
  if (!BCRYPT_SUCCESS(status)) Fail(status);
}

// The algorithm provider, opened once for the process and shared by every hash object.
BCRYPT_ALG_HANDLE Provider() {
  static BCRYPT_ALG_HANDLE provider = [] {
    BCRYPT_ALG_HANDLE h = nullptr;
    Check(BCryptOpenAlgorithmProvider(&h, BCRYPT_SHA256_ALGORITHM, nullptr, 0));
    return h;
  }();
  return provider;
}

}  // namespace

struct Sha256::State {
  BCRYPT_HASH_HANDLE hash = nullptr;
  ~State() {
    if (hash) BCryptDestroyHash(hash);
  }
};

namespace {

// A hash object of its own memory (CNG allocates it when none is given); BCryptFinishHash ends
// it, so a finished one is replaced.
BCRYPT_HASH_HANDLE NewHash() {
  BCRYPT_HASH_HANDLE hash = nullptr;
  Check(BCryptCreateHash(Provider(), &hash, nullptr, 0, nullptr, 0, 0));
  return hash;
}

}  // namespace

Sha256::Sha256() : state_(std::make_unique<State>()) { state_->hash = NewHash(); }

Sha256::~Sha256() = default;
Sha256::Sha256(Sha256&&) noexcept = default;
Sha256& Sha256::operator=(Sha256&&) noexcept = default;

void Sha256::Update(const void* data, size_t n) {
  const UCHAR* p = static_cast<const UCHAR*>(data);
  // CNG takes at most 4 GB per call.
  while (n > 0) {
    const ULONG chunk = static_cast<ULONG>(n > (1u << 30) ? (1u << 30) : n);
    Check(BCryptHashData(state_->hash, const_cast<UCHAR*>(p), chunk, 0));
    p += chunk;
    n -= chunk;
  }
}

std::array<uint8_t, 32> Sha256::Finish() {
  std::array<uint8_t, 32> digest{};
  Check(BCryptFinishHash(state_->hash, digest.data(), static_cast<ULONG>(digest.size()), 0));
  BCryptDestroyHash(state_->hash);
  state_->hash = nullptr;
  state_->hash = NewHash();
  return digest;
}

}  // namespace zun
