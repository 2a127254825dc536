// The program's standard output and error, for everything a front end prints.
//
// On Windows a console shows text in its own code page, which cannot show Chinese in most of
// them: text for a console goes to it as characters (WriteConsoleW, UTF-16), whatever its code
// page. A file or pipe gets the same UTF-8 bytes as on Linux.
#pragma once

#include <string_view>

namespace zun::os {

enum class StdStream { kOut, kErr };

// Writes UTF-8 text to standard output or error, unbuffered: to a console (Windows) as its
// characters, anywhere else as the bytes. Bytes that are no UTF-8 show as U+FFFD on a console.
// Write errors (a closed pipe) are ignored, as printing does.
void WriteStd(StdStream stream, std::string_view utf8);

// Sends std::cout and std::cerr through WriteStd from now on, for the life of the process
// (std::cout keeps its buffer until a flush, std::cerr writes at once). A character cut by the
// end of the buffer waits for the rest. Called by PrepareConsole.
void RouteStdStreams();

}  // namespace zun::os
