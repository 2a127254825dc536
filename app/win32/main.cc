// zunmerge-gui.exe: the main window of the merge tool, native Win32. The program ends when the
// main window closes.
//
// Hidden options for the documentation: --screenshot FILE saves a picture of the window's client
// area as a BMP (on tab --tab N, counted from 0) and ends the program instead of running it.
#include <windows.h>
// (windows.h first: the others need its types)
#include <commctrl.h>
#include <shellapi.h>

#include <cstring>
#include <exception>
#include <string>

#include "layout.h"
#include "util/disk_env.h"
#include "util/os.h"
#include "util/wide_text.h"
#include "win32_view.h"

namespace {

// The client area of `window` as a 32-bit BMP file's bytes.
std::string ClientPicture(HWND window) {
  RECT client;
  GetClientRect(window, &client);
  BITMAPINFOHEADER header{};
  header.biSize = sizeof(header);
  header.biWidth = client.right;
  header.biHeight = -client.bottom;  // top-down rows
  header.biPlanes = 1;
  header.biBitCount = 32;
  header.biCompression = BI_RGB;
  const size_t pixels = static_cast<size_t>(client.right) * static_cast<size_t>(client.bottom) * 4;
  HDC screen = GetDC(window);
  HDC memory = CreateCompatibleDC(screen);
  HBITMAP bitmap = CreateCompatibleBitmap(screen, client.right, client.bottom);
  HGDIOBJ saved = SelectObject(memory, bitmap);
  BitBlt(memory, 0, 0, client.right, client.bottom, screen, 0, 0, SRCCOPY);
  SelectObject(memory, saved);
  std::string bytes(sizeof(BITMAPFILEHEADER) + sizeof(header) + pixels, '\0');
  BITMAPFILEHEADER file{};
  file.bfType = 0x4D42;  // "BM"
  file.bfSize = static_cast<DWORD>(bytes.size());
  file.bfOffBits = sizeof(file) + sizeof(header);
  std::memcpy(bytes.data(), &file, sizeof(file));
  std::memcpy(bytes.data() + sizeof(file), &header, sizeof(header));
  GetDIBits(memory, bitmap, 0, static_cast<UINT>(client.bottom), bytes.data() + file.bfOffBits,
            reinterpret_cast<BITMAPINFO*>(&header), DIB_RGB_COLORS);
  DeleteObject(bitmap);
  DeleteDC(memory);
  ReleaseDC(window, screen);
  return bytes;
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int show) {
  // The folder picker is a COM dialog; the window's thread is a single-threaded apartment.
  const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
  int code = 0;
  try {
    zun::win32::Win32View view(zun::os::ProgramDir());
    ShowWindow(view.main_window(), show);
    UpdateWindow(view.main_window());

    int argc = 0;
    wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    std::string screenshot;
    int tab = 0;
    for (int i = 1; argv && i + 1 < argc; ++i) {
      const std::wstring option = argv[i];
      if (option == L"--screenshot") screenshot = zun::win32::Narrow(argv[++i]);
      if (option == L"--tab") tab = _wtoi(argv[++i]);
    }
    if (argv) LocalFree(argv);
    if (!screenshot.empty()) {
      HWND tabs = view.control(zun::form::keys::kPages);
      SendMessageW(tabs, TCM_SETCURSEL, static_cast<WPARAM>(tab), 0);
      NMHDR change{tabs, static_cast<UINT_PTR>(GetDlgCtrlID(tabs)), TCN_SELCHANGE};
      SendMessageW(view.main_window(), WM_NOTIFY, change.idFrom, reinterpret_cast<LPARAM>(&change));
      // Lets the window and its controls show and paint before the picture.
      for (int k = 0; k < 10; ++k) {
        view.ProcessEvents();
        Sleep(50);
      }
      RedrawWindow(view.main_window(), nullptr, nullptr,
                   RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW | RDW_ERASENOW);
      zun::DiskEnv picture(zun::Fence().AllowFile(screenshot));
      picture.WriteWholeFile(screenshot, ClientPicture(view.main_window()));
    }
    MSG msg;
    while (screenshot.empty() && !view.closed()) {
      const BOOL got = GetMessageW(&msg, nullptr, 0, 0);
      if (got <= 0) {
        code = got == 0 ? static_cast<int>(msg.wParam) : 1;
        break;
      }
      view.Dispatch(msg);
    }
  } catch (const std::exception& error) {
    // The last resort: no exception leaves the program unreported (exit 2, a run error).
    MessageBoxW(nullptr, zun::win32::Wide(error.what()).c_str(), L"错误", MB_OK | MB_ICONERROR);
    code = 2;
  } catch (...) {
    MessageBoxW(nullptr, L"程序出错: 未知的异常", L"错误", MB_OK | MB_ICONERROR);
    code = 2;
  }
  if (SUCCEEDED(com)) CoUninitialize();
  return code;
}
