// What one merge run did, for the command line's summary and the window.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zun {

struct SetStats {
  int64_t accounts_counted = 0;        // RecordCount of the account file's header
  int64_t accounts_read = 0;           // records read from the account file
  int64_t accounts_written = 0;        // stored in the merged ID.DB
  int64_t accounts_renamed = 0;        // given a free name (secondary set)
  int64_t accounts_login_age = 0;      // dropped by the login-age filter
  int64_t accounts_no_characters = 0;  // primary accounts left out: no character found
  int64_t accounts_refused = 0;        // the merged ID.DB refused the name
  int64_t characters_read = 0;         // data and index record read
  int64_t characters_moved = 0;        // stored in the merged Hum.DB and Zun.DB
  int64_t characters_renamed = 0;
  int64_t characters_deleted = 0;     // dropped: marked deleted
  int64_t characters_age_level = 0;   // dropped: old and low level
  int64_t characters_unreadable = 0;  // listed in Hum.DB but not readable
  int64_t characters_refused = 0;     // an output database refused the add
  int64_t duplicate_items = 0;        // item slots emptied as copies
  int64_t serials_drawn = 0;          // items, storage items and stall goods renumbered
  int64_t storage_files = 0;          // unlimited-storage files carried
  // Side entries left out of the joined files: they belonged to a character or an item that the
  // run did not carry into the result.
  int64_t stall_goods_left_out = 0;
  int64_t sell_records_left_out = 0;
  int64_t gold_records_left_out = 0;
  int64_t limit_lines_left_out = 0;  // lines naming an item by its serial
  // Moved characters whose storage file was not carried because the name (the source name, or
  // the new name of a renamed secondary character) cannot name a file ("CON", "a:b", ".."): GBK,
  // in the order met. Counted only where a storage folder is configured.
  std::vector<std::string> storage_names_unusable;
  // Listed guilds whose member and settings files were not carried because the name (for a
  // secondary guild also the free name it took) cannot name a file ("CON", "..", "a/b"): GBK, in
  // the order met. The guild itself stays in the merged list.
  std::vector<std::string> guild_names_unusable;
};

// A configured side path that does not exist: the run went on without it.
struct MissingSidePath {
  std::string setting;  // the key, "PrimaryGuildPath" for example
  std::string path;
  // What its absence leaves out besides its own set's data, in the operator's words ("两个库的
  // 行会都不会被合并": without the primary guild list no guild is merged); empty when nothing else.
  std::string also_left_out;
};

struct MergeStats {
  SetStats primary;
  SetStats secondary;
  int64_t market_records_renumbered = 0;
  int64_t companion_links_updated = 0;
  int32_t item_number_start = 0, item_number_ex_start = 0;
  int32_t item_number_end = 0, item_number_ex_end = 0;
  std::vector<std::string> files_written;           // native paths, in the order written
  std::vector<MissingSidePath> missing_side_paths;  // in the order of the settings
  // Durable completion: the files and folders forced to stable storage before the run reported
  // completion (both 0 when it was turned off).
  int64_t files_synced = 0;
  int64_t folders_synced = 0;
  // Wall time of each stage of the run, in the order they ran.
  struct StageTime {
    std::string stage;
    double seconds;
  };
  std::vector<StageTime> stage_times;
};

}  // namespace zun
