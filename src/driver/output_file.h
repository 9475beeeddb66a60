#ifndef ZELVORN_DRIVER_OUTPUT_FILE_H
#define ZELVORN_DRIVER_OUTPUT_FILE_H

#include <cstdint>
#include <memory>
#include <span>
#include <string>

namespace zelvorn {

// A file that is replaced whole or not at all. The new contents go to a
// temporary file beside the one they replace, which takes its place by
// rename only once every byte has been written and the file closed; until
// then, and after any failure, the older file is untouched. The temporary
// file is removed on every path that does not commit it.
//
// A path that is a symbolic link is followed and the file it names is the
// one replaced. A path that names something other than a regular file (a
// device, a pipe) is written in place, since there is nothing to rename
// over. A replaced file keeps its permission bits; a new one gets those of
// any newly created file (0666 less the umask).
//
// Each system has its own implementation of this class, in
// output_file_<system>.cpp; the rest of the program sees only this header.
class OutputFile {
 public:
  enum class Status { kOk, kCreateFailed, kWriteFailed };

  OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;
  ~OutputFile();

  // `path` is UTF-8 on every system.
  Status open(const std::string& path);

  // Writes `bytes` after what was written before.
  Status write(std::span<const std::uint8_t> bytes);

  // Makes sure every byte arrived and puts the file in place.
  Status commit();

  // The system's error number for the last failure, 0 if it had none.
  int error() const;

 private:
  // What the file is on this system (handles, names); each implementation
  // defines its own.
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace zelvorn

#endif
