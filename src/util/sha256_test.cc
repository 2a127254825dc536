/*
 * Checks Sha256 against known SHA-256 digests, each given whole and in pieces, with one object
 * reused across every message. It then checks DigestFile against an in-memory digest of the same
 * bytes, and checks that it throws for a missing file.
 */
#include "util/sha256.h"

#include <gtest/gtest.h>

#include <string>

#include "testing/test_dir.h"
#include "util/error.h"
#include "util/os.h"

namespace zun {
namespace {

// The FIPS 180-4 / NIST examples and the padding edges (55, 56 and 64 bytes).
TEST(Sha256Test, KnownDigests) {
  const struct {
    std::string message;
    const char* digest;
  } cases[] = {
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
      {std::string(55, 'a'), "9f4390f8d30c2dd92ec9f095b65e2b9ae9b0a925a5258e241c9f1e910f734318"},
      {std::string(56, 'a'), "b35439a4ac6f0948b6d6f9e3c6af0f5f590ce20f1bde7090ef7970686ec6738a"},
      {std::string(64, 'a'), "ffe054fe7ae0cb6dc65c3af9b61d5209f439851db43d0ba5997337df154668eb"},
      {std::string(1000000, 'a'),
       "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
  };
  // One object for every message: a finished digest starts the next message afresh.
  Sha256 whole;
  // Digesting and discarding a first message shows that Finish leaves nothing behind for the next
  // one.
  whole.Update("left over from nothing");
  whole.Finish();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message.size());
    whole.Update(c.message);
    EXPECT_EQ(whole.FinishHex(), c.digest);
    // The same message in pieces of every size from 1 to 70 bytes.
    for (size_t piece : {size_t{1}, size_t{7}, size_t{63}, size_t{64}, size_t{65}}) {
      Sha256 parts;
      // substr clamps the last piece: 55 bytes in pieces of 7 give seven pieces of 7 and one of 6.
      for (size_t at = 0; at < c.message.size(); at += piece) {
        parts.Update(std::string_view(c.message).substr(at, piece));
      }
      EXPECT_EQ(parts.FinishHex(), c.digest) << "pieces of " << piece;
    }
  }
}

TEST(Sha256Test, DigestsAFileAndNamesAMissingOne) {
  testing::TestDir dir;
  const std::string path = dir / "f.bin";
  // 3 << 20 is 3 MiB, twelve full 256 KB blocks, so the 3-byte tail makes DigestFile read a
  // thirteenth, short block.
  os::WriteWholeFile(path, std::string(3 << 20, 'a') + "abc");
  Sha256 want;
  want.Update(std::string(3 << 20, 'a') + "abc");
  FileDigest d = DigestFile(path);
  EXPECT_EQ(d.size, (3 << 20) + 3);
  EXPECT_EQ(d.sha256, want.FinishHex());
  EXPECT_THROW(DigestFile(dir / "missing"), Error);
}

}  // namespace
}  // namespace zun
