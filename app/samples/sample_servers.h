// `zunmerge gen`: two sample servers (a primary and a secondary set with all their side files),
// generated deterministically from a seed, with real collisions between the sets.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zun {

struct SampleOptions {
  std::string out_dir;     // created when missing; with or without a closing separator
  int64_t accounts = 200;  // accounts per set
  uint32_t seed = 1;
  // The secondary set also holds characters and guilds named "aux", "Con.x", "a:b" and "x?y",
  // whose side files may never build a path (the generator writes none for them).
  bool awkward_names = false;
  // How many sets: 2 (primary/ and secondary/), or more for a plan (set3/, set4/, ..., each
  // sharing a tenth of its names with the set before it, and the hand-picked collisions of the
  // secondary set in every one).
  int sets = 2;
};

struct SampleResult {
  std::string run_ini;     // the RUN.ini for the two sets
  std::string text_pairs;  // the text-pair file for --text-pairs
  std::string clock;       // the "now" the sample was made for ("YYYY-MM-DD HH:MM:SS")
  int64_t characters[2] = {0, 0};
  std::vector<int64_t> more_characters;  // of set3/, set4/, ...
};

// Writes the sets below out_dir: primary/ and secondary/ (and set3/, ... for more sets; databases,
// guilds, storage, market, time-limited, stall and paid lists, text files), !Setup.txt, run.ini and
// text-pairs.txt. An earlier sample there is removed first (its merge result in merged/ stays for
// the next merge to replace). Throws zun::Error when out_dir holds anything else (see
// CheckSampleFolder) and when a file cannot be written or removed.
SampleResult GenerateSampleServers(const SampleOptions& options);

// The operator's message when out_dir holds anything but an earlier sample (with its merge result
// in merged/), naming the first few; nullopt when it is missing, empty or an earlier sample.
std::optional<std::string> CheckSampleFolder(const std::string& out_dir);

// About how many bytes GenerateSampleServers writes for `accounts` accounts per set (a little
// more than it does).
uint64_t EstimatedSampleBytes(int64_t accounts);
// The operator's message when the disk that would hold out_dir has less free room than the
// sample needs, saying how much it needs; nullopt when it has the room (or cannot tell).
std::optional<std::string> CheckRoomForSample(const SampleOptions& options);

}  // namespace zun
