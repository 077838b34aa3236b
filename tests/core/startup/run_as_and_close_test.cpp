#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>

#include "common/process/system_info.h"
#include "core/startup/port_environment.h"
#include "core/startup/run_as.h"
#include "core/startup/shutdown.h"
#include "platform/account/pam_library.h"
#include "test_support.h"

namespace zorv {
namespace {

namespace fs = std::filesystem;

TEST(JobAccount, RunAsAccountElseServiceAccountElseNone) {
  if (geteuid() != 0) GTEST_SKIP() << "ownership checks need root";
  test::TempFolder program;
  // Owned by root, no run-as account: nobody to run the job as.
  EXPECT_FALSE(ChooseJobAccount(program.path() + "/", "", "").Account);
  // A run-as account that does not exist, or a wrong password, is not taken.
  EXPECT_FALSE(ChooseJobAccount(program.path() + "/", "no-such-account-zorv", "x").Account);
  EXPECT_FALSE(ChooseJobAccount(program.path() + "/", "root", "").Account);
  fs::create_directories(program.path() + "/zorvtemp");
  ASSERT_EQ(chown((program.path() + "/zorvtemp").c_str(), 7, 7), 0);  // lp
  JobAccountChoice choice = ChooseJobAccount(program.path() + "/", "nobody", "wrong");
  ASSERT_TRUE(choice.Account);
  EXPECT_EQ(choice.Account->Name, "lp");
  EXPECT_FALSE(choice.RunAsUser);
}

TEST(JobAccount, PasswordCheckRefusesWrongPasswords) {
  EXPECT_FALSE(CheckPassword("nobody", "not the password"));
  EXPECT_FALSE(CheckPassword("no-such-account-zorv", ""));
  // Without libpam no password passes.
  EXPECT_FALSE(CheckPassword("nobody", "", nullptr));
  PamLibrary pam;
  EXPECT_TRUE(LoadPam(kPamFileName, pam));
  EXPECT_FALSE(LoadPam("libzorv-no-such-library.so.1", pam));
}

TEST(Environment, PortVariablesAndTheirDefaults) {
  unsetenv("REDMON_USER");
  unsetenv("REDMON_MACHINE");
  EXPECT_EQ(PortUserOrAccount(), CurrentUserName());
  EXPECT_EQ(PortMachineOrComputer(), ComputerName());
  setenv("REDMON_USER", " bob ", 1);
  EXPECT_EQ(PortUserOrAccount(), " bob ");
  setenv("REDMON_USER", std::string(254, 'u').c_str(), 1);
  EXPECT_EQ(ReadPortMonitorVariables().User.size(), 254u);
  setenv("REDMON_USER", std::string(255, 'u').c_str(), 1);
  EXPECT_EQ(ReadPortMonitorVariables().User, "");
  EXPECT_EQ(PortUserOrAccount(), CurrentUserName());
  unsetenv("REDMON_USER");
}

TEST(JobClose, PortFolderEmptiedButDebugCopiesStay) {
  test::TempFolder program;
  Runtime rt;
  rt.log.EchoLostRecordsToStderr = false;
  rt.folders.ProgramFolder = rt.folders.DataRoot = program.path() + "/";
  rt.job.folders.PortTempFolder = program.path() + "/zorvtemp/P07";
  rt.job.folders.EmailTempFolder = program.path() + "/zorvtempemail/P07";
  rt.job.folders.FaxTempFolder = program.path() + "/zorvtempfax/P07";
  for (const auto& f : {rt.job.folders.PortTempFolder, rt.job.folders.EmailTempFolder, rt.job.folders.FaxTempFolder})
    fs::create_directories(f + "/sub");
  for (const char* f : {"spoolfile.txt", "temp.pcl", "TempRGB.txt", "temprgb1.txt", "scrivanezorvtemp.pdf"})
    std::ofstream(rt.job.folders.PortTempFolder + "/" + f) << "x";
  std::ofstream(rt.job.folders.FaxTempFolder + "/faxtemp.pdf") << "x";
  std::ofstream(program.path() + "/zorvtemp/networkdrives.txt") << "shared";

  CleanJobTempFolders(rt, rt.job);
  std::set<std::string> left;
  for (const auto& e : fs::directory_iterator(rt.job.folders.PortTempFolder)) left.insert(e.path().filename());
  EXPECT_EQ(left, (std::set<std::string>{"TempRGB.txt", "temprgb1.txt"}));
  EXPECT_TRUE(fs::is_empty(rt.job.folders.FaxTempFolder));
  EXPECT_TRUE(fs::is_empty(rt.job.folders.EmailTempFolder));
  EXPECT_TRUE(fs::exists(program.path() + "/zorvtemp/networkdrives.txt"));

  // A job's own folders go entirely, debug copies included.
  rt.job.folders.TempFoldersOwned = true;
  CleanJobTempFolders(rt, rt.job);
  EXPECT_FALSE(fs::exists(rt.job.folders.PortTempFolder));
  EXPECT_FALSE(fs::exists(rt.job.folders.FaxTempFolder));
  EXPECT_TRUE(fs::exists(program.path() + "/zorvtemp/networkdrives.txt"));
}

}  // namespace
}  // namespace zorv
