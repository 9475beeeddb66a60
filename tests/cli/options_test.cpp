// The options as they are read from the command line.

#include "cli/options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zelvorn {
namespace {

TEST(ParseOptions, OptionsStandBeforeTheBaseName) {
  using Command = Options::Command;
  const struct {
    std::vector<const char*> arguments;
    Command command;
    std::string file;
    bool quiet;
    Charset charset = Charset::kBytes;
  } cases[] = {
      {{}, Command::kUsage, "", false},
      {{"x"}, Command::kConvert, "x", false},
      {{"x", "y", "--help"}, Command::kConvert, "x", false},
      {{"-q", "x"}, Command::kConvert, "x", true},
      {{"--quiet", "--quiet", "x"}, Command::kConvert, "x", true},
      {{"x", "-q"}, Command::kConvert, "x", false},
      {{"--check", "x"}, Command::kCheck, "x", false},
      {{"--check", "-q", "x"}, Command::kCheck, "x", true},
      {{"-q", "--check", "--", "-q"}, Command::kCheck, "-q", true},
      {{"--list", "x.pdb"}, Command::kList, "x.pdb", false},
      {{"--list", "--", "--check"}, Command::kList, "--check", false},
      {{"--", "--"}, Command::kConvert, "--", false},
      {{"--", "--help"}, Command::kConvert, "--help", false},
      {{"-"}, Command::kConvert, "-", false},
      {{"-Q", "x"}, Command::kConvert, "-Q", false},
      {{"-q", "--help"}, Command::kHelp, "", true},
      {{"--check", "--version", "x"}, Command::kVersion, "", false},
      {{"--"}, Command::kUsage, "", false},
      {{"-q"}, Command::kUsage, "", true},
      {{"--check"}, Command::kUsage, "", false},
      {{"--list", "-q"}, Command::kUsage, "", true},
      {{"--list", "--check", "x"}, Command::kUsage, "", false},
      {{"--check", "--check", "x"}, Command::kUsage, "", false},
      {{"--charset", "palm-latin", "x"}, Command::kConvert, "x", false, Charset::kPalmLatin},
      {{"--charset=shift-jis", "--check", "x"}, Command::kCheck, "x", false, Charset::kShiftJis},
      {{"--list", "--charset", "shift-jis", "-q", "x.pdb"}, Command::kList, "x.pdb", true, Charset::kShiftJis},
      {{"--charset=palm-latin", "--charset", "bytes", "x"}, Command::kConvert, "x", false, Charset::kBytes},
      {{"--", "--charset=palm-latin"}, Command::kConvert, "--charset=palm-latin", false},
      {{"--charset", "--", "x"}, Command::kUsage, "", false},
      {{"--charset", "palm-latin"}, Command::kUsage, "", false, Charset::kPalmLatin},
      {{"--charset"}, Command::kUsage, "", false},
      {{"--charset=", "x"}, Command::kUsage, "", false},
      {{"--charsets=palm-latin", "x"}, Command::kConvert, "--charsets=palm-latin", false},
  };
  for (const auto& c : cases) {
    std::vector<const char*> argv = {"Zelvorn"};
    argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
    std::string shown;
    for (const char* argument : c.arguments) shown += std::string(" ") + argument;
    const Options options = parseOptions(static_cast<int>(argv.size()), argv.data());
    EXPECT_EQ(options.command, c.command) << shown;
    EXPECT_EQ(options.file, c.file) << shown;
    EXPECT_EQ(options.quiet, c.quiet) << shown;
    EXPECT_EQ(options.charset, c.charset) << shown;
  }
}

}  // namespace
}  // namespace zelvorn
