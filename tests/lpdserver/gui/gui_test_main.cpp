// The LPD server's window tests start it as its users do, offscreen;
// this program itself opens no window.
#include <gtest/gtest.h>

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
