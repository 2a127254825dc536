// Line splitting of GBK text files and SplitField on fuzzed text: every side list, guild list,
// text pair and operator text file goes through them.
//
// Input: byte 0 chooses the divider pair (bar and tab, blank and tab, comma and tab, or two
// fuzzed bytes); the rest is the text.
//
// Properties: nothing escapes; lines hold no CR or LF; joining and splitting again gives the
// same lines; SplitField's field holds no divider and is the text after the leading dividers,
// its rest is what follows the one divider after it; a line of 20479 bytes or more gives nothing.
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_input.h"
#include "util/split_field.h"
#include "util/text_file.h"

namespace zun::fuzz {
namespace {

void CheckSplit(std::string_view line, char d1, char d2) {
  SplitResult r = SplitField(line, d1, d2);
  auto divider = [&](char c) { return c == d1 || c == d2; };
  if (line.empty() || line.size() >= 20479) {
    if (!r.field.empty() || !r.rest.empty()) Fail("an empty or over-long line gave a field");
    return;
  }
  size_t skip = 0;
  while (skip < line.size() && divider(line[skip])) ++skip;
  for (char c : r.field) {
    if (divider(c)) Fail("a field holds a divider");
  }
  if (line.substr(skip, r.field.size()) != r.field) Fail("the field is not the text it stands for");
  size_t end = skip + r.field.size();
  if (end < line.size()) {
    if (!divider(line[end]) || line.substr(end + 1) != r.rest) Fail("the rest is not what follows");
  } else if (!r.rest.empty()) {
    Fail("a field running to the end left a rest");
  }
}

void Run(std::string_view input) {
  if (input.empty()) return;
  static constexpr char kPairs[][2] = {{'|', '\t'}, {' ', '\t'}, {',', '\t'}};
  const uint8_t choice = static_cast<uint8_t>(input[0]);
  input.remove_prefix(1);
  char d1, d2;
  if (choice < 3) {
    d1 = kPairs[choice][0], d2 = kPairs[choice][1];
  } else {
    if (input.size() < 2) return;
    d1 = input[0], d2 = input[1];
    input.remove_prefix(2);
  }
  Lines lines = SplitLines(input);
  for (const std::string& line : lines) {
    if (line.find_first_of("\r\n") != std::string::npos) Fail("a line holds a line end");
    CheckSplit(line, d1, d2);
  }
  if (SplitLines(JoinLines(lines)) != lines) Fail("lines do not survive join and split");
  CheckSplit(input, d1, d2);
}

}  // namespace
}  // namespace zun::fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  zun::fuzz::Run(std::string_view(reinterpret_cast<const char*>(data), size));
  return 0;
}
