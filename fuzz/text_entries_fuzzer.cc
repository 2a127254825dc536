// The character entries of a secondary text file (TextEntries) on fuzzed files and names,
// checked against a plain reading of the rule: the entry of N is the first non-empty line that
// equals N and does not start with "[", or that starts with "[" and contains N.
//
// Input: piece 0 the text file, piece 1 names to look up, one per line (an empty piece 1 looks up
// every line's own text and a few pieces of it).
#include <cstdint>
#include <optional>
#include <string>

#include "fuzz_input.h"
#include "sidedata/text_entries.h"
#include "util/text_file.h"

namespace zun::fuzz {
namespace {

bool IsHeader(const std::string& line) { return !line.empty() && line[0] == '['; }

Lines PlainEntry(const Lines& lines, const std::string& old_name, const std::string& new_name) {
  for (size_t i = 0; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    if (line.empty()) continue;
    if (!IsHeader(line)) {
      if (line == old_name) return {new_name};
      continue;
    }
    if (line.find(old_name) == std::string::npos) continue;
    Lines out{"[" + new_name + "]"};
    for (size_t k = i + 1; k < lines.size() && !lines[k].empty() && !IsHeader(lines[k]); ++k) {
      out.push_back(lines[k]);
    }
    return out;
  }
  return {};
}

void Run(const Parts& in) {
  Lines lines = SplitLines(in[0]);
  TextEntries entries(lines);
  Lines names = SplitLines(in[1]);
  if (in[1].empty()) {
    for (const std::string& line : lines) {
      names.push_back(line);
      if (line.size() > 2) names.push_back(line.substr(1, line.size() / 2));
      if (line.size() > 1) names.push_back(line.substr(line.size() - 2));
    }
  }
  for (const std::string& name : names) {
    Lines got;
    bool found = entries.AppendEntry(name, "N", got);
    Lines want = PlainEntry(lines, name, "N");
    if (found != !want.empty() || got != want) Fail("the entry of a name differs");
  }
}

}  // namespace
}  // namespace zun::fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  zun::fuzz::Run(zun::fuzz::Parts(data, size, 2));
  return 0;
}
