#include "d88cut/farewell.h"

#ifdef _WIN32
#include <windows.h>

#include <string>
#include <vector>
#endif

namespace d88cut {

Farewell FarewellFor(int consoleProcesses, int argc) {
  if (consoleProcesses != 1) return Farewell::kNone;
  return argc == 2 ? Farewell::kWhereTheFilesAre : Farewell::kHowToUse;
}

#ifdef _WIN32

void SayFarewell(int argc) {
  DWORD processes[2];
  const Farewell farewell =
      FarewellFor(static_cast<int>(GetConsoleProcessList(processes, 2)), argc);
  if (farewell == Farewell::kNone) return;
  std::wstring text;
  if (farewell == Farewell::kWhereTheFilesAre) {
    const DWORD size = GetCurrentDirectoryW(0, nullptr);
    std::vector<wchar_t> folder(size + 1);
    GetCurrentDirectoryW(size + 1, folder.data());
    text = L"\nThe files were written to the folder " + std::wstring(folder.data()) + L"\n";
  } else {
    text =
        L"\nd88cut cuts the data files of the system disk and the Excite disk out of a D88\n"
        L"disk image. Drop a D88 file on d88cut.exe, or run it from a Command Prompt:\n"
        L"  d88cut IMAGE.d88\n"
        L"The files are written into the current folder.\n";
  }
  text += L"\nPress Enter to close this window.\n";
  const HANDLE out = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_WRITE,
                                 nullptr, OPEN_EXISTING, 0, nullptr);
  const HANDLE in = CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                OPEN_EXISTING, 0, nullptr);
  if (out == INVALID_HANDLE_VALUE || in == INVALID_HANDLE_VALUE) return;
  DWORD count = 0;
  WriteConsoleW(out, text.data(), static_cast<DWORD>(text.size()), &count, nullptr);
  // The console reads a line at a time: the read ends with Enter.
  wchar_t line[256];
  ReadConsoleW(in, line, 256, &count, nullptr);
  CloseHandle(in);
  CloseHandle(out);
}

#else

void SayFarewell(int) {}

#endif

}  // namespace d88cut
