/*
 * Runs the built program in the fixture's folder and checks what it printed and left there. The
 * fixtures' runs of it pass through ProgramTest::run and differ in the shell text put before its
 * name, which underStrace builds for a traced run.
 */
#include "support/program_test.h"

namespace zelvorn::testing {

namespace fs = std::filesystem;

RunResult ProgramTest::run(const std::string& arguments, const std::string& prefix) {
  // The prefix is joined on as it is, so it must end in a separator, as "umask 027; " does.
  return runShell(dir_.path(), prefix + program() + " " + arguments);
}

Bytes ProgramTest::plainDatabase(const std::string& list) {
  writeFile(dir_ / "plain.txt", list);
  EXPECT_EQ(run("-q plain").status, 0);
  return readBytes(dir_ / "plain.pdb");
}

void ProgramTest::expectRun(const std::string& arguments, int status, const std::string& out,
                            const std::string& err) {
  const RunResult result = run(arguments);
  EXPECT_EQ(result.status, status) << arguments;
  EXPECT_EQ(result.out, out) << arguments;
  EXPECT_EQ(result.err, err) << arguments;
}

void ProgramTest::expectFailureKeptOldDatabase(const RunResult& result, int status, const std::string& message,
                                               const fs::path& database) {
  EXPECT_EQ(result.status, status);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err, message);
  EXPECT_EQ(readFile(database), kOldDatabase);
  // Any name holding this word counts as a leftover, so a test's own files must not use it.
  for (const std::string& name : dir_.entries()) {
    EXPECT_EQ(name.find("Zelvorn"), std::string::npos) << "left behind: " << name;
  }
}

bool ProgramTest::straceWorks() {
  return haveCommand("strace") && runShell(dir_.path(), "strace -o /dev/null true").status == 0;
}

std::string underStrace(const std::string& options) {
  // Options already set are kept: with ASAN_OPTIONS at a=1 the run gets a=1:detect_leaks=0, and
  // with none no stray colon.
  return "ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0 strace -f " + options + " ";
}

// strace's own lines would otherwise mix into the standard error that tests compare.
std::string traced(const std::string& fault) { return underStrace("-o /dev/null " + fault); }

void InjectedFaultTest::SetUp() {
  if (!straceWorks()) GTEST_SKIP() << "strace is not available";
}

std::string InjectedFaultTest::traceOf(const std::string& arguments, const std::string& calls) {
  const RunResult result = run(arguments, underStrace("-o trace -e trace=" + calls));
  EXPECT_EQ(result.status, 0) << result.err;
  const std::string trace = readFile(dir_ / "trace");
  fs::remove(dir_ / "trace");
  return trace;
}

RunResult InjectedFaultTest::runWithFault(const std::string& arguments, const std::string& fault) {
  return run(arguments, traced(fault));
}

}  // namespace zelvorn::testing
