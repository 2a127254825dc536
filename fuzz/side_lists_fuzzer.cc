// The time-limited item list (LimitItem.txt) and the paid list (付费列表.txt) on fuzzed files,
// with serial remaps and account renames, checked against a plain line-by-line reading of the
// rules: the lists answer lookups through an index, which must give the same lines.
//
// Input: piece 0 LimitItem.txt, piece 1 付费列表.txt (empty: missing), piece 2 serial remaps
// (8 bytes each: old and new serial, little-endian), piece 3 account renames ("old<TAB>new"
// lines), piece 4 lines appended to both lists before a second round of the same changes.
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_input.h"
#include "sidedata/limit_items.h"
#include "sidedata/paid_list.h"
#include "testing/test_dir.h"
#include "util/bytes.h"
#include "util/error.h"
#include "util/split_field.h"
#include "util/text_file.h"

namespace zun::fuzz {
namespace {

// The rules, one line at a time.
struct PlainLimitList {
  Lines lines;
  std::vector<bool> rewritten;
  void Remap(int32_t old_serial, int32_t new_serial) {
    for (size_t i = 0; i < lines.size(); ++i) {
      if (rewritten[i]) continue;
      SplitResult s = SplitField(lines[i], ' ', '\t');
      if (s.field != std::to_string(old_serial)) continue;
      lines[i] = std::to_string(new_serial) + " " + s.rest;
      rewritten[i] = true;
      return;
    }
  }
};

std::string Fold(std::string s) {
  for (char& c : s) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return s;
}

struct PlainPaidList {
  Lines lines;
  std::vector<bool> renamed;
  void Rename(const std::string& old_name, const std::string& new_name) {
    for (size_t i = 0; i < lines.size(); ++i) {
      if (renamed[i]) continue;
      SplitResult s = SplitField(lines[i], ',', '\t');
      if (Fold(s.field) != Fold(old_name)) continue;
      lines[i] = new_name + "," + s.rest;
      renamed[i] = true;
      return;
    }
  }
};

void Run(const Parts& in) {
  const std::string& root = Scratch::Fresh();
  LimitItemList limit;
  PaidList paid;
  PlainLimitList plain_limit;
  PlainPaidList plain_paid;
  if (!in[0].empty()) {
    PutFile(root + "LimitItem.txt", in[0]);
    limit.LoadReplace(testing::Files(), root + "LimitItem.txt");
  }
  if (!in[1].empty()) {
    PutFile(root + "paid.txt", in[1]);
    paid.LoadReplace(testing::Files(), root + "paid.txt");
  }
  plain_limit.lines = SplitLines(in[0]);
  plain_paid.lines = SplitLines(in[1]);

  std::vector<std::pair<int32_t, int32_t>> remaps;
  std::string_view r = in[2];
  for (size_t i = 0; i + 8 <= r.size(); i += 8) {
    const uint8_t* p = reinterpret_cast<const uint8_t*>(r.data() + i);
    remaps.emplace_back(DecodeInt32(p), DecodeInt32(p + 4));
  }
  std::vector<std::pair<std::string, std::string>> renames;
  for (const std::string& line : SplitLines(in[3])) {
    size_t tab = line.find('\t');
    if (tab != std::string::npos) renames.emplace_back(line.substr(0, tab), line.substr(tab + 1));
  }

  for (int round = 0; round < 2; ++round) {
    limit.BeginRun();
    paid.BeginRun();
    plain_limit.rewritten.assign(plain_limit.lines.size(), false);
    plain_paid.renamed.assign(plain_paid.lines.size(), false);
    for (auto [old_serial, new_serial] : remaps) {
      limit.RemapLimitItemSerial(old_serial, new_serial);
      plain_limit.Remap(old_serial, new_serial);
    }
    for (const auto& [old_name, new_name] : renames) {
      paid.RenamePaidAccount(old_name, new_name);
      plain_paid.Rename(old_name, new_name);
    }
    if (limit.lines() != plain_limit.lines) Fail("the time-limited list took other lines");
    if (paid.lines() != plain_paid.lines) Fail("the paid list took other lines");
    Lines extra = SplitLines(in[4]);
    limit.AppendLines(extra);
    paid.AppendLines(extra);
    plain_limit.lines.insert(plain_limit.lines.end(), extra.begin(), extra.end());
    plain_paid.lines.insert(plain_paid.lines.end(), extra.begin(), extra.end());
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
