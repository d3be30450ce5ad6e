// For tests that run the Zephyra bundle through plughost: the licence
// agreement accepted in the test's own settings folder, as a user's Accept
// leaves it.
#pragma once

#include "ZPApplication.h"
#include "core/tests/LicenceTestSupport.h"

namespace zephyra_test {

using core_test::AcceptLicence;

}  // namespace zephyra_test
