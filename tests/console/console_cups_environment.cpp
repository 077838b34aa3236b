// Every console of this program finds its printer installed (peers/console_cups.h).
#include "peers/console_cups.h"

namespace {

// gtest owns the environments it is given.
[[maybe_unused]] ::testing::Environment* const kConsoleCups =
    ::testing::AddGlobalTestEnvironment(new zorv::test::ConsoleCupsEnvironment);

}  // namespace
