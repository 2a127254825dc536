// The open files and stores of the run under way; private to the merge engine's files.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "db/hum_db.h"
#include "db/id_db.h"
#include "db/records.h"
#include "db/zun_db.h"
#include "merge/merge_engine.h"
#include "sidedata/folder_listing.h"
#include "util/os.h"

namespace zun {

// Makes `env` the engine's run Env (TMergeEngine::env_) for its own life.
class TMergeEngine::UseEnv {
 public:
  UseEnv(Env*& slot, Env& env) : slot_(slot), outer_(slot) { slot_ = &env; }
  ~UseEnv() { slot_ = outer_; }
  UseEnv(const UseEnv&) = delete;
  UseEnv& operator=(const UseEnv&) = delete;

 private:
  Env*& slot_;
  Env* outer_;
};

struct TMergeEngine::RunState {
  // The source account tables, read front to back by the passes, with their headers.
  std::shared_ptr<StoreBytes> account_file[2];
  TDbFileHeader account_header[2];
  // The merged databases in the save directory, for the whole run.
  std::unique_ptr<TFileHumDB> out_hum;
  std::unique_ptr<TFileDB> out_zun;
  std::unique_ptr<TFileIDDB> out_id;
  // The character databases of the pass under way (primary, then secondary).
  std::unique_ptr<TFileHumDB> src_hum;
  std::unique_ptr<TFileDB> src_zun;
  // Where the account and the character read last have their bytes, kept only while the merged
  // databases are held (a plan step before the last).
  RecordOrigin account_origin;
  CharacterOrigins character_origins;
  // Where the storage file read last (`storage_origin_of`) has its bytes, kept the same way.
  std::string storage_origin_of;
  FileOrigin storage_origin;
  // The unlimited-storage folders of both sets, listed at their first use in the run.
  std::optional<FolderListing> storage_folder[2];
  // Whether the save directory has its storage folder, asked at the first copy.
  std::optional<bool> storage_target_folder;
  // The characters whose storage files this run wrote, by the file's name key (FileNameKey).
  std::unordered_map<std::string, std::string> storage_owner_by_key;
  // The names of the primary characters moved into the result, kept while a primary market
  // folder is given: the primary market records of any other seller stay out.
  std::unordered_set<std::string> primary_moved;
};

}  // namespace zun
