/*
 * Reads and writes the sell and gold sell-off files of two sets, each held in a SellerRecords
 * collection chosen by file kind and by set (primary or secondary). Load parses a count-first file
 * with WholeRecordCount and RecordAt, filters records through the caller's Intake and appends
 * them. SaveSellOffFiles deletes both old files, then writes each file through SaveRecords and
 * SaveCountedRecords, primary records before secondary ones.
 */
#include "sidedata/market.h"

#include <cstring>
#include <optional>

#include "sidedata/record_file.h"
#include "util/env.h"
#include "util/os.h"

namespace zun {

namespace {

// Indexed by File, so the order must match the enum: kSell (0) is the sell file and kGold (1) the
// gold file.
constexpr const char* kFileNames[2] = {"UserSellOff.sell", "UserSellOff.gold"};

}  // namespace

void SellOffMarket::Clear() {
  for (auto& file : records_) {
    for (auto& set : file) set.Clear();
  }
}

int64_t SellOffMarket::Load(Env& env, File file, const std::string& folder, bool from_secondary,
                            const Intake& intake) {
  const std::string path = folder + kFileNames[file];
  // A missing or unreadable file adds no records and reports nobody kept out.
  if (!env.FileExists(path)) return 0;
  std::optional<std::string> content = env.ReadWholeFile(path);
  if (!content) return 0;
  SellerRecords<TSellOffRecord>& records = records_[file][from_secondary];
  int64_t kept_out = 0;
  // For example, a count of 6 over 5 whole records yields 5 records.
  const size_t count = WholeRecordCount(*content, TSellOffRecord::kSize);
  for (size_t i = 0; i < count; ++i) {
    TSellOffRecord record;
    std::memcpy(record.data(), RecordAt(*content, TSellOffRecord::kSize, i), TSellOffRecord::kSize);
    // Records with item kind 0 are skipped before the keep test, so they are never counted as kept
    // out.
    if (record.ItemKind() == 0) continue;
    if (intake.keep && !intake.keep(record.Seller())) {
      ++kept_out;
      continue;
    }
    // draw is called only for records that passed keep, one call per record in file order, so
    // kept-out records consume no serial.
    if (intake.draw) record.Item().SetSerial(intake.draw(record.Serial()));
    records.Append(record);
  }
  return kept_out;
}

namespace {

void SaveRecords(Env& env, const std::string& path, const std::vector<TSellOffRecord>& primary,
                 const std::vector<TSellOffRecord>& secondary) {
  std::string bytes;
  bytes.reserve((primary.size() + secondary.size()) * TSellOffRecord::kSize);
  // The primary list is written before the secondary list.
  for (const auto* list : {&primary, &secondary}) {
    for (const TSellOffRecord& record : *list) {
      bytes.append(reinterpret_cast<const char*>(record.data()), TSellOffRecord::kSize);
    }
  }
  // The count field is the total of both lists.
  SaveCountedRecords(env, path, primary.size() + secondary.size(), bytes);
}

}  // namespace

void SellOffMarket::SaveSellOffFiles(Env& env, const std::string& save_path) {
  // Both old files go before either new one is written.
  for (const char* name : kFileNames) {
    // Both old files are removed before either new one is written.
    if (env.FileExists(save_path + name)) env.DeleteFile(save_path + name);
  }
  for (File file : {kSell, kGold}) {
    SaveRecords(env, save_path + kFileNames[file], records(file, false), records(file, true));
  }
}

}  // namespace zun
