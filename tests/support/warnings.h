#ifndef ZELVORN_TESTS_SUPPORT_WARNINGS_H
#define ZELVORN_TESTS_SUPPORT_WARNINGS_H

// Lists that the program warns about, and the words of its warnings.

#include <optional>
#include <string>
#include <vector>

#include "list/list_findings.h"
#include "words/warnings.h"

namespace zelvorn::testing {

// What a warning about UTF-8 text advises.
extern const std::string kCharsetAdvice;

// Each finding as "<line>: <text>", worded in `voice`, but those of the
// kind `leftOut`.
std::vector<std::string> numberedWarnings(const ListFindings& findings, Voice voice = Voice::kProgram,
                                          std::optional<ListFinding::Kind> leftOut = std::nullopt);

// A list "odd.txt" with one line for every kind of warning, and the warnings
// that converting it prints.
extern const std::string kOddList;
extern const std::string kOddWarnings;

}  // namespace zelvorn::testing

#endif
