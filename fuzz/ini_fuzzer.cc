// INI files (the counter file !Setup.txt and every other INI the program reads) on fuzzed
// content: reading strings and integers, and the in-place update that writes a key back.
//
// Input: piece 0 the file's content, piece 1 a section name, piece 2 a key name, piece 3 a value,
// piece 4 a 32-bit number (little-endian).
//
// Properties: nothing escapes; after UpdateIniContent the key reads back as the value written
// and every other key of the content reads as before; a number written in decimal or in hex
// reads back as itself; WriteIniString on disk gives the same bytes as the update in memory.
#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "fuzz_input.h"
#include "testing/test_dir.h"
#include "util/bytes.h"
#include "util/error.h"
#include "util/ini_file.h"
#include "util/os.h"
#include "util/text_file.h"

namespace zun::fuzz {
namespace {

bool Blank(char c) { return c == ' ' || c == '\t'; }

std::string Trimmed(std::string_view s) {
  while (!s.empty() && Blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && Blank(s.back())) s.remove_suffix(1);
  return std::string(s);
}

// A name the caller may pass: letters, digits and "_" only, so that it can neither start a
// comment or a section nor hold "=".
bool PlainName(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s) {
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_'))
      return false;
  }
  return true;
}

bool SameFolded(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 32);
    if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 32);
    if (x != y) return false;
  }
  return true;
}

// Every (section, key) that the content spells, as candidates to read.
std::vector<std::pair<std::string, std::string>> Keys(std::string_view content) {
  std::vector<std::pair<std::string, std::string>> keys;
  std::string section;
  for (const std::string& raw : SplitLines(content)) {
    std::string line = Trimmed(raw);
    if (!line.empty() && line[0] == '[' && line.rfind(']') != std::string::npos) {
      section = Trimmed(std::string_view(line).substr(1, line.rfind(']') - 1));
    } else if (size_t eq = line.find('='); eq != std::string::npos) {
      keys.emplace_back(section, Trimmed(std::string_view(line).substr(0, eq)));
    }
  }
  return keys;
}

void Run(const Parts& in) {
  const std::string content(in[0]);
  IniFile ini(content);
  for (const auto& [section, key] : Keys(content)) {
    ini.ReadString(section, key);
    ini.ReadInteger(section, key, -7);
  }
  const std::string section(in[1]), key(in[2]);
  const std::string value = Trimmed(in[3]);
  ParseIniInteger(value);
  if (PlainName(section) && PlainName(key) && value.find_first_of("\r\n") == std::string::npos) {
    std::string updated = UpdateIniContent(content, section, key, value);
    IniFile after(updated);
    if (after.ReadString(section, key) != value) Fail("the key does not read back as written");
    for (const auto& [s, k] : Keys(content)) {
      if (SameFolded(s, section) && SameFolded(k, key)) continue;
      if (ini.ReadString(s, k) != after.ReadString(s, k)) Fail("another key changed: " + k);
    }
    const std::string path = Scratch::Fresh() + "setup.ini";
    if (!content.empty()) PutFile(path, content);
    WriteIniString(testing::Files(), path, section, key, value, /*sync=*/false);
    if (os::ReadWholeFile(path) != updated) Fail("WriteIniString wrote other bytes");
  }
  if (in[4].size() >= 4) {
    int32_t n = DecodeInt32(reinterpret_cast<const uint8_t*>(in[4].data()));
    char hex[16];
    std::snprintf(hex, sizeof hex, "0x%X", static_cast<uint32_t>(n));
    if (ParseIniInteger(std::to_string(n)) != n) Fail("a decimal number does not read back");
    if (ParseIniInteger(hex) != n) Fail("a hex number does not read back");
  }
}

}  // namespace
}  // namespace zun::fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  try {
    zun::fuzz::Run(zun::fuzz::Parts(data, size, 5));
  } catch (const zun::Error&) {
  }
  return 0;
}
