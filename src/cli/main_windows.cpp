// The program's entry point on Windows. The command line is taken as UTF-16,
// so that names in any script reach the program whatever the console's code
// page, and handed on as UTF-8 like on every other system.

#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <string>
#include <vector>

#include <windows.h>

#include "cli/driver.h"
#include "system/windows_text.h"

namespace {

// The console's own output code page, put back however the run ends.
UINT consolePage = 0;

// Ctrl-C, Ctrl-Break or a closed console end the program by the system's
// default handler, after the database's own handler has removed its
// temporary file; the console gets its code page back first.
BOOL WINAPI restoreConsolePage(DWORD) {
  if (consolePage != 0) SetConsoleOutputCP(consolePage);
  return FALSE;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  std::vector<std::string> arguments;
  for (int i = 0; i < argc; ++i) arguments.push_back(zelvorn::narrow(argv[i]));
  std::vector<const char*> pointers;
  for (const std::string& argument : arguments) pointers.push_back(argument.c_str());
  pointers.push_back(nullptr);

  // Listings and messages go out byte for byte, as on other systems: text
  // mode would turn each LF into CR LF and a listing would no longer convert
  // back to the same database. The console shows the UTF-8 of file names
  // when its output code page is UTF-8; the user's own is put back after.
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
  consolePage = GetConsoleOutputCP();
  if (consolePage != 0) {
    SetConsoleCtrlHandler(restoreConsolePage, TRUE);
    SetConsoleOutputCP(CP_UTF8);
  }

  const int status = zelvorn::runZelvorn(argc, pointers.data());

  std::fflush(stdout);
  std::fflush(stderr);
  if (consolePage != 0) SetConsoleOutputCP(consolePage);
  return status;
}
