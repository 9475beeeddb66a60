#include "cli/options.h"

#include <optional>
#include <string_view>

namespace zelvorn {

Options parseOptions(int argc, const char* const* argv) {
  Options options;
  Options::Command command = Options::Command::kConvert;
  for (int i = 1; i < argc; ++i) {
    const std::string_view word = argv[i];
    if (word == "--help" || word == "--version") {
      options.command = word == "--help" ? Options::Command::kHelp : Options::Command::kVersion;
      return options;
    }
    if (word == "-q" || word == "--quiet") {
      options.quiet = true;
      continue;
    }
    if (word == "--charset" || word.starts_with("--charset=")) {
      std::string_view name;
      if (word == "--charset") {
        if (++i == argc) return options;
        name = argv[i];
      } else {
        name = word.substr(std::string_view("--charset=").size());
      }
      const std::optional<Charset> charset = charsetNamed(name);
      if (!charset) return options;
      options.charset = *charset;
      continue;
    }
    if (word == "--list" || word == "--check") {
      // One run does one of them.
      if (command != Options::Command::kConvert) return options;
      command = word == "--list" ? Options::Command::kList : Options::Command::kCheck;
      continue;
    }
    if (word == "--") {
      if (++i == argc) return options;
    }
    options.command = command;
    (command == Options::Command::kList ? options.databaseName : options.baseName) = argv[i];
    return options;
  }
  return options;
}

}  // namespace zelvorn
