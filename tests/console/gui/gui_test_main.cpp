// The window tests run offscreen on one 1280 x 800 screen, in one
// QApplication for the whole program.
#include <QApplication>
#include <cstdlib>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "peers/console_cups.h"

int main(int argc, char** argv) {
  const std::string config = "/tmp/zorv-screen-" + std::to_string(::getpid()) + ".json";
  std::ofstream(config) << R"({"screens": [{"name": "screen", "x": 0, "y": 0, "width": 1280, "height": 800,)"
                        << R"( "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})";
  ::setenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + config).c_str(), 1);
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  // Every console of these tests finds its printer installed.
  ::testing::AddGlobalTestEnvironment(new zorv::test::ConsoleCupsEnvironment);
  const int status = RUN_ALL_TESTS();
  std::remove(config.c_str());
  return status;
}
