#include "samples/sample_servers.h"

#include <fmt/format.h>

#include <algorithm>
#include <memory>
#include <random>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "db/mud_util.h"
#include "db/records.h"
#include "merge/output_names.h"
#include "merge/plan_settings.h"
#include "merge/run_settings.h"
#include "util/bytes.h"
#include "util/disk_env.h"
#include "util/error.h"
#include "util/folder_layout.h"
#include "util/gbk.h"
#include "util/os.h"
#include "util/output_path.h"
#include "util/path_name.h"
#include "util/settings_text.h"
#include "util/text_file.h"

namespace zun {
namespace {

constexpr const char* kClock = "2026-12-12 12:00:00";

// Appends to a file through a large buffer; every write is checked.
class BufferedWriter {
 public:
  BufferedWriter(Env& env, const std::string& path) : path_(path) {
    file_ = env.Open(path, os::File::Mode::kCreate);
    if (!file_) throw Error("无法创建文件: " + path + " (" + os::LastErrorText() + ")");
    buffer_.reserve(kFlushAt + 8192);
  }
  void Append(const void* p, size_t n) {
    buffer_.append(static_cast<const char*>(p), n);
    if (buffer_.size() >= kFlushAt) Flush();
  }
  void Append(std::string_view s) { Append(s.data(), s.size()); }
  void Flush() {
    file_->Write(buffer_.data(), buffer_.size());
    buffer_.clear();
  }
  // Rewrites bytes already flushed (a count at the front of the file).
  void Patch(int64_t offset, const void* p, size_t n) {
    Flush();
    file_->WriteAt(offset, p, n);
  }
  void Close() {
    Flush();
    file_->Close();
  }

 private:
  static constexpr size_t kFlushAt = 8 << 20;
  std::string path_;
  std::unique_ptr<os::File> file_;
  std::string buffer_;
};

// Deterministic draws: std::mt19937's sequence is fixed by the standard; the mapping to a range
// is our own so that every platform draws the same values.
class Draw {
 public:
  explicit Draw(uint32_t seed) : gen_(seed) {}
  uint32_t Below(uint32_t n) { return n == 0 ? 0 : gen_() % n; }
  bool Percent(uint32_t p) { return Below(100) < p; }

 private:
  std::mt19937 gen_;
};

const std::vector<std::string>& GbkSyllables() {
  static const std::vector<std::string> pool = [] {
    std::vector<std::string> v;
    for (const char* c : {"龙", "风", "云", "天", "剑", "侠", "客", "月", "星", "火", "雷",
                          "山", "水", "花", "雪", "影", "狼", "虎", "鹰", "刀", "神", "仙",
                          "魔", "王", "霸", "战", "血", "冰", "夜", "光", "雨", "石"}) {
      v.push_back(Gbk(c));
    }
    return v;
  }();
  return pool;
}

constexpr const char* kAsciiSyllables[] = {"ka", "ri", "mo", "te", "su", "no", "ha", "le",
                                           "vi", "do", "an", "zo", "pe", "ju", "xi", "ba"};

// A name that is unique per id (no two ids give names equal without regard to letter case).
std::string CharacterName(int64_t id) {
  std::string name;
  if (id % 3 == 0) {
    int64_t v = id / 3;
    const auto& pool = GbkSyllables();
    // At least two characters: a fixed-width tail of the base-32 digits keeps names unique.
    do {
      name += pool[v % 32];
      v /= 32;
    } while (v > 0 || name.size() < 4);
    name += "x";
  } else {
    int64_t v = id - id / 3 - 1;
    do {
      name += kAsciiSyllables[v % 16];
      v /= 16;
    } while (v > 0);
    name[0] = static_cast<char>(name[0] - 'a' + 'A');
  }
  return name.substr(0, 14);
}

std::string AccountName(int64_t id) {
  static const char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
  std::string s;
  int64_t v = id;
  do {
    s += kDigits[v % 36];
    v /= 36;
  } while (v > 0);
  return "u" + s;
}

void WriteDbHeader(BufferedWriter& w, std::string_view description, int32_t count, TDateStamp stamp,
                   int32_t free_head) {
  TDbFileHeader h;
  h.SetDescription(description);
  h.SetRecordCount(count);
  h.SetLastIndex(count - 1);
  h.SetLastWriteTime(stamp);
  h.SetUpdateTime(stamp);
  h.SetFreeHead(free_head);
  w.Append(h.data(), h.kSize);
}

struct Character {
  std::string name;
  std::string account;  // as the character index stores it
};

struct SetWriter {
  Env* env = nullptr;  // every file of the sample goes through it
  std::string dir;     // ends with a separator
  Draw draw;
  TDateStamp now;
  int32_t next_serial = 1000;
  int32_t next_serial_ex = SerialCountersBoundary() + 100;
  std::vector<Character> characters;
  Lines limit_lines, paid_lines, quests, titles, notes;
  std::string stall_records, sell_records, gold_records;
  int32_t stall_count = 0, sell_count = 0, gold_count = 0;
  int64_t character_count = 0;  // kept when the lists are released

  // Once the set is on disk its lists are not needed: releasing them leaves the memory to the
  // next set (a set of a million accounts holds some hundred megabytes of them).
  void ReleaseLists() {
    character_count = static_cast<int64_t>(characters.size());
    std::vector<Character>().swap(characters);
    for (Lines* lines : {&limit_lines, &paid_lines, &quests, &titles, &notes}) Lines().swap(*lines);
    for (std::string* records : {&stall_records, &sell_records, &gold_records}) {
      std::string().swap(*records);
    }
  }

  static int32_t SerialCountersBoundary() { return 1073741823; }

  SetWriter(Env& e, std::string d, uint32_t seed, TDateStamp n)
      : env(&e), dir(std::move(d)), draw(seed), now(n) {}

  int32_t NewSerial() {
    if (draw.Percent(2)) return next_serial_ex++;
    return next_serial++;
  }

  void AddItem(TCharDataRecord& r, ItemGroup g, int slot, int32_t serial) {
    ItemSlot item = r.Item(g, slot);
    item.SetSerial(serial);
    item.SetItemKind(static_cast<uint16_t>(1 + draw.Below(5000)));
    if (draw.Percent(5)) limit_lines.push_back(std::to_string(serial) + "\t2027-01-31 23:59:59");
  }

  std::string ItemBytes(int32_t serial, uint16_t kind) {
    TItemRecord item;
    item.SetSerial(serial);
    item.SetItemKind(kind);
    return std::string(reinterpret_cast<const char*>(item.data()), item.kSize);
  }

  std::string Seller(const std::string& name, size_t field) {
    std::string s(field, '\0');
    s[0] = static_cast<char>(std::min<size_t>(name.size(), 14));
    s.replace(1, std::min<size_t>(name.size(), 14), name.substr(0, 14));
    return s;
  }

  void SideDataFor(const Character& c, const std::string& storage_dir) {
    if (draw.Percent(5)) {  // stall goods
      int n = 1 + static_cast<int>(draw.Below(2));
      for (int i = 0; i < n; ++i) {
        std::string rec = Seller(c.name, 24) + ItemBytes(NewSerial(), 1 + draw.Below(900));
        stall_records += rec;
        ++stall_count;
      }
    }
    if (draw.Percent(6)) {  // market: a few kinds so that sell groups form
      std::string rec = Seller(c.name, 31) +
                        ItemBytes(NewSerial(), static_cast<uint16_t>(1 + draw.Below(3))) +
                        std::string(4, '\0');
      if (draw.Percent(50)) {
        sell_records += rec;
        ++sell_count;
      } else {
        gold_records += rec;
        ++gold_count;
      }
    }
    if (draw.Percent(10)) {  // unlimited storage
      // A name that may not build a path (a device name, "a:b") gets no storage file.
      auto native = FileNameFromGbk(c.name);
      if (native) {
        int n = 1 + static_cast<int>(draw.Below(3));
        std::string content(4, '\0');
        EncodeInt32(reinterpret_cast<uint8_t*>(content.data()), n);
        for (int i = 0; i < n; ++i) {
          std::string rec(24, static_cast<char>(i + 1));
          rec += ItemBytes(NewSerial(), static_cast<uint16_t>(1 + draw.Below(900)));
          rec += std::string(4, '\0');
          content += rec;
        }
        env->WriteWholeFile(storage_dir + *native + ".DB", content);
      }
    }
    if (draw.Percent(10)) quests.push_back(c.name);
    if (draw.Percent(8)) {
      titles.push_back("[" + c.name + "]");
      titles.push_back("title=" + std::to_string(draw.Below(100)));
      titles.push_back("since=2026-0" + std::to_string(1 + draw.Below(9)) + "-01");
      titles.push_back("");
    }
    if (draw.Percent(5)) notes.push_back(c.name + Gbk(" 备注 ") + std::to_string(draw.Below(1000)));
  }
};

void Mkdirs(Env& env, const std::string& path) {
  std::string reason;
  if (!env.CreateDirs(path, &reason)) throw Error("无法创建目录: " + path + " (" + reason + ")");
}

// Writes one set: its accounts are `account_ids` with the characters that follow them. Answers
// the next unused character id.
int64_t WriteSet(SetWriter& w, const std::vector<int64_t>& account_ids,
                 const std::vector<std::string>& special_accounts,
                 const std::vector<std::vector<std::string>>& special_characters,
                 int64_t first_char_id, const std::vector<std::string>& guild_names) {
  const std::string& dir = w.dir;
  Env& env = *w.env;
  Mkdirs(env, dir + "Market_Storage");
  Mkdirs(env, dir + "Market_SellOff");
  Mkdirs(env, dir + os::Native("GuildBase/Guilds"));
  Mkdirs(env, dir + "text");

  const std::string db_description = Gbk("VOR引擎数据库 2009/11/20");
  const int64_t total_accounts = static_cast<int64_t>(special_accounts.size() + account_ids.size());
  BufferedWriter id_db(env, dir + "ID.DB");
  WriteDbHeader(id_db, Gbk("Dasu游戏ID数据库文件 2005/04/20"), static_cast<int32_t>(total_accounts),
                w.now, -1);
  // Hum.DB and Zun.DB counts are known only at the end: their headers are patched.
  BufferedWriter hum_db(env, dir + "Hum.DB");
  BufferedWriter zun_db(env, dir + "Zun.DB");
  WriteDbHeader(hum_db, db_description, 0, w.now, 0);
  WriteDbHeader(zun_db, db_description, 0, w.now, 0);

  int64_t char_id = first_char_id;
  int32_t char_count = 0;
  for (int64_t a = 0; a < total_accounts; ++a) {
    const bool special = a < static_cast<int64_t>(special_accounts.size());
    std::string account =
        special ? special_accounts[a] : AccountName(account_ids[a - special_accounts.size()]);
    TAccountRecord acc;
    for (size_t i = 44; i < acc.kSize; ++i) acc.data()[i] = static_cast<uint8_t>(w.draw.Below(256));
    acc.SetAccountName(account);
    acc.data()[TAccountRecord::kDeleted] = 0;
    double age = w.draw.Percent(12) ? 100 + w.draw.Below(300) : w.draw.Below(60);
    acc.SetUpdateTime(w.now - age - 0.25);
    EncodeDouble(acc.data() + TAccountRecord::kCreateTime, w.now - 800);
    id_db.Append(acc.data(), acc.kSize);
    if (w.draw.Percent(20)) {
      w.paid_lines.push_back(account + (w.draw.Percent(50) ? ",100" : "\t2026-11-01"));
    }

    std::vector<std::string> names;
    if (special) {
      names = special_characters[a];
    } else {
      int n = 1 + static_cast<int>(w.draw.Below(3));
      for (int i = 0; i < n; ++i) names.push_back(CharacterName(char_id++));
    }
    const std::string hum_account = AsciiLower(account);
    std::vector<TCharDataRecord> datas(names.size());
    for (size_t i = 0; i < names.size(); ++i) {
      const std::string& name = names[i];
      TCharIndexRecord idx;
      idx.SetKeyName(name);
      idx.SetCharName(name);
      idx.SetAccountName(hum_account);
      idx.SetUpdateTime(w.now - 1);
      bool old = w.draw.Percent(60);
      idx.SetCreateTime(w.now - (old ? 100 + w.draw.Below(1400) : w.draw.Below(80)) - 0.5);
      idx.SetCharDeleted(w.draw.Percent(3) ? 1 : 0);
      idx.SetKindFlag(1);
      hum_db.Append(idx.data(), idx.kSize);

      TCharDataRecord& d = datas[i];
      d.SetUpdateTime(w.now - 1);
      d.SetKeyName(name);
      d.SetCharName(name);
      d.SetAccountName(hum_account);
      d.SetLevel(
          static_cast<uint16_t>(w.draw.Percent(45) ? 1 + w.draw.Below(35) : 36 + w.draw.Below(65)));
      d.SetKindMark(w.draw.Percent(2) ? TCharDataRecord::kExemptKindMark : 0);
      for (size_t k = 100; k < 200; ++k) d.data()[k] = static_cast<uint8_t>(k + i);
      for (int s = 0; s < 5; ++s) w.AddItem(d, ItemGroup::kWornItems, s, w.NewSerial());
      for (int s = 0; s < 10; ++s) w.AddItem(d, ItemGroup::kBagItems, s * 2, w.NewSerial());
      for (int s = 0; s < 3; ++s) w.AddItem(d, ItemGroup::kStorageItems, s, w.NewSerial());
      w.AddItem(d, ItemGroup::kExtraWornItems, 0, w.NewSerial());
      if (w.draw.Percent(5)) {  // a copied item: the bag holds the serial of a worn one
        w.AddItem(d, ItemGroup::kBagItems, 1, d.ItemSerial(ItemGroup::kWornItems, 0));
      }
      Character c{name, hum_account};
      w.SideDataFor(c, dir + os::Native("Market_Storage/"));
      w.characters.push_back(c);
      ++char_count;
    }
    if (datas.size() >= 2 && w.draw.Percent(50)) {  // bound companions
      datas[0].SetLinkedName1(names[1]);
      datas[1].SetLinkedName2(names[0]);
    }
    for (auto& d : datas) zun_db.Append(d.data(), d.kSize);
  }
  id_db.Close();
  uint8_t count[4];
  EncodeInt32(count, char_count);
  hum_db.Patch(TDbFileHeader::kRecordCount, count, 4);
  zun_db.Patch(TDbFileHeader::kRecordCount, count, 4);
  EncodeInt32(count, char_count - 1);
  hum_db.Patch(TDbFileHeader::kLastIndex, count, 4);
  zun_db.Patch(TDbFileHeader::kLastIndex, count, 4);
  hum_db.Close();
  zun_db.Close();

  // Guilds: members drawn from the set's characters.
  Lines guild_list;
  std::vector<Lines> members(guild_names.size());
  for (size_t g = 0; g < guild_names.size(); ++g) {
    guild_list.push_back(guild_names[g]);
    members[g] = {Gbk("#公告"), Gbk("欢迎加入") + guild_names[g], Gbk("#成员")};
  }
  for (const Character& c : w.characters) {
    if (!guild_names.empty() && w.draw.Percent(30)) {
      members[w.draw.Below(static_cast<uint32_t>(guild_names.size()))].push_back("+" + c.name);
    }
  }
  SaveLines(env, dir + os::Native("GuildBase/GuildList.txt"), guild_list);
  for (size_t g = 0; g < guild_names.size(); ++g) {
    auto native = FileNameFromGbk(guild_names[g]);
    if (!native) continue;
    SaveLines(env, dir + os::Native("GuildBase/Guilds/") + *native + ".txt", members[g]);
    SaveLines(env, dir + os::Native("GuildBase/Guilds/") + *native + ".ini",
              {"[Guild]", "Level=" + std::to_string(1 + w.draw.Below(5))});
  }

  auto count_first = [&](const std::string& path, int32_t n, const std::string& records) {
    std::string content(4, '\0');
    EncodeInt32(reinterpret_cast<uint8_t*>(content.data()), n);
    env.WriteWholeFile(path, content + records);
  };
  count_first(dir + "BaiTan.Sell", w.stall_count, w.stall_records);
  count_first(dir + os::Native("Market_SellOff/UserSellOff.sell"), w.sell_count, w.sell_records);
  count_first(dir + os::Native("Market_SellOff/UserSellOff.gold"), w.gold_count, w.gold_records);
  SaveLines(env, dir + "LimitItem.txt", w.limit_lines);
  SaveLines(env, dir + "付费列表.txt", w.paid_lines);
  SaveLines(env, dir + os::Native("text/任务.txt"), w.quests);
  SaveLines(env, dir + os::Native("text/称号.txt"), w.titles);
  SaveLines(env, dir + os::Native("text/备注.txt"), w.notes);
  w.ReleaseLists();
  return char_id;
}

// The sample's mark, its first file: a folder holding anything without it is not a sample and
// is never replaced.
constexpr const char* kSampleMark = "zunmerge-sample.txt";

// Every file and folder a sample holds: the two sets, the counter file, the settings and the
// text pairs, and the result of merging them (`zunmerge demo`) in merged/.
const FolderLayout& SampleLayout() {
  static const FolderLayout layout = [] {
    FolderLayout l;
    std::vector<std::string> top = {kSampleMark, "!Setup.txt", "run.ini", "text-pairs.txt"};
    for (size_t k = 3; k <= kMaxPlanSets; ++k) {
      top.push_back("text-pairs-set" + std::to_string(k) + ".txt");
    }
    l.Add("", top);
    std::vector<std::string> sets = {"primary/", "secondary/"};
    for (size_t k = 3; k <= kMaxPlanSets; ++k) sets.push_back("set" + std::to_string(k) + "/");
    for (const std::string& set : sets) {
      l.Add(set, {"ID.DB", "Hum.DB", "Zun.DB", "BaiTan.Sell", "LimitItem.txt", "付费列表.txt"})
          .Add(set + "Market_Storage/", {"*.DB"})
          .Add(set + "Market_SellOff/", {"UserSellOff.sell", "UserSellOff.gold"})
          .Add(set + "GuildBase/", {"GuildList.txt"})
          .Add(set + "GuildBase/Guilds/", {"*.txt", "*.ini"})
          .Add(set + "text/", {"任务.txt", "称号.txt", "备注.txt"});
    }
    l.Include("merged/", SaveFolderLayout());
    return l;
  }();
  return layout;
}

constexpr const char* kMergedFolder = "merged/";

std::optional<std::string> ForeignInSampleFolder(const std::string& out,
                                                 const LayoutListing& listing) {
  if (!listing.foreign.empty()) {
    if (listing.foreign.front().empty()) return "样本目录不是文件夹: " + out;
    return "样本目录中有不是样本的文件, 不会写入: " + out + ": " + FirstFewPaths(listing.foreign) +
           " (请换一个空的目录)";
  }
  // The names of a sample are those of servers' files: only a folder that gen marked is one.
  if (listing.files.empty() && listing.folders.empty()) return std::nullopt;
  for (const std::string& file : listing.files) {
    if (file == kSampleMark) return std::nullopt;
  }
  std::vector<std::string> found = listing.files;
  found.insert(found.end(), listing.folders.begin(), listing.folders.end());
  return "样本目录不是空的, 也不是 zunmerge gen 写的样本 (没有 " + std::string(kSampleMark) +
         "), 不会写入: " + out + ": " + FirstFewPaths(found) + " (请换一个空的目录)";
}

// Removes an earlier sample's sets and files, so that none of them mixes into the new one. Its
// merge result in merged/ stays: the next merge into it replaces it as a whole.
void RemoveEarlierSample(Env& env, const std::string& out) {
  LayoutListing earlier = ListAgainstLayout(out, SampleLayout());
  if (auto message = ForeignInSampleFolder(out, earlier)) throw Error(*message);
  for (auto* list : {&earlier.files, &earlier.folders}) {
    std::erase_if(*list, [](const std::string& p) { return p.starts_with(kMergedFolder); });
  }
  RemoveListed(env, out, earlier);
}

// A text-pair file's text with the UTF-8 mark: the file names in it (任务.txt, ...) would read as
// GBK too without one, and the command line refuses such a file.
std::string MarkedUtf8(const std::string& text) {
  return EncodeSettingsText(text, TextEncoding::kUtf8Bom).value();
}

}  // namespace

std::optional<std::string> CheckSampleFolder(const std::string& out_dir) {
  if (auto fault = OutputFolderFault(out_dir, "样本目录")) return fault;
  const std::string out = os::WithSeparator(os::AbsolutePath(out_dir));
  return ForeignInSampleFolder(out, ListAgainstLayout(out, SampleLayout()));
}

uint64_t EstimatedSampleBytes(int64_t accounts) {
  // Measured on generated samples of 1000 and 5000 accounts per set (both sets, every file),
  // with a tenth more as a margin; the fixed part holds the settings and the smallest lists.
  constexpr uint64_t kFixed = 256 * 1024;
  constexpr uint64_t kPerAccount = 32000;  // 29 KB measured
  return kFixed + static_cast<uint64_t>(std::max<int64_t>(accounts, 0)) * kPerAccount;
}

std::optional<std::string> CheckRoomForSample(const SampleOptions& options) {
  // The folder may not exist yet: the room is that of its nearest existing parent.
  std::string at = os::AbsolutePath(options.out_dir);
  while (!at.empty() && !os::DirExists(at)) {
    at = os::DirName(os::WithoutSeparator(at));
  }
  const std::optional<uint64_t> free = os::FreeSpace(at.empty() ? "." : at);
  const uint64_t need =
      EstimatedSampleBytes(options.accounts) / 2 * static_cast<uint64_t>(std::max(options.sets, 2));
  if (!free || *free >= need) return std::nullopt;
  constexpr double kMiB = 1024.0 * 1024.0;
  return fmt::format("磁盘空间不足: {} 个帐号的样本约需 {:.1f} MB, 而 {} 所在的磁盘只剩 {:.1f} MB",
                     options.accounts, need / kMiB, at, *free / kMiB);
}

SampleResult GenerateSampleServers(const SampleOptions& options) {
  const std::string out = os::WithSeparator(os::AbsolutePath(options.out_dir));
  // The sample's folder is all the generator may change.
  DiskEnv env(Fence().AllowTree(out));
  RemoveEarlierSample(env, out);
  Mkdirs(env, out);
  // Marked first: a sample cut short is still known as one.
  env.WriteWholeFile(out + kSampleMark, "zunmerge gen\r\n");
  const TDateStamp now = *ParseDateStamp(kClock);
  const int64_t n = std::max<int64_t>(options.accounts, 0);

  // Accounts and characters: the secondary set's ids start inside the primary range, so a tenth
  // of its names collide; the first accounts of each set hold hand-picked collisions.
  std::vector<int64_t> primary_ids, secondary_ids;
  for (int64_t i = 0; i < n; ++i) primary_ids.push_back(i);
  for (int64_t i = 0; i < n; ++i) secondary_ids.push_back(n - n / 10 + i);
  const std::string gbk14 = Gbk("龙风云天剑侠客");  // 14 bytes
  const std::string gbk10 = Gbk("玩家一二三");      // 10 bytes
  std::vector<std::string> p_special = {"abc", gbk10, "abcdefghij"};
  std::vector<std::vector<std::string>> p_chars = {{"Bob", "Alice"}, {gbk14}, {"Carol"}};
  std::vector<std::string> s_special = {"ABC", gbk10, "abcdefghij", "abca"};
  std::vector<std::vector<std::string>> s_chars = {
      {"Bob", "Boba"}, {gbk14, "alice"}, {"Dave"}, {"Erin"}};

  if (options.awkward_names) {
    // Names that Windows cannot hold as file names, or that name its devices.
    s_special.push_back("odd");
    s_chars.push_back({"aux", "Con.x", "a:b", "x?y"});
    s_special.push_back("dev");
    s_chars.push_back({"CONIN$", "conout$.x", "COM1", "nul.txt"});
  }

  int64_t guilds = std::max<int64_t>(3, n / 20);
  std::vector<std::string> p_guilds, s_guilds;
  for (int64_t g = 0; g < guilds; ++g) p_guilds.push_back(Gbk("行会") + std::to_string(g));
  for (int64_t g = guilds - guilds / 3 - 1; g < 2 * guilds - guilds / 3 - 1; ++g) {
    s_guilds.push_back(Gbk("行会") + std::to_string(g));
  }

  if (options.awkward_names) {
    s_guilds.push_back("aux");
    s_guilds.push_back("a:b");
    s_guilds.push_back("CONIN$");
    // One file where letter case does not count (Windows): the secondary guild is renamed.
    p_guilds.push_back("Knights");
    s_guilds.push_back("knights");
  }

  SetWriter primary(env, out + os::Native("primary/"), options.seed * 2 + 1, now);
  SetWriter secondary(env, out + os::Native("secondary/"), options.seed * 2 + 2, now);
  secondary.next_serial = 1500;  // overlapping serials: the reason the secondary set is renumbered
  const int64_t primary_next_id = WriteSet(primary, primary_ids, p_special, p_chars, 0, p_guilds);
  const int64_t secondary_first_char = primary_next_id - primary_next_id / 10;
  int64_t next_char =
      WriteSet(secondary, secondary_ids, s_special, s_chars, secondary_first_char, s_guilds);
  int64_t first_char = secondary_first_char;

  // A plan's further sets: each shares a tenth of its accounts, characters and guilds with the
  // set before it, and the secondary set's hand-picked names with every other set.
  std::vector<std::unique_ptr<SetWriter>> more;
  int64_t first_account = n - n / 10;
  std::vector<std::string> guilds_before = s_guilds;
  for (int k = 3; k <= options.sets; ++k) {
    more.push_back(std::make_unique<SetWriter>(env,
                                               out + os::Native("set" + std::to_string(k) + "/"),
                                               options.seed * 2 + static_cast<uint32_t>(k), now));
    more.back()->next_serial = 1500 * (k - 1);
    first_account += n - n / 10;
    std::vector<int64_t> ids;
    for (int64_t i = 0; i < n; ++i) ids.push_back(first_account + i);
    std::vector<std::string> set_guilds(
        guilds_before.end() - std::min<ptrdiff_t>(1, guilds_before.size()), guilds_before.end());
    for (int64_t g = 0; g < guilds - 1; ++g) {
      set_guilds.push_back(Gbk("行会") + std::to_string(k) + "-" + std::to_string(g));
    }
    first_char = next_char - (next_char - first_char) / 10;
    next_char = WriteSet(*more.back(), ids, s_special, s_chars, first_char, set_guilds);
    guilds_before = set_guilds;
  }

  // The counters stand above every serial of every set, as a server's own counters do.
  int32_t item_number = std::max(primary.next_serial, secondary.next_serial);
  int32_t item_number_ex = std::max(primary.next_serial_ex, secondary.next_serial_ex);
  for (const auto& w : more) {
    item_number = std::max(item_number, w->next_serial);
    item_number_ex = std::max(item_number_ex, w->next_serial_ex);
  }
  SaveLines(env, out + "!Setup.txt",
            {"[Setup]", "ItemNumber=" + std::to_string(item_number),
             "ItemNumberEx=" + std::to_string(item_number_ex)});

  TMergeSettings s;
  const std::string pd = out + os::Native("primary/"), sd = out + os::Native("secondary/");
  s.PrimaryIdPath = pd + "ID.DB";
  s.PrimaryHumPath = pd + "Hum.DB";
  s.PrimaryZunPath = pd + "Zun.DB";
  s.PrimaryGuildPath = pd + os::Native("GuildBase/");
  s.PrimaryStoraPath = pd + os::Native("Market_Storage/");
  s.PrimarySellPath = pd + os::Native("Market_SellOff/");
  s.PrimaryLimitPath = pd + "LimitItem.txt";
  s.PrimaryStallPath = pd + "BaiTan.Sell";
  s.SecondlyIdPath = sd + "ID.DB";
  s.SecondlyHumPath = sd + "Hum.DB";
  s.SecondlyZunPath = sd + "Zun.DB";
  s.SecondlyGuildPath = sd + os::Native("GuildBase/");
  s.SecondlyStoraPath = sd + os::Native("Market_Storage/");
  s.SecondlySellPath = sd + os::Native("Market_SellOff/");
  s.SecondlyLimitPath = sd + "LimitItem.txt";
  s.SecondlyStallPath = sd + "BaiTan.Sell";
  s.SavePath = out + os::Native("merged/");
  s.SetupPath = out + "!Setup.txt";
  s.boCompanionEdition = true;
  s.boMergePaidList = true;
  for (int k = 3; k <= options.sets; ++k) {
    const std::string d = out + os::Native("set" + std::to_string(k) + "/");
    SourceSet set;
    set.Name = "set " + std::to_string(k);
    set.IdPath = d + "ID.DB";
    set.HumPath = d + "Hum.DB";
    set.ZunPath = d + "Zun.DB";
    set.GuildPath = d + os::Native("GuildBase/");
    set.StoraPath = d + os::Native("Market_Storage/");
    set.SellPath = d + os::Native("Market_SellOff/");
    set.LimitPath = d + "LimitItem.txt";
    set.StallPath = d + "BaiTan.Sell";
    // The set's text files join those merged so far.
    Lines set_pairs;
    for (const char* f : {"任务.txt", "称号.txt", "备注.txt"}) {
      set_pairs.push_back(out + os::Native("primary/text/") + f + "|<==|" + d +
                          os::Native("text/") + f);
    }
    set.TextPairsPath = out + "text-pairs-set" + std::to_string(k) + ".txt";
    env.WriteWholeFile(set.TextPairsPath, MarkedUtf8(JoinLines(set_pairs)));
    s.MoreSets.push_back(std::move(set));
  }
  env.WriteWholeFile(out + "run.ini", FormatRunSettings(s));

  Lines pairs;
  for (const char* f : {"任务.txt", "称号.txt", "备注.txt"}) {
    pairs.push_back(pd + os::Native("text/") + f + "|<==|" + sd + os::Native("text/") + f);
  }
  env.WriteWholeFile(out + "text-pairs.txt", MarkedUtf8(JoinLines(pairs)));

  SampleResult r;
  r.run_ini = out + "run.ini";
  r.text_pairs = out + "text-pairs.txt";
  r.clock = kClock;
  r.characters[0] = primary.character_count;
  r.characters[1] = secondary.character_count;
  for (const auto& w : more) r.more_characters.push_back(w->character_count);
  return r;
}

}  // namespace zun
