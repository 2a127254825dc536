// SHA-256 through OpenSSL's EVP digests.
#include <openssl/evp.h>

#include "util/error.h"
#include "util/sha256.h"

namespace zun {

// The EVP context lives in State so that the unique_ptr frees it, also when the constructor throws
// while ctx is still null.
struct Sha256::State {
  EVP_MD_CTX* ctx = nullptr;
  ~State() { EVP_MD_CTX_free(ctx); }
};

namespace {

void Start(EVP_MD_CTX* ctx) {
  if (EVP_DigestInit_ex(ctx, EVP_sha256(), nullptr) != 1) {
    throw Error("SHA-256 无法使用 (OpenSSL)");
  }
}

}  // namespace

Sha256::Sha256() : state_(std::make_unique<State>()) {
  state_->ctx = EVP_MD_CTX_new();
  if (!state_->ctx) throw Error("SHA-256 无法使用 (OpenSSL)");
  Start(state_->ctx);
}

Sha256::~Sha256() = default;
Sha256::Sha256(Sha256&&) noexcept = default;
Sha256& Sha256::operator=(Sha256&&) noexcept = default;

void Sha256::Update(const void* data, size_t n) {
  // An empty update adds nothing, so it returns before calling OpenSSL whatever `data` holds.
  if (n == 0) return;
  if (EVP_DigestUpdate(state_->ctx, data, n) != 1) throw Error("SHA-256 无法使用 (OpenSSL)");
}

std::array<uint8_t, 32> Sha256::Finish() {
  std::array<uint8_t, 32> digest{};
  unsigned int length = 0;
  // A reported length other than 32 counts as failure too, so a returned digest is fully written.
  if (EVP_DigestFinal_ex(state_->ctx, digest.data(), &length) != 1 || length != digest.size()) {
    throw Error("SHA-256 无法使用 (OpenSSL)");
  }
  // Reinitializing here is what lets one object digest message after message without being
  // rebuilt.
  Start(state_->ctx);
  return digest;
}

}  // namespace zun
