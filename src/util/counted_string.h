// Counted string fields: one length byte, then room for `capacity` bytes of GBK text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace zun {

// Reads the counted string whose length byte is at `offset` of `buf`. The length byte is taken
// as stored (the capacity is not applied), but the text never runs past the end of `buf`: a
// corrupt length reads on into the following bytes of the same record, never beyond it.
std::string ReadCounted(std::span<const uint8_t> buf, size_t offset);

// Writes `text` into the field at `offset`: the length byte becomes min(size, capacity) and that
// many bytes are copied; the field's bytes after the new text keep what they held. The cut is
// byte-wise and may split a double-byte character.
void WriteCounted(std::span<uint8_t> buf, size_t offset, size_t capacity, std::string_view text);

// The same cut as WriteCounted applies, for callers that need the stored value.
inline std::string_view CutTo(std::string_view text, size_t capacity) {
  return text.substr(0, capacity < text.size() ? capacity : text.size());
}

}  // namespace zun
