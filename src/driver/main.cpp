#include <cstdlib>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "driver/driver.h"

int main(int argc, char** argv) {
#if defined(__GLIBC__)
  // A run lasts a millisecond and frees its large buffers only on the way
  // out; giving their pages back to the system on each free would only cost
  // a system call and the unmapping, with the process about to end.
  mallopt(M_TRIM_THRESHOLD, 256 << 20);
#endif
  return zelvorn::runZelvorn(argc, argv);
}
