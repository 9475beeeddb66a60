// A run cut short by Ctrl-C or a closed console while the database is being
// written, for windows_interrupt_test.sh:
//   interrupted_output_file <database>
// opens <database> as the program does, writes a few bytes, says "ready" on
// standard output and waits to be interrupted.

#include <cstdint>
#include <cstdio>

#include <windows.h>

#include "system/output_file.h"

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  zelvorn::OutputFile database;
  if (database.open(argv[1]) != zelvorn::OutputFile::Status::kOk) return 1;
  const std::uint8_t bytes[] = {'n', 'e', 'w'};
  if (database.write(bytes) != zelvorn::OutputFile::Status::kOk) return 1;
  std::puts("ready");
  std::fflush(stdout);
  Sleep(60 * 1000);
  return 0;
}
