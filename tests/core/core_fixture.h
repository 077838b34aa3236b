// A runtime whose program folder and data root are a fresh temporary folder.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>

#include "core/runtime.h"
#include "test_support.h"

namespace zorv::test {

class CoreTest : public ::testing::Test {
 protected:
  CoreTest() {
    rt.folders.ProgramFolder = home.path() + "/";
    rt.folders.DataRoot = home.path() + "/";
    rt.log.EchoLostRecordsToStderr = false;
    std::filesystem::create_directories(home.file("zorvdata"));
    std::filesystem::create_directories(home.file("zorvdata1"));
  }

  std::string LogText() const { return ReadFile(home.file("zorvlog/log.txt")); }

  TempFolder home;
  Runtime rt;
};

}  // namespace zorv::test
