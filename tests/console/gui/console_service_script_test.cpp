// The printer and the run-as service as the console's users meet them:
// script runs of scrivanezorv on a fresh program folder.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include <gtest/gtest.h>

#include "common/process/process_runner.h"
#include "peers/private_cupsd.h"
#include "console/gui/console_script_run.h"
#include "test_support.h"

namespace zorv::test {
namespace {

namespace fs = std::filesystem;

class ConsoleServiceScript : public ::testing::Test {
 protected:
  ProcessResult Run(const std::vector<std::string>& lines, const std::vector<std::string>& environment = {}) {
    return RunProcess(ConsoleScriptRequest(home_.path(), scripts_, lines, environment));
  }

  TempFolder home_, scripts_;
};

TEST_F(ConsoleServiceScript, AConsoleStartInstallsThePrinterInItsScheduler) {
  PrivateCupsd cupsd;
  if (!cupsd.failure().empty()) GTEST_SKIP() << cupsd.failure();
  const ProcessResult r = Run({"quit"}, {"CUPS_SERVER=" + cupsd.socket(), "CUPS_SERVERBIN=" + cupsd.serverBin()});
  EXPECT_EQ(r.Output, "PROMPT info: Printer 'Scrivane ZORV' installed!\n") << r.Errors;
  const std::string out = scripts_.file("lpstat.out");
  cupsd.RunShell("lpstat -v > '" + out + "'");
  const std::string devices = ReadFile(out);
  for (const char* n : {"01", "02", "03", "04", "05", "06", "07", "08", "09", "10"})
    EXPECT_NE(devices.find("device for ScrivaneZORVThread" + std::string(n) + ": zorv:/ScrivaneZORV\n"),
              std::string::npos)
        << devices;
}

// A scheduler that cannot be reached is named as the cause, not taken for
// missing rights.
TEST_F(ConsoleServiceScript, WithoutASchedulerTheConsoleSaysCupsCannotBeReached) {
  const ProcessResult r = Run({"quit"}, {"CUPS_SERVER=" + scripts_.file("none.sock")});
  EXPECT_EQ(r.Output.rfind("PROMPT error: Could not create printer 'Scrivane ZORV'.\\r\\n\\r\\n", 0), 0u) << r.Output;
  EXPECT_NE(r.Output.find("Unable to connect to server"), std::string::npos) << r.Output;
  EXPECT_EQ(r.Output.find("administrative privileges"), std::string::npos) << r.Output;
}

// A local account made for the test and removed after it.
class TestAccount {
 public:
  TestAccount() : name_("zorvt" + std::to_string(::getpid() % 100000)) {
    ::setenv("ZORV_TEST_ACCOUNT_LINE", (name_ + ":" + password_).c_str(), 1);
    // An account left by a test that was killed goes first.
    Remove();
    made_ = std::system(("useradd -M -s /usr/sbin/nologin " + name_ + " 2>/dev/null").c_str()) == 0 &&
            std::system("printf '%s\\n' \"$ZORV_TEST_ACCOUNT_LINE\" | chpasswd") == 0;
    ::unsetenv("ZORV_TEST_ACCOUNT_LINE");
  }
  ~TestAccount() { Remove(); }
  bool made() const { return made_; }
  const std::string& name() const { return name_; }
  const std::string& password() const { return password_; }

 private:
  // An account that is not there is no error.
  void Remove() const {
    ProcessRequest userdel;
    userdel.Arguments = {"userdel", name_};
    RunProcess(userdel);
  }

  std::string name_;
  std::string password_ = "Zq7-login-check";
  bool made_ = false;
};

TEST_F(ConsoleServiceScript, TestLoginChecksTheRunAsPassword) {
  if (::geteuid() != 0) GTEST_SKIP() << "making a local account to log on with needs root";
  TestAccount account;
  ASSERT_TRUE(account.made());
  const ProcessResult r =
      Run({"page 10", "set RunAsUserUserName  ", "click JvXPButton2", "set RunAsUserUserName " + account.name(),
           "set RunAsUserPassword " + account.password(), "click JvXPButton2",
           // A wrong password costs the login's fail delay: once.
           "set RunAsUserPassword wrong", "click JvXPButton2", "quit"});
  EXPECT_EQ(r.Output,
            "PROMPT error: No user name entered!\nPROMPT info: Login successful!\nPROMPT error: Could not login!\n")
      << r.Errors;

  // Installed under the account, the service locks the account's fields
  // until it is removed again.
  const std::string bin = scripts_.file("bin");
  fs::create_directories(bin);
  WriteFile(bin + "/systemctl", "#!/bin/sh\necho \"$*\" >> '" + scripts_.file("systemctl.log") +
                                    "'\n[ \"$1\" = status ] && echo 'scrivanezorv.service - active'\nexit 0\n");
  fs::permissions(bin + "/systemctl", fs::perms::owner_all);
  fs::create_directories(scripts_.file("units"));
  fs::copy_file(BinPath("scrivanezorvservice"), home_.file("scrivanezorvservice"));
  const std::vector<std::string> environment = {"PATH=" + bin + ":" + std::getenv("PATH"),
                                                "SCRIVANEZORV_UNIT_FOLDER=" + scripts_.file("units")};
  // The first run saved the account: each start now says that it is not ours.
  const std::string differs = "PROMPT warning: Current user (root) does not match user\\r\\nin Global setup (" +
                              account.name() +
                              ")\\r\\n\\r\\nNetwork printers, drive mappings and network resources\\r\\n"
                              "such as network drives and devices shown in the current login\\r\\n"
                              "might not be available at run time\n";
  const ProcessResult installed =
      Run({"page 10", "set RunAsUserPassword " + account.password(), "click InstallServiceBtn",
           "dump InstallServiceBtn.enabled", "dump UnInstallServiceBtn.enabled", "dump RunAsUserUserName.enabled",
           "quit"},
          environment);
  EXPECT_EQ(installed.Output,
            differs + "PROMPT info: scrivanezorv.service - active\n"
            "PROMPT info: Please check if the service is running in the newly opened window\\r\\n\\r\\nCheck in "
            "the status of  \"Scrivane ZORV Print/Scan Services\"\\r\\nif the status is \"Started\". If this is not "
            "the case then right click on\\r\\nthe service and choose \"Start\"\n"
            "InstallServiceBtn.enabled=false\nUnInstallServiceBtn.enabled=true\nRunAsUserUserName.enabled=false\n")
      << installed.Errors;
  EXPECT_EQ(ReadFile(home_.file("ServiceInstalled.Ini")), "Installed");
  const std::string unit = ReadFile(scripts_.file("units/scrivanezorv.service"));
  EXPECT_NE(unit.find("\nUser=" + account.name() + "\n"), std::string::npos) << unit;
  EXPECT_EQ(unit.find(account.password()), std::string::npos);
  EXPECT_EQ(ReadFile(scripts_.file("systemctl.log")).find(account.password()), std::string::npos);

  const ProcessResult removed = Run({"dump InstallServiceBtn.enabled", "click UnInstallServiceBtn",
                                     "dump InstallServiceBtn.enabled", "dump OpenServiceBtn.enabled", "quit"},
                                    environment);
  EXPECT_EQ(removed.Output, differs + "InstallServiceBtn.enabled=false\nInstallServiceBtn.enabled=true\nOpenServiceBtn.enabled=false\n")
      << removed.Errors;
  EXPECT_FALSE(fs::exists(home_.file("ServiceInstalled.Ini")));
  EXPECT_FALSE(fs::exists(scripts_.file("units/scrivanezorv.service")));
}

}  // namespace
}  // namespace zorv::test
