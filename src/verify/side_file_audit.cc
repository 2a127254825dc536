// The audit of the side files: the items of the unlimited-storage files, the market and the
// stall goods into the serial index, then serials held twice, and the references of the guild
// files, the time-limited list and the paid list.
#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <unordered_set>

#include "db/records.h"
#include "db/storage_file.h"
#include "sidedata/limit_items.h"
#include "sidedata/market.h"
#include "sidedata/record_file.h"
#include "sidedata/stall_goods.h"
#include "util/disk_env.h"
#include "util/gbk.h"
#include "util/os.h"
#include "util/path_name.h"
#include "util/plain_name.h"
#include "util/split_field.h"
#include "util/text_file.h"
#include "verify/audit.h"

namespace zun {

namespace {

// Finding texts show a GBK name through Printable, in double quotes.
std::string Quoted(std::string_view gbk) { return "\"" + Printable(gbk) + "\""; }

// A missing or unreadable file stops the audit with an Error naming the path and the system's
// reason; it never becomes a finding.
std::string ReadFileOrThrow(const std::string& path) {
  auto content = os::ReadWholeFile(path);
  if (!content) throw Error("无法读取文件: " + path + " (" + os::LastErrorText() + ")");
  return std::move(*content);
}

}  // namespace

// With no storage folder set, or none on disk, nothing is read and storage_files stays as it was.
void Audit::ReadStorageFiles() {
  if (paths_.storage_dir.empty() || !os::DirExists(paths_.storage_dir)) return;
  host_.SetStatus("正在检查无限仓库...");
  // In name order, so that the findings come out the same from run to run.
  std::vector<std::string> files;
  std::string reason;
  const auto entries = os::ListDir(paths_.storage_dir, &reason);
  if (!entries) throw Error("无法读取目录: " + paths_.storage_dir + " (" + reason + ")");
  // A folder checked below the save folder had its odd names reported there.
  const bool not_plain_reported =
      !paths_.save_dir.empty() && paths_.storage_dir.starts_with(paths_.save_dir);
  for (const os::DirEntry& entry : *entries) {
    const std::string& name = entry.name;
    if (!os::IsPlainName(name)) {
      if (!not_plain_reported) ReportNameNotPlain(paths_.storage_dir, name);
      continue;
    }
    // Only names ending in ".DB" with at least one character before it are storage files; ".db"
    // does not match.
    if (name.size() <= 3 || !name.ends_with(".DB")) continue;
    // A link counts by what it leads to, as a path lookup would.
    if (entry.kind == os::DirEntry::Kind::kFile ||
        (entry.kind == os::DirEntry::Kind::kLink && os::FileExists(paths_.storage_dir + name))) {
      files.push_back(name);
    }
  }
  std::sort(files.begin(), files.end());
  for (const std::string& file : files) {
    const std::string path = paths_.storage_dir + file;
    std::string content = ReadFileOrThrow(path);
    const std::string native_name = file.substr(0, file.size() - 3);
    // The holder is pushed just before BeginHolder, as in each reader here, so a holder's place in
    // holders_ is the number the index answers for it. Its name is the file name without ".DB", in
    // GBK where it converts, else the native name.
    holders_.push_back({path, os::GbkFromNative(native_name).value_or(native_name), {}, false});
    const size_t count = StorageRecordCount(content);
    const size_t holder = serials_.BeginHolder(static_cast<int64_t>(count), 1);
    ++result_.counts.storage_files;
    for (size_t i = 0; i < count; ++i) {
      const ItemSlot item = StorageItem(content, i);
      // An empty slot adds no serial, but its record keeps its ids, so record numbers stay the
      // positions in the file.
      if (item.ItemKind() == 0) continue;
      ++result_.counts.storage_items;
      const int32_t serial = item.Serial();
      serials_.Add(serial, holder, static_cast<int64_t>(i), 0);
      CheckSerialAgainstCounters(serial, holder, static_cast<int64_t>(i), 0);
    }
  }
}

// A missing market file adds no holder; an existing one adds one holder with one slot per record.
void Audit::ReadMarketFile(const std::string& path) {
  if (!os::FileExists(path)) return;
  const std::string content = ReadFileOrThrow(path);
  const size_t count = WholeRecordCount(content, TSellOffRecord::kSize);
  holders_.push_back({path, "", {}, false});
  const size_t holder = serials_.BeginHolder(static_cast<int64_t>(count), 1);
  TSellOffRecord record;
  for (size_t i = 0; i < count; ++i) {
    std::copy_n(RecordAt(content, TSellOffRecord::kSize, i), TSellOffRecord::kSize, record.data());
    // A name is kept for every record, empty ones too, so names[i] belongs to record i when
    // HolderName looks it up.
    holders_[holder].names.push_back(names_.Add(record.Seller()));
    if (record.ItemKind() == 0) continue;  // the merge drops such records
    ++result_.counts.market_records;
    CheckSeller(path, static_cast<int64_t>(i), record.Seller());
    serials_.Add(record.Serial(), holder, static_cast<int64_t>(i), 0);
    CheckSerialAgainstCounters(record.Serial(), holder, static_cast<int64_t>(i), 0);
  }
}

void Audit::ReadStallFile() {
  const std::string& path = paths_.stall_file;
  if (path.empty() || !os::FileExists(path)) return;
  const std::string content = ReadFileOrThrow(path);
  const size_t count = WholeRecordCount(content, TStallRecord::kSize);
  holders_.push_back({path, "", {}, false});
  const size_t holder = serials_.BeginHolder(static_cast<int64_t>(count), 1);
  // Every whole record counts here, unlike the market file, where records without an item are not
  // counted.
  result_.counts.stall_records = static_cast<int64_t>(count);
  TStallRecord record;
  for (size_t i = 0; i < count; ++i) {
    std::copy_n(RecordAt(content, TStallRecord::kSize, i), TStallRecord::kSize, record.data());
    holders_[holder].names.push_back(names_.Add(record.Seller()));
    CheckSeller(path, static_cast<int64_t>(i), record.Seller());
    // A stall good holds its serial whatever its ItemKind: the merge renumbers and keeps it so.
    ItemSlot item = record.Item();
    serials_.Add(item.Serial(), holder, static_cast<int64_t>(i), 0);
    CheckSerialAgainstCounters(item.Serial(), holder, static_cast<int64_t>(i), 0);
  }
}

// Character data is found by binary search on record, so characters_ must be sorted by record; a
// record with no character answers "". Other holders answer the seller of the record when names
// were kept per record, else the holder's own name.
std::string Audit::HolderName(const SerialIndex::Location& where) const {
  const Holder& h = holders_[where.holder];
  if (h.character_data) {
    auto it = std::lower_bound(characters_.begin(), characters_.end(), where.record,
                               [](const CharData& c, int64_t record) { return c.record < record; });
    return it != characters_.end() && it->record == where.record ? std::string(names_.Get(it->key))
                                                                 : std::string();
  }
  if (!h.names.empty()) return std::string(names_.Get(h.names[static_cast<size_t>(where.record)]));
  return h.name;
}

std::string Audit::HolderSlot(const SerialIndex::Location& where) const {
  return holders_[where.holder].character_data ? SlotNameInCharacter(where.slot) : std::string();
}

std::string Audit::DescribeHolder(const SerialIndex::Location& where) const {
  const Holder& h = holders_[where.holder];
  std::string text = fmt::format("{} record {}", h.file, where.record);
  const std::string name = HolderName(where);
  if (!name.empty()) text += " (" + Quoted(name) + ")";
  const std::string slot = HolderSlot(where);
  if (!slot.empty()) text += " " + slot;
  return text;
}

void Audit::CheckSeller(const std::string& file, int64_t record, const std::string& seller) {
  if (HasCharacter(seller)) return;
  Report(FindingKind::kSellerMissing, file, record, seller, "", "the seller is no character");
}

// Finish sorts the index here, so every reader must have added its items before this call, and
// CheckLimitLines, which uses Contains, must come after it.
void Audit::CheckDuplicateSerials() {
  host_.SetStatus("正在检查物品ID...");
  serials_.Finish();
  serials_.ForEachDuplicate(
      [&](int32_t serial, const SerialIndex::Location& first, const SerialIndex::Location& other) {
        // The finding is placed at the later holder and names the first one in numbering order; a
        // serial held three times gives two findings, both naming the same first holder.
        Report(FindingKind::kDuplicateSerial, holders_[other.holder].file, other.record,
               HolderName(other), HolderSlot(other),
               fmt::format("serial {} is also held by {}", serial, DescribeHolder(first)));
      });
}

void Audit::CheckLimitLines() {
  // Only read: an Env that may change nothing.
  DiskEnv reading{Fence()};
  const std::string& path = paths_.limit_file;
  if (path.empty() || !os::FileExists(path)) return;
  const Lines lines = LoadLines(reading, path);
  // Line numbers are 1-based and count the empty lines that are skipped.
  for (size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].empty()) continue;
    ++result_.counts.limit_lines;
    const int64_t line = static_cast<int64_t>(i) + 1;
    const std::optional<int32_t> serial = LimitLineSerial(lines[i]);
    if (!serial) {
      // A merge carries such a line as its source holds it.
      Report(FindingKind::kLimitSerialUnheld, path, line, "", "",
             fmt::format("the line starts with {}, not with a serial",
                         Quoted(SplitField(lines[i], ' ', '\t').field)),
             /*leftover=*/true);
    } else if (!serials_.Contains(*serial)) {
      Report(FindingKind::kLimitSerialUnheld, path, line, "", "",
             fmt::format("no item holds serial {}", *serial));
    }
  }
}

void Audit::CheckGuilds() {
  // Only read: an Env that may change nothing.
  DiskEnv reading{Fence()};
  // Without a guild folder, or without a GuildList.txt in it, nothing is counted.
  if (paths_.guild_dir.empty()) return;
  const std::string list_path = paths_.guild_dir + "GuildList.txt";
  if (!os::FileExists(list_path)) return;
  const Lines guilds = LoadLines(reading, list_path);
  std::unordered_set<std::string> seen;
  for (size_t g = 0; g < guilds.size(); ++g) {
    const std::string& guild = guilds[g];
    if (guild.empty()) continue;
    ++result_.counts.guilds;
    // A guild listed twice counts each time, but its member file is read only once.
    if (!seen.insert(guild).second) continue;  // a guild listed twice has one member file
    auto native = FileNameFromGbk(guild);
    const std::string member_path =
        native ? paths_.guild_dir + os::Native("Guilds/") + *native + ".txt" : std::string();
    // A name that converts to no file name and a member file that does not exist give the same
    // kind of finding, placed at the guild's line in the list.
    if (!native || !os::FileExists(member_path)) {
      Report(FindingKind::kGuildFileMissing, list_path, static_cast<int64_t>(g) + 1, guild, "",
             native ? "the member file " + member_path + " is missing"
                    : "the guild name cannot name a file");
      continue;
    }
    const Lines members = LoadLines(reading, member_path);
    for (size_t m = 0; m < members.size(); ++m) {
      // Only lines starting with '+' are members, and the name after the '+' must be a character.
      if (members[m].empty() || members[m][0] != '+') continue;
      ++result_.counts.guild_members;
      const std::string member = members[m].substr(1);
      if (HasCharacter(member)) continue;
      Report(FindingKind::kGuildMemberMissing, member_path, static_cast<int64_t>(m) + 1, member, "",
             fmt::format("the member of guild {} is no character", Quoted(guild)));
    }
  }
}

void Audit::CheckPaidList() {
  // Only read: an Env that may change nothing.
  DiskEnv reading{Fence()};
  const std::string& path = paths_.paid_list;
  if (path.empty() || !os::FileExists(path)) return;
  const Lines lines = LoadLines(reading, path);
  for (size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].empty()) continue;
    ++result_.counts.paid_lines;
    // The account is the first field, ending at a comma or a tab.
    const std::string account = SplitField(lines[i], ',', '\t').field;
    // The paid-list rename compares without regard to the letter case of A..Z.
    auto [begin, end] = AccountsNamed(account);
    if (begin != end) continue;
    Report(FindingKind::kPaidAccountMissing, path, static_cast<int64_t>(i) + 1, account, "",
           "no account of this name is in ID.DB");
  }
}

}  // namespace zun
