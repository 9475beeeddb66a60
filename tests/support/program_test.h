#ifndef ZELVORN_TESTS_SUPPORT_PROGRAM_TEST_H
#define ZELVORN_TESTS_SUPPORT_PROGRAM_TEST_H

// Runs of the built program in a fresh folder, as a user runs it, through
// /bin/sh; for systems with a POSIX shell.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/test_support.h"

namespace zelvorn::testing {

// Whether the program was built with what Linux has beyond POSIX (unnamed
// files, extended attributes), or with POSIX alone.
inline constexpr bool kLinuxExtras = ZELVORN_LINUX_EXTRAS;

// What the tests put where a database is to be kept as it was.
inline constexpr char kOldDatabase[] = "an older database, to be kept";

// Each test has a fresh, empty folder, in which the program runs.
class ProgramTest : public ::testing::Test {
 protected:
  // Runs the program with `arguments` (shell words) in the folder, after the
  // shell commands `prefix`.
  RunResult run(const std::string& arguments, const std::string& prefix = "");

  // A run with `arguments` ends with `status`, `out` on standard output and
  // `err` on standard error.
  void expectRun(const std::string& arguments, int status, const std::string& out, const std::string& err);

  // The database that a plain conversion, with no option, writes for
  // `list` (written to plain.txt in the folder): what a conversion with an
  // option must match where the list already says what it means.
  Bytes plainDatabase(const std::string& list);

  // The run failed with `status` and `message` alone, and left the older
  // database as it was and no temporary file behind.
  void expectFailureKeptOldDatabase(const RunResult& result, int status, const std::string& message,
                                    const std::filesystem::path& database);

  // Whether strace is installed and may trace here.
  bool straceWorks();

  TempDir dir_;
};

// The shell's words in front of a command that run it under strace with
// `options`, following its children. LeakSanitizer, in a sanitizer build,
// cannot work under a tracer, and is turned off.
std::string underStrace(const std::string& options);

// The run under strace with `fault`, as a shell command for runShell.
std::string traced(const std::string& fault);

// Faults that a working machine seldom shows, injected into the program's
// system calls by strace; skipped where strace does not work.
class InjectedFaultTest : public ProgramTest {
 protected:
  void SetUp() override;

  // The calls of `calls` that a run with `arguments` makes, as strace shows them.
  std::string traceOf(const std::string& arguments, const std::string& calls);

  // A run with `arguments` under strace with `fault`.
  RunResult runWithFault(const std::string& arguments, const std::string& fault);
};

}  // namespace zelvorn::testing

#endif
