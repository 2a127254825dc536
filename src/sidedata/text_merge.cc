#include "sidedata/text_merge.h"

#include <algorithm>
#include <optional>

#include "util/env.h"
#include "util/error.h"
#include "util/gbk.h"
#include "util/os.h"
#include "util/settings_text.h"
#include "util/split_field.h"

namespace zun {
namespace {

constexpr char kMergedFolder[] = "文本文件/";  // with "/" as the separator

}  // namespace

TextPairs TextPairs::Parse(std::string_view content, const std::string& where, BadLines bad_lines,
                           PlainEncoding plain) {
  // The window keeps what it can read of its own file; the command line reads the operator's
  // file strictly.
  std::optional<DecodedText> decoded =
      bad_lines == BadLines::kRefuse
          ? DecodedText{DecodeOperatorTextToUtf8(content, where, plain, MixedLines::kEachLine),
                        TextEncoding::kPlain}
          : DecodeSettingsText(content);
  if (!decoded) {
    throw Error(where + ": 文件以字节顺序标记开头, 但其后的文本无法按该编码读取");
  }
  TextPairs pairs;
  const Lines lines = SplitLines(decoded->text);
  for (size_t n = 0; n < lines.size(); ++n) {
    const std::string& raw = lines[n];
    if (raw.empty()) continue;
    // Convert before splitting: a GBK trail byte may equal "|".
    std::string line = raw;
    if (!IsValidUtf8(raw)) {
      if (std::optional<std::string> utf8 = GbkToUtf8(raw)) line = *utf8;
    }
    SplitResult first = SplitField(line, '|', '\t');
    SplitResult marker = SplitField(first.rest, '|', '\t');
    if (bad_lines == BadLines::kRefuse &&
        (first.field.empty() || marker.field != "<==" || marker.rest.empty())) {
      throw Error(where + " 第 " + std::to_string(n + 1) +
                  " 行不是 \"文件|<==|文件\" 格式的文本对: \"" + line + "\"");
    }
    if (bad_lines == BadLines::kRefuse) {
      for (const std::string& path : {first.field, marker.rest}) {
        if (auto message = os::PathTooLong(path)) {
          throw Error(where + " 第 " + std::to_string(n + 1) + " 行: " + *message);
        }
      }
    }
    pairs.primary.push_back(first.field);
    pairs.secondary.push_back(marker.rest);
  }
  return pairs;
}

TextPairs TextPairs::Load(const std::string& config_path, BadLines bad_lines, PlainEncoding plain) {
  if (os::TypeOf(config_path, os::Links::kFollow) == os::EntryType::kMissing) return {};
  std::optional<std::string> content = os::ReadWholeFile(config_path);
  if (!content) {
    throw Error("无法读取文本设置文件: " + config_path + " (" + os::LastErrorText() + ")");
  }
  return Parse(*content, config_path, bad_lines, plain);
}

void TextPairs::Save(Env& env, const std::string& config_path) const {
  Lines lines;
  for (size_t k = 0; k < primary.size() && k < secondary.size(); ++k) {
    lines.push_back(primary[k] + "|<==|" + secondary[k]);
  }
  Lines gbk;
  for (const std::string& line : lines) {
    std::optional<std::string> converted = Utf8ToGbk(line);
    // Load takes a line that is valid UTF-8 as UTF-8, so GBK bytes that happen to be valid
    // UTF-8 ("注" is D7 A2, which reads as U+05E2) would come back as other text.
    // GBK bytes at the very start that spell a byte-order mark ("锘" is EF BB) would make Load
    // read the file in another encoding.
    // A mark followed by bytes that do not decode reads as a mark too (and fails to read).
    const bool reads_as_mark = gbk.empty() && converted && [&] {
      const std::optional<DecodedText> decoded = DecodeSettingsText(*converted);
      return !decoded || decoded->encoding != TextEncoding::kPlain;
    }();
    if (!converted || (*converted != line && IsValidUtf8(*converted)) || reads_as_mark) {
      // UTF-8 with its mark: without one, the text may read as GBK too.
      lines.front().insert(0, "\xEF\xBB\xBF");
      SaveLines(env, config_path, lines);
      return;
    }
    gbk.push_back(*converted);
  }
  SaveLines(env, config_path, gbk);
}

void TextMerge::BeginRun(Env& env, const std::string& save_path, const TextPairs& pairs,
                         Checkpoints* checkpoints) {
  env_ = &env;
  save_path_ = save_path;
  checkpoints_ = checkpoints;
  pairs_ = pairs;
  merged_.clear();
  merged_by_path_.clear();
  secondary_.clear();
  secondary_by_path_.clear();
  written_.clear();
  merged_of_pair_.assign(pairs_.primary.size(), kUnresolved);
  secondary_of_pair_.assign(pairs_.primary.size(), kUnresolved);
}

void TextMerge::CopyPrimaryTextFiles() {
  const std::string folder = save_path_ + os::Native(kMergedFolder);
  if (!env_->DirExists(folder) && !env_->CreateDir(folder)) {
    throw Error("无法创建目录: " + folder + " (" + os::LastErrorText() + ")");
  }
  for (size_t k = 0; k < pairs_.primary.size(); ++k) {
    if (checkpoints_) checkpoints_->Check();
    Lines lines = LoadLines(*env_, pairs_.primary[k]);
    const std::string path = folder + os::BaseName(pairs_.primary[k]);
    SaveLines(*env_, path, lines);
    written_.push_back(path);
    auto [it, added] = merged_by_path_.try_emplace(path, merged_.size());
    if (added) merged_.push_back(MergedFile{path, {}, false});
    merged_[it->second].lines = std::move(lines);
    merged_[it->second].dirty = false;
  }
}

TextMerge::MergedFile& TextMerge::Merged(size_t pair) {
  if (merged_of_pair_[pair] != kUnresolved) return merged_[merged_of_pair_[pair]];
  const std::string path =
      save_path_ + os::Native(kMergedFolder) + os::BaseName(pairs_.primary[pair]);
  if (auto it = merged_by_path_.find(path); it != merged_by_path_.end()) {
    merged_of_pair_[pair] = it->second;
    return merged_[it->second];
  }
  std::optional<std::string> content = env_->ReadWholeFile(path);
  if (!content) throw Error("无法打开文件: " + path + " (" + os::LastErrorText() + ")");
  Lines lines = SplitLines(*content);
  // Rewriting normalises line ends, so a file that differs from its lines' CR LF form counts as
  // changed from the first time it is touched.
  const bool dirty = JoinLines(lines) != *content;
  merged_of_pair_[pair] = merged_.size();
  merged_by_path_.emplace(path, merged_.size());
  return merged_.emplace_back(MergedFile{path, std::move(lines), dirty});
}

const TextEntries& TextMerge::Secondary(size_t pair) {
  if (secondary_of_pair_[pair] != kUnresolved) return *secondary_[secondary_of_pair_[pair]];
  const std::string& path = pairs_.secondary[pair];
  if (auto it = secondary_by_path_.find(path); it != secondary_by_path_.end()) {
    secondary_of_pair_[pair] = it->second;
    return *secondary_[it->second];
  }
  auto entries = std::make_unique<TextEntries>(LoadLines(*env_, path));
  secondary_of_pair_[pair] = secondary_.size();
  secondary_by_path_.emplace(path, secondary_.size());
  return *secondary_.emplace_back(std::move(entries));
}

void TextMerge::TransferCharacterText(std::string_view old_name, std::string_view new_name) {
  const size_t pairs = std::min(pairs_.primary.size(), pairs_.secondary.size());
  for (size_t k = 0; k < pairs; ++k) {
    MergedFile& merged = Merged(k);
    const TextEntries& secondary = Secondary(k);
    if (secondary.AppendEntry(old_name, new_name, merged.lines)) merged.dirty = true;
  }
}

void TextMerge::Flush() {
  std::optional<Error> first_error;
  for (MergedFile& file : merged_) {
    if (checkpoints_) checkpoints_->paced_host().ProcessEvents();
    if (!file.dirty) continue;
    try {
      SaveLines(*env_, file.path, file.lines);
      written_.push_back(file.path);
      file.dirty = false;
    } catch (const Error& e) {
      if (!first_error) first_error = e;
    }
  }
  if (first_error) throw *first_error;
}

}  // namespace zun
