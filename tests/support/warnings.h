#ifndef ZELVORN_TESTS_SUPPORT_WARNINGS_H
#define ZELVORN_TESTS_SUPPORT_WARNINGS_H

// The words of the warnings about a list.

#include <string>

namespace zelvorn::testing {

// What a warning about UTF-8 text advises.
extern const std::string kCharsetAdvice;

}  // namespace zelvorn::testing

#endif
