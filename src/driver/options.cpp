#include "driver/options.h"

#include <string_view>

namespace zelvorn {

Options parseOptions(int argc, const char* const* argv) {
  Options options;
  if (argc < 2) return options;
  const std::string_view first = argv[1];
  if (first == "--help") {
    options.command = Options::Command::kHelp;
  } else if (first == "--version") {
    options.command = Options::Command::kVersion;
  } else if (first == "--list" || first == "--") {
    // Both need the argument that follows; without it the usage text is shown.
    if (argc < 3) return options;
    options.command = first == "--list" ? Options::Command::kList : Options::Command::kConvert;
    options.file = argv[2];
  } else {
    options.command = Options::Command::kConvert;
    options.file = argv[1];
  }
  return options;
}

}  // namespace zelvorn
