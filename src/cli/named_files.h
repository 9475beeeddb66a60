#ifndef ZELVORN_CLI_NAMED_FILES_H
#define ZELVORN_CLI_NAMED_FILES_H

#include <string>

#include "error/error.h"
#include "list/list_format.h"
#include "system/file_system.h"

namespace zelvorn {

// The files that the names on a command line stand for, as people type
// them, opened for reading.

// An opened file, or the failure to open one, with the name it was found
// by, which every message about it shows.
struct NamedFile {
  File file;
  std::string name;
  // The error number of the failure to open it.
  int error = 0;
};

// The failure to open `file`, as the commands report it.
inline Error openError(const NamedFile& file) { return Error{.kind = Error::Kind::kOpen, .number = file.error}; }

// The list of a base name and the database it gives.
struct NamedList {
  NamedFile list;
  std::string databaseName;
  // The format the list's name says: <name>.csv is comma-separated values.
  ListFormat format = ListFormat::kTab;
};

// Where <base-name>.txt exists it is the list, as it always was, and the
// database is <base-name>.pdb. Otherwise a base name that ends in .txt,
// .csv or .tsv, in any case, and names a file is the list itself, and the
// database takes the list's name in place of that ending. Where neither is found, the
// failure is <base-name>.txt's.
NamedList openList(const std::string& baseName);

// The database to list: the file of that name, or, where there is none,
// <name>.pdb. Where neither is found, the failure is the name's own.
NamedFile openDatabase(const std::string& name);

}  // namespace zelvorn

#endif
