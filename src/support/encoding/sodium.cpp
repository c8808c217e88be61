#include "support/encoding/sodium.hpp"

#include <cstdlib>

#include <sodium.h>

namespace zenvaro::encoding {

void ensure_sodium() {
  // A function-local static is initialised exactly once, even when several
  // threads arrive together.
  static const bool ready = sodium_init() >= 0;
  if (!ready) {
    std::abort();
  }
}

}  // namespace zenvaro::encoding
