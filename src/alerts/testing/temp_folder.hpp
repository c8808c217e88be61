#pragma once

// The alert tests' names for the shared temporary-folder fixture.

#include "support/testing/temp_folder.hpp"

namespace zenvaro::alerts::testing {

using zenvaro::testing::read_file;
using zenvaro::testing::TempFolder;
using zenvaro::testing::write_file;

}  // namespace zenvaro::alerts::testing
