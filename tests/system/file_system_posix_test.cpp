// Standard output on a POSIX system, end to end: a stream that takes
// nothing fails the run once instead of holding it forever.

#include <gtest/gtest.h>

#include <string>

#include "support/databases.h"
#include "support/program_test.h"
#include "support/test_support.h"

namespace zelvorn {
namespace {

using testing::InjectedFaultTest;
using testing::RunResult;
using testing::writeFile;

// A write() of standard output that returns 0 is a failure, said once on
// standard error; where standard error takes nothing either, the run still
// ends.
TEST_F(InjectedFaultTest, StandardOutputThatTakesNothingFails) {
  writeFile(dir_ / "x.txt", "Springfield\t-3.5\tX1\n");
  ASSERT_EQ(run("x").status, 0);
  for (const char* arguments : {"--version", "--help", "--list x.pdb"}) {
    RunResult result = runWithFault(arguments, "-e inject=write:retval=0:when=1");
    EXPECT_EQ(result.status, 3) << arguments;
    EXPECT_EQ(result.out, "") << arguments;
    EXPECT_EQ(result.err, "Error: unable to write standard output (Input/output error)!\n") << arguments;
    result = run(arguments, "timeout 20 env " + testing::traced("-e inject=write:retval=0:when=1+"));
    EXPECT_EQ(result.status, 3) << arguments;
    EXPECT_EQ(result.out, "") << arguments;
    EXPECT_EQ(result.err, "") << arguments;
  }
}

}  // namespace
}  // namespace zelvorn
