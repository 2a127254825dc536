#include "merge/free_name.h"

#include "util/error.h"
#include "util/gbk.h"

namespace zun {
namespace {

constexpr char kSuffixLetters[] = "abcdefghijklmnopqrstuvwxyz";
constexpr long kMaxTries = 1'000'000;

// Bytes to cut so that a double-byte character is removed whole: its second byte is 0xA0 or
// above in the names this system meets.
size_t LastCharWidth(unsigned char last_byte) { return last_byte >= 0xA0 ? 2 : 1; }

}  // namespace

std::string FindFreeName(std::string_view name, size_t capacity,
                         const std::function<bool(const std::string&)>& taken, Random& random) {
  std::string base(name);
  std::string candidate(name);
  const bool is_long = name.size() > 5;
  int i = 0;
  bool wrapped = false;
  bool found = false;
  long tries = 0;
  while (taken(candidate)) {
    if (++tries > kMaxTries) {
      throw Error("无法为重名 \"" + Printable(name) + "\" 找到空闲的新名字");
    }
    found = true;
    const size_t len = base.size();  // taken before the base changes
    if (wrapped) {
      wrapped = false;
      if (!is_long) {
        base += kSuffixLetters[i];
      } else if (base.size() < 4) {
        base += static_cast<char>('0' + random.Below(10));
      } else {
        size_t cut = LastCharWidth(static_cast<unsigned char>(base.back()));
        base.resize(base.size() > cut ? base.size() - cut : 0);
      }
    }
    if (base.size() < capacity) {
      candidate = base + kSuffixLetters[i];
    } else {
      // The byte at position len (counting from 1) is the last byte of the base as it was.
      unsigned char at_len =
          len >= 1 && len <= base.size() ? static_cast<unsigned char>(base[len - 1]) : 0;
      size_t cut = LastCharWidth(at_len);
      size_t keep = len > cut ? len - cut : 0;
      candidate = base.substr(0, keep) + kSuffixLetters[i];
    }
    if (++i > 25) {
      i = 0;
      wrapped = true;
    }
  }
  return found ? candidate : std::string();
}

}  // namespace zun
