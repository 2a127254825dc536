/*
 * Keeps files in memory as byte-run patches against a source file on disk, keyed by
 * os::FileNameKey of their name. Put diffs the new bytes against the noted source bytes, or
 * against zeros, and appends the runs to one shared patches_ buffer. Read reads the source again,
 * pads or cuts it to the stored size and applies the runs. ReadNotingOrigin reads a file and notes
 * its path and bytes for a later Put.
 */
#include "sidedata/held_folder.h"

#include <algorithm>
#include <cstdint>
#include <utility>

#include "db/byte_runs.h"
#include "util/env.h"
#include "util/error.h"
#include "util/os.h"

namespace zun {

namespace {

// Files of any size: four bytes hold a run's offset and length.
using Runs = ByteRuns<4>;

const uint8_t* Bytes(std::string_view s) { return reinterpret_cast<const uint8_t*>(s.data()); }

}  // namespace

std::optional<std::string> ReadNotingOrigin(Env& env, const std::string& path, FileOrigin* origin) {
  std::optional<std::string> content = env.ReadWholeFile(path);
  if (content && origin) {
    origin->path = path;
    origin->raw = *content;
  }
  return content;
}

HeldFolder::HeldFolder(Env& env, std::string path) : env_(env), path_(std::move(path)) {}

void HeldFolder::Put(std::string_view name, std::string_view bytes, const FileOrigin* origin) {
  // A run stores offset and length in four bytes, so larger files cannot be described.
  if (bytes.size() > UINT32_MAX) throw Error("文件过大, 无法合并: " + path_ + std::string(name));
  Entry entry;
  entry.size = bytes.size();
  // With no origin path, the diff base is all zeros of the new length.
  std::string base(bytes.size(), '\0');
  if (origin && !origin->path.empty()) {
    size_t i = 0;
    // Source paths are deduplicated by a linear search; entry.source indexes sources_.
    for (; i < sources_.size() && sources_[i] != origin->path; ++i) {
    }
    if (i == sources_.size()) sources_.push_back(origin->path);
    entry.source = static_cast<int32_t>(i);
    // Only the overlap is copied in: a longer source is cut, and a shorter one leaves zeros.
    // Example: raw "abcdef" under 4 new bytes gives the base "abcd".
    base.replace(0, std::min(base.size(), origin->raw.size()), origin->raw, 0,
                 std::min(base.size(), origin->raw.size()));
  }
  entry.patch = patches_.size();
  Runs::AppendDiff(Bytes(base), Bytes(bytes), bytes.size(), patches_);
  entry.patch_size = patches_.size() - entry.patch;
  // A name sharing a key with an earlier one replaces its entry; the earlier runs stay in
  // patches_.
  entries_[os::FileNameKey(name)] = entry;
}

bool HeldFolder::Has(std::string_view name) const {
  return entries_.contains(os::FileNameKey(name));
}

std::optional<std::string> HeldFolder::Read(std::string_view name, FileOrigin* origin) const {
  auto it = entries_.find(os::FileNameKey(name));
  if (it == entries_.end()) return std::nullopt;
  const Entry& entry = it->second;
  std::string raw;
  if (entry.source >= 0) {
    const std::string& source = sources_[static_cast<size_t>(entry.source)];
    // The source is read again now, so the result is right only while that file still holds the
    // bytes Put diffed against.
    auto content = env_.ReadWholeFile(source);
    if (!content) throw Error("无法读取文件: " + source + " (" + os::LastErrorText() + ")");
    raw = std::move(*content);
  }
  std::string bytes = raw;
  // Resizing matches the base Put built: cut to size, or zero-padded.
  bytes.resize(entry.size, '\0');
  Runs::Apply(patches_.data() + entry.patch, entry.patch_size, 0, bytes.size(),
              reinterpret_cast<uint8_t*>(bytes.data()));
  if (origin) {
    origin->path = entry.source >= 0 ? sources_[static_cast<size_t>(entry.source)] : std::string();
    origin->raw = std::move(raw);
  }
  return bytes;
}

}  // namespace zun
