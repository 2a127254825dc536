// The paths the program writes: a file it writes whole (a report) and a folder it writes into
// (a save, output, sample or scratch folder). Each is a regular file or folder, or absent:
// anything else (a FIFO, a device, a socket, a link to one, a link loop) is refused before
// anything is written, so that no write replaces a special file by a regular one or blocks on
// it. An empty path names nothing and is refused too.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace zun {

class Env;

// Why `path` cannot take a file the program writes whole, or nullopt: it is a regular file or
// absent, in an existing folder in which this process may create files. `what` names the file
// in the message ("报告文件").
std::optional<std::string> OutputFileFault(const std::string& path, std::string_view what);

// Why `path` cannot be a folder the program writes into, or nullopt: it is a folder, or absent
// with the nearest existing folder above it a folder (never a file, a FIFO or a device, which
// no folder can be created below). `what` names the folder in the message ("保存目录").
std::optional<std::string> OutputFolderFault(const std::string& path, std::string_view what);

// Writes a whole output file as the counter file is written: OutputFileFault first (zun::Error
// with its message), then the content into a temporary file beside it that is renamed over it
// (util/text_file.h ReplaceWholeFile), so that a special file is never replaced and a failed
// write leaves the old file as it was.
void WriteOutputFile(Env& files, const std::string& path, std::string_view content, bool sync);

}  // namespace zun
