#ifndef ZELVORN_ERROR_ERROR_H
#define ZELVORN_ERROR_ERROR_H

#include <cstdint>

namespace zelvorn {

// What went wrong with a file, carried as a value from where it happened up
// to where it is shown: words/ words it, the command line prints it and
// gives the exit status, the page shows it. The system's error number is
// taken where the failing call returns, so no caller has to hope that errno
// survived the calls in between.
struct Error {
  enum class Kind : std::uint8_t {
    // The file could not be opened for reading.
    kOpen,
    // A read failed part way.
    kRead,
    // The output file could not be made, or opened for its new contents.
    kCreate,
    // The new contents could not be written (a file, or standard output).
    kWrite,
  };

  Kind kind = Kind::kRead;
  // The system's error number, or 0 where the failure has none.
  int number = 0;

  friend bool operator==(const Error&, const Error&) = default;
};

}  // namespace zelvorn

#endif
