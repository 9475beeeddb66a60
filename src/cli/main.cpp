// Any header of the C library tells whether it is glibc's.
#include <cstdlib>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "cli/driver.h"

int main(int argc, char** argv) {
#if defined(__GLIBC__)
  // A run lasts a millisecond. Giving the pages of a freed buffer back to
  // the system (the read block, freed before the database is built) would
  // only cost a system call and an unmapping, with the process about to end.
  mallopt(M_TRIM_THRESHOLD, 256 << 20);
#endif
  return zelvorn::runZelvorn(argc, argv);
}
