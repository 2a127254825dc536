// The largest single allocation of the test process since the last reset: the e2e tests replace
// the global operator new so that a test can prove that a count read from a file never sizes an
// allocation.
#pragma once

#include <cstddef>

namespace zun::testing {

void ResetLargestAllocation();
size_t LargestAllocation();

}  // namespace zun::testing
