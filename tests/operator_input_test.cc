// What operators and their machines really point the command line at: links in the save
// directory, outputs aimed at sources, missing or special source files, settings files as
// Windows editors save them, impossible clocks and sample sizes. Each run either completes
// without writing through a link or outside the save directory, or is refused with exit 1
// before anything is deleted, or ends with exit 2 naming the file. The whole temporary tree
// (both source sets, a folder outside, the previous result) is compared byte for byte, with
// modification times, before and after.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <tuple>
#include <vector>

#include "e2e_support.h"
#include "testing/test_dir.h"
#include "util/gbk.h"
#include "util/ini_file.h"
#include "util/os.h"
#include "util/settings_text.h"
#include "util/text_file.h"

namespace zun::testing {
namespace {

using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;

namespace fs = std::filesystem;

struct Key {
  std::string section, key, value;
};

class OperatorInputTest : public ::testing::Test {
 protected:
  OperatorInputTest() : sample(GenerateSample(dir / "w/sample", 12, 3)) {
    fs::create_directories(dir / "w/outside/folder");
    os::WriteWholeFile(dir / "w/outside/bait.txt", "bait");
    // A previous result: a refused run must leave it as it was.
    ChildResult first = RunZunmerge(MergeArgs(sample, sample.run_ini));
    EXPECT_EQ(first.exit_code, 0) << first.err;
    before = SnapshotTree(dir.path());
  }

  std::string P(const std::string& name) const { return sample.dir + "primary/" + name; }
  std::string S(const std::string& name) const { return sample.dir + "secondary/" + name; }

  // A copy of the sample's RUN.ini with the given keys set.
  std::string RunIni(const std::vector<Key>& keys, const std::string& name = "run2.ini") {
    std::string content = os::ReadWholeFile(sample.run_ini).value();
    for (const Key& k : keys) content = UpdateIniContent(content, k.section, k.key, k.value);
    os::WriteWholeFile(inis / name, content);
    return inis / name;
  }

  std::vector<std::string> Merge(const std::string& run_ini) const {
    return MergeArgs(sample, run_ini);
  }

  // The differences of the whole tree from `before`, the save directory and the counter file
  // left out when the run may write them.
  std::vector<std::string> Changes(bool outputs_may_change) const {
    Tree now = SnapshotTree(dir.path());
    Tree then = before;
    if (outputs_may_change) {
      for (Tree* t : {&now, &then}) {
        *t = Without(Without(*t, "w/sample/merged/"), "w/sample/!Setup.txt");
      }
    }
    return TreeDifferences(then, now);
  }

  TestDir dir;
  TestDir inis;  // settings files of the runs, outside the compared tree
  Sample sample;
  Tree before;
};

TEST_F(OperatorInputTest, OutputsThatAreLinksRefuseTheRunAndWhatTheyLeadToIsKept) {
  // Each output of the previous result becomes a link to a source file or to a file outside;
  // two are second names (hard links) of source files.
  struct Link {
    std::string name, target;
    bool hard = false;
  };
  const std::vector<Link> links = {
      {"重名ID.txt", P("ID.DB")},
      {"ID.DB", S("ID.DB")},
      {"LimitItem.txt", P("LimitItem.txt")},
      {"付费列表.txt", P("付费列表.txt"), true},
      {"BaiTan.Sell", S("BaiTan.Sell")},
      {"UserSellOff.sell", P("Market_SellOff/UserSellOff.sell")},
      {"GuildBase/GuildList.txt", P("GuildBase/GuildList.txt"), true},
      {"文本文件/任务.txt", P("text/任务.txt")},
      {"重名人物.txt", dir / "w/outside/bait.txt"},
  };
  for (const Link& l : links) {
    const std::string out = sample.save + l.name;
    ASSERT_EQ(::unlink(out.c_str()), 0) << l.name;
    ASSERT_EQ(
        l.hard ? ::link(l.target.c_str(), out.c_str()) : ::symlink(l.target.c_str(), out.c_str()),
        0)
        << l.name;
  }
  // A dangling link would otherwise create what it leads to.
  ASSERT_EQ(::unlink((sample.save + "重名行会.txt").c_str()), 0);
  ASSERT_EQ(
      ::symlink((dir / "w/outside/created.txt").c_str(), (sample.save + "重名行会.txt").c_str()),
      0);
  before = SnapshotTree(dir.path());

  ChildResult r = RunZunmerge(Merge(sample.run_ini), Deadline());

  // No run leaves a link in its save folder: the run refuses the folder, naming the links, and
  // neither removes them nor writes through them.
  EXPECT_EQ(r.exit_code, 1) << r.err;
  EXPECT_THAT(r.err, HasSubstr("BaiTan.Sell"));
  EXPECT_THAT(Changes(/*outputs_may_change=*/false), IsEmpty());
}

TEST_F(OperatorInputTest, AnOutputFolderThatIsALinkRefusesTheRunBeforeAnythingIsDeleted) {
  const std::vector<std::pair<std::string, std::string>> folders = {
      {"GuildBase/Guilds", P("GuildBase/Guilds")},
      {"GuildBase", S("GuildBase")},
      {"无限仓库", P("Market_Storage")},
      {"文本文件", dir / "w/outside/folder"},
  };
  for (const auto& [name, target] : folders) {
    SCOPED_TRACE(name);
    const std::string folder = sample.save + name;
    fs::rename(folder, folder + ".kept");
    ASSERT_EQ(::symlink(target.c_str(), folder.c_str()), 0);
    before = SnapshotTree(dir.path());

    ChildResult r = RunZunmerge(Merge(sample.run_ini), Deadline());

    EXPECT_EQ(r.exit_code, 1) << r.err;
    EXPECT_THAT(r.err, HasSubstr(name));
    EXPECT_THAT(Changes(/*outputs_may_change=*/false), IsEmpty());
    ::unlink(folder.c_str());
    fs::rename(folder + ".kept", folder);
  }
  // The save directory itself.
  ASSERT_EQ(::symlink((dir / "w/outside/folder").c_str(), (dir / "w/save-link").c_str()), 0);
  before = SnapshotTree(dir.path());
  ChildResult r =
      RunZunmerge(Merge(RunIni({{"Merge", "SavePath", dir / "w/save-link/"}})), Deadline());
  EXPECT_EQ(r.exit_code, 1) << r.err;
  EXPECT_THAT(r.err, HasSubstr("save-link"));
  EXPECT_THAT(Changes(false), IsEmpty());
}

TEST_F(OperatorInputTest, OutputsAimedAtSourcesAreRefusedBeforeAnythingIsWritten) {
  os::CreateDir(P("sub"));
  before = SnapshotTree(dir.path());
  struct Case {
    const char* name;
    std::vector<Key> keys;
    std::string report;  // --report, or ""
  };
  const std::vector<Case> cases = {
      {"counter file is the primary ID.DB", {{"Merge", "SetupPath", P("ID.DB")}}, ""},
      {"counter file is a time-limited list", {{"Merge", "SetupPath", S("LimitItem.txt")}}, ""},
      {"counter file inside a guild folder", {{"Merge", "SetupPath", P("GuildBase/x.txt")}}, ""},
      {"save directory inside a database folder", {{"Merge", "SavePath", P("merged/")}}, ""},
      {"save directory inside a storage folder",
       {{"Merge", "SavePath", S("Market_Storage/out/")}},
       ""},
      {"report is a source database", {}, P("Hum.DB")},
      {"report is a text file of a pair", {}, S("text/任务.txt")},
      {"report inside a database folder", {}, P("sub/report.html")},
      {"report is the counter file", {}, sample.setup},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> args = Merge(RunIni(c.keys));
    if (!c.report.empty()) {
      args.push_back("--report");
      args.push_back(c.report);
    }
    ChildResult r = RunZunmerge(args, Deadline());
    EXPECT_EQ(r.exit_code, 1) << r.err;
    EXPECT_THAT(Changes(false), IsEmpty());
  }
}

TEST_F(OperatorInputTest, ARepairIntoItsSourceFolderIsRefused) {
  // "Zun.db" beside "Zun.DB" is the source itself on a disk that ignores letter case.
  os::CreateDir(P("repaired"));
  before = SnapshotTree(dir.path());
  for (const std::string& out : {P(""), P("repaired")}) {
    SCOPED_TRACE(out);
    ChildResult r = RunZunmerge(
        {"repair", P("Zun.DB"), "--out", out, "--clock", "2026-12-12 12:00:00"}, Deadline());
    EXPECT_EQ(r.exit_code, 2) << r.err;
    EXPECT_THAT(r.err, HasSubstr("源数据库所在的目录"));
    EXPECT_THAT(Changes(false), IsEmpty());
  }
}

TEST_F(OperatorInputTest, EachSourceDatabaseMustBeAReadableRegularFile) {
  fs::create_directories(dir / "w/bad/folder.DB");
  os::WriteWholeFile(dir / "w/bad/empty.DB", "");
  os::WriteWholeFile(dir / "w/bad/short.DB", std::string(123, '\0'));
  ::symlink((dir / "w/bad/loop.DB").c_str(), (dir / "w/bad/loop.DB").c_str());
  ::mkfifo((dir / "w/bad/fifo.DB").c_str(), 0666);
  ::symlink("/dev/zero", (dir / "w/bad/zero.DB").c_str());
  // Device names: on Windows the device, whatever the folder; here a database that is never
  // read either, so that both builds refuse the same settings.
  fs::copy_file(P("Hum.DB"), dir / "w/bad/COM1");
  fs::copy_file(P("Hum.DB"), dir / "w/bad/conin$.DB");
  before = SnapshotTree(dir.path());
  struct Case {
    std::string key, path, reason;
  };
  std::vector<Case> cases = {
      {"PrimaryIdPath", dir / "w/bad/missing.DB", "不存在"},
      {"PrimaryIdPath", dir / "w/bad/folder.DB", "文件夹"},
      {"PrimaryIdPath", dir / "w/bad/loop.DB", "无法打开"},
      {"PrimaryIdPath", dir / "w/bad/empty.DB", "不是数据库"},
      {"PrimaryIdPath", dir / "w/bad/short.DB", "不是数据库"},
      {"PrimaryIdPath", dir / "w/bad/fifo.DB", "不是普通文件"},
      {"PrimaryIdPath", dir / "w/bad/zero.DB", "不是普通文件"},
      {"PrimaryHumPath", dir / "w/bad/COM1", "不是普通文件"},
      {"SecondlyZunPath", dir / "w/bad/conin$.DB", "不是普通文件"},
  };
  for (const char* key : {"PrimaryHumPath", "PrimaryZunPath", "SecondlyIdPath", "SecondlyHumPath",
                          "SecondlyZunPath"}) {
    cases.push_back({key, dir / "w/bad/missing.DB", "不存在"});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key + " " + c.path);
    ChildResult r = RunZunmerge(Merge(RunIni({{"Path", c.key, c.path}})), Deadline());
    EXPECT_EQ(r.exit_code, 1) << r.err;
    EXPECT_THAT(r.err, HasSubstr(c.path));
    EXPECT_THAT(r.err, HasSubstr(c.reason));
    EXPECT_THAT(Changes(false), IsEmpty());
  }
}

TEST_F(OperatorInputTest, ConfiguredSidePathsThatDoNotExistAreListed) {
  const std::string ini = RunIni({{"Path", "PrimaryGuildPath", dir / "w/nope/"},
                                  {"Path", "PrimaryStoraPath", dir / "w/nostore/"},
                                  {"Path", "SecondlyLimitPath", dir / "w/nope.txt"}});
  // Without the primary guild list the guild stage is skipped: the secondary's guilds are left
  // out too, and every place that lists the path says so. A missing primary storage folder
  // leaves out only the primary's storage files.
  const std::string both_guilds = "两个库的行会都不会被合并";
  ChildResult text = RunZunmerge(Merge(ini), Deadline());
  EXPECT_EQ(text.exit_code, 0) << text.err;
  EXPECT_THAT(text.out,
              HasSubstr("PrimaryGuildPath = " + dir / "w/nope/" + " (" + both_guilds + ")\n"));
  EXPECT_THAT(text.out, HasSubstr("PrimaryStoraPath = " + dir / "w/nostore/" + "\n"));
  EXPECT_THAT(text.out, HasSubstr("SecondlyLimitPath = " + dir / "w/nope.txt" + "\n"));

  std::vector<std::string> json = Merge(ini);
  json.push_back("--json");
  ChildResult j = RunZunmerge(json, Deadline());
  EXPECT_THAT(j.out, HasSubstr("\"missing_side_paths\""));
  EXPECT_THAT(j.out, HasSubstr("\"setting\": \"SecondlyLimitPath\""));
  const nlohmann::json missing = nlohmann::json::parse(j.out)["missing_side_paths"];
  EXPECT_EQ(missing, nlohmann::json::parse(R"([
      {"setting": "PrimaryGuildPath", "path": ")" +
                                           dir / "w/nope/" + R"(",
       "also_left_out": "两个库的行会都不会被合并"},
      {"setting": "PrimaryStoraPath", "path": ")" +
                                           dir / "w/nostore/" + R"(",
       "also_left_out": null},
      {"setting": "SecondlyLimitPath", "path": ")" +
                                           dir / "w/nope.txt" + R"(",
       "also_left_out": null}])"));

  std::vector<std::string> dry = Merge(ini);
  dry.insert(dry.end(), {"--dry-run", "--scratch", dir / "w", "--report", dir / "w/r.html"});
  ChildResult d = RunZunmerge(dry, Deadline());
  EXPECT_EQ(d.exit_code, 0) << d.err;
  // The dry run shows them first, right after what it is.
  const Lines lines = SplitLines(d.out);
  ASSERT_GE(lines.size(), 4u);
  EXPECT_THAT(lines[2], HasSubstr("do not exist"));
  EXPECT_THAT(lines[3], HasSubstr("PrimaryGuildPath"));
  const std::string html = os::ReadWholeFile(dir / "w/r.html").value_or("");
  EXPECT_THAT(html, HasSubstr("id=\"missing-side-paths\""));
  EXPECT_THAT(html,
              HasSubstr("<code>" + dir / "w/nope/" + "</code> <strong class=\"also-left-out\">" +
                        both_guilds + "</strong>"));
}

TEST_F(OperatorInputTest, SpecialFilesNeverHangTheRunNorFillTheMemory) {
  ::mkfifo((dir / "w/fifo").c_str(), 0666);
  os::WriteWholeFile(dir / "w/pairs-with-fifo.txt",
                     P("text/任务.txt") + "|<==|" + dir / "w/fifo" + "\r\n");
  before = SnapshotTree(dir.path());
  struct Case {
    const char* name;
    std::vector<std::string> args;
  };
  std::vector<Case> cases = {
      {"settings FIFO", {"merge", "--settings", dir / "w/fifo"}},
      {"settings device", {"merge", "--settings", "/dev/zero"}},
      {"text pairs FIFO", {"merge", "--settings", sample.run_ini, "--text-pairs", dir / "w/fifo"}},
      {"text pairs device",
       {"merge", "--settings", sample.run_ini, "--text-pairs", "/dev/urandom"}},
      {"text file FIFO",
       {"merge", "--settings", sample.run_ini, "--text-pairs", dir / "w/pairs-with-fifo.txt"}},
      {"time-limited FIFO", Merge(RunIni({{"Path", "PrimaryLimitPath", dir / "w/fifo"}}))},
      {"time-limited device", Merge(RunIni({{"Path", "SecondlyLimitPath", "/dev/zero"}}))},
      {"stall device", Merge(RunIni({{"Merge", "PrimaryStallPath", "/dev/urandom"}}))},
      {"guild folder a file", Merge(RunIni({{"Path", "PrimaryGuildPath", P("ID.DB/")}}))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ChildResult r = RunZunmerge(c.args, Deadline());
    EXPECT_EQ(r.exit_code, 1) << r.err;
    EXPECT_THAT(Changes(false), IsEmpty());
  }
  for (const std::string& path : {dir / "w/fifo", std::string("/dev/zero")}) {
    ChildResult r = RunZunmerge({"--lang", "zh", "check", path}, Deadline());
    EXPECT_EQ(r.exit_code, 2) << path;
    EXPECT_THAT(r.err, HasSubstr("不是普通文件")) << path;
  }
}

TEST_F(OperatorInputTest, SpecialFilesNamedByTheDataEndTheRunNamingThem) {
  // Every storage file of the primary set a FIFO, or a link to /dev/zero; the first secondary
  // guild's member file a FIFO.
  const std::string storage = P("Market_Storage/");
  std::vector<std::string> stored;
  for (const auto& entry : fs::directory_iterator(storage)) stored.push_back(entry.path());
  ASSERT_FALSE(stored.empty());
  const std::string guild =
      GbkToUtf8(LoadLines(testing::Files(), S("GuildBase/GuildList.txt")).at(0)).value();
  const std::string member_file = S("GuildBase/Guilds/") + guild + ".txt";
  struct Case {
    const char* name;
    std::function<void()> damage;
    std::string named;
  };
  const std::vector<Case> cases = {
      {"storage FIFO",
       [&] {
         for (const std::string& f : stored) {
           ::unlink(f.c_str());
           ::mkfifo(f.c_str(), 0666);
         }
       },
       storage},
      {"storage device",
       [&] {
         for (const std::string& f : stored) {
           ::unlink(f.c_str());
           ::symlink("/dev/zero", f.c_str());
         }
       },
       storage},
      {"guild member FIFO",
       [&] {
         ::unlink(member_file.c_str());
         ::mkfifo(member_file.c_str(), 0666);
       },
       member_file},
  };
  // Each case damages the set afresh and puts the files back afterwards.
  std::vector<std::pair<std::string, std::string>> originals;
  for (const std::string& f : stored) originals.push_back({f, os::ReadWholeFile(f).value()});
  originals.push_back({member_file, os::ReadWholeFile(member_file).value()});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.damage();
    before = SnapshotTree(dir.path());
    ChildResult r = RunZunmerge(Merge(sample.run_ini), Deadline());
    EXPECT_EQ(r.exit_code, 2) << r.err;
    EXPECT_THAT(r.err, HasSubstr(c.named));
    EXPECT_THAT(r.err, HasSubstr("不是普通文件"));
    EXPECT_THAT(Changes(/*outputs_may_change=*/true), IsEmpty());
    for (const auto& [path, bytes] : originals) {
      ::unlink(path.c_str());
      os::WriteWholeFile(path, bytes);
    }
  }
}

// The sanitizer build's binary reserves far more address space than any limit a test can set.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kAddressSanitizer = true;
#else
constexpr bool kAddressSanitizer = false;
#endif
#else
constexpr bool kAddressSanitizer = false;
#endif

TEST_F(OperatorInputTest, MemoryExhaustionIsARunErrorNamingTheStage) {
  if (kAddressSanitizer) GTEST_SKIP() << "the sanitizers reserve more address space";
  // A regular, sparse time-limited list of 4 GB: reading it needs more than the child may have.
  const std::string huge = dir / "w/huge.txt";
  os::WriteWholeFile(huge, "");
  fs::resize_file(huge, uint64_t{4} << 30);
  ChildOptions options = Deadline(AddressSpaceLimit(uint64_t{2} << 30));
  ChildResult r = RunZunmerge(Merge(RunIni({{"Path", "PrimaryLimitPath", huge}})), options);
  EXPECT_EQ(r.exit_code, 2) << r.err;
  EXPECT_EQ(r.signal, 0);
  EXPECT_THAT(r.err, HasSubstr("内存不足"));
  EXPECT_THAT(r.err, HasSubstr("headers and side lists"));
}

TEST_F(OperatorInputTest, SettingsFilesAsWindowsEditorsSaveThem) {
  // The text of the sample's files (the text pairs carry a mark of their own).
  const std::string run_ini = DecodeSettingsText(os::ReadWholeFile(sample.run_ini).value())->text;
  const std::string pairs = DecodeSettingsText(os::ReadWholeFile(sample.text_pairs).value())->text;
  for (TextEncoding encoding :
       {TextEncoding::kUtf8Bom, TextEncoding::kUtf16Le, TextEncoding::kUtf16Be}) {
    SCOPED_TRACE(static_cast<int>(encoding));
    os::WriteWholeFile(dir / "w/run.ini", EncodeSettingsText(run_ini, encoding).value());
    os::WriteWholeFile(dir / "w/pairs.txt", EncodeSettingsText(pairs, encoding).value());
    ::unlink((sample.save + "文本文件/任务.txt").c_str());
    ChildResult r = RunZunmerge({"merge", "--settings", dir / "w/run.ini", "--text-pairs",
                                 dir / "w/pairs.txt", "--clock", "2026-12-12 12:00:00"},
                                Deadline());
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(os::TypeOf(sample.save + "文本文件/任务.txt", os::Links::kFollow),
              os::EntryType::kFile);
  }
}

TEST_F(OperatorInputTest, ErrorsSayWhatIsWrong) {
  const std::string escape_ini =
      RunIni({{"Merge", "boRenumberItems", "\x1B]0;owned\x07"}}, "escape.ini");
  struct Case {
    const char* name;
    std::vector<std::string> args;
    int exit_code;
    std::string says, never_says;
  };
  const std::vector<Case> cases = {
      {"settings folder", {"merge", "--settings", dir / "w"}, 1, "这是一个文件夹", "Success"},
      {"check folder", {"--lang", "zh", "check", dir / "w"}, 2, "这是一个文件夹", "文件不存在"},
      {"unknown subcommand", {"mrege"}, 1, "\"mrege\"", "A subcommand is required"},
      {"control characters", {"merge", "--settings", escape_ini}, 1, "\\x1B]0;owned\\x07", "\x1B"},
      {"control characters in a word", {"\x1B]0;x\x07"}, 1, "\\x1B]0;x", "\x1B"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ChildResult r = RunZunmerge(c.args, Deadline());
    EXPECT_EQ(r.exit_code, c.exit_code) << r.err;
    EXPECT_THAT(r.err, HasSubstr(c.says));
    EXPECT_THAT(r.err, Not(HasSubstr(c.never_says)));
  }
  EXPECT_THAT(RunZunmerge({"mrege"}).err, HasSubstr("merge, gen, demo, check, repair, verify"));
}

TEST_F(OperatorInputTest, TextPairsAreCheckedBeforeAnythingIsDeleted) {
  const std::vector<std::pair<const char*, std::string>> pair_files = {
      {"no separator", P("text/任务.txt") + " " + S("text/任务.txt") + "\r\n"},
      {"no secondary file", P("text/任务.txt") + "|<==|\r\n"},
      {"missing text file", P("text/nope.txt") + "|<==|" + S("text/任务.txt") + "\r\n"},
  };
  for (const auto& [name, content] : pair_files) {
    SCOPED_TRACE(name);
    // With its mark: the names read as GBK too, which alone would refuse the file.
    os::WriteWholeFile(dir / "w/pairs.txt", "\xEF\xBB\xBF" + content);
    before = SnapshotTree(dir.path());
    ChildResult r = RunZunmerge({"merge", "--settings", sample.run_ini, "--text-pairs",
                                 dir / "w/pairs.txt", "--clock", "2026-12-12 12:00:00"},
                                Deadline());
    EXPECT_EQ(r.exit_code, 1) << r.err;
    EXPECT_THAT(Changes(false), IsEmpty());
  }
}

// The reader passes over a name it does not know: a mistyped key would leave its side data out
// of the result (or renumber every item) with exit 0. Each is refused before anything is deleted,
// naming the line and the key that was meant.
TEST_F(OperatorInputTest, MistypedNamesInTheSettingsRefuseTheRun) {
  const std::string run_ini = os::ReadWholeFile(sample.run_ini).value();
  const struct {
    const char* written;
    const char* mistyped;
    const char* says;
  } cases[] = {
      {"PrimaryGuildPath=", "PrimaryGuidPath=",
       "[Path] 中没有 PrimaryGuidPath 这个键 (是否想写 PrimaryGuildPath?)"},
      {"PrimaryStoraPath=", "PrimaryStoraPth=", "(是否想写 PrimaryStoraPath?)"},
      {"SecondlySellPath=", "SecondlySellPth=", "(是否想写 SecondlySellPath?)"},
      {"boRenumberItems=", "boRenumbrItems=", "(是否想写 boRenumberItems?)"},
      {"[Merge]", "[Merg]", "没有 [Merg] 这个节 (是否想写 [Merge]?)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mistyped);
    std::string content = run_ini;
    const size_t at = content.find(c.written);
    ASSERT_NE(at, std::string::npos);
    content.replace(at, std::string_view(c.written).size(), c.mistyped);
    os::WriteWholeFile(inis / "mistyped.ini", content);
    ChildResult r = RunZunmerge(Merge(inis / "mistyped.ini"), Deadline());
    EXPECT_EQ(r.exit_code, 1) << r.err;
    EXPECT_THAT(r.err, HasSubstr(inis / "mistyped.ini: 第 "));
    EXPECT_THAT(r.err, HasSubstr(c.says));
    EXPECT_THAT(Changes(false), IsEmpty());
  }
}

// SavePath=<sample>/专业/ saved as GBK: its bytes D7 A8 D2 B5 are UTF-8 too, for "\u05E8\u04B5".
// Read as UTF-8, the whole result went to a folder nobody named. A settings or text-pair file
// without a mark whose text reads as two texts is refused, naming the line and both readings;
// --settings-encoding says which is meant.
TEST_F(OperatorInputTest, SettingsThatReadAsTwoTextsAreRefusedUnlessTheEncodingIsSaid) {
  const std::string gbk_ini =
      RunIni({{"Merge", "SavePath", sample.dir + Gbk("专业") + "/"}}, "gbk.ini");
  const std::string plain_pairs = inis / "pairs.txt";
  os::WriteWholeFile(plain_pairs,
                     DecodeSettingsText(os::ReadWholeFile(sample.text_pairs).value())->text);
  const struct {
    const char* name;
    std::vector<std::string> args;
    std::vector<std::string> says;
  } refused[] = {
      {"gbk settings",
       {"merge", "--settings", gbk_ini, "--text-pairs", sample.text_pairs},
       {gbk_ini + ": 第 ", "按 UTF-8 读作 \"SavePath=" + sample.dir + "\u05E8\u04B5/\"",
        "按 GBK 读作 \"SavePath=" + sample.dir + "专业/\"", "--settings-encoding gbk"}},
      {"utf-8 text pairs",
       {"merge", "--settings", sample.run_ini, "--text-pairs", plain_pairs},
       {plain_pairs + ": 第 1 行按 UTF-8 读作 \"" + P("text/任务.txt"), "按 GBK 读作"}},
  };
  for (const auto& c : refused) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> args = c.args;
    args.insert(args.end(), {"--clock", "2026-12-12 12:00:00"});
    ChildResult r = RunZunmerge(args, Deadline());
    EXPECT_EQ(r.exit_code, 1) << r.err;
    for (const std::string& part : c.says) EXPECT_THAT(r.err, HasSubstr(part));
    EXPECT_THAT(Changes(false), IsEmpty());
  }
  ChildResult dry = RunZunmerge({"merge", "--settings", gbk_ini, "--dry-run", "--scratch",
                                 inis / "", "--clock", "2026-12-12 12:00:00"},
                                Deadline());
  EXPECT_EQ(dry.exit_code, 1) << dry.err;
  // verify's trouble is its exit 2.
  ChildResult verify = RunZunmerge({"verify", "--settings", gbk_ini, "--set", "save"}, Deadline());
  EXPECT_EQ(verify.exit_code, 2) << verify.err;
  EXPECT_THAT(verify.err, HasSubstr("--settings-encoding"));
  EXPECT_THAT(Changes(false), IsEmpty());

  // Said: the result goes to the folder the operator named.
  ChildResult gbk = RunZunmerge({"merge", "--settings", gbk_ini, "--text-pairs", sample.text_pairs,
                                 "--settings-encoding", "GBK", "--clock", "2026-12-12 12:00:00"},
                                Deadline());
  EXPECT_EQ(gbk.exit_code, 0) << gbk.err;
  EXPECT_TRUE(os::FileExists(sample.dir + "专业/ID.DB"));
  EXPECT_FALSE(os::DirExists(sample.dir + "\u05E8\u04B5/"));
  ChildResult utf8 =
      RunZunmerge({"merge", "--settings", sample.run_ini, "--text-pairs", plain_pairs,
                   "--settings-encoding", "utf-8", "--clock", "2026-12-12 12:00:00"},
                  Deadline());
  EXPECT_EQ(utf8.exit_code, 0) << utf8.err;
  ChildResult wrong = RunZunmerge(
      {"merge", "--settings", sample.run_ini, "--settings-encoding", "latin-1"}, Deadline());
  EXPECT_EQ(wrong.exit_code, 1) << wrong.err;
}

// The counter file's reader takes the first of two ItemNumber lines and the end of the run
// replaced only that one, leaving both in the file. Refused before anything is deleted, naming
// both lines, whether the run reads the counters or only writes them.
TEST_F(OperatorInputTest, ACounterGivenTwiceRefusesTheRun) {
  const std::string counters = os::ReadWholeFile(sample.setup).value();
  for (const char* renumber : {"1", "0"}) {
    SCOPED_TRACE(renumber);
    os::WriteWholeFile(sample.setup, counters + "ItemNumber=1\r\n");
    before = SnapshotTree(dir.path());
    ChildResult r =
        RunZunmerge(Merge(RunIni({{"Merge", "boRenumberItems", renumber}})), Deadline());
    EXPECT_EQ(r.exit_code, 1) << r.err;
    EXPECT_THAT(r.err,
                HasSubstr(sample.setup + ": [Setup] ItemNumber 出现了两次 (第 2 行和第 4 行)"));
    EXPECT_THAT(Changes(false), IsEmpty());
  }
}

TEST_F(OperatorInputTest, ClocksThatCannotBeMeantAreRefused) {
  for (const char* clock :
       {"9999-12-31 23:59:59", "1989-12-31 23:59:59", "", "2026-13-01 00:00:00"}) {
    SCOPED_TRACE(clock);
    ChildResult merge = RunZunmerge({"merge", "--settings", sample.run_ini, "--clock", clock});
    EXPECT_EQ(merge.exit_code, 1) << merge.err;
    ChildResult repair =
        RunZunmerge({"repair", P("Zun.DB"), "--out", dir / "w/outside/folder", "--clock", clock});
    EXPECT_EQ(repair.exit_code, 1) << repair.err;
    EXPECT_THAT(Changes(false), IsEmpty());
  }
}

TEST_F(OperatorInputTest, GenRefusesWhenTheDiskLacksTheRoom) {
  const std::string small = dir / "w/small";
  os::CreateDir(small);
  ChildResult r = RunZunmerge({"gen", "--out", small + "/s", "--accounts", "100000"},
                              Deadline(OnTmpfs(small, "size=1m")));
  if (r.exit_code == kMountUnavailable) GTEST_SKIP() << "no tmpfs mount for the child here";
  EXPECT_EQ(r.exit_code, 1) << r.err;
  EXPECT_THAT(r.err, HasSubstr("磁盘空间不足"));
  EXPECT_THAT(r.err, HasSubstr("MB"));
}

}  // namespace
}  // namespace zun::testing
