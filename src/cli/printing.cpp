/*
 * Words each failure, writes it to standard error and hands back the matching exit status, so a
 * caller can return the result directly.
 */
#include "cli/printing.h"

#include <optional>
#include <string>

#include "system/file_system.h"

namespace zelvorn {
namespace {

void printError(std::string_view text) { writeStandardError(text); }

}  // namespace

int finish(Outcome outcome, std::string_view fileName, std::string_view detail) {
  printError(messageText(outcome, fileName, detail));
  return exitStatus(outcome);
}

int finish(const Error& error, std::string_view fileName) {
  printError(errorText(error, fileName));
  return exitStatus(outcomeOf(error));
}

// Each sheet error ends in the same status; only the text differs.
int finish(const SheetError& error, std::string_view fileName) {
  printError(sheetErrorText(error, fileName));
  return exitStatus(Outcome::kUnreadableSheet);
}

int printAndFinish(std::string_view text) {
  if (const std::optional<Error> error = writeStandardOutput(text)) {
    // Standard output has no file name, so that argument stays empty and only the error's detail
    // is passed.
    return finish(Outcome::kOutputFailed, {}, detailOf(*error));
  }
  return exitStatus(Outcome::kDone);
}

void printWarnings(std::string_view lines) { printError(lines); }

}  // namespace zelvorn
