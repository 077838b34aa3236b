// The run-as service: the account as shown, the unit written, and what the
// console does with systemctl's answers (a logging stand-in first on PATH).
#include "console/printers/service_control.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "common/process/process_runner.h"
#include "console/printers/service_unit.h"
#include "console_fixture.h"

namespace zorv::test {
namespace {

namespace fs = std::filesystem;

// The shown text trims the domain and puts a dot for a blank one, but takes the user name exactly
// as typed: "CORP" with " bob " keeps both blanks. The user for the unit comes from the user name
// alone, without what stands before the backslash and without outer blanks, so "CORP\anna" gives
// anna.
TEST(ServiceAccount, ShownWithItsDomainOrTheLocalDot) {
  const struct {
    const char* domain;
    const char* user;
    const char* shown;
    const char* unitUser;
  } cases[] = {{"", "anna", ".\\anna", "anna"},
               {"   ", "anna", ".\\anna", "anna"},
               {" CORP ", "anna", "CORP\\anna", "anna"},
               {"", "CORP\\anna", ".\\CORP\\anna", "anna"},
               {"CORP", " bob ", "CORP\\ bob ", "bob"}};
  for (const auto& c : cases) {
    EXPECT_EQ(ServiceAccountText(c.domain, c.user), c.shown) << c.domain << "|" << c.user;
    EXPECT_EQ(ServiceUnitUser(c.user), c.unitUser) << c.user;
  }
}

// The searches start and end with a line break, so a whole line of the unit has to match;
// "User=annabel" would not pass for "User=anna".
TEST(ServiceUnit, NamesTheAccountAndTheProgramFolderSafely) {
  const std::string plain = *ServiceUnitText("Scrivane ZORV", "CORP\\anna", "/opt/scrivanezorv/");
  EXPECT_NE(plain.find("\nDescription=Scrivane ZORV Print/Scan Services\n"), std::string::npos) << plain;
  EXPECT_NE(plain.find("\nUser=anna\n"), std::string::npos) << plain;
  EXPECT_NE(plain.find("\nExecStart=\"/opt/scrivanezorv/scrivanezorvservice\"\n"), std::string::npos) << plain;
  EXPECT_NE(plain.find("\nEnvironment=\"SCRIVANEZORV_HOME=/opt/scrivanezorv/\"\n"), std::string::npos) << plain;
  EXPECT_NE(plain.find("\nWantedBy=multi-user.target\n"), std::string::npos) << plain;

  const struct {
    const char* account;
    const char* folder;
    const char* execStart;  // nullptr: no unit
  } cases[] = {
      {"anna", "/srv/print jobs/", "ExecStart=\"/srv/print jobs/scrivanezorvservice\""},
      // Specifiers and variables stay text; quotes and backslashes are escaped.
      {"anna", "/srv/50%$HOME/", "ExecStart=\"/srv/50%%$$HOME/scrivanezorvservice\""},
      {"anna", "/srv/a\"b\\c/", "ExecStart=\"/srv/a\\\"b\\\\c/scrivanezorvservice\""},
      // A line break would add lines of its own to the unit.
      {"anna", "/srv/x\nUser=root\n/", nullptr},
      {"anna\nUser=root", "/opt/z/", nullptr},
      {"", "/opt/z/", nullptr},
      {"1anna", "/opt/z/", nullptr},
      {"an na", "/opt/z/", nullptr},
  };
  for (const auto& c : cases) {
    const auto unit = ServiceUnitText("Scrivane ZORV", c.account, c.folder);
    // A null execStart marks input that must give no unit at all, rather than one with the bad
    // part taken out: a line break in either value, or an account that is empty, starts with a
    // digit or has a blank inside.
    if (!c.execStart) {
      EXPECT_FALSE(unit) << c.account << "|" << c.folder;
      continue;
    }
    ASSERT_TRUE(unit) << c.folder;
    EXPECT_NE(unit->find("\n" + std::string(c.execStart) + "\n"), std::string::npos) << *unit;
  }
}

// A console on a fresh folder whose systemctl is a stand-in that logs its
// arguments and exits as the test chooses, and whose unit folder is the test's.
class ServiceInstallation : public ConsoleTest {
 protected:
  void SetUp() override {
    const std::string bin = tools_.file("bin");
    fs::create_directories(bin);
    // Each call adds one line with its arguments joined by blanks, so the log shows the calls in
    // order. The exit code is read from a file at each call, which lets a test change the answer
    // without writing the script again.
    WriteFile(bin + "/systemctl",
              "#!/bin/sh\necho \"$*\" >> '" + tools_.file("systemctl.log") + "'\nexit $(cat '" +
                  tools_.file("exit") + "')\n");
    ::chmod((bin + "/systemctl").c_str(), 0755);
    Exit(0);
    path_ = std::getenv("PATH") ? std::getenv("PATH") : "";
    ::setenv("PATH", (bin + ":" + path_).c_str(), 1);
    fs::create_directories(tools_.file("units"));
    ::setenv("SCRIVANEZORV_UNIT_FOLDER", tools_.file("units").c_str(), 1);
    ConsoleTest::SetUp();
    // The service program the unit starts.
    fs::copy_file(BinPath("scrivanezorvservice"), home("scrivanezorvservice"));
    settings().set(S::RunAsUserUserName_Text, "nobody");
    settings().set(S::RunAsUserPassword_Text, "s3cret-pass");
  }
  void TearDown() override {
    ::setenv("PATH", path_.c_str(), 1);
    ::unsetenv("SCRIVANEZORV_UNIT_FOLDER");
  }
  void Exit(int code) { WriteFile(tools_.file("exit"), std::to_string(code)); }
  // The log comes into being with the first call, so an empty result means systemctl was not run.
  std::string Calls() { return fs::exists(tools_.file("systemctl.log")) ? ReadFile(tools_.file("systemctl.log")) : ""; }
  std::string Unit() const { return tools_.file("units/scrivanezorv.service"); }
  std::string Marker() const { return home("ServiceInstalled.Ini"); }

  TempFolder tools_;
  std::string path_;
};

TEST_F(ServiceInstallation, AnInstalledServiceHasAVerifiedUnitAndTheMarker) {
  EXPECT_EQ(InstallServiceUnit(rt()), "");
  EXPECT_EQ(ReadFile(Marker()), "Installed");
  EXPECT_TRUE(rt().ServiceInstalled);
  // The comparison is exact: systemd has to reload its units before it can enable the new one, and
  // no further call is made.
  EXPECT_EQ(Calls(), "daemon-reload\nenable --now scrivanezorv.service\n");
  // No password in a command line or in the unit.
  EXPECT_EQ(Calls().find("s3cret"), std::string::npos);
  EXPECT_EQ(ReadFile(Unit()).find("s3cret"), std::string::npos);
  ProcessRequest verify;
  verify.Arguments = {"systemd-analyze", "verify", Unit()};
  const ProcessResult r = RunProcess(verify);
  EXPECT_EQ(r.ExitCode, 0) << r.Output << r.Errors;

  Exit(0);
  EXPECT_EQ(RemoveServiceUnit(rt()), "");
  EXPECT_FALSE(fs::exists(Marker()));
  EXPECT_FALSE(fs::exists(Unit()));
  EXPECT_FALSE(rt().ServiceInstalled);
  // This searches instead of comparing because the log still holds the two lines of the
  // installation.
  EXPECT_NE(Calls().find("disable --now scrivanezorv.service\ndaemon-reload\n"), std::string::npos) << Calls();
}

TEST_F(ServiceInstallation, AFailingSystemctlLeavesNoMarkerAndTheRemovalTakesItAnyway) {
  Exit(1);
  EXPECT_NE(InstallServiceUnit(rt()), "");
  EXPECT_FALSE(fs::exists(Marker()));
  EXPECT_FALSE(rt().ServiceInstalled);

  // The failed installation left neither marker nor flag, so both are set by hand. The removal
  // reports the error and still clears them.
  WriteFile(Marker(), "Installed");
  rt().ServiceInstalled = true;
  EXPECT_NE(RemoveServiceUnit(rt()), "");
  EXPECT_FALSE(fs::exists(Marker()));
  EXPECT_FALSE(rt().ServiceInstalled);
}

TEST_F(ServiceInstallation, ABlankRunAsUserIsToldAndNothingRuns) {
  settings().set(S::RunAsUserUserName_Text, "  ");
  for (auto handler : {TestRunAsLogin, InstallRunAsService}) {
    // The list is emptied for each handler, so the one prompt counted below is its own.
    prompter().asked.clear();
    handler(session());
    ASSERT_EQ(prompter().asked.size(), 1u);
    EXPECT_EQ(prompter().asked[0].Kind, PromptKind::Error);
    EXPECT_EQ(prompter().asked[0].Text, "No user name entered!");
  }
  EXPECT_EQ(Calls(), "");
}

TEST_F(ServiceInstallation, ANewServiceProgramTakesThePlaceOfTheOldAndTheServiceRestarts) {
  WriteFile(home("scrivanezorvserviceNW"), "new program");
  WriteFile(Marker(), "Installed");
  rt().ServiceInstalled = true;
  UpdateServiceProgram(session());
  EXPECT_EQ(ReadFile(home("scrivanezorvservice")), "new program");
  EXPECT_FALSE(fs::exists(home("scrivanezorvserviceNW")));
  // try-restart restarts a unit only if it is running, so a stopped service stays stopped after
  // the update.
  EXPECT_EQ(Calls(), "try-restart scrivanezorv.service\n");
}

}  // namespace
}  // namespace zorv::test
