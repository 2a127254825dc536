// zunmerge-gui.exe: the main window of the merge tool, native Win32. The program ends when the
// main window closes.
#include <windows.h>

#include <exception>

#include "util/os.h"
#include "wide_text.h"
#include "win32_view.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int show) {
  // The folder picker is a COM dialog; the window's thread is a single-threaded apartment.
  const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
  int code = 0;
  try {
    zun::win32::Win32View view(zun::os::ProgramDir());
    ShowWindow(view.main_window(), show);
    UpdateWindow(view.main_window());
    MSG msg;
    while (!view.closed()) {
      const BOOL got = GetMessageW(&msg, nullptr, 0, 0);
      if (got <= 0) {
        code = got == 0 ? static_cast<int>(msg.wParam) : 1;
        break;
      }
      view.Dispatch(msg);
    }
  } catch (const std::exception& error) {
    MessageBoxW(nullptr, zun::win32::Wide(error.what()).c_str(), L"错误", MB_OK | MB_ICONERROR);
    code = 1;
  }
  if (SUCCEEDED(com)) CoUninitialize();
  return code;
}
