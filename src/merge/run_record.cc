/*
 * Builds the JSON text of a completed run's record and reads such a record back. RunRecordJson
 * gathers the settings, the per-set counts, the collision and counter totals and the sorted file
 * list into one object. ParseRunRecord turns that text into a RunRecord, keeping settings and
 * summary as compact JSON text rather than as fields. FormatDateStamp turns the run's day-count
 * clock into the record's "clock" text. ReadRunRecord finds the record file in a save folder
 * before parsing it.
 */
#include "merge/run_record.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>

#include "merge/setting_keys.h"
#include "util/error.h"
#include "util/gbk.h"
#include "util/os.h"

namespace zun {
namespace {

using nlohmann::json;

// Walks the same key tables that RUN.ini reading and writing use, so "settings" has one member per
// RUN.ini key under the same name; the further sets in MoreSets are not included.
json SettingsJson(const TMergeSettings& s) {
  using namespace setting_keys;
  json out = json::object();
  for (const PathKey& k : kPathKeys) out[k.key] = s.*k.field;
  for (const PathKey& k : kMergePathKeys) out[k.key] = s.*k.field;
  for (const FlagKey& k : kFlagKeys) out[k.key] = s.*k.field;
  for (const NumberKey& k : kNumberKeys) out[k.key] = s.*k.field;
  return out;
}

// Each list of unusable names goes through Printable before entering the JSON, and its "count" is
// that list's size.
json SetSummary(const SetStats& s) {
  json unnamable = json::array();
  for (const std::string& name : s.storage_names_unusable) unnamable.push_back(Printable(name));
  json unnamable_guilds = json::array();
  for (const std::string& name : s.guild_names_unusable)
    unnamable_guilds.push_back(Printable(name));
  return {{"accounts_read", s.accounts_read},
          {"accounts_written", s.accounts_written},
          {"accounts_renamed", s.accounts_renamed},
          {"characters_read", s.characters_read},
          {"characters_moved", s.characters_moved},
          {"characters_renamed", s.characters_renamed},
          {"serials_drawn", s.serials_drawn},
          {"storage_files", s.storage_files},
          {"storage_files_unnamable",
           {{"count", s.storage_names_unusable.size()}, {"names", unnamable}}},
          {"guild_files_unnamable",
           {{"count", s.guild_names_unusable.size()}, {"names", unnamable_guilds}}}};
}

}  // namespace

const char* ProgramVersion() { return ZUNMERGE_VERSION; }

std::string FormatDateStamp(TDateStamp stamp) {
  // Non-finite stamps and stamps outside this range give the empty text, which the record then
  // stores as its clock.
  if (!std::isfinite(stamp) || stamp < -657434 || stamp > 2958466) return {};
  // Rounds to the nearest whole second before splitting into days and seconds, so a stamp a
  // fraction of a second before midnight shows the next day at 00:00:00.
  const int64_t total_seconds = static_cast<int64_t>(std::llround(stamp * 86400.0));
  int64_t days = total_seconds / 86400;
  int64_t secs = total_seconds % 86400;
  // Integer division truncates toward zero, so a negative stamp leaves negative seconds. For
  // example, -0.25 gives total_seconds -21600, days 0 and secs -21600, which is corrected here to
  // days -1 and secs 64800: 18:00:00 on the day before.
  if (secs < 0) {
    secs += 86400;
    --days;
  }
  // Days since 1899-12-30 to a civil date (H. Hinnant's days_from_civil, reversed).
  const int64_t z = days - 25569 + 719468;  // 1899-12-30 is 25569 days before 1970-01-01
  // Floor division into 400-year eras of 146097 days; subtracting first makes the division round
  // down when z is negative.
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t doe = z - era * 146097;
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  const int64_t d = doy - (153 * mp + 2) / 5 + 1;
  // The year is counted from March, so mp 0 is March, and mp 10 and 11 are January and February;
  // those belong to the next civil year, which the following line adds.
  const int64_t m = mp < 10 ? mp + 3 : mp - 9;
  const int64_t y = yoe + era * 400 + (m <= 2 ? 1 : 0);
  // For stamp 25569.5: days 25569 and secs 43200, giving "1970-01-01 12:00:00".
  return fmt::format("{:04}-{:02}-{:02} {:02}:{:02}:{:02}", y, m, d, secs / 3600, secs / 60 % 60,
                     secs % 60);
}

std::string RunRecordJson(const TMergeSettings& settings, TDateStamp clock, const MergeStats& stats,
                          size_t account_renames, size_t character_renames, size_t guild_renames,
                          std::vector<RunRecordFile> files) {
  // Sorts its own vector by path, compared byte by byte, so the written list's order does not
  // depend on the order in which the caller gathered the files.
  std::sort(files.begin(), files.end(),
            [](const RunRecordFile& a, const RunRecordFile& b) { return a.path < b.path; });
  json list = json::array();
  for (const RunRecordFile& f : files) {
    list.push_back({{"path", f.path}, {"size", f.size}, {"sha256", f.sha256}});
  }
  // The summary holds one object per set, the rename counts the caller passes for the three kinds
  // of collision, and the start and end of both item counters.
  json record = {
      {"program", "zunmerge"},
      {"version", ProgramVersion()},
      {"clock", FormatDateStamp(clock)},
      {"settings", SettingsJson(settings)},
      {"summary",
       {{"primary", SetSummary(stats.primary)},
        {"secondary", SetSummary(stats.secondary)},
        {"collisions",
         {{"accounts", account_renames},
          {"characters", character_renames},
          {"guilds", guild_renames}}},
        {"counters",
         {{"ItemNumber", {{"start", stats.item_number_start}, {"end", stats.item_number_end}}},
          {"ItemNumberEx",
           {{"start", stats.item_number_ex_start}, {"end", stats.item_number_ex_end}}}}}}},
      {"files", list}};
  // A native name that is not UTF-8 is written with replacement characters.
  return record.dump(2, ' ', false, json::error_handler_t::replace) + "\n";
}

std::optional<RunRecord> ReadRunRecord(const std::string& save) {
  const std::string path = save + kRunRecordName;
  // A missing file gives nullopt rather than an error, telling a folder without a completed run
  // apart from one whose record cannot be read; a file that exists but fails to read throws with
  // the system's error text.
  if (!os::FileExists(path)) return std::nullopt;
  std::optional<std::string> text = os::ReadWholeFile(path);
  if (!text) throw Error("无法读取文件: " + path + " (" + os::LastErrorText() + ")");
  return ParseRunRecord(*text, path);
}

RunRecord ParseRunRecord(std::string_view text, const std::string& path) {
  // Any json::exception is rethrown as zun::Error naming the file, so callers handle one kind of
  // failure: malformed text, a missing member or a value of the wrong type.
  try {
    const json j = json::parse(text);
    RunRecord record;
    record.version = j.at("version").get<std::string>();
    record.clock = j.at("clock").get<std::string>();
    // Settings and summary are kept whole as compact JSON text rather than read into fields.
    record.settings = j.at("settings").dump();
    record.summary = j.at("summary").dump();
    for (const json& f : j.at("files")) {
      record.files.push_back({f.at("path").get<std::string>(), f.at("size").get<int64_t>(),
                              f.at("sha256").get<std::string>()});
    }
    // A record without "sets" leaves set_names empty; an entry whose "Name" is not a string fails
    // like any other json error above.
    if (j.contains("sets")) {
      for (const json& set : j.at("sets")) record.set_names.push_back(set.at("Name"));
    }
    return record;
  } catch (const json::exception& e) {
    throw Error("运行记录无法读取: " + path + " (" + e.what() + ")");
  }
}

}  // namespace zun
