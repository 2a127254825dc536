// The frame of the audit: the order of its phases, how findings are kept, and the cheap counts.
#include "verify/verify.h"

#include <fmt/format.h>

#include <algorithm>
#include <numeric>
#include <set>

#include "db/database_reader.h"
#include "db/records.h"
#include "merge/output_names.h"
#include "sidedata/market.h"
#include "sidedata/record_file.h"
#include "sidedata/stall_goods.h"
#include "util/disk_env.h"
#include "util/error.h"
#include "util/gbk.h"
#include "util/os.h"
#include "util/plain_name.h"
#include "util/sha256.h"
#include "util/source_snapshot.h"
#include "util/text_file.h"
#include "verify/audit.h"

namespace zun {
namespace {

// How often the readers let the host handle its events and look for cancellation.
constexpr int64_t kYieldEvery = 1024;

// Only these four kinds turn into notes in a merge result on their kind alone; any other kind
// becomes a note there only when the caller passes `leftover`.
bool IsReferenceToNothing(FindingKind kind) {
  switch (kind) {
    // A link to a dropped character may name a character of another account that moved in
    // under that name later.
    case FindingKind::kLinkOtherAccount:
    case FindingKind::kLinkMissing:
    case FindingKind::kGuildMemberMissing:
    case FindingKind::kPaidAccountMissing:
      return true;
    default:
      return false;
  }
}

// Counts the lines that hold any text, so the guild list {"Knights", ""} counts 1. An empty path
// or a missing file counts 0 rather than failing.
int64_t NonEmptyLines(const std::string& path) {
  // Only read: an Env that may change nothing.
  DiskEnv reading{Fence()};
  if (path.empty() || !os::FileExists(path)) return 0;
  const Lines lines = LoadLines(reading, path);
  return std::count_if(lines.begin(), lines.end(), [](const std::string& l) { return !l.empty(); });
}

// Gives "" for an unnamed or absent file, so a record count over it comes out 0. A file that
// exists but cannot be read throws an error naming the path and the OS error.
std::string ReadIfThere(const std::string& path) {
  if (path.empty() || !os::FileExists(path)) return {};
  auto content = os::ReadWholeFile(path);
  if (!content) throw Error("无法读取文件: " + path + " (" + os::LastErrorText() + ")");
  return std::move(*content);
}

// Counts only whole records, and each one is copied out to read its ItemKind. A record whose
// ItemKind is 0 is an emptied slot and is not counted: a sell file with kinds {2, 0} plus a gold
// file with kind {3} counts 2.
int64_t MarketRecordsWithItem(const std::string& path) {
  const std::string content = ReadIfThere(path);
  const size_t count = WholeRecordCount(content, TSellOffRecord::kSize);
  int64_t with_item = 0;
  TSellOffRecord record;
  for (size_t i = 0; i < count; ++i) {
    std::copy_n(RecordAt(content, TSellOffRecord::kSize, i), TSellOffRecord::kSize, record.data());
    if (record.ItemKind() != 0) ++with_item;
  }
  return with_item;
}

// The files of a data set that the audit reads.
SourceSnapshot SnapshotDataSet(const DataSetPaths& p) {
  SourceSnapshot snapshot;
  // The three databases are marked as databases; the side files after them are added without that
  // mark.
  for (const std::string* db : {&p.id_db, &p.hum_db, &p.zun_db}) {
    snapshot.AddFile(*db, /*database=*/true);
  }
  for (const std::string* file : {&p.limit_file, &p.stall_file, &p.paid_list, &p.setup_file}) {
    snapshot.AddFile(*file);
  }
  // The guild list, the Guilds folder and the two market files are added only when their folder is
  // set, while the storage folder is always added.
  if (!p.guild_dir.empty()) {
    snapshot.AddFile(p.guild_dir + "GuildList.txt");
    snapshot.AddFolder(p.guild_dir + os::Native("Guilds/"));
  }
  snapshot.AddFolder(p.storage_dir);
  if (!p.sell_dir.empty()) {
    snapshot.AddFile(p.sell_dir + "UserSellOff.sell");
    snapshot.AddFile(p.sell_dir + "UserSellOff.gold");
  }
  return snapshot;
}

// A file a merge writes, or any file in a folder a merge fills: not the run's if not recorded.
bool InMergeOutputPlace(const std::string& relative) {
  // `relative` uses "/" as ListFilesBelow writes it, and a folder entry matches as a prefix. So
  // "无限仓库/Old.DB" is a place a merge fills, while "notes.txt" or "Zun.DB.idx" are ignored even
  // when the record lacks them.
  if (IsMergeOutput(relative)) return true;
  for (const char* folder : kMergeOutputFolders) {
    if (relative.starts_with(folder)) return true;
  }
  return false;
}

// Every file below `folder` (ending with a separator), as paths relative to it written with "/",
// as the completion record names them. An entry whose name is not one plain name goes to
// `not_plain` instead, as the folder it lies in and its name.
void ListFilesBelow(const std::string& folder, const std::string& prefix,
                    std::vector<std::string>& out,
                    std::vector<std::pair<std::string, std::string>>& not_plain) {
  std::string reason;
  // `here` is the native form used to list the folder, while `prefix` keeps "/" so that `out`
  // matches the paths the completion record holds.
  const std::string here = folder + os::Native(prefix);
  auto entries = os::ListDir(here, &reason);
  if (!entries) throw Error("无法读取目录: " + here + " (" + reason + ")");
  // A link is listed as a file of its own: nothing outside the folder is read through it.
  for (const os::DirEntry& e : *entries) {
    // An entry that is not a plain name is neither descended into nor listed, so its contents
    // never reach `out`.
    if (!os::IsPlainName(e.name)) {
      not_plain.emplace_back(here, e.name);
    } else if (e.kind == os::DirEntry::Kind::kDir) {
      ListFilesBelow(folder, prefix + e.name + "/", out, not_plain);
    } else {
      out.push_back(prefix + e.name);
    }
  }
}

}  // namespace

const char* FindingKindId(FindingKind kind) {
  // With no default case, a kind added without an id can be flagged by the compiler's switch
  // warning; "unknown" is returned only for a value outside the enumerators.
  switch (kind) {
    case FindingKind::kDatabaseCutShort:
      return "database-cut-short";
    case FindingKind::kHumWithoutZun:
      return "hum-without-zun";
    case FindingKind::kZunWithoutHum:
      return "zun-without-hum";
    case FindingKind::kNameMismatch:
      return "name-mismatch";
    case FindingKind::kAccountMismatch:
      return "account-mismatch";
    case FindingKind::kAccountMissing:
      return "account-missing";
    case FindingKind::kDuplicateName:
      return "duplicate-name";
    case FindingKind::kDuplicateSerial:
      return "duplicate-serial";
    case FindingKind::kSerialNotBelowCounter:
      return "serial-not-below-counter";
    case FindingKind::kLinkOtherAccount:
      return "link-other-account";
    case FindingKind::kLinkMissing:
      return "link-missing";
    case FindingKind::kGuildFileMissing:
      return "guild-file-missing";
    case FindingKind::kGuildMemberMissing:
      return "guild-member-missing";
    case FindingKind::kLimitSerialUnheld:
      return "limit-serial-unheld";
    case FindingKind::kPaidAccountMissing:
      return "paid-account-missing";
    case FindingKind::kSellerMissing:
      return "seller-missing";
    case FindingKind::kRunIncomplete:
      return "run-incomplete";
    case FindingKind::kFileChanged:
      return "file-changed";
    case FindingKind::kFileNotRecorded:
      return "file-not-recorded";
    case FindingKind::kNameNotPlain:
      return "name-not-plain";
  }
  return "unknown";
}

bool IsLineFinding(FindingKind kind) {
  // For these kinds `record` holds a 1-based line number; every other kind holds a record number
  // or -1.
  switch (kind) {
    case FindingKind::kGuildFileMissing:
    case FindingKind::kGuildMemberMissing:
    case FindingKind::kLimitSerialUnheld:
    case FindingKind::kPaidAccountMissing:
      return true;
    default:
      return false;
  }
}

int64_t VerifyResult::finding_count() const {
  // The totals include findings dropped by max_per_kind. With max_per_kind 2 and four duplicate
  // serials, findings holds 2 while this returns 4.
  return std::accumulate(finding_totals.begin(), finding_totals.end(), int64_t{0});
}

int64_t VerifyResult::note_count() const {
  return std::accumulate(note_totals.begin(), note_totals.end(), int64_t{0});
}

Audit::Audit(const DataSetPaths& paths, Host& host, const VerifyOptions& options)
    : paths_(paths), host_(host), options_(options) {}

VerifyResult Audit::Run() {
  // Only the three databases are required; any other path may be empty and its part is then
  // skipped.
  if (paths_.id_db.empty() || paths_.hum_db.empty() || paths_.zun_db.empty()) {
    throw Error("需要 ID.DB, Hum.DB 和 Zun.DB 三个数据库");
  }
  // The files of the set as they are now: an audit of files that change under it proves nothing.
  const SourceSnapshot files = SnapshotDataSet(paths_);
  // The save directory is checked before anything else. Without a completion record, the result
  // holds only the run-incomplete finding and every count stays 0.
  if (!paths_.save_dir.empty() && !CheckRunRecord()) {
    host_.SetStatus("检查完成");
    return std::move(result_);
  }
  // Each phase appends its findings as it runs, so this order is the order of result_.findings.
  ReadCounters();
  ReadAccounts();
  ReadCharacterIndex();
  ReadCharacterData();
  CheckLinks();
  ReadStorageFiles();
  if (!paths_.sell_dir.empty()) {
    ReadMarketFile(paths_.sell_dir + "UserSellOff.sell");
    ReadMarketFile(paths_.sell_dir + "UserSellOff.gold");
  }
  ReadStallFile();
  CheckDuplicateSerials();
  CheckLimitLines();
  CheckGuilds();
  CheckPaidList();
  // The snapshot was taken before the first read, so this compares every file against its state
  // before the audit began.
  files.CheckUnchanged("检查");
  host_.SetStatus("检查完成");
  // Moving result_ out leaves the Audit spent, which is why VerifyDataSet builds a fresh one for
  // each call.
  return std::move(result_);
}

bool Audit::CheckRunRecord() {
  const std::string& save = paths_.save_dir;
  const std::string record_path = save + kRunRecordName;
  // A caller holding the record text in memory passes it as pending_record; otherwise it is read
  // from the save directory.
  result_.run_record = paths_.pending_record
                           ? std::optional(ParseRunRecord(*paths_.pending_record, record_path))
                           : ReadRunRecord(save);
  if (!result_.run_record) {
    std::string detail =
        "没有完成记录 " + std::string(kRunRecordName) + ": 未完成的合并, 或不是合并结果";
    if (os::FolderLock::IsHeld(save)) detail += " (一个合并正在此目录中运行)";
    Report(FindingKind::kRunIncomplete, record_path, -1, "", "", detail);
    // Returning false is the only way the rest of the audit is skipped; changed or unrecorded
    // files are reported, but the audit still goes on.
    return false;
  }
  host_.SetStatus("正在检查完成记录...");
  std::set<std::string> recorded;
  for (const RunRecordFile& f : result_.run_record->files) {
    recorded.insert(f.path);
    const std::string path = save + os::Native(f.path);
    // A recorded file that is gone is reported once and not digested.
    if (!os::FileExists(path)) {
      Report(FindingKind::kFileChanged, path, -1, "", "", "完成记录中的文件不存在");
      continue;
    }
    FileDigest now;
    // When counters are pending in memory, the setup file is digested from those bytes instead of
    // from the file on disk.
    if (paths_.pending_counters && os::SamePath(path, paths_.setup_file)) {
      Sha256 digest;
      digest.Update(*paths_.pending_counters);
      now = {static_cast<int64_t>(paths_.pending_counters->size()), digest.FinishHex()};
    } else {
      now = DigestFile(path);
    }
    // A difference in size or in hash gives a single finding that quotes both pairs of values.
    if (now.size != f.size || now.sha256 != f.sha256) {
      Report(FindingKind::kFileChanged, path, -1, "", "",
             fmt::format("与完成记录不符: 大小 {} (记录 {}), SHA-256 {} (记录 {})", now.size,
                         f.size, now.sha256, f.sha256));
    }
    host_.ProcessEvents();
  }
  std::vector<std::string> present;
  std::vector<std::pair<std::string, std::string>> not_plain;
  ListFilesBelow(save, "", present, not_plain);
  // Both lists are sorted so that the report order does not depend on the order the OS lists
  // entries.
  std::sort(not_plain.begin(), not_plain.end());
  for (const auto& [folder, name] : not_plain) ReportNameNotPlain(folder, name);
  std::sort(present.begin(), present.end());
  for (const std::string& rel : present) {
    // A present file counts as unrecorded only if it sits where a merge writes; everything else in
    // the folder is ignored.
    if (InMergeOutputPlace(rel) && !recorded.contains(rel)) {
      Report(FindingKind::kFileNotRecorded, save + os::Native(rel), -1, "", "",
             "合并写入的文件, 但完成记录中没有: 旧的运行留下的, 或之后被放入的");
    }
  }
  return true;
}

void Audit::ReportNameNotPlain(const std::string& folder, const std::string& name) {
  Report(FindingKind::kNameNotPlain, folder, -1, "", "",
         "名字不是一个普通的文件名 (含路径分隔符, 或是设备名), 不会打开: \"" +
             EscapeControls(name) + "\"");
}

void Audit::Report(FindingKind kind, const std::string& file, int64_t record, std::string name,
                   std::string slot, std::string detail, bool leftover) {
  // A note is possible only when auditing a merge result; in a source set every kind stays a
  // finding.
  const Severity severity = paths_.merge_result && (leftover || IsReferenceToNothing(kind))
                                ? Severity::kNote
                                : Severity::kFinding;
  const size_t k = static_cast<size_t>(kind);
  const bool note = severity == Severity::kNote;
  // The total is raised before the cap is checked, so dropped findings are still counted.
  ++(note ? result_.note_totals : result_.finding_totals)[k];
  // kept_ is shared by the notes and the findings of one kind, so together they keep at most
  // max_per_kind entries.
  if (kept_[k] >= options_.max_per_kind) return;
  ++kept_[k];
  (note ? result_.notes : result_.findings)
      .push_back(
          {kind, severity, file, record, std::move(name), std::move(slot), std::move(detail)});
}

void Audit::YieldToHost(int64_t done, bool progress) {
  // Only multiples of 1024 pass, 0 included, so the first call already handles events and checks
  // for cancellation.
  if (done % kYieldEvery != 0) return;
  host_.ProcessEvents();
  // The host takes an int, so progress is clamped rather than wrapped.
  if (progress) host_.SetProgressPosition(static_cast<int>(std::min<int64_t>(done, INT32_MAX)));
  // Cancellation is raised as an Error, which unwinds out of Run with no result.
  if (host_.IsTerminating()) throw Error("检查已取消");
}

VerifyResult VerifyDataSet(const DataSetPaths& paths, Host& host, const VerifyOptions& options) {
  return Audit(paths, host, options).Run();
}

// Reads without a host or snapshot and reports no findings. A missing database counts 0 here,
// where VerifyDataSet throws.
DataSetCounts CountDataSet(const DataSetPaths& paths) {
  DataSetCounts counts;
  if (os::FileExists(paths.id_db)) {
    DatabaseReader db(paths.id_db, DbKind::kAccount);
    TAccountRecord record;
    while (db.Next(record.data())) {
      // Accounts count only when their AccountName is non-empty.
      if (!record.AccountName().empty()) ++counts.accounts;
    }
  }
  if (os::FileExists(paths.hum_db)) {
    DatabaseReader db(paths.hum_db, DbKind::kCharIndex);
    TCharIndexRecord record;
    while (db.Next(record.data())) {
      // A character counts only when it is not Deleted and has a KeyName.
      if (record.Deleted() == 0 && !record.KeyName().empty()) ++counts.characters;
    }
  }
  if (!paths.sell_dir.empty()) {
    counts.market_records = MarketRecordsWithItem(paths.sell_dir + "UserSellOff.sell") +
                            MarketRecordsWithItem(paths.sell_dir + "UserSellOff.gold");
  }
  // An absent stall file reads as "" and so counts 0 records.
  counts.stall_records =
      static_cast<int64_t>(WholeRecordCount(ReadIfThere(paths.stall_file), TStallRecord::kSize));
  // The guild list is read only when its folder is set; NonEmptyLines turns an empty limit or paid
  // path into 0.
  if (!paths.guild_dir.empty()) counts.guilds = NonEmptyLines(paths.guild_dir + "GuildList.txt");
  counts.limit_lines = NonEmptyLines(paths.limit_file);
  counts.paid_lines = NonEmptyLines(paths.paid_list);
  return counts;
}

}  // namespace zun
