#include "cli/named_files.h"

#include <array>
#include <cerrno>
#include <string_view>
#include <utility>

#include "convert/conversion.h"

namespace zelvorn {
namespace {

NamedFile openNamed(const std::string& name) {
  File file(openForReading(name));
  const int error = file ? 0 : errno;
  return NamedFile{.file = std::move(file), .name = name, .error = error};
}

// Opens `name`, or `fallback` where no file is called `name`. A fallback
// that is not found either leaves the failure as `name`'s, while one that
// exists but cannot be opened is the file meant, and its failure is told.
NamedFile openEither(const std::string& name, const std::string& fallback) {
  NamedFile first = openNamed(name);
  // A folder of that name hides no file of the other name.
  const bool absent = first.file ? isFolder(first.file.get()) : first.error == ENOENT;
  if (!absent) return first;
  NamedFile second = openNamed(fallback);
  if (second.file || second.error != ENOENT) return second;
  return first;
}

}  // namespace

NamedList openList(const std::string& baseName) {
  for (const auto& [ending, format] : kListEndings) {
    if (!endsWithInAnyCase(baseName, ending)) continue;
    const std::string stem = baseName.substr(0, baseName.size() - ending.size());
    NamedFile list = openEither(baseName + ".txt", baseName);
    const bool named = list.name == baseName;
    return NamedList{.list = std::move(list),
                     .databaseName = (named ? stem : baseName) + ".pdb",
                     .format = named ? format : ListFormat::kTab};
  }
  return NamedList{.list = openNamed(baseName + ".txt"), .databaseName = baseName + ".pdb"};
}

NamedFile openDatabase(const std::string& name) {
  if (name.ends_with(".pdb")) return openNamed(name);
  return openEither(name, name + ".pdb");
}

}  // namespace zelvorn
