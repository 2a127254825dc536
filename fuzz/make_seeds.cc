// Writes the seed corpora of the fuzz targets from a generated sample pair:
//
//   zunmerge gen --out /tmp/sample --accounts 5 --seed 1
//   make_seeds /tmp/sample fuzz/corpus
//
// Each set is cut down to its first two accounts and their characters, so that a seed stays a few
// KB; side data the generator left out for so few accounts (storage files, market records,
// guild members) is added for the first character of each set.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "db/mud_util.h"
#include "db/records.h"
#include "fuzz_input.h"
#include "testing/db_builder.h"
#include "util/bytes.h"
#include "util/gbk.h"
#include "util/os.h"
#include "util/settings_text.h"
#include "util/text_file.h"

namespace zun::fuzz {
namespace {

namespace fs = std::filesystem;

// Stops the seed run with Fail when the file cannot be read, so each later step can use the
// content as a plain string.
std::string Read(const std::string& path) {
  auto content = os::ReadWholeFile(path);
  if (!content) Fail("cannot read " + path);
  return *content;
}

// Takes RecordCount from the header and copies that many fixed-size records that follow it, in
// file order. The bytes must hold the header and every counted record.
template <typename Record>
std::vector<Record> Records(const std::string& bytes) {
  std::vector<Record> out;
  TDbFileHeader header;
  std::memcpy(header.data(), bytes.data(), TDbFileHeader::kSize);
  for (int32_t n = 0; n < header.RecordCount(); ++n) {
    Record r;
    std::memcpy(r.data(), bytes.data() + TDbFileHeader::kSize + size_t(n) * Record::kSize,
                Record::kSize);
    out.push_back(r);
  }
  return out;
}

// The file's header with a new RecordCount and LastIndex, then the records.
template <typename Record>
std::string Database(const std::string& original, const std::vector<Record>& records) {
  TDbFileHeader header;
  std::memcpy(header.data(), original.data(), TDbFileHeader::kSize);
  header.SetRecordCount(static_cast<int32_t>(records.size()));
  // A LastIndex of 0 is kept as 0. Any other value becomes the last record's number, so 3 records
  // give 2 and no records give -1.
  if (header.LastIndex() != 0) header.SetLastIndex(static_cast<int32_t>(records.size()) - 1);
  // The write time is taken from the last record only when there is one and LastIndex is not
  // negative. An empty cut keeps the source's time.
  if (!records.empty() && header.LastIndex() >= 0) {
    header.SetLastWriteTime(records.back().UpdateTime());
  }
  std::string out(reinterpret_cast<const char*>(header.data()), TDbFileHeader::kSize);
  for (const Record& r : records) out.append(reinterpret_cast<const char*>(r.data()), r.kSize);
  return out;
}

// Folds only ASCII capitals, so GBK bytes of a name pass through unchanged.
std::string Lower(std::string s) {
  for (char& c : s) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return s;
}

// A count-first file is a 4-byte count from EncodeInt32 followed by the records. CountFirst(2, x)
// gives 4 + x.size() bytes.
std::string CountFirst(int32_t count, const std::string& records) {
  std::string out(4, '\0');
  EncodeInt32(reinterpret_cast<uint8_t*>(out.data()), count);
  return out + records;
}

// A default item record with only its serial and kind set. Its bytes become part of a storage,
// sell or gold record.
std::string Item(int32_t serial, uint16_t kind) {
  TItemRecord item;
  item.SetSerial(serial);
  item.SetItemKind(kind);
  return std::string(reinterpret_cast<const char*>(item.data()), item.kSize);
}

// A seller field of `size` bytes: the counted name (capacity 14), zero-filled.
std::string Seller(const std::string& name, size_t size) {
  // Byte 0 holds the length and the name follows it. "Bob" gives 3, 'B', 'o', 'b', then zeros, and
  // a 20-byte name keeps only its first 14 bytes. The size must be at least 15.
  std::string s(size, '\0');
  s[0] = static_cast<char>(std::min<size_t>(name.size(), 14));
  s.replace(1, std::min<size_t>(name.size(), 14), name.substr(0, 14));
  return s;
}

// One set cut down to its first two accounts, as the files of the merge target.
struct CutSet {
  std::string id, id_index, hum, zun, zun_index;
  std::vector<std::string> characters;
  std::vector<NamedFile> storage, guild_members;
  std::string guild_list, stall, sell, gold, limit, paid, text;
};

// `set` (0 or 1) only shifts item serials, so the two sets' added items differ.
CutSet Cut(const std::string& dir, int set) {
  CutSet c;
  const std::string id = Read(dir + "ID.DB"), hum = Read(dir + "Hum.DB");
  const std::string zun = Read(dir + "Zun.DB");
  auto accounts = Records<TAccountRecord>(id);
  // Keeps at most the first two accounts. Everything else in the cut follows from their names.
  accounts.resize(std::min<size_t>(accounts.size(), 2));
  std::set<std::string> owners;
  // ID.DB account names are lowercased, and Hum.DB records are matched on their stored account
  // field as is. Only Hum records whose account field is lowercase are kept.
  for (const auto& a : accounts) owners.insert(Lower(a.AccountName()));
  std::vector<TCharIndexRecord> index;
  for (const auto& r : Records<TCharIndexRecord>(hum)) {
    // A Hum record both joins the cut index and names a character. Zun.DB records are then kept
    // only for those names.
    if (owners.contains(r.AccountName())) index.push_back(r), c.characters.push_back(r.KeyName());
  }
  std::vector<TCharDataRecord> data;
  for (const auto& r : Records<TCharDataRecord>(zun)) {
    if (std::find(c.characters.begin(), c.characters.end(), r.KeyName()) != c.characters.end()) {
      data.push_back(r);
    }
  }
  c.id = Database(id, accounts);
  c.hum = Database(hum, index);
  c.zun = Database(zun, data);

  // Index files the stores trust: names with their record numbers, sorted as the stores sort.
  testing::IndexNames zun_names, id_names;
  // Record numbers are positions in the cut databases, not in the sample's files.
  for (size_t n = 0; n < data.size(); ++n) zun_names.push_back({data[n].KeyName(), int32_t(n)});
  for (size_t n = 0; n < accounts.size(); ++n) {
    id_names.push_back({accounts[n].AccountName(), int32_t(n)});
  }
  // Account names are ordered by CompareName before the ID index is built. The Zun names stay in
  // record order.
  auto by_name = [](const auto& a, const auto& b) { return CompareName(a.first, b.first) < 0; };
  std::sort(id_names.begin(), id_names.end(), by_name);
  TDbFileHeader zun_header, id_header;
  std::memcpy(zun_header.data(), c.zun.data(), TDbFileHeader::kSize);
  std::memcpy(id_header.data(), c.id.data(), TDbFileHeader::kSize);
  const std::string scratch = Scratch::Fresh();
  testing::WriteZunIndex(scratch + "z.idx", testing::ZunIndexMatching(zun_header, zun_names, {}));
  testing::WriteIdIndex(scratch + "i.idx", testing::IdIndexMatching(id_header, id_names));
  c.zun_index = Read(scratch + "z.idx");
  c.id_index = Read(scratch + "i.idx");

  // With no character left, the side files still name a seller and owner, "Nobody".
  const std::string first = c.characters.empty() ? "Nobody" : c.characters[0];
  std::string storage_records;
  // Two storage records, each made of 24 bytes filled with 1 or 2, an item and 4 zero bytes. For
  // set 1 the serials are 1010 and 1011.
  for (int i = 0; i < 2; ++i) {
    storage_records += std::string(24, static_cast<char>(i + 1)) +
                       Item(1000 + 10 * set + i, static_cast<uint16_t>(7 + i)) +
                       std::string(4, '\0');
  }
  c.storage.push_back({first, CountFirst(2, storage_records)});

  c.guild_list = Read(dir + "GuildBase/GuildList.txt");
  Lines guilds = SplitLines(c.guild_list);
  for (size_t g = 0; g < guilds.size(); ++g) {
    // A guild name with no native file name gets an empty member file instead of a read.
    auto native = os::NativeName(guilds[g]);
    std::string members = native ? Read(dir + "GuildBase/Guilds/" + *native + ".txt") : "";
    // The g-th character joins guild g, so as many guilds as there are characters gain a member
    // line.
    if (g < c.characters.size()) members += "+" + c.characters[g] + "\r\n";
    c.guild_members.push_back({guilds[g], members});
  }
  c.stall = Read(dir + "BaiTan.Sell");
  // One sell record of a 31-byte seller, an item and 4 zero bytes. Its size, 35 plus the item
  // size, is the record size the market reads.
  c.sell = CountFirst(1, Seller(first, 31) + Item(2000 + set, 3) + std::string(4, '\0'));
  // Two gold records: the first character's record and one sold by "x".
  c.gold = CountFirst(2, Seller(first, 31) + Item(3000 + set, 5) + std::string(4, '\0') +
                             Seller("x", 31) + Item(1073741830, 6) + std::string(4, '\0'));
  c.limit = Read(dir + "LimitItem.txt");
  c.paid = Read(dir + "付费列表.txt");
  // A section named for the first character with one key, then a blank line and the bare name.
  c.text = "[" + first + "]\r\ntitle=1\r\n\r\n" + first + "\r\n";
  return c;
}

// Creates corpus/target when needed and prints each seed's size, so a run shows what it wrote.
void Seed(const std::string& corpus, const std::string& target, const std::string& name,
          const std::string& bytes) {
  fs::create_directories(corpus + "/" + target);
  os::WriteWholeFile(corpus + "/" + target + "/" + name, bytes);
  std::printf("%s/%s: %zu bytes\n", target.c_str(), name.c_str(), bytes.size());
}

// The two leading parts, then for each set its parts in the order of merge_run_fuzzer's SetPart
// list. Binary files are zero-run coded and text files are passed as they are.
std::string MergeSeed(const CutSet sets[2], bool with_index, const std::string& options,
                      const std::string& setup) {
  std::vector<std::string> parts = {options, setup};
  for (int set = 0; set < 2; ++set) {
    const CutSet& c = sets[set];
    parts.push_back(ZeroRunEncode(c.id));
    // Without index files both index parts stay empty, which leaves those files missing in the
    // fuzzed run.
    parts.push_back(with_index ? ZeroRunEncode(c.id_index) : "");
    parts.push_back(ZeroRunEncode(c.hum));
    parts.push_back(ZeroRunEncode(c.zun));
    parts.push_back(with_index ? ZeroRunEncode(c.zun_index) : "");
    std::vector<NamedFile> storage;
    // Storage contents are coded one by one before joining, because the names in JoinFiles stay
    // plain text.
    for (const auto& f : c.storage) storage.push_back({f.name, ZeroRunEncode(f.content)});
    parts.push_back(JoinFiles(storage));
    parts.push_back(c.guild_list);
    parts.push_back(JoinFiles(c.guild_members));
    parts.push_back(ZeroRunEncode(c.stall));
    parts.push_back(ZeroRunEncode(c.sell));
    parts.push_back(ZeroRunEncode(c.gold));
    parts.push_back(c.limit);
    parts.push_back(c.paid);
    parts.push_back(c.text);
  }
  return JoinParts(parts);
}

void Main(const std::string& sample, const std::string& corpus) {
  // Both sets are cut before any seed is written. Cut's scratch index files come from
  // Scratch::Fresh, one call per set.
  const CutSet sets[2] = {Cut(sample + "/primary/", 0), Cut(sample + "/secondary/", 1)};
  const std::string setup = Read(sample + "/!Setup.txt");
  const std::string run_ini = Read(sample + "/run.ini");

  // Options: all stages on; then the counters read from the file, no companions, no folders.
  Seed(corpus, "merge_run_fuzzer", "all-stages", MergeSeed(sets, false, "\xEF\xFF", setup));
  Seed(corpus, "merge_run_fuzzer", "index-files", MergeSeed(sets, true, "\xEE\xFF", setup));
  Seed(corpus, "merge_run_fuzzer", "twice",
       MergeSeed(sets, false, "\xFF\xFF\x04\x01\x04\x01", setup));

  for (int set = 0; set < 2; ++set) {
    const CutSet& c = sets[set];
    const std::string n = std::to_string(set);
    Seed(corpus, "hum_db_fuzzer", "hum" + n, ZeroRunEncode(c.hum));
    // The zun_db_fuzzer seeds differ in the leading option byte and in whether the index part is
    // given.
    Seed(corpus, "zun_db_fuzzer", "scan" + n,
         JoinParts({std::string(1, '\0'), ZeroRunEncode(c.zun), ""}));
    Seed(corpus, "zun_db_fuzzer", "index" + n,
         JoinParts({"\x01", ZeroRunEncode(c.zun), ZeroRunEncode(c.zun_index)}));
    Seed(corpus, "check_repair_fuzzer", "zun" + n, ZeroRunEncode(c.zun));
    // A stall seed pairs the set's own stall file with the other set's, plus a rename of the first
    // character when there is one.
    Seed(corpus, "stall_fuzzer", "stall" + n,
         JoinParts({ZeroRunEncode(c.stall), ZeroRunEncode(sets[1 - set].stall),
                    c.characters.empty() ? "" : c.characters[0] + "\tRenamed\r\n"}));
    Seed(corpus, "side_lists_fuzzer", "lists" + n,
         JoinParts({c.limit, c.paid, std::string("\xF2\x03\x00\x00\x07\x00\x00\x00", 8),
                    "abc\tNewName\r\n", c.limit}));
    Seed(corpus, "text_entries_fuzzer", "text" + n, JoinParts({c.text, ""}));
    // Section "Setup" with a key that differs by set and value 12345. The 4-byte last piece is the
    // number that ini_fuzzer decodes.
    Seed(corpus, "ini_fuzzer", "setup" + n,
         JoinParts({setup, "Setup", set ? "ItemNumberEx" : "NewKey", "12345", "\x01\x02\x03\x84"}));
    if (!c.characters.empty()) Seed(corpus, "gbk_fuzzer", "name" + n, c.characters.back());
  }
  // Only the secondary set's first character is renamed, matching the market fuzzer's renames of
  // secondary sellers.
  Seed(corpus, "market_fuzzer", "market",
       JoinParts({"\x01", ZeroRunEncode(sets[0].sell), ZeroRunEncode(sets[0].gold),
                  ZeroRunEncode(sets[1].sell), ZeroRunEncode(sets[1].gold),
                  sets[1].characters.empty() ? "" : sets[1].characters[0] + "\tRenamed\r\n"}));
  Seed(corpus, "guilds_fuzzer", "guilds",
       JoinParts({"\x07", sets[0].guild_list, JoinFiles(sets[0].guild_members), sets[1].guild_list,
                  JoinFiles(sets[1].guild_members),
                  sets[1].characters.empty() ? "" : sets[1].characters[0] + "\tRenamed\r\n"}));
  Seed(corpus, "ini_fuzzer", "run-ini", JoinParts({run_ini, "Merge", "SavePath", "/x/", ""}));
  Seed(corpus, "run_settings_fuzzer", "run-ini", run_ini);
  Seed(corpus, "run_settings_fuzzer", "run-ini-gbk",
       Gbk("[Path]\r\nPrimaryIdPath=/数据/ID.DB\r\n"));
  Seed(corpus, "text_pairs_fuzzer", "pairs", Read(sample + "/text-pairs.txt"));
  // The settings and text pairs as Notepad saves them: UTF-8 with a mark, "Unicode" (UTF-16LE)
  // and UTF-16BE.
  for (auto [name, encoding] : {std::pair{"utf8-bom", TextEncoding::kUtf8Bom},
                                {"utf16le", TextEncoding::kUtf16Le},
                                {"utf16be", TextEncoding::kUtf16Be}}) {
    // value() requires every encoding to accept the settings text. Otherwise the run ends with an
    // exception.
    Seed(corpus, "run_settings_fuzzer", std::string("run-ini-") + name,
         EncodeSettingsText(run_ini, encoding).value());
    Seed(corpus, "text_pairs_fuzzer", std::string("pairs-") + name,
         EncodeSettingsText(Read(sample + "/text-pairs.txt"), encoding).value());
  }
  // The leading byte differs between the limit, paid and pairs seeds of text_lines_fuzzer.
  Seed(corpus, "text_lines_fuzzer", "limit", "\x01" + sets[0].limit);
  Seed(corpus, "text_lines_fuzzer", "paid", "\x02" + sets[1].paid);
  Seed(corpus, "text_lines_fuzzer", "pairs",
       std::string(1, '\0') + Read(sample + "/text-pairs.txt"));
  Seed(corpus, "free_name_fuzzer", "bob", std::string("\x01") + "Bob\nbob\nBoba\nBobb\n");
  // Needs the primary cut set to hold at least one character.
  Seed(corpus, "free_name_fuzzer", "long",
       std::string("\x01") + sets[0].characters[0] + "\n" + sets[0].characters[0] + "\n");
}

}  // namespace
}  // namespace zun::fuzz

int main(int argc, char** argv) {
  // Exactly two arguments, the sample folder and the corpus folder. Otherwise the usage line is
  // printed and 1 returned.
  if (argc != 3) {
    std::fprintf(stderr, "usage: make_seeds SAMPLE_DIR CORPUS_DIR\n");
    return 1;
  }
  zun::fuzz::Main(argv[1], argv[2]);
  return 0;
}
