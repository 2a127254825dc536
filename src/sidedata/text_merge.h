// The text-file merge: pairs of operator-chosen text files, a primary set's file and the
// secondary set's file of the same kind. Each run copies every primary file into
// SavePath + "文本文件/" (the merged file of a pair is named by the file name part of its
// primary path: the text after the last "/") and then, for every moved secondary character,
// appends its entry of each secondary file to the pair's merged file under its merged name.
//
// Paths of the pairs are native paths used as given. File contents are GBK and stay byte for
// byte, except that every written file has CR LF after each line.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "sidedata/text_entries.h"
#include "util/checkpoints.h"
#include "util/settings_text.h"
#include "util/text_file.h"

namespace zun {

// The text-pair list: primary[k] pairs with secondary[k].
struct TextPairs {
  Lines primary, secondary;

  // What a line that is not a pair does.
  enum class BadLines {
    kRefuse,  // throws zun::Error naming the file and the line (the command line)
    kKeep,    // kept as a pair with what the line holds, one path perhaps empty (the window,
              // which shows it and saves it back; the merge refuses such a pair)
  };
  // Reads the pairs from a "Config.ini" file (one "%s|<==|%s" line per pair; "|" and tab
  // divide; empty lines are skipped). A missing file gives no pairs. The file may be UTF-8 or
  // UTF-16 with a byte-order mark. Without one, the window (kKeep) takes a line that is valid
  // UTF-8 as it is and any other line as GBK converted to UTF-8; the command line (kRefuse) reads
  // the text as `plain` says (DecodeOperatorTextToUtf8, each line on its own when the file is
  // neither UTF-8 nor GBK as a whole), and refuses text that reads differently as UTF-8 and as
  // GBK. A pair is both paths with "<==" between them. Throws zun::Error when the file exists but
  // cannot be read (a folder or special file included), or its text does not decode.
  static TextPairs Load(const std::string& config_path, BadLines bad_lines = BadLines::kRefuse,
                        PlainEncoding plain = PlainEncoding::kEither);
  // The same on content already read; `where` names the file in messages.
  static TextPairs Parse(std::string_view content, const std::string& where,
                         BadLines bad_lines = BadLines::kRefuse,
                         PlainEncoding plain = PlainEncoding::kEither);
  // Replaces the file with one "primary|<==|secondary" line per pair: GBK when every line
  // converts to GBK and Load would read it back as itself, else UTF-8 with its byte-order mark.
  // Throws zun::Error when it cannot be written.
  void Save(Env& env, const std::string& config_path) const;
};

// The merge of one run. Each file is read once per run and merged files are held as working
// copies; Flush() (called whatever way the run ends) leaves the save directory exactly as if every
// merged file had been read and rewritten after each character transferred so far.
class TextMerge {
 public:
  // Starts a run: forgets the working copies of the previous run and takes a copy of the pairs.
  // `save_path` ends with "/". CopyPrimaryTextFiles passes `checkpoints` (when given) at every
  // file; Flush, part of every run's ending, only hands events over through it.
  // Every file of the run goes through `env`, which must outlive the run.
  void BeginRun(Env& env, const std::string& save_path, const TextPairs& pairs,
                Checkpoints* checkpoints = nullptr);

  // Creates SavePath + "文本文件/" when missing (also with no pairs), then writes each pair's
  // primary file, in pair order, as its merged file (a later pair whose primary file has the same
  // name part replaces an earlier one's). Throws zun::Error when the folder cannot be created, a
  // primary file cannot be read or a merged file cannot be written.
  void CopyPrimaryTextFiles();

  // For each pair in order: appends the first entry of `old_name` in the secondary file, under
  // `new_name`, to the merged file (see TextEntries); a character without an entry leaves the
  // merged file as it is, but it still counts as rewritten. Each file is read once per run, at the
  // first call that needs it. Throws zun::Error when a merged file or a secondary file cannot be
  // read; the pairs before it keep this call's entries.
  void TransferCharacterText(std::string_view old_name, std::string_view new_name);

  // Writes every merged file whose content changed since it was last written. Tries every file
  // and then throws zun::Error for the first that could not be written.
  void Flush();

  // Every file this run wrote below the save directory, in the order written (a file written
  // twice is listed twice).
  const std::vector<std::string>& written() const { return written_; }

 private:
  Env* env_ = nullptr;
  struct MergedFile {
    std::string path;
    Lines lines;
    bool dirty = false;  // the disk does not hold JoinLines(lines)
  };

  // The working copy of pair k's merged file, loaded from disk on first use.
  MergedFile& Merged(size_t pair);
  // The entries of pair k's secondary file, loaded on first use.
  const TextEntries& Secondary(size_t pair);

  static constexpr size_t kUnresolved = static_cast<size_t>(-1);

  std::string save_path_;
  Checkpoints* checkpoints_ = nullptr;
  TextPairs pairs_;
  // Per pair: its merged file and its secondary file, once first used.
  std::vector<size_t> merged_of_pair_;
  std::vector<size_t> secondary_of_pair_;
  std::vector<MergedFile> merged_;
  std::unordered_map<std::string, size_t> merged_by_path_;
  std::vector<std::unique_ptr<TextEntries>> secondary_;
  std::unordered_map<std::string, size_t> secondary_by_path_;
  std::vector<std::string> written_;
};

}  // namespace zun
