#include "cli/options.h"

#include <optional>
#include <string_view>
#include <utility>

#include "zones/zone_table.h"

namespace zelvorn {
namespace {

Options refused(Options options, Outcome refusal, std::string_view word = {}) {
  options.command = Options::Command::kUsage;
  options.refusal = refusal;
  options.refusedWord = word;
  return options;
}

// Whether `word` is the option `name` that takes a value, as "--name value"
// or "--name=value".
bool takesValue(std::string_view word, std::string_view name) {
  return word.starts_with(name) && (word.size() == name.size() || word[name.size()] == '=');
}

// The value of the option `name` in `word`, or in the argument after it,
// which it then uses up; nothing where it is missing or empty.
std::optional<std::string_view> valueOf(std::string_view word, std::string_view name, int& i, int argc,
                                        const char* const* argv) {
  std::string_view value;
  if (word.size() == name.size()) {
    if (++i == argc) return std::nullopt;
    value = argv[i];
  } else {
    value = word.substr(name.size() + 1);
  }
  if (value.empty()) return std::nullopt;
  return value;
}

}  // namespace

Options parseOptions(int argc, const char* const* argv) {
  Options options;
  Options::Command command = Options::Command::kConvert;
  std::optional<std::string> operand;
  bool optionsEnded = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view word = argv[i];
    const bool isOption = !optionsEnded && word.size() > 1 && word.front() == '-';
    if (!isOption) {
      if (operand) {
        options.extraArguments.emplace_back(word);
      } else {
        operand.emplace(word);
      }
      continue;
    }
    if (word == "--") {
      optionsEnded = true;
      continue;
    }
    if (word == "--help" || word == "-h" || word == "--version") {
      options.command = word == "--version" ? Options::Command::kVersion : Options::Command::kHelp;
      return options;
    }
    if (word == "-q" || word == "--quiet") {
      options.quiet = true;
      continue;
    }
    if (word == "--csv") {
      options.format = ListFormat::kCsv;
      continue;
    }
    if (takesValue(word, "--charset")) {
      const std::optional<std::string_view> name = valueOf(word, "--charset", i, argc, argv);
      if (!name) return refused(std::move(options), Outcome::kMissingCharset);
      const std::optional<Charset> charset = charsetNamed(*name);
      if (!charset) return refused(std::move(options), Outcome::kUnknownCharset, *name);
      options.charset = *charset;
      continue;
    }
    if (word == "--zones") {
      options.zones = true;
      continue;
    }
    if (takesValue(word, "--date")) {
      const std::optional<std::string_view> when = valueOf(word, "--date", i, argc, argv);
      if (!when) return refused(std::move(options), Outcome::kMissingDate);
      options.date = instantNamed(*when);
      if (!options.date) return refused(std::move(options), Outcome::kInvalidDate, *when);
      continue;
    }
    if (word == "--list" || word == "--check") {
      const Options::Command asked = word == "--list" ? Options::Command::kList : Options::Command::kCheck;
      // One run does one of them; saying the same twice is no conflict.
      if (command != Options::Command::kConvert && command != asked) {
        return refused(std::move(options), Outcome::kListWithCheck);
      }
      command = asked;
      continue;
    }
    return refused(std::move(options), Outcome::kUnknownOption, word);
  }
  // A date changes nothing without zones, so it is taken for a slip.
  if (options.date && !options.zones) return refused(std::move(options), Outcome::kDateWithoutZones);
  // A listing reads no list, so the zones have nothing to read.
  if (command == Options::Command::kList && options.zones) {
    return refused(std::move(options), Outcome::kNotWithList, "--zones");
  }
  if (!operand) return options;
  options.command = command;
  (command == Options::Command::kList ? options.databaseName : options.baseName) = std::move(*operand);
  return options;
}

}  // namespace zelvorn
