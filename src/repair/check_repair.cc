#include "repair/check_repair.h"

#include <fmt/format.h>

#include <algorithm>
#include <memory>

#include "db/hum_db.h"
#include "db/records.h"
#include "db/zun_db.h"
#include "util/buffered_reader.h"
#include "util/disk_env.h"
#include "util/error.h"
#include "util/os.h"
#include "util/source_snapshot.h"

namespace zun {
namespace {

// The source is read front to back through a large buffer: a whole database costs a few
// hundred system calls, not one per 6987-byte record.
constexpr size_t kSourceBufferSize = 4 << 20;

std::unique_ptr<os::File> OpenSource(Env& files, const std::string& path) {
  auto file = files.Open(path, os::File::Mode::kRead);
  if (!file) throw Error("无法打开文件: " + path + " (" + os::LastErrorText() + ")");
  return file;
}

// The number of records the header announces; 0 when the file is shorter than its header.
int32_t AnnouncedRecords(os::File& file) {
  TDbFileHeader header;
  if (file.ReadAt(0, header.data(), TDbFileHeader::kSize) < TDbFileHeader::kSize) return 0;
  return header.RecordCount();
}

// Reads the records of a Zun.DB into one reused buffer. A record cut short by the end of the
// file keeps, where nothing arrived, what the buffer held before: the previous record's bytes.
class RecordScan {
 public:
  explicit RecordScan(os::File& file)
      : remaining_(AnnouncedRecords(file)), reader_(file, kDbHeaderSize, kSourceBufferSize) {}

  // Fills `record` with the next record; false once RecordCount records were read or a read
  // returned nothing.
  bool Next(TCharDataRecord& record) {
    if (remaining_ <= 0) return false;
    --remaining_;
    if (reader_.Read(record.data(), TCharDataRecord::kSize) == 0) {
      remaining_ = 0;
      return false;
    }
    return true;
  }

 private:
  int32_t remaining_;
  BufferedReader<> reader_;
};

TCharIndexRecord BuildIndexRecord(const TCharDataRecord& data, TDateStamp now) {
  TCharIndexRecord index;
  index.SetCharName(data.CharName());
  index.SetAccountName(data.AccountName());
  index.SetCharDeleted(data.Deleted());
  index.SetKindFlag(data.KindMark() == 0 ? 1 : 0);
  index.SetCreateTime(now);
  // The prefix last: Deleted, UpdateTime and KeyName are the data record's.
  std::copy_n(data.data(), TCharDataRecord::kPrefixSize, index.data());
  return index;
}

void DeleteOutput(Env& files, const std::string& path) {
  if (!files.FileExists(path)) return;
  if (!files.DeleteFile(path)) {
    throw Error("无法删除文件: " + path + " (" + os::LastErrorText() + ")");
  }
}

// Copies every record worth keeping from `source` into the two stores, counting in `result`.
void CopyKeptRecords(os::File& source, StoreEnv env, TFileDB& data_store, TFileHumDB& index_store,
                     RepairResult& result) {
  TCharDataRecord record;
  RecordScan scan(source);
  bool last_kept = false;
  while (scan.Next(record)) {
    ++result.records_read;
    last_kept = false;
    if (record.Deleted() != 0) {
      ++result.dropped_deleted;
      continue;
    }
    if (record.CharName().empty()) {
      ++result.dropped_empty_char_name;
      continue;
    }
    if (record.AccountName().empty()) {
      ++result.dropped_empty_account;
      continue;
    }
    // Built before the data store stamps the record, so the index record carries the source
    // prefix until its own store stamps it.
    TCharIndexRecord index = BuildIndexRecord(record, env.clock->Now());

    bool data_added = false;
    if (data_store.OpenExisting()) data_added = data_store.AddRecord(record);
    data_store.Close();
    // The index store files the record under the same KeyName, so it refuses exactly what the
    // data store refused.
    if (index_store.OpenExisting()) index_store.AddRecord(index);
    index_store.Close();

    if (data_added) {
      ++result.kept;
      last_kept = true;
    } else {
      ++result.dropped_duplicate_key;
    }
  }
  // The record the file ends inside is the last one read.
  if (result.cut_short && result.cut_short->partial_bytes > 0 &&
      result.records_read == result.cut_short->whole + 1) {
    result.cut_record_kept = last_kept;
  }
}

}  // namespace

CheckResult CheckCharacterData(const std::string& path, Lang lang) {
  CheckResult result;
  if (path.empty() || os::TypeOf(path, os::Links::kFollow) == os::EntryType::kMissing) {
    return result;
  }
  DiskEnv reading{Fence()};
  auto file = OpenSource(reading, path);
  std::optional<DbFileFault> fault = CheckCharDataDbFile(*file, lang);
  if (fault && fault->kind == DbFileFault::Kind::kNotThisKind) {
    result.outcome = CheckOutcome::kNotCharacterData;
    result.fault = std::move(fault);
    return result;
  }
  result.outcome = CheckOutcome::kClean;
  TCharDataRecord record;
  RecordScan scan(*file);
  for (int32_t n = 0; scan.Next(record); ++n) {
    if (record.Deleted() != 0) continue;
    std::string char_name = record.CharName();
    if (char_name.empty()) {
      result.reason = InvalidReason::kEmptyCharName;
    } else if (record.Level() != 0 && record.AccountName().empty()) {
      result.reason = InvalidReason::kLevelWithoutAccount;
    } else {
      continue;
    }
    result.outcome = CheckOutcome::kInvalid;
    result.record = n;
    result.char_name = std::move(char_name);
    result.level = record.Level();
    break;
  }
  file->Close();
  if (fault) {
    // Cut short: the records the header counts past the end of the file are lost to a merge.
    if (result.outcome == CheckOutcome::kClean) {
      result.outcome = CheckOutcome::kInvalid;
      result.record = static_cast<int32_t>(fault->whole);
      result.reason = InvalidReason::kCutShort;
    }
    result.fault = std::move(fault);
  }
  return result;
}

RepairResult RepairCharacterData(const std::string& path, const std::string& output_folder,
                                 StoreEnv env, bool durable) {
  SourceSnapshot source_state;
  source_state.AddFile(path, /*database=*/true);
  Env& files = *env.files;
  auto source = OpenSource(files, path);
  // Records read from a file of another kind or with a damaged header would be copied as
  // characters; a file cut short is copied as far as it goes.
  std::optional<DbFileFault> fault = CheckCharDataDbFile(*source);
  if (fault && fault->kind == DbFileFault::Kind::kNotThisKind) {
    throw Error(path + ": " + fault->text);
  }
  const std::string zun_path = output_folder + "Zun.db";
  const std::string hum_path = output_folder + "Hum.db";
  for (const std::string* out : {&zun_path, &hum_path}) {
    if (os::SamePath(path, *out)) {
      throw Error("源文件不能是修复的输出文件: " + path);
    }
  }
  // "Zun.db" beside "Zun.DB" is the source itself where letter case does not count (every
  // Windows disk): the output may not lie in the source's folder at all.
  if (os::IsSameOrInside(output_folder, os::DirName(path))) {
    throw Error("修复的输出目录不能是源数据库所在的目录: " + output_folder);
  }
  if (!output_folder.empty() && !os::DirExists(output_folder)) {
    if (os::TypeOf(output_folder, os::Links::kFollow) != os::EntryType::kMissing) {
      throw Error("输出目录不是文件夹, 而是一个文件: " + output_folder);
    }
    throw Error("文件夹不存在: " + output_folder);
  }
  const std::string folder = output_folder.empty() ? "./" : output_folder;
  std::unique_ptr<os::FolderLock> lock = os::FolderLock::TryLock(folder);
  if (!lock) {
    throw Error("输出目录被另一个正在运行的合并或修复锁定 (" +
                std::string(os::FolderLock::kLockFileName) + "): " + folder);
  }
  DeleteOutput(files, zun_path);
  DeleteOutput(files, hum_path);

  // Creating the stores creates both files empty.
  TFileDB data_store(zun_path, StoreMode::kOutput, env, IndexFileUse::kIgnore);
  TFileHumDB index_store(hum_path, StoreMode::kOutput, env);
  for (const std::string* out : {&zun_path, &hum_path}) {
    if (!files.FileExists(*out)) throw Error("无法创建文件: " + *out);
  }

  // The stores take one add after another: their writes are batched in memory and reach the
  // files in large blocks.
  data_store.DeferWrites();
  index_store.DeferWrites();
  // On a failure the stores, as they are destroyed, still write what was copied before it.
  RepairResult result;
  result.cut_short = std::move(fault);
  CopyKeptRecords(*source, env, data_store, index_store, result);
  data_store.CloseFile();
  index_store.CloseFile();
  source->Close();
  if (durable) {
    files.SyncFile(zun_path);
    files.SyncFile(hum_path);
    files.SyncFolder(folder);
  }
  source_state.CheckUnchanged("修复");
  return result;
}

Fence RepairFence(const std::string& output_folder) {
  Fence fence;
  fence.AllowTree(output_folder.empty() ? "./" : output_folder);
  return fence;
}

std::string CutShortSummary(const RepairResult& result) {
  if (!result.cut_short) return {};
  const DbFileFault& f = *result.cut_short;
  if (f.partial_bytes == 0) {
    return fmt::format("{}; the repair read the {} whole record{} the file holds", f.text,
                       GroupedNumber(f.whole), f.whole == 1 ? "" : "s");
  }
  const std::string filled =
      f.whole == 0 ? "with zeros" : "from record " + GroupedNumber(f.whole - 1);
  return fmt::format(
      "{}; the last record was cut: its missing {} bytes were filled {}, and it was {}", f.text,
      GroupedNumber(static_cast<int64_t>(TCharDataRecord::kSize) - f.partial_bytes), filled,
      result.cut_record_kept ? "kept" : "dropped");
}

}  // namespace zun
