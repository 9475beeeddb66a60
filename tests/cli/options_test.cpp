// The options as they are read from the command line.

#include "cli/options.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zelvorn {
namespace {

// The options of the command line "Zelvorn <arguments>".
Options parsed(const std::vector<const char*>& arguments) {
  // The first word stands for the program name, as in main, so the arguments under test start at
  // index 1.
  std::vector<const char*> argv = {"Zelvorn"};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  // Unlike the argv of main, this array has no null pointer at its end, so a last word such as
  // --charset that lacks its value must be noticed by the count. The array is gone after the
  // return; the words are literals and stay.
  return parseOptions(static_cast<int>(argv.size()), argv.data());
}

// The arguments as a failure shows them.
std::string shownArguments(const std::vector<const char*>& arguments) {
  // Each word follows a space, so an empty argument shows as a space with nothing after it.
  std::string shown;
  for (const char* argument : arguments) shown += std::string(" ") + argument;
  return shown;
}

// Options may stand on either side of the name and may be repeated; for --charset the last one
// wins. After "--" each word is a name, even "--help", and a lone "-" is a name anywhere.
TEST(ParseOptions, OptionsStandBeforeAndAfterTheBaseName) {
  using Command = Options::Command;
  const struct {
    std::vector<const char*> arguments;
    Command command;
    // The expected name, whichever field it lands in. It is empty for help and version even when a
    // name came first, as in "x -h".
    std::string file;
    bool quiet;
    // The defaults let a row stop at the last value that matters to it.
    Charset charset = Charset::kBytes;
    // Names after the first are collected here in order and do not make the command line wrong.
    // They stay even when --help follows: "x y --help" clears x but keeps y.
    std::vector<std::string> extra = {};
    std::optional<ListFormat> format = std::nullopt;
  } cases[] = {
      {{}, Command::kUsage, "", false},
      {{"x"}, Command::kConvert, "x", false},
      {{"x", "y", "--help"}, Command::kHelp, "", false, Charset::kBytes, {"y"}},
      {{"-q", "x"}, Command::kConvert, "x", true},
      {{"--quiet", "--quiet", "x"}, Command::kConvert, "x", true},
      {{"x", "-q"}, Command::kConvert, "x", true},
      {{"--check", "x"}, Command::kCheck, "x", false},
      {{"x", "--check"}, Command::kCheck, "x", false},
      {{"--check", "-q", "x"}, Command::kCheck, "x", true},
      {{"-q", "--check", "--", "-q"}, Command::kCheck, "-q", true},
      {{"--list", "x.pdb"}, Command::kList, "x.pdb", false},
      {{"x.pdb", "--list", "--charset", "palm-latin"}, Command::kList, "x.pdb", false, Charset::kPalmLatin},
      {{"--list", "--", "--check"}, Command::kList, "--check", false},
      {{"--", "--"}, Command::kConvert, "--", false},
      {{"--", "--help"}, Command::kConvert, "--help", false},
      {{"--", "x", "-q", "--help"}, Command::kConvert, "x", false, Charset::kBytes, {"-q", "--help"}},
      {{"-"}, Command::kConvert, "-", false},
      {{"-", "-q"}, Command::kConvert, "-", true},
      {{"-q", "--help"}, Command::kHelp, "", true},
      {{"-h"}, Command::kHelp, "", false},
      {{"x", "-h", "--verbose"}, Command::kHelp, "", false},
      {{"--check", "--version", "x"}, Command::kVersion, "", false},
      {{"--"}, Command::kUsage, "", false},
      {{"-q"}, Command::kUsage, "", true},
      {{"--check"}, Command::kUsage, "", false},
      {{"--list", "-q"}, Command::kUsage, "", true},
      {{"--check", "--check", "x"}, Command::kCheck, "x", false},
      {{"--charset", "palm-latin", "x"}, Command::kConvert, "x", false, Charset::kPalmLatin},
      {{"x", "--charset", "palm-latin"}, Command::kConvert, "x", false, Charset::kPalmLatin},
      {{"--charset=shift-jis", "--check", "x"}, Command::kCheck, "x", false, Charset::kShiftJis},
      {{"--list", "--charset", "shift-jis", "-q", "x.pdb"}, Command::kList, "x.pdb", true, Charset::kShiftJis},
      {{"--charset=palm-latin", "--charset", "bytes", "x"}, Command::kConvert, "x", false, Charset::kBytes},
      {{"--", "--charset=palm-latin"}, Command::kConvert, "--charset=palm-latin", false},
      {{"--charset", "palm-latin"}, Command::kUsage, "", false, Charset::kPalmLatin},
      {{"x", "y", "z"}, Command::kConvert, "x", false, Charset::kBytes, {"y", "z"}},
      {{"--list", "x.pdb", "y.pdb"}, Command::kList, "x.pdb", false, Charset::kBytes, {"y.pdb"}},
      {{"--csv", "x"}, Command::kConvert, "x", false, Charset::kBytes, {}, ListFormat::kCsv},
      {{"x", "--csv", "--check"}, Command::kCheck, "x", false, Charset::kBytes, {}, ListFormat::kCsv},
      {{"--list", "x.pdb", "--csv"}, Command::kList, "x.pdb", false, Charset::kBytes, {}, ListFormat::kCsv},
  };
  // Help and version end the reading where they stand, so "x -h --verbose" is help although
  // --verbose is unknown. What was read before remains, which is why "-q --help" is still quiet.
  for (const auto& c : cases) {
    const std::string shown = shownArguments(c.arguments);
    const Options options = parsed(c.arguments);
    EXPECT_EQ(options.command, c.command) << shown;
    // A name is stored in one of two fields: databaseName with --list, baseName otherwise. Both
    // are compared in every row, so the unused one is shown to stay empty.
    EXPECT_EQ(options.baseName, c.command == Command::kList ? "" : c.file) << shown;
    EXPECT_EQ(options.databaseName, c.command == Command::kList ? c.file : "") << shown;
    EXPECT_EQ(options.quiet, c.quiet) << shown;
    EXPECT_EQ(options.charset, c.charset) << shown;
    EXPECT_EQ(options.extraArguments, c.extra) << shown;
    EXPECT_EQ(options.format, c.format) << shown;
    if (c.command == Command::kUsage) {
      // The usage rows in this table merely lack a name, for which the refusal is the general
      // kUsage. More exact refusals come with a wrong option.
      EXPECT_EQ(options.refusal, Outcome::kUsage) << shown;
    }
  }
}

// --zones, and the instant of --date in either form and on either side of
// the base name.
TEST(ParseOptions, ZonesAndTheirDate) {
  // A date without a time means noon UTC: 1'798'200'000 seconds is 20812.5 days after the epoch.
  // The row with 08:30Z therefore expects 3 hours and 30 minutes less, 1'798'187'400.
  const struct {
    std::vector<const char*> arguments;
    bool zones;
    // Empty when no --date was given, so that a caller can tell this from any real instant. With
    // two dates the last one counts.
    std::optional<std::int64_t> date;
  } cases[] = {
      {{"x"}, false, std::nullopt},
      {{"--zones", "x"}, true, std::nullopt},
      {{"x", "--zones", "--zones"}, true, std::nullopt},
      {{"--zones", "--date", "2026-12-25", "x"}, true, 1'798'200'000},
      {{"x", "--date=2026-12-25", "--zones"}, true, 1'798'200'000},
      {{"--zones", "--date=2026-12-25T08:30Z", "x"}, true, 1'798'200'000 - 3 * 3600 - 30 * 60},
      {{"--zones", "--date=2026-01-01", "--date", "2026-12-25", "x"}, true, 1'798'200'000},
  };
  for (const auto& c : cases) {
    const std::string shown = shownArguments(c.arguments);
    const Options options = parsed(c.arguments);
    EXPECT_EQ(options.command, Options::Command::kConvert) << shown;
    EXPECT_EQ(options.baseName, "x") << shown;
    EXPECT_EQ(options.zones, c.zones) << shown;
    // Compares the optional itself, so a missing date and a date of 0 are different results.
    EXPECT_EQ(options.date, c.date) << shown;
  }
}

// A wrong option refuses the command line where it stands, naming the word
// at fault; options before it are already read.
TEST(ParseOptions, WrongOptionsAreRefusedWithWhatIsWrong) {
  // Order decides between faults: "--verbose --help" is refused because the unknown option comes
  // first. Conflicts between options do not depend on order, so "--zones --list" and "--list
  // --zones" give the same refusal. A value is taken from the next word whatever it is, hence
  // "--charset -- x" names "--" as the unknown set.
  const struct {
    std::vector<const char*> arguments;
    Outcome refusal;
    // The word to show to the user. It is empty where no single word is wrong: a missing or empty
    // value, --list with --check, or --date without --zones.
    std::string word;
  } cases[] = {
      {{"--verbose"}, Outcome::kUnknownOption, "--verbose"},
      {{"x", "--verbose"}, Outcome::kUnknownOption, "--verbose"},
      {{"--verbose", "--help"}, Outcome::kUnknownOption, "--verbose"},
      {{"-Q", "x"}, Outcome::kUnknownOption, "-Q"},
      {{"-qq", "x"}, Outcome::kUnknownOption, "-qq"},
      {{"--Quiet", "x"}, Outcome::kUnknownOption, "--Quiet"},
      {{"--helpx"}, Outcome::kUnknownOption, "--helpx"},
      {{"--check=x"}, Outcome::kUnknownOption, "--check=x"},
      {{"--charsets=palm-latin", "x"}, Outcome::kUnknownOption, "--charsets=palm-latin"},
      {{"--charset", "latin1", "x"}, Outcome::kUnknownCharset, "latin1"},
      {{"x", "--charset=Palm-Latin"}, Outcome::kUnknownCharset, "Palm-Latin"},
      {{"--charset", "--", "x"}, Outcome::kUnknownCharset, "--"},
      {{"--charset"}, Outcome::kMissingCharset, ""},
      {{"x", "--charset"}, Outcome::kMissingCharset, ""},
      {{"--charset=", "x"}, Outcome::kMissingCharset, ""},
      {{"--charset", "", "x"}, Outcome::kMissingCharset, ""},
      {{"--list", "--check", "x"}, Outcome::kListWithCheck, ""},
      {{"x", "--check", "--list"}, Outcome::kListWithCheck, ""},
      {{"--list", "--check"}, Outcome::kListWithCheck, ""},
      {{"--zones", "--date", "2026-13-01", "x"}, Outcome::kInvalidDate, "2026-13-01"},
      {{"--zones", "--date=2026-02-30", "x"}, Outcome::kInvalidDate, "2026-02-30"},
      {{"--zones", "--date", "tomorrow", "x"}, Outcome::kInvalidDate, "tomorrow"},
      {{"--zones", "--date=", "x"}, Outcome::kMissingDate, ""},
      {{"--zones", "--date", "", "x"}, Outcome::kMissingDate, ""},
      {{"--zones", "x", "--date"}, Outcome::kMissingDate, ""},
      {{"--date", "2026-12-25", "x"}, Outcome::kDateWithoutZones, ""},
      {{"--list", "--date=2026-12-25", "x.pdb"}, Outcome::kDateWithoutZones, ""},
      {{"--list", "--zones", "x.pdb"}, Outcome::kNotWithList, "--zones"},
      {{"x.pdb", "--zones", "--list"}, Outcome::kNotWithList, "--zones"},
      {{"--list", "--zones", "--date=2026-12-25", "x.pdb"}, Outcome::kNotWithList, "--zones"},
      {{"--date", "2026-13-01", "--zones", "x"}, Outcome::kInvalidDate, "2026-13-01"},
  };
  // Some refusals take precedence over others. "--list --check" without a name reports the
  // conflict, not the missing name, and "--date 2026-13-01 --zones x" reports the bad date
  // although --zones comes later.
  for (const auto& c : cases) {
    const std::string shown = shownArguments(c.arguments);
    const Options options = parsed(c.arguments);
    EXPECT_EQ(options.command, Options::Command::kUsage) << shown;
    // The command is kUsage for each refusal, so this value alone tells what was wrong.
    EXPECT_EQ(options.refusal, c.refusal) << shown;
    EXPECT_EQ(options.refusedWord, c.word) << shown;
  }
}

}  // namespace
}  // namespace zelvorn
