/*
 * Reads and writes length-prefixed string fields in a byte buffer: the byte at the offset holds
 * the length and the text follows it.
 */
#include "util/counted_string.h"

#include <algorithm>
#include <cstring>

namespace zun {

std::string ReadCounted(std::span<const uint8_t> buf, size_t offset) {
  if (offset >= buf.size()) return {};
  size_t len = buf[offset];
  size_t avail = buf.size() - offset - 1;
  // Clamped so that an oversized length byte reads only to the buffer's end: a length of 200 at
  // offset 0 of five bytes yields four.
  len = std::min(len, avail);
  return std::string(reinterpret_cast<const char*>(buf.data() + offset + 1), len);
}

void WriteCounted(std::span<uint8_t> buf, size_t offset, size_t capacity, std::string_view text) {
  size_t len = std::min(text.size(), capacity);
  buf[offset] = static_cast<uint8_t>(len);
  std::memcpy(buf.data() + offset + 1, text.data(), len);
}

}  // namespace zun
