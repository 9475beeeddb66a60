#include "support/warnings.h"

namespace zelvorn::testing {

const std::string kCharsetAdvice =
    "convert it with --charset palm-latin (English and Western European handhelds) or --charset shift-jis "
    "(Japanese ones)";

}  // namespace zelvorn::testing
