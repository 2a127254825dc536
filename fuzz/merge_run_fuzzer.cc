// A whole merge run on two small fuzzed sets: the account tables (read directly by the account
// passes), the character databases and their index files, unlimited-storage files, guild
// folders, market, stall, time-limited and paid lists, a text pair and the counter file.
//
// Properties: the run completes or ends with zun::Error (nothing else escapes); the source
// folders are byte for byte as written, with nothing added; a completed run leaves merged
// databases whose size matches their header's RecordCount.
#include <cstdint>
#include <string>

#include "db/records.h"
#include "fuzz_input.h"
#include "merge/merge_engine.h"
#include "merge/run_record.h"
#include "merge/settings.h"
#include "util/bytes.h"
#include "util/clock.h"
#include "util/date_stamp.h"
#include "util/error.h"
#include "util/host.h"
#include "util/os.h"
#include "util/path_name.h"

namespace zun::fuzz {
namespace {

// One set's files, in input order; binary parts are zero-run coded.
enum SetPart {
  kId,            // ID.DB
  kIdIndex,       // ID.DB.idx
  kHum,           // Hum.DB
  kZun,           // Zun.DB
  kZunIndex,      // Zun.DB.idx
  kStorage,       // named files: character name -> storage file (zero-run coded)
  kGuildList,     // GuildList.txt
  kGuildMembers,  // named files: guild name -> member file (also used as its .ini)
  kStall,         // BaiTan.Sell
  kSell,          // UserSellOff.sell
  kGold,          // UserSellOff.gold
  kLimit,         // LimitItem.txt
  kPaid,          // 付费列表.txt
  kText,          // the set's file of the text pair
  kSetPartCount
};

// Input: the options part, the counter file, then the primary and the secondary set's parts.
enum Part { kOptions, kSetup, kFirstSetPart, kPartCount = kFirstSetPart + 2 * kSetPartCount };

// Options, byte 0: bit 0 boRenumberItems, 1 boCompanionEdition, 2 boMergePaidList,
// 3 boCleanCharacters, 4 boCleanAccounts, 5 boCleanDeletedChars, 6 boDeleteCopiedItems,
// 7 text pair given. Byte 1 (given folders and files): bit 0/1 storage folders (primary,
// secondary), 2/3 guild folders, 4/5 sell-off folders, 6 stall files, 7 time-limited files.
// Bytes 2..4: nCleanCharDays, nCleanCharLevel, nCleanAccountDays. Byte 5 bit 0: run twice
// with the same engine, as the window does.
TMergeSettings Settings(const Parts& in, const std::string& root) {
  TMergeSettings s;
  s.boRenumberItems = in.Bit(kOptions, 0, 0, true);
  s.boCompanionEdition = in.Bit(kOptions, 0, 1, true);
  s.boMergePaidList = in.Bit(kOptions, 0, 2, true);
  s.boCleanCharacters = in.Bit(kOptions, 0, 3, true);
  s.boCleanAccounts = in.Bit(kOptions, 0, 4, false);
  s.boCleanDeletedChars = in.Bit(kOptions, 0, 5, true);
  s.boDeleteCopiedItems = in.Bit(kOptions, 0, 6, true);
  s.nCleanCharDays = 1 + in.Byte(kOptions, 2, 89) * 19;
  s.nCleanCharLevel = 1 + in.Byte(kOptions, 3, 34) * 257;
  s.nCleanAccountDays = 1 + in.Byte(kOptions, 4, 89) * 19;

  for (int set = 0; set < 2; ++set) {
    const std::string dir = root + (set == 0 ? "p/" : "s/");
    auto given = [&](int bit, const std::string& path) {
      return in.Bit(kOptions, 1, bit + set, true) ? path : std::string();
    };
    std::string id = dir + "ID.DB", hum = dir + "Hum.DB", zun = dir + "Zun.DB";
    std::string guild = given(2, dir + "guild/"), stora = given(0, dir + "storage/");
    std::string sell = given(4, dir + "sell/");
    std::string stall = in.Bit(kOptions, 1, 6, true) ? dir + "BaiTan.Sell" : "";
    std::string limit = in.Bit(kOptions, 1, 7, true) ? dir + "LimitItem.txt" : "";
    if (set == 0) {
      s.PrimaryIdPath = id, s.PrimaryHumPath = hum, s.PrimaryZunPath = zun;
      s.PrimaryGuildPath = guild, s.PrimaryStoraPath = stora, s.PrimarySellPath = sell;
      s.PrimaryStallPath = stall, s.PrimaryLimitPath = limit;
    } else {
      s.SecondlyIdPath = id, s.SecondlyHumPath = hum, s.SecondlyZunPath = zun;
      s.SecondlyGuildPath = guild, s.SecondlyStoraPath = stora, s.SecondlySellPath = sell;
      s.SecondlyStallPath = stall, s.SecondlyLimitPath = limit;
    }
  }
  s.SavePath = root + "save/";
  s.SetupPath = root + "setup/!Setup.txt";
  return s;
}

// Writes a part as a file; an empty part leaves the file missing.
void PutPart(const std::string& path, std::string_view part, bool zero_run_coded) {
  if (part.empty()) return;
  PutFile(path, zero_run_coded ? ZeroRunDecode(part) : std::string(part));
}

// Named files below `folder`; names that cannot build a safe file name are left out, as the
// merge leaves them out.
void PutNamedFiles(const std::string& folder, std::string_view part,
                   const std::vector<const char*>& extensions, bool zero_run_coded) {
  for (const NamedFile& file : SplitFiles(part)) {
    auto name = FileNameFromGbk(file.name);
    if (!name) continue;
    std::string content = zero_run_coded ? ZeroRunDecode(file.content) : file.content;
    for (const char* ext : extensions) TryPutFile(folder + *name + ext, content);
  }
}

void WriteSet(const Parts& in, int set, const std::string& dir) {
  auto part = [&](SetPart p) { return in[kFirstSetPart + set * kSetPartCount + p]; };
  MakeDirs(dir + "storage");
  MakeDirs(dir + "guild/Guilds");
  MakeDirs(dir + "sell");
  PutPart(dir + "ID.DB", part(kId), true);
  PutPart(dir + "ID.DB.idx", part(kIdIndex), true);
  PutPart(dir + "Hum.DB", part(kHum), true);
  PutPart(dir + "Zun.DB", part(kZun), true);
  PutPart(dir + "Zun.DB.idx", part(kZunIndex), true);
  PutNamedFiles(dir + "storage/", part(kStorage), {".DB"}, true);
  PutPart(dir + "guild/GuildList.txt", part(kGuildList), false);
  PutNamedFiles(dir + "guild/Guilds/", part(kGuildMembers), {".txt", ".ini"}, false);
  PutPart(dir + "BaiTan.Sell", part(kStall), true);
  PutPart(dir + "sell/UserSellOff.sell", part(kSell), true);
  PutPart(dir + "sell/UserSellOff.gold", part(kGold), true);
  PutPart(dir + "LimitItem.txt", part(kLimit), false);
  PutPart(dir + "付费列表.txt", part(kPaid), false);
  PutPart(dir + "text.txt", part(kText), false);
}

// A merged database written by appends only: its size is the header and RecordCount records.
template <typename Record>
void ExpectWholeDatabase(const std::string& path) {
  auto bytes = os::ReadWholeFile(path);
  if (!bytes) return;
  if (bytes->size() < TDbFileHeader::kSize) Fail(path + " is shorter than its header");
  int32_t count =
      DecodeInt32(reinterpret_cast<const uint8_t*>(bytes->data()) + TDbFileHeader::kRecordCount);
  if (count < 0 || bytes->size() != TDbFileHeader::kSize + Record::kSize * uint64_t(count)) {
    Fail(path + ": " + std::to_string(bytes->size()) + " bytes for RecordCount " +
         std::to_string(count));
  }
}

}  // namespace
}  // namespace zun::fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace zun;
  using namespace zun::fuzz;
  Parts in(data, size, kPartCount);
  const std::string& root = Scratch::Fresh();
  WriteSet(in, 0, root + "p/");
  WriteSet(in, 1, root + "s/");
  MakeDirs(root + "setup");
  PutPart(root + "setup/!Setup.txt", in[kSetup], false);
  auto primary_before = Snapshot(root + "p");
  auto secondary_before = Snapshot(root + "s");

  TMergeSettings settings = Settings(in, root);
  NullHost host;
  FixedClock clock(EncodeDateStamp(2026, 12, 12, 12, 0, 0, 0));
  TMergeEngine engine(host, clock);
  engine.set_durable(false);  // a scratch folder: forcing it to disk only slows the search
  if (in.Bit(kOptions, 0, 7, true)) {
    engine.text_pairs().primary = {root + "p/text.txt"};
    engine.text_pairs().secondary = {root + "s/text.txt"};
  }
  const int runs = in.Bit(kOptions, 5, 0, false) ? 2 : 1;
  for (int run = 0; run < runs; ++run) {
    try {
      if (engine.StartMerge(settings) == TMergeEngine::Outcome::kCompleted) {
        ExpectWholeDatabase<TCharIndexRecord>(settings.SavePath + "Hum.DB");
        ExpectWholeDatabase<TCharDataRecord>(settings.SavePath + "Zun.DB");
        ExpectWholeDatabase<TAccountRecord>(settings.SavePath + "ID.DB");
        // A completed run leaves its record and no lock.
        if (!os::FileExists(settings.SavePath + kRunRecordName) ||
            os::FileExists(settings.SavePath + os::FolderLock::kLockFileName)) {
          Fail("a completed run without its record, or with its lock left behind");
        }
      }
    } catch (const Error&) {
      // A clear message for the operator is an accepted end.
    }
  }
  ExpectSameTree(primary_before, Snapshot(root + "p"), "primary set");
  ExpectSameTree(secondary_before, Snapshot(root + "s"), "secondary set");
  return 0;
}
