// The voice window's tests start it as its users do, offscreen; this
// program itself opens no window (but for its page shots).
#include <gtest/gtest.h>

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
