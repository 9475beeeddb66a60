#ifndef ZELVORN_TESTS_SUPPORT_WRITTEN_RECORDS_H
#define ZELVORN_TESTS_SUPPORT_WRITTEN_RECORDS_H

// Records and what a listing writes for each, a list line or a CSV row: the
// writers' tests hold them to it.

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace zelvorn::testing {

struct WrittenRecord {
  int minutes;
  std::string label;
  std::string name;
  std::string written;
  std::size_t lost;  // how many things what is written cannot carry
};

// Appends each record with `append(text, minutes, label, name)`, which
// returns its LostParts, to a text that holds `before`, and checks that it
// appended what the case says and lost as many things.
template <typename Append>
void expectWritten(std::span<const WrittenRecord> records, Append append, const std::string& before = "") {
  for (const WrittenRecord& record : records) {
    std::string text = before;
    const auto lost = append(text, static_cast<std::int16_t>(record.minutes), record.label, record.name);
    EXPECT_EQ(text, before + record.written) << record.name;
    EXPECT_EQ(lost.count(), record.lost) << record.name;
  }
}

}  // namespace zelvorn::testing

#endif
