#include <gtest/gtest.h>

namespace lumenvale::designer {
int libraryAnchor();
}

// The designer library links into a test program with the core library beneath it.
TEST(DesignerLibrary, Links) {
    EXPECT_EQ(lumenvale::designer::libraryAnchor(), 0);
}
