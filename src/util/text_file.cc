/*
 * Reads and writes text files of byte lines through an Env, and replaces whole files by way of a
 * temporary one. SplitLines and JoinLines turn bytes into lines and back; the load and save
 * functions add the file access and throw zun::Error naming the path. FileReplacement writes the
 * temporary file in its constructor; only Commit renames it over the target, and otherwise the
 * destructor removes it.
 */
#include "util/text_file.h"

#include <utility>

#include "util/env.h"
#include "util/error.h"
#include "util/os.h"

namespace zun {

Lines SplitLines(std::string_view content) {
  Lines lines;
  ForEachLine(content,
              [&](size_t start, size_t size) { lines.emplace_back(content.substr(start, size)); });
  return lines;
}

std::string JoinLines(const Lines& lines) {
  size_t total = 0;
  // Each line needs its length plus two for CR LF, so {"a", "", "b"} reserves 3 + 2 + 3 = 8 bytes,
  // exactly what is appended.
  for (const auto& l : lines) total += l.size() + 2;
  std::string out;
  out.reserve(total);
  for (const auto& l : lines) {
    out += l;
    out += "\r\n";
  }
  return out;
}

std::string LoadText(Env& files, const std::string& path) {
  auto content = files.ReadWholeFile(path);
  if (!content) throw Error("无法打开文件: " + path + " (" + os::LastErrorText() + ")");
  return std::move(*content);
}

Lines LoadLines(Env& files, const std::string& path) { return SplitLines(LoadText(files, path)); }

void ReplaceWholeFile(Env& files, const std::string& path, std::string_view content, bool sync) {
  FileReplacement(files, path, content, sync).Commit();
}

FileReplacement::FileReplacement(Env& files, std::string path, std::string_view content, bool sync)
    : files_(files), path_(std::move(path)), temp_(path_ + kReplacementSuffix), sync_(sync) {
  try {
    auto file = files_.Open(temp_, os::File::Mode::kCreate);
    if (!file) throw Error("无法创建文件: " + temp_ + " (" + os::LastErrorText() + ")");
    file->Write(content.data(), content.size());
    if (sync) file->Sync();
    file->Close();
  } catch (...) {
    files_.DeleteFile(temp_);
    throw;
  }
}

FileReplacement::~FileReplacement() {
  if (!committed_) files_.DeleteFile(temp_);
}

void FileReplacement::Commit() {
  committed_ = true;
  if (!files_.ReplaceFile(temp_, path_)) {
    // Taken before DeleteFile runs, so the message reports why the rename failed.
    const std::string reason = os::LastErrorText();
    files_.DeleteFile(temp_);
    throw Error("无法替换文件: " + path_ + " (" + reason + ")");
  }
  if (sync_) files_.SyncFolder(os::DirName(path_));
}

void SaveLines(Env& files, const std::string& path, const Lines& lines) {
  files.WriteWholeFile(path, JoinLines(lines));
}

}  // namespace zun
