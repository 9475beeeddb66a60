// The block reader on a POSIX system, seen through runs of the built
// program under strace: a list is read by its descriptor, in as few reads as
// its length allows, and a read that fails fails the run.

#include <gtest/gtest.h>

#include <string>

#include "support/program_test.h"
#include "support/test_support.h"

namespace zelvorn {
namespace {

using testing::InjectedFaultTest;
using testing::kOldDatabase;
using testing::readFile;
using testing::RunResult;
using testing::shellQuote;
using testing::writeFile;

TEST_F(InjectedFaultTest, ReadErrorInMidList) {
  std::string list;
  for (int i = 0; i < 20000; ++i) list += "\n";
  list += "Springfield\t-3.5\tX1\n";
  for (int i = 0; i < 100000; ++i) list += "\n";
  writeFile(dir_ / "x.txt", list);
  writeFile(dir_ / "x.pdb", kOldDatabase);
  // The first read of the list succeeds; the second one fails.
  expectFailureKeptOldDatabase(runWithFault("x", "-P " + shellQuote((dir_ / "x.txt").string()) + " -e inject=read:error=EIO:when=2"), 1,
                               "Error: unable to read x.txt (Input/output error)!\n", dir_ / "x.pdb");
}

TEST_F(InjectedFaultTest, ReadsAListInOneReadAndNothingPastTheCitiesItKeeps) {
  // Lists of 512 cities of 18 KB and, with names cut to their slots, 54 KB,
  // and the first followed by a megabyte more: each is read with a single
  // read, of the whole file or of its first block.
  const auto cities = [](std::size_t nameLength) {
    std::string list;
    for (int i = 0; i < 512; ++i) list += std::string(nameLength, 'n') + "\t1\tL\n";
    return list;
  };
  for (const std::string& list :
       {cities(31), cities(100), cities(31) + std::string(1 << 20, 'x') + "\n"}) {
    SCOPED_TRACE(list.size());
    writeFile(dir_ / "x.txt", list);
    const RunResult result =
        run("-q x", testing::underStrace("-o trace -e trace=read -P " + shellQuote((dir_ / "x.txt").string())));
    EXPECT_EQ(result.status, 0) << result.err;
    const std::string trace = readFile(dir_ / "trace");
    std::size_t reads = 0;
    for (std::size_t at = trace.find("read("); at != std::string::npos; at = trace.find("read(", at + 1)) ++reads;
    EXPECT_EQ(reads, 1u) << trace;
  }
}

}  // namespace
}  // namespace zelvorn
