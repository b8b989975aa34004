#include <gtest/gtest.h>

namespace lumenvale::distribution {
int libraryAnchor();
}

// The distribution library links into a test program with the core library beneath it.
TEST(DistributionLibrary, Links) {
    EXPECT_EQ(lumenvale::distribution::libraryAnchor(), 0);
}
