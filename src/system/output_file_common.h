#ifndef ZELVORN_SYSTEM_OUTPUT_FILE_COMMON_H
#define ZELVORN_SYSTEM_OUTPUT_FILE_COMMON_H

// What the output files of every system share, so that they keep the same
// rules: how a failure is recorded, the limits of an in-place write and how
// temporary files are named. Used only by the output_file_<system>.cpp files.

#include <chrono>
#include <cstddef>
#include <string_view>

#include "system/output_file.h"

namespace zelvorn {

// The part of each system's OutputFile::State that keeps the last failure.
// Recording one changes nothing else, so that the step that failed can still
// use what the file holds (put older contents back, look at the path
// again). The public call that failed lets go of all of it before it
// returns (a temporary file removed, handles closed, new bytes dropped), and
// commit() does so whatever happened.
struct OutputFileFailure {
  int error = 0;

  // Records the error `number` and returns `status`.
  OutputFile::Status fail(OutputFile::Status status, int number) {
    error = number;
    return status;
  }
};

// The most of an older file that is held in memory to be put back if
// writing it in place fails; a larger one is refused.
inline constexpr std::size_t kMaxHeldSize = 64 << 20;
// How much of an older file is read at a time to be held.
inline constexpr std::size_t kHeldReadChunk = 64 << 10;

// How long an in-place write waits for another one to the same file, and
// how often it looks whether that one is done.
inline constexpr std::chrono::milliseconds kInPlaceWait{3000};
inline constexpr std::chrono::milliseconds kInPlacePoll{20};

// A temporary file is made beside the file it replaces under this prefix
// and a random part, exclusively; a name that is taken is tried again with
// another random part this often before the run gives up.
inline constexpr std::string_view kTemporaryPrefix = ".Zelvorn-";
inline constexpr int kTemporaryNameTries = 100;

}  // namespace zelvorn

#endif
