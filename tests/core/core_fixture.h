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

  // Local time of a fixed job.
  static std::chrono::system_clock::time_point LocalTime(int y, int mo, int d, int h, int mi, int s, int ms = 0) {
    std::tm tm{};
    tm.tm_year = y - 1900;
    tm.tm_mon = mo - 1;
    tm.tm_mday = d;
    tm.tm_hour = h;
    tm.tm_min = mi;
    tm.tm_sec = s;
    tm.tm_isdst = -1;
    return std::chrono::system_clock::from_time_t(std::mktime(&tm)) + std::chrono::milliseconds(ms);
  }
  std::string LogText() const { return ReadFile(home.file("zorvlog/log.txt")); }

  TempFolder home;
  Runtime rt;
};

}  // namespace zorv::test
