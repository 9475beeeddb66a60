#ifndef ZELVORN_TESTS_SUPPORT_CHARACTERS_H
#define ZELVORN_TESTS_SUPPORT_CHARACTERS_H

#include <set>
#include <string>
#include <vector>

#include "charset/charset.h"

namespace zelvorn::testing {

// Every text of one byte, and in Shift-JIS of two, that `charset` decodes
// whole, in UTF-8 and sorted: each character the set holds, found by
// decoding every byte and pair.
inline std::vector<std::string> charactersOf(Charset charset) {
  std::set<std::string> characters;
  const auto add = [&](const std::string& bytes) {
    const DecodedField field = decodeField(bytes, charset);
    if (field.unknown.empty()) characters.insert(field.utf8);
  };
  for (int first = 0; first < 256; ++first) {
    add(std::string(1, static_cast<char>(first)));
    if (charset == Charset::kShiftJis) {
      for (int second = 0; second < 256; ++second) {
        add(std::string{static_cast<char>(first), static_cast<char>(second)});
      }
    }
  }
  return {characters.begin(), characters.end()};
}

}  // namespace zelvorn::testing

#endif
