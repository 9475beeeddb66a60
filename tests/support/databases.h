#ifndef ZELVORN_TESTS_SUPPORT_DATABASES_H
#define ZELVORN_TESTS_SUPPORT_DATABASES_H

// City databases written out by hand, to hold the program's bytes against.

#include <cstdint>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace zelvorn::testing {

// The header of a database named "Cities" holding `count` records.
Bytes citiesHeader(std::uint16_t count);

// The database of the list "Springfield\t-3.5\tX1\n".
Bytes springfieldDatabase();

// A city database as another writer might lay it out: each record is the
// bytes given, one after the other behind the record list, so that names may
// be of any length and bytes may follow a terminating zero.
Bytes databaseOf(const std::vector<std::string>& records);

// A record of 300 minutes with `label` and `name` as another writer might
// store them: the label's bytes cut or filled with zeros to its ten, the
// name's bytes as given and a zero behind them.
std::string recordOf(const std::string& label, const std::string& name);

}  // namespace zelvorn::testing

#endif
