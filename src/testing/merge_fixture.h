// Test fixture for merge runs: two small sets and a save directory in a temporary folder, built
// record by record, and readers for what a run wrote.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "db/records.h"
#include "merge/merge_engine.h"
#include "merge/settings.h"
#include "testing/db_builder.h"
#include "testing/test_dir.h"
#include "util/clock.h"
#include "util/date_stamp.h"
#include "util/host.h"
#include "util/os.h"
#include "util/text_file.h"

namespace zun::testing {

// A host that records what the run showed and asked, answers its questions with `answer`, and
// can ask to stop after some progress steps.
class RecordingHost : public Host {
 public:
  void SetStatus(const std::string& text) override { statuses.push_back(text); }
  void ShowError(const std::string& text) override { errors.push_back(text); }
  void SetProgressMax(int max) override { progress_max = max; }
  void StepProgress() override { ++steps; }
  bool IsTerminating() override {
    return terminate_after_steps >= 0 && steps > terminate_after_steps;
  }
  void CloseMainWindow() override { closed = true; }
  bool Ask(const std::string& question) override {
    questions.push_back(question);
    return answer;
  }

  std::vector<std::string> statuses, errors, questions;
  bool answer = true;  // to every question
  int progress_max = -1;
  int steps = 0;
  int terminate_after_steps = -1;
  bool closed = false;
};

// One set's databases, as records to write.
struct SetRecords {
  std::vector<TAccountRecord> accounts;
  std::vector<TCharIndexRecord> index;
  std::vector<TCharDataRecord> data;
};

class MergeFixture : public ::testing::Test {
 protected:
  // "Now" of every run: 2026-12-12 12:00:00.
  static TDateStamp Now() { return EncodeDateStamp(2026, 12, 12, 12, 0, 0, 0); }
  static TDateStamp DaysAgo(double days) { return Now() - days; }

  MergeFixture() {
    for (const char* d : {"p", "s", "save", "setup"}) os::CreateDir(dir / d);
    settings.PrimaryIdPath = dir / "p/ID.DB";
    settings.PrimaryHumPath = dir / "p/Hum.DB";
    settings.PrimaryZunPath = dir / "p/Zun.DB";
    settings.SecondlyIdPath = dir / "s/ID.DB";
    settings.SecondlyHumPath = dir / "s/Hum.DB";
    settings.SecondlyZunPath = dir / "s/Zun.DB";
    settings.SavePath = dir / "save/";
    settings.SetupPath = dir / "setup/!Setup.txt";
  }

  // An account, updated `days_ago`, with no characters yet.
  static void Account(SetRecords& set, const std::string& name, double days_ago = 1) {
    set.accounts.push_back(MakeAccount(name, DaysAgo(days_ago)));
  }
  // A character of `account` (the index stores the account in lower case, as servers do).
  static TCharDataRecord& Character(SetRecords& set, const std::string& account,
                                    const std::string& name, uint16_t level = 50,
                                    double created_days_ago = 10, bool deleted = false) {
    std::string lower = account;
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    set.index.push_back(MakeCharIndex(name, lower, DaysAgo(created_days_ago), deleted));
    set.data.push_back(MakeCharData(name, lower, level));
    return set.data.back();
  }

  void WriteSets() {
    WriteIdDb(settings.PrimaryIdPath, primary.accounts);
    WriteHumDb(settings.PrimaryHumPath, primary.index);
    WriteZunDb(settings.PrimaryZunPath, primary.data);
    WriteIdDb(settings.SecondlyIdPath, secondary.accounts);
    WriteHumDb(settings.SecondlyHumPath, secondary.index);
    WriteZunDb(settings.SecondlyZunPath, secondary.data);
  }

  TMergeEngine::Outcome Run() {
    WriteSets();
    return engine.StartMerge(settings);
  }

  std::string Saved(const std::string& name) const {
    return os::ReadWholeFile(settings.SavePath + name).value_or("<missing>");
  }
  Lines SavedLines(const std::string& name) const { return SplitLines(Saved(name)); }

  // The records of a database in the save directory, in file order.
  template <typename Record>
  std::vector<Record> SavedRecords(const std::string& name) const {
    std::string bytes = Saved(name);
    std::vector<Record> out;
    if (bytes.size() < TDbFileHeader::kSize) return out;
    TDbFileHeader header;
    std::copy_n(bytes.data(), TDbFileHeader::kSize, header.data());
    for (int32_t i = 0; i < header.RecordCount(); ++i) {
      size_t at = TDbFileHeader::kSize + static_cast<size_t>(i) * Record::kSize;
      if (at + Record::kSize > bytes.size()) break;
      Record r;
      std::copy_n(bytes.data() + at, Record::kSize, r.data());
      out.push_back(r);
    }
    return out;
  }
  std::vector<std::string> SavedCharacterNames() const {
    std::vector<std::string> names;
    for (const auto& r : SavedRecords<TCharIndexRecord>("Hum.DB")) names.push_back(r.CharName());
    return names;
  }
  std::vector<std::string> SavedAccountNames() const {
    std::vector<std::string> names;
    for (const auto& r : SavedRecords<TAccountRecord>("ID.DB")) names.push_back(r.AccountName());
    return names;
  }
  // The character data record of `name` in the merged Zun.DB.
  TCharDataRecord SavedData(const std::string& name) const {
    for (const auto& r : SavedRecords<TCharDataRecord>("Zun.DB")) {
      if (r.CharName() == name) return r;
    }
    ADD_FAILURE() << "no character " << name << " in the merged Zun.DB";
    return {};
  }

  TestDir dir;
  TMergeSettings settings;
  SetRecords primary, secondary;
  FixedClock clock{Now()};
  RecordingHost host;
  TMergeEngine engine{host, clock};
};

}  // namespace zun::testing
