#include "driver/driver.h"

int main(int argc, char** argv) { return zelvorn::runZelvorn(argc, argv); }
