/*
 * Tests the language choice against a fake environment built from a std::map. Lookup turns the map
 * into an EnvLookup. Each case checks which language LangFromLocale, LangFromName or ProgramLang
 * picks.
 */
#include "util/language.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "util/error.h"

namespace zun {
namespace {

using Variables = std::map<std::string, std::string>;

// The returned function captures the map by reference, so the map must outlive the call. The
// temporaries passed here live until the end of the full expression that calls ProgramLang or
// LangFromLocale.
EnvLookup Lookup(const Variables& vars) {
  return [&vars](const char* name) -> std::optional<std::string> {
    auto it = vars.find(name);
    if (it == vars.end()) return std::nullopt;
    return it->second;
  };
}

TEST(LanguageTest, TheLocaleChoosesAsGettextDoes) {
  struct Case {
    Variables vars;
    Lang expected;
  };
  const Case cases[] = {
      {{}, Lang::kEn},
      {{{"LANG", "zh_CN.UTF-8"}}, Lang::kZh},
      {{{"LANG", "zh_TW.Big5"}}, Lang::kZh},
      {{{"LANG", "zh"}}, Lang::kZh},
      {{{"LANG", "en_US.UTF-8"}}, Lang::kEn},
      {{{"LANG", "de_DE.UTF-8"}}, Lang::kEn},
      {{{"LANG", "C"}}, Lang::kEn},
      {{{"LANG", "POSIX"}}, Lang::kEn},
      {{{"LANG", "C.UTF-8"}}, Lang::kEn},
      {{{"LANG", ""}}, Lang::kEn},
      // LC_ALL before LC_MESSAGES before LANG; an empty one counts as unset.
      {{{"LC_ALL", "en_US.UTF-8"}, {"LC_MESSAGES", "zh_CN.UTF-8"}, {"LANG", "zh_CN.UTF-8"}},
       Lang::kEn},
      {{{"LC_ALL", "zh_CN.UTF-8"}, {"LANG", "en_US.UTF-8"}}, Lang::kZh},
      {{{"LC_MESSAGES", "zh_CN.UTF-8"}, {"LANG", "en_US.UTF-8"}}, Lang::kZh},
      {{{"LC_ALL", ""}, {"LC_MESSAGES", "zh_CN.UTF-8"}, {"LANG", "en_US.UTF-8"}}, Lang::kZh},
      {{{"LC_ALL", "C"}, {"LANG", "zh_CN.UTF-8"}}, Lang::kEn},
      // LANGUAGE lists preferences, but only under a locale that is not "C".
      {{{"LANGUAGE", "zh_CN"}, {"LANG", "en_US.UTF-8"}}, Lang::kZh},
      {{{"LANGUAGE", "zh_CN"}}, Lang::kEn},
      {{{"LANGUAGE", "zh_CN"}, {"LC_ALL", "C"}}, Lang::kEn},
      {{{"LANGUAGE", "en"}, {"LANG", "zh_CN.UTF-8"}}, Lang::kEn},
      {{{"LANGUAGE", "fr:de:zh"}, {"LANG", "en_US.UTF-8"}}, Lang::kZh},
      {{{"LANGUAGE", "fr:en_GB:zh"}, {"LANG", "zh_CN.UTF-8"}}, Lang::kEn},
      // A list of languages none of which is spoken gives the source texts.
      {{{"LANGUAGE", "fr:de"}, {"LANG", "zh_CN.UTF-8"}}, Lang::kEn},
      {{{"LANGUAGE", ""}, {"LANG", "zh_CN.UTF-8"}}, Lang::kZh},
  };
  // The trace lists the case's variables, so a failure shows which environment gave the wrong
  // language.
  for (const Case& c : cases) {
    std::string trace;
    for (const auto& [name, value] : c.vars) trace += name + "=" + value + " ";
    SCOPED_TRACE(trace);
    EXPECT_EQ(LangFromLocale(Lookup(c.vars)), c.expected);
  }
}

// Only the exact lowercase names are accepted: case, region suffixes and surrounding blanks all
// give nullopt.
TEST(LanguageTest, OnlyTheTwoNamesAreTakenAsAChoice) {
  EXPECT_EQ(LangFromName("zh"), Lang::kZh);
  EXPECT_EQ(LangFromName("en"), Lang::kEn);
  for (const char* name :
       {"", "ZH", "Zh", "zh_CN", "zh-CN", "cn", "chinese", "en_US", "EN", " zh", "zh "}) {
    EXPECT_EQ(LangFromName(name), std::nullopt) << '"' << name << '"';
  }
}

TEST(LanguageTest, ZunmergeLangOverridesTheSystemOrIsRefused) {
  EXPECT_EQ(ProgramLang(Lookup({{"ZUNMERGE_LANG", "zh"}, {"LC_ALL", "C"}})), Lang::kZh);
  EXPECT_EQ(ProgramLang(Lookup({{"ZUNMERGE_LANG", "en"}, {"LANG", "zh_CN.UTF-8"}})), Lang::kEn);
  // Unset or empty: the system's choice.
  EXPECT_EQ(ProgramLang(Lookup({{"ZUNMERGE_LANG", ""}})), SystemLang());
  EXPECT_EQ(ProgramLang(Lookup({})), SystemLang());
  // Each refused value must throw, and the message must quote the value and name ZUNMERGE_LANG.
  for (const char* value : {"zh_CN.UTF-8", "ZH", "fr"}) {
    try {
      ProgramLang(Lookup({{"ZUNMERGE_LANG", value}}));
      ADD_FAILURE() << value << " was taken";
    } catch (const Error& e) {
      EXPECT_NE(std::string(e.what()).find(std::string("\"") + value + "\""), std::string::npos)
          << e.what();
      EXPECT_NE(std::string(e.what()).find("ZUNMERGE_LANG"), std::string::npos) << e.what();
    }
  }
}

}  // namespace
}  // namespace zun
