#include "util/console_output.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <iostream>
#include <optional>
#include <string>

#include "testing/test_dir.h"
#include "util/os.h"

#if defined(_WIN32)
#include <windows.h>

#include "util/wide_text.h"
#else
#include <fcntl.h>
#include <unistd.h>
#endif

namespace zun {
namespace {

// Standard output sent into a file for the life of the object.
class StdoutToFile {
 public:
  explicit StdoutToFile(const std::string& path) {
    std::cout.flush();
#if defined(_WIN32)
    saved_ = GetStdHandle(STD_OUTPUT_HANDLE);
    file_ = CreateFileW(win32::Wide(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                        CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    SetStdHandle(STD_OUTPUT_HANDLE, file_);
#else
    std::fflush(stdout);
    saved_ = ::dup(STDOUT_FILENO);
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ::dup2(fd, STDOUT_FILENO);
    ::close(fd);
#endif
  }
  ~StdoutToFile() {
    std::cout.flush();
#if defined(_WIN32)
    SetStdHandle(STD_OUTPUT_HANDLE, saved_);
    CloseHandle(file_);
#else
    std::fflush(stdout);
    ::dup2(saved_, STDOUT_FILENO);
    ::close(saved_);
#endif
  }

 private:
#if defined(_WIN32)
  HANDLE saved_, file_;
#else
  int saved_;
#endif
};

constexpr std::string_view kText = "冰云 行会\n";

// Into a file (or pipe) the text goes as its UTF-8 bytes, the same on both platforms; through
// std::cout too, however the buffer is cut.
TEST(ConsoleOutputTest, AFileGetsTheBytes) {
  testing::TestDir dir;
  os::RouteStdStreams();
  {
    StdoutToFile redirect(dir / "out.txt");
    os::WriteStd(os::StdStream::kOut, kText);
    // A flush inside a character: its bytes wait for the rest.
    std::cout << kText.substr(0, 4) << std::flush << kText.substr(4) << std::flush;
  }
  EXPECT_EQ(os::ReadWholeFile(dir / "out.txt"), std::string(kText) + std::string(kText));
}

#if defined(_WIN32)
// The text of the console's screen from `from` on, `n` cells.
std::wstring ScreenText(HANDLE console, COORD from, DWORD n) {
  std::wstring cells(n, L'\0');
  DWORD read = 0;
  ReadConsoleOutputCharacterW(console, cells.data(), n, from, &read);
  cells.resize(read);
  return cells;
}

// A console shows the characters whatever its code page (936 or 65001 here): the text goes to it
// as UTF-16, never as bytes for the code page to decode.
// Wine draws a console only on a display: without one the test is skipped, unless
// ZUN_TEST_CONSOLE says that a console must be had (the run on a virtual X server).
TEST(ConsoleOutputTest, AConsoleGetsTheCharacters) {
  // A console of the test's own: the one the process may have (wine's for a terminal) cannot
  // always be read back.
  FreeConsole();
  AllocConsole();
  HANDLE console =
      CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                  nullptr, OPEN_EXISTING, 0, nullptr);
  DWORD mode = 0;
  if (console == INVALID_HANDLE_VALUE || !GetConsoleMode(console, &mode)) {
    const char* required = std::getenv("ZUN_TEST_CONSOLE");
    ASSERT_FALSE(required && *required) << "no console to be had";
    GTEST_SKIP() << "no console to be had here";
  }
  const HANDLE saved = GetStdHandle(STD_OUTPUT_HANDLE);
  SetStdHandle(STD_OUTPUT_HANDLE, console);
  os::RouteStdStreams();
  for (UINT code_page : {936u, 65001u}) {
    SetConsoleOutputCP(code_page);
    CONSOLE_SCREEN_BUFFER_INFO info;
    ASSERT_TRUE(GetConsoleScreenBufferInfo(console, &info));
    const COORD start = {0, static_cast<SHORT>(info.dwCursorPosition.Y + 1)};
    SetConsoleCursorPosition(console, start);
    os::WriteStd(os::StdStream::kOut, "冰云 行会 ");
    std::cout << std::string_view("中文").substr(0, 4) << std::flush << "\x96\x87" << std::flush;
    // A wide character may take two cells; the text read back has each once.
    std::wstring shown = ScreenText(console, start, 40);
    std::wstring compact;
    for (size_t i = 0; i < shown.size(); ++i) {
      if (i > 0 && shown[i] == shown[i - 1] && shown[i] > 0x7F) continue;
      compact += shown[i];
    }
    EXPECT_TRUE(compact.starts_with(L"冰云 行会 中文")) << "code page " << code_page;
  }
  SetStdHandle(STD_OUTPUT_HANDLE, saved);
  CloseHandle(console);
  FreeConsole();
}
#endif

}  // namespace
}  // namespace zun
