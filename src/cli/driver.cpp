/*
 * Parses the command line once and hands the run to one command, whose exit status it returns.
 */
#include "cli/driver.h"

#include <string>

#include "cli/commands.h"
#include "cli/options.h"
#include "cli/printing.h"
#include "words/messages.h"

namespace zelvorn {

int runZelvorn(int argc, const char* const* argv) {
  const Options options = parseOptions(argc, argv);
  const bool readsFiles = options.command == Options::Command::kConvert ||
                          options.command == Options::Command::kCheck || options.command == Options::Command::kList;
  // A refused line may also hold extra arguments, gathered before the wrong option: "a b --bad"
  // ends with the refusal alone and no warning about "b".
  if (readsFiles && !options.quiet) {
    for (const std::string& argument : options.extraArguments) printWarnings(extraArgumentWarning(argument));
  }
  switch (options.command) {
    case Options::Command::kUsage:
      return finish(options.refusal, options.refusedWord);
    case Options::Command::kHelp:
      return printAndFinish(std::string(kUsage) + kHelp);
    case Options::Command::kVersion:
      return printAndFinish(versionText());
    case Options::Command::kConvert:
      return convertCommand(options);
    case Options::Command::kCheck:
      return checkCommand(options);
    case Options::Command::kList:
      return listCommand(options);
  }
  // Reached only if the command holds none of the enumerators, since every case above returns.
  return finish(Outcome::kUsage);
}

}  // namespace zelvorn
