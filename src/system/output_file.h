#ifndef ZELVORN_SYSTEM_OUTPUT_FILE_H
#define ZELVORN_SYSTEM_OUTPUT_FILE_H

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "error/error.h"

namespace zelvorn {

// A file that is replaced whole or not at all. The older file is not
// touched before commit(), when the new contents are all there; open() only
// looks at the path and what it leads to, and no file is created before
// commit(). Until commit, and after any failure, the older file is as it
// was, and no temporary file is left behind on any path that does not
// commit, a caught signal included. The temporary file can be opened by
// nobody whom the older file refuses.
//
// Where the system allows, the new contents go to a temporary file beside
// the older one, which takes its place by rename once every byte is on the
// disk. A file that a rename would change (its owner, its links, its
// permissions, its attributes) is written in place instead, its older
// contents held and put back if the write fails. A path that is a symbolic
// link is followed, as far as the system lets the user follow it, and the
// file it names is the one written; one that names something other than a
// regular file (a device, a pipe, an open descriptor) is written in place,
// as a plain write to it would be. A new file gets what any new file there
// gets. Each system's file says how it keeps these rules.
//
// Each system has its own implementation of this class, in
// output_file_<system>.cpp; the rest of the program sees only this header.
class OutputFile {
 public:
  OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;
  ~OutputFile();

  // `path` is UTF-8 on every system. Fails with kCreate, or with kWrite where
  // another run is writing the file in place.
  std::optional<Error> open(const std::string& path) { return errorOf(tryOpen(path)); }

  // Writes `bytes` after what was written before. Fails with kWrite.
  std::optional<Error> write(std::span<const std::uint8_t> bytes) { return errorOf(tryWrite(bytes)); }
  // The same, taking the buffer over where the system's file allows, so that
  // a file written in one piece is not copied on its way.
  std::optional<Error> write(std::vector<std::uint8_t>&& bytes) { return errorOf(tryWrite(std::move(bytes))); }

  // Puts the file in place and makes sure every byte arrived. kCreate means
  // the file could not be made or opened for the new contents, kWrite that
  // they could not be written; either way the older file is as it was.
  std::optional<Error> commit() { return errorOf(tryCommit()); }

 private:
  // How each system's file tells a failure to the calls above, the error
  // number kept beside it (see output_file_common.h).
  enum class Status { kOk, kCreateFailed, kWriteFailed };
  friend struct OutputFileFailure;

  // Each system's work behind the calls above.
  Status tryOpen(const std::string& path);
  Status tryWrite(std::span<const std::uint8_t> bytes);
  Status tryWrite(std::vector<std::uint8_t>&& bytes);
  Status tryCommit();
  // The system's error number for the last failure, 0 if it had none.
  int error() const;

  std::optional<Error> errorOf(Status status) const {
    if (status == Status::kOk) return std::nullopt;
    return Error{.kind = status == Status::kCreateFailed ? Error::Kind::kCreate : Error::Kind::kWrite,
                 .number = error()};
  }

  // What the file is on this system (handles, names); each implementation
  // defines its own.
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace zelvorn

#endif
