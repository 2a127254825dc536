// The collision rename shared by accounts (10-byte names) and characters (14-byte names).
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "util/random.h"

namespace zun {

// Tries candidates for `name` until `taken` answers false and returns the first free one, or ""
// when `name` itself is free. Names up to capacity - 1 bytes get the suffix letters a..z; a
// name of `capacity` bytes gives up its last character (two bytes when its last byte is 0xA0 or
// above) for the letter. After every 26 taken candidates the base changes: a name of up to 5
// bytes grows by "a"; a longer one loses its last character until it is shorter than 4 bytes,
// then gains one random decimal digit (drawn below 10 from `random`) and so on.
//
// `name` must be at most `capacity` bytes (callers cut it first). Throws zun::Error when no free
// candidate turns up within a very large number of tries, instead of looping for ever.
std::string FindFreeName(std::string_view name, size_t capacity,
                         const std::function<bool(const std::string&)>& taken, Random& random);

}  // namespace zun
