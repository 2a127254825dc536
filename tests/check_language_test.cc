// `zunmerge check` speaks one language from start to end: every line in English under "en" and
// in Chinese under "zh", paths and names as they are; and the language is chosen from the locale
// variables, ZUNMERGE_LANG and --lang, a value that names no language being refused.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>
#include <regex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "db/records.h"
#include "e2e_support.h"
#include "testing/test_dir.h"
#include "util/bytes.h"
#include "util/os.h"

namespace zun::testing {
namespace {

using ::testing::HasSubstr;
using ::testing::IsEmpty;
using Env = std::vector<std::pair<std::string, std::optional<std::string>>>;

// The child's language variables all removed, then `set` applied.
ChildOptions WithEnv(const Env& set) {
  // Each language variable is listed first with no value, so the parent's locale cannot choose the
  // child's language. The entries of `set` follow, so a name given there comes after its removal.
  ChildOptions o;
  for (const char* name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG", "ZUNMERGE_LANG"}) {
    o.env.emplace_back(name, std::nullopt);
  }
  o.env.insert(o.env.end(), set.begin(), set.end());
  return o;
}

// `text` with every occurrence of `path` taken out.
std::string WithoutPath(std::string text, const std::string& path) {
  // The search restarts from the front after every erase, so each copy of the path is removed.
  for (size_t at; (at = text.find(path)) != std::string::npos;) text.erase(at, path.size());
  return text;
}

// The CJK characters and full-width forms in UTF-8 `text`.
std::string ChineseIn(const std::string& text) {
  std::string found;
  for (size_t i = 0; i < text.size();) {
    const unsigned char c = text[i];
    // The sequence length comes from the lead byte alone. Only three-byte sequences are decoded,
    // and the ranges below all lie in that span.
    const size_t n = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
    // The bound check skips a three-byte sequence cut off at the end of the text.
    if (n == 3 && i + 2 < text.size()) {
      // For example, the full-width comma EF BC 8C gives 0xF000 | 0xF00 | 0x0C = 0xFF0C, which
      // lies in the full-width range.
      const unsigned cp = ((c & 0x0F) << 12) | ((text[i + 1] & 0x3F) << 6) | (text[i + 2] & 0x3F);
      if ((cp >= 0x3000 && cp <= 0x9FFF) || (cp >= 0xFF00 && cp <= 0xFFEF)) {
        found += text.substr(i, 3);
      }
    }
    i += n;
  }
  return found;
}

// The ASCII words of `text` that are not the names a Chinese text keeps as they are.
std::set<std::string> EnglishWordsIn(const std::string& text) {
  // These are file names, program words and abbreviations that the Chinese messages keep as they
  // are. Any other ASCII word, such as "DIR" where 目录 is expected, counts as English.
  static const std::set<std::string> kNames = {"Zun",      "DB",     "Hum", "ID",
                                               "zunmerge", "repair", "out", "FIFO"};
  std::set<std::string> words;
  static const std::regex kWord("[A-Za-z]+");
  for (auto it = std::sregex_iterator(text.begin(), text.end(), kWord);
       it != std::sregex_iterator(); ++it) {
    if (!kNames.contains(it->str())) words.insert(it->str());
  }
  return words;
}

// Generates a sample and derives three Zun.DB files from its primary set. `good` is the unchanged
// file. `cut` is truncated partway through a record. `invalid` has one record's name cleared.
class CheckLanguageTest : public ::testing::Test {
 protected:
  CheckLanguageTest() {
    ChildResult gen =
        RunZunmerge({"gen", "--out", dir / "sample", "--accounts", "6", "--seed", "3"});
    EXPECT_EQ(gen.exit_code, 0) << gen.err;
    good = dir / "sample/primary/Zun.DB";
    const std::string bytes = os::ReadWholeFile(good).value();
    // RecordCount is decoded from the header bytes at kRecordCount, so the expected text follows
    // whatever count gen wrote.
    counted = std::to_string(
        DecodeInt32(reinterpret_cast<const uint8_t*>(bytes.data()) + TDbFileHeader::kRecordCount));
    cut = dir / "cut/Zun.DB";
    os::CreateDirs(dir / "cut");
    // Keeps the header, two whole records and 100 bytes of the third, so check reports that the
    // file holds 2 records and 100 bytes of record 2.
    os::WriteWholeFile(cut,
                       bytes.substr(0, TDbFileHeader::kSize + 2 * TCharDataRecord::kSize + 100));
    // Record 1 without its character name.
    std::string no_name = bytes;
    // Record 1 starts after the header and record 0. The byte at offset 28 into it is set to NUL.
    // The test below expects byte 7111, which is where record 1 begins.
    no_name[kDbHeaderSize + TCharDataRecord::kSize + 28] = '\0';
    invalid = dir / "invalid/Zun.DB";
    os::CreateDirs(dir / "invalid");
    os::WriteWholeFile(invalid, no_name);
  }

  TestDir dir;
  std::string good, cut, invalid;
  std::string counted;  // the RecordCount of their headers (fewer than a thousand)
};

// Each case runs under both languages with every language variable removed, so only --lang
// decides.
TEST_F(CheckLanguageTest, EveryLineIsInTheChosenLanguage) {
  struct Case {
    const char* name;
    std::string path;
    int exit_code;
    std::string en, zh;  // the first line of what it says
  };
  const std::vector<Case> cases = {
      {"good", good, 0, "No errors found!", "没有检测到错误!"},
      {"cut", cut, 1,
       "Zun.DB holds invalid data: write a repaired copy with zunmerge repair " + cut +
           " [--out DIR]",
       "检查到Zun.DB中有无效数据, 用 zunmerge repair " + cut + " [--out 目录] 写出修复后的副本!"},
      {"invalid record", invalid, 1,
       "Zun.DB holds invalid data: write a repaired copy with zunmerge repair " + invalid +
           " [--out DIR]",
       "检查到Zun.DB中有无效数据, 用 zunmerge repair " + invalid +
           " [--out 目录] 写出修复后的副本!"},
      {"missing", dir / "nope/Zun.DB", 2, "the file does not exist: " + dir / "nope/Zun.DB",
       "文件不存在: " + dir / "nope/Zun.DB"},
      {"another kind", dir / "sample/primary/Hum.DB", 2,
       dir / "sample/primary/Hum.DB" + ": not a character database: header counts ",
       dir / "sample/primary/Hum.DB" + ": 不是角色数据库: 文件头记有 "},
      {"folder", dir / "sample", 2, "cannot open the file: " + dir / "sample" + " (it is a folder)",
       "无法打开文件: " + dir / "sample" + " (这是一个文件夹)"},
  };
  for (const Case& c : cases) {
    for (const char* lang : {"en", "zh"}) {
      SCOPED_TRACE(std::string(c.name) + " " + lang);
      ChildResult r = RunZunmerge({"--lang", lang, "check", c.path}, WithEnv({}));
      EXPECT_EQ(r.exit_code, c.exit_code) << r.out << r.err;
      // What it says goes to standard output when the file could be checked, else to standard
      // error.
      const std::string& said = c.exit_code == 2 ? r.err : r.out;
      // Exit code 2 means the file could not be checked, and only then does output go to standard
      // error. The other stream must stay empty.
      EXPECT_THAT(c.exit_code == 2 ? r.out : r.err, IsEmpty());
      EXPECT_THAT(said, ::testing::StartsWith(std::string(lang) == "en" ? c.en : c.zh));
      // The path is removed first because its ASCII parts, such as "sample" or "nope", would
      // otherwise count as English words in the Chinese text.
      const std::string text = WithoutPath(said, c.path);
      if (std::string(lang) == "en") {
        EXPECT_EQ(ChineseIn(text), "") << said;
      } else {
        EXPECT_THAT(EnglishWordsIn(text), IsEmpty()) << said;
      }
    }
  }
}

TEST_F(CheckLanguageTest, TheCutAndTheInvalidRecordAreSaidInFull) {
  ChildResult en = RunZunmerge({"--lang", "en", "check", cut}, WithEnv({}));
  // The record size is written with a thousands separator (6,987). The header count is printed
  // plainly, and the fixture keeps it below a thousand.
  EXPECT_THAT(en.out, HasSubstr("\nthe file ends inside record 2: header counts " + counted +
                                " records, the file holds 2 and 100 of the 6,987 bytes of "
                                "record 2\n"));
  ChildResult zh = RunZunmerge({"--lang", "zh", "check", cut}, WithEnv({}));
  EXPECT_THAT(zh.out, HasSubstr("\n文件在第 2 条记录中间结束: 文件头记有 " + counted +
                                " 条记录, 文件中有 2 条, 以及第 2 条记录 6,987 字节中的 100 "
                                "字节\n"));
  en = RunZunmerge({"--lang", "en", "check", invalid}, WithEnv({}));
  // Record 1 begins at byte 7111. Its character name is shown quoted and empty.
  EXPECT_THAT(en.out, HasSubstr("\nfirst invalid record: number 1 (at byte 7111), character \"\": "
                                "empty character name\n"));
  zh = RunZunmerge({"--lang", "zh", "check", invalid}, WithEnv({}));
  EXPECT_THAT(zh.out,
              HasSubstr("\n第一条无效记录: 第 1 条 (第 7111 字节处), 角色 \"\": 角色名为空\n"));
}

// From the table, --lang, in either its spaced or its = form, overrides ZUNMERGE_LANG.
// ZUNMERGE_LANG overrides the locale variables, and an empty value is ignored. LANGUAGE, LC_ALL
// and LC_MESSAGES each override LANG, and LC_ALL=C means English. With no variables at all the
// language is English.
TEST_F(CheckLanguageTest, TheLanguageIsChosenByTheEnvironmentAndTheCommandLine) {
  struct Case {
    Env env;
    std::vector<std::string> lang_args;
    bool chinese;
  };
  const std::vector<Case> cases = {
      {{}, {}, false},
      {{{"LANG", "zh_CN.UTF-8"}}, {}, true},
      {{{"LANG", "en_US.UTF-8"}}, {}, false},
      {{{"LC_ALL", "C"}, {"LANG", "zh_CN.UTF-8"}}, {}, false},
      {{{"LC_MESSAGES", "zh_TW.UTF-8"}, {"LANG", "en_US.UTF-8"}}, {}, true},
      {{{"LANGUAGE", "zh_CN:en"}, {"LANG", "en_US.UTF-8"}}, {}, true},
      {{{"ZUNMERGE_LANG", "zh"}, {"LC_ALL", "C"}}, {}, true},
      {{{"ZUNMERGE_LANG", "en"}, {"LANG", "zh_CN.UTF-8"}}, {}, false},
      {{{"ZUNMERGE_LANG", ""}, {"LANG", "zh_CN.UTF-8"}}, {}, true},
      {{{"ZUNMERGE_LANG", "en"}}, {"--lang", "zh"}, true},
      {{{"LANG", "zh_CN.UTF-8"}}, {"--lang", "en"}, false},
      {{{"LANG", "zh_CN.UTF-8"}}, {"--lang=en"}, false},
  };
  for (const Case& c : cases) {
    std::string trace;
    // An unset variable is shown with an empty value in the trace.
    for (const auto& [name, value] : c.env) trace += name + "=" + value.value_or("") + " ";
    for (const std::string& a : c.lang_args) trace += a + " ";
    SCOPED_TRACE(trace);
    std::vector<std::string> args = c.lang_args;
    args.insert(args.end(), {"check", good});
    ChildResult r = RunZunmerge(args, WithEnv(c.env));
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.out, c.chinese ? "没有检测到错误!\n" : "No errors found!\n");
  }
}

// A refused language ends with exit code 1, nothing on standard output and the reason on standard
// error. Matching is exact, so "ZH" and "zh_CN" are refused. A bad ZUNMERGE_LANG is refused even
// when --lang is valid, and an empty --lang is refused although an empty ZUNMERGE_LANG is not. The
// refusal is written in the language the other sources choose, which is Chinese when LANG is
// zh_CN.
TEST_F(CheckLanguageTest, ALanguageNotNamedExactlyIsRefused) {
  struct Case {
    Env env;
    std::vector<std::string> lang_args;
    std::string says;
  };
  const std::vector<Case> cases = {
      {{{"ZUNMERGE_LANG", "fr"}}, {}, "unknown language \"fr\" in ZUNMERGE_LANG: give zh or en"},
      {{{"ZUNMERGE_LANG", "zh_CN.UTF-8"}}, {"--lang", "en"}, "\"zh_CN.UTF-8\" in ZUNMERGE_LANG"},
      {{{"ZUNMERGE_LANG", "ZH"}, {"LANG", "zh_CN.UTF-8"}},
       {},
       "ZUNMERGE_LANG 中的语言 \"ZH\" 无法识别"},
      {{}, {"--lang", "zh_CN"}, "--lang: unknown language \"zh_CN\": give zh or en"},
      {{}, {"--lang", ""}, "--lang: unknown language \"\": give zh or en"},
      {{{"LANG", "zh_CN.UTF-8"}},
       {"--lang", "chinese"},
       "语言 \"chinese\" 无法识别: 请写 zh 或 en"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.says);
    std::vector<std::string> args = c.lang_args;
    args.insert(args.end(), {"check", good});
    ChildResult r = RunZunmerge(args, WithEnv(c.env));
    EXPECT_EQ(r.exit_code, 1) << r.err;
    EXPECT_THAT(r.out, IsEmpty());
    EXPECT_THAT(r.err, HasSubstr(c.says));
  }
}

}  // namespace
}  // namespace zun::testing
