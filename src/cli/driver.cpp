#include "cli/driver.h"

#include <string>

#include "cli/commands.h"
#include "words/messages.h"
#include "cli/options.h"

namespace zelvorn {

int runZelvorn(int argc, const char* const* argv) {
  const Options options = parseOptions(argc, argv);
  switch (options.command) {
    case Options::Command::kUsage:
      return finish(Outcome::kUsage);
    case Options::Command::kHelp:
      return printAndFinish(std::string(kUsage) + kHelp);
    case Options::Command::kVersion:
      return printAndFinish("Zelvorn " ZELVORN_VERSION "\n");
    case Options::Command::kConvert:
      return convertList(options);
    case Options::Command::kCheck:
      return checkList(options);
    case Options::Command::kList:
      return listDatabase(options);
  }
  return finish(Outcome::kUsage);
}

}  // namespace zelvorn
