// The ZORV printer in CUPS: what the console runs, and the printer it leaves
// in a real scheduler, through which a job reaches the job program.
#include "console/printers/printer_installation.h"

#include <cups/cups.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include "common/process/process_runner.h"
#include "console_fixture.h"
#include "peers/private_cupsd.h"

namespace zorv::test {
namespace {

namespace fs = std::filesystem;

// Gives the index of the first command whose leading words are `start`, or commands.size() when
// none matches, so a caller has to compare the result with the size before indexing. The length
// test comes first because std::equal would otherwise read past the end of a command shorter than
// `start`.
std::size_t IndexOf(const std::vector<std::vector<std::string>>& commands, const std::vector<std::string>& start) {
  for (std::size_t i = 0; i < commands.size(); ++i)
    if (commands[i].size() >= start.size() && std::equal(start.begin(), start.end(), commands[i].begin())) return i;
  return commands.size();
}

// Compares whole arguments, not parts of them: "raw" is found as a word of its own but not inside
// a longer one.
bool Has(const std::vector<std::string>& command, const std::string& word) {
  return std::find(command.begin(), command.end(), word) != command.end();
}

// Works on the command list alone, with no scheduler. The dial value picks the paper: "1" gives US
// letter, while "61", "31" and an empty value give A4. Sharing is varied apart from it, so A4
// turns up both shared and unshared.
TEST(PrinterInstallCommands, QueuesExistBeforeTheyJoinTheClassWithPaperAndSharingOfTheSite) {
  const struct {
    const char* dial;
    bool shared;
    const char* media;
  } cases[] = {{"1", true, "media-default=na_letter_8.5x11in"},
               {"61", false, "media-default=iso_a4_210x297mm"},
               {"31", true, "media-default=iso_a4_210x297mm"},
               {"", false, "media-default=iso_a4_210x297mm"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.dial);
    const auto commands = PrinterInstallCommands("Sales", c.shared, c.dial);
    const auto queues = PortQueueNames("Sales");
    // Stops the test on a wrong count, since front() and back() on an empty vector are undefined.
    ASSERT_EQ(queues.size(), 10u);
    EXPECT_EQ(queues.front(), "SalesThread01");
    EXPECT_EQ(queues.back(), "SalesThread10");
    for (const std::string& q : queues) {
      // The command that makes a queue and the one that puts it into the class share their first
      // three words; the fourth, -v or -c, tells them apart.
      const std::size_t made = IndexOf(commands, {"lpadmin", "-p", q, "-v"});
      const std::size_t joined = IndexOf(commands, {"lpadmin", "-p", q, "-c", "Sales"});
      ASSERT_LT(made, commands.size()) << q;
      ASSERT_LT(joined, commands.size()) << q;
      // lpadmin can add a queue to a class only once the queue exists, so the order of the list
      // matters and not just its content.
      EXPECT_LT(made, joined) << q;
      EXPECT_TRUE(Has(commands[made], "zorv:/Sales"));
      EXPECT_TRUE(Has(commands[made], "raw"));
      EXPECT_TRUE(Has(commands[made], c.media));
      // The comment a job reads its form from is the administrator's.
      EXPECT_FALSE(Has(commands[made], "-D"));
    }
    // The class takes its options in a command of its own. The queue commands cannot match here,
    // because the third word has to be exactly "Sales".
    const std::size_t shared = IndexOf(commands, {"lpadmin", "-p", "Sales", "-o"});
    ASSERT_LT(shared, commands.size());
    EXPECT_TRUE(Has(commands[shared], c.shared ? "printer-is-shared=true" : "printer-is-shared=false"));
    EXPECT_TRUE(Has(commands[shared], c.media));
    for (const char* program : {"cupsenable", "cupsaccept"}) {
      const std::size_t at = IndexOf(commands, {program, "Sales"});
      ASSERT_LT(at, commands.size()) << program;
      // Twelve words are the program, the class and ten more, as many as there are port queues.
      // Just the count is checked, not the ten names.
      EXPECT_EQ(commands[at].size(), 12u);
      EXPECT_GT(at, shared);
    }
  }
}

// The console's own start on a scheduler without its printer.
class PrinterInstallation : public ::testing::Test {
 protected:
  void SetUp() override {
    // GTEST_SKIP returns from SetUp, so cupsd_ stays null and the test body is not run. TearDown
    // still runs, and must therefore not use cupsd_.
    if (geteuid() != 0) GTEST_SKIP() << "a private cupsd and a root-owned backend need root";
    // Jobs leave root for the program folder's owner.
    ASSERT_EQ(::chown(home_.path().c_str(), 7, 7), 0);  // lp
    // The scheduler gets the same home folder as the consoles and the /INSTALL and /UNINSTALL
    // runs, so what a job writes can be read back under home_.
    cupsd_ = std::make_unique<PrivateCupsd>(
        std::map<std::string, std::string>{},
        std::map<std::string, std::string>{{"SCRIVANEZORV_HOME", home_.path()},
                                           {"SCRIVANEZORV_PROGRAM", BinPath("scrivanezorv")}});
    // A scheduler that did not start ends SetUp here, before its serverBin() is used for the
    // variable below.
    ASSERT_EQ(cupsd_->failure(), "");
    ::setenv("CUPS_SERVERBIN", cupsd_->serverBin().c_str(), 1);
  }
  // The variable belongs to the whole test process and would otherwise carry over into later
  // tests.
  void TearDown() override { ::unsetenv("CUPS_SERVERBIN"); }

  // Goes through a file because RunShell hands back a status, not the output. Error output lands
  // in the same text and the status is ignored, so a failing lpstat shows up as its message. The
  // next call overwrites the file.
  std::string Lpstat(const std::string& arguments) {
    const std::string out = scratch_.file("lpstat.out");
    cupsd_->RunShell("lpstat " + arguments + " > '" + out + "' 2>&1");
    return ReadFile(out);
  }
  // Runs the built program as a process of its own. CUPS_SERVER points it at the private socket,
  // so it works on the test's queues and not on those of the machine.
  ProcessResult Uninstall() {
    ProcessRequest uninstall;
    uninstall.Arguments = {BinPath("scrivanezorv"), "/UNINSTALL"};
    uninstall.Environment = {"SCRIVANEZORV_HOME=" + home_.path(), "CUPS_SERVER=" + cupsd_->socket()};
    return RunProcess(uninstall);
  }
  std::vector<std::string> Prompts(const ConsoleUnderTest& console) {
    std::vector<std::string> texts;
    for (const Prompt& p : console.prompter.asked) texts.push_back(p.Text);
    return texts;
  }

  // Members are destroyed in reverse order, so the scheduler below goes before the home folder it
  // was given.
  TempFolder home_, scratch_;
  std::unique_ptr<PrivateCupsd> cupsd_;
};

// The steps build on each other: the second start needs the printer of the first, the job needs
// the queues, and the uninstall is compared with the log the job left.
TEST_F(PrinterInstallation, AConsoleStartInstallsThePrinterThatCarriesJobsAndTheUninstallRemovesIt) {
  {
    // The console ends with this block, so what is checked afterwards has to outlive it.
    ConsoleUnderTest console(home_.path());
    ASSERT_EQ(console.start, ConsoleStart::Running);
    EXPECT_EQ(Prompts(console), std::vector<std::string>{"Printer 'Scrivane ZORV' installed!"});
  }
  const std::string devices = Lpstat("-v");
  for (const std::string& q : PortQueueNames("ScrivaneZORV")) {
    EXPECT_NE(devices.find("device for " + q + ": zorv:/ScrivaneZORV\n"), std::string::npos) << devices;
    EXPECT_TRUE(fs::is_directory(home_.file("zorvtemp/" + q)));
    EXPECT_TRUE(fs::is_directory(home_.file("zorvtempfax/" + q)));
  }
  EXPECT_NE(Lpstat("-c ScrivaneZORV").find("ScrivaneZORVThread10"), std::string::npos);
  struct stat backend {};
  ASSERT_EQ(::stat((cupsd_->serverBin() + "/backend/zorv").c_str(), &backend), 0);
  EXPECT_EQ(backend.st_uid, 0u);
  // The mask drops the file type and keeps the permission bits together with set-uid, set-gid and
  // sticky. CUPS runs a backend as root when root owns it and group and others have no rights on
  // it, so a looser mode would change the account it starts under.
  EXPECT_EQ(backend.st_mode & 07777, 0700u);
  // The look-up ignores case and spaces, so both spellings find ScrivaneZORV, but a mere beginning
  // of the name does not.
  EXPECT_TRUE(PrinterExists("scrivane zorv"));
  EXPECT_TRUE(PrinterExists("SCRIVANEZORV"));
  EXPECT_FALSE(PrinterExists("Scrivane"));

  // A second start finds the printer and asks nothing.
  {
    ConsoleUnderTest again(home_.path());
    EXPECT_EQ(Prompts(again), std::vector<std::string>{});
  }

  // A job printed to the class reaches the job program through the port
  // program; what the root console made is the job account's.
  const std::string job = scratch_.file("doc.ps");
  // The title stands in the document and in lp's -t option alike, so the log line below does not
  // tell which of the two was used.
  WriteFile(job, "%!PS-Adobe-3.0\n%%Title: Through\n%%EndComments\nshowpage\n");
  ASSERT_EQ(cupsd_->RunShell("lp -U alice -d ScrivaneZORV -t Through '" + job + "' >/dev/null"), 0);
  // lp returns once the job is queued. The log and the PDF can be read only after the scheduler
  // has finished with it.
  ASSERT_TRUE(cupsd_->WaitIdle(30000));
  const std::string log = ReadFile(home_.file("zorvlog/log.txt"));
  EXPECT_NE(log.find("Processing \"Through\" from \"alice\""), std::string::npos) << log;
  EXPECT_TRUE(fs::exists(home_.file("userdata/alice/Output Tray/Output.pdf"))) << log;

  // The uninstall takes every queue on the port program, their class and the
  // backend copy, says so, and leaves a queue that only has the name and the
  // job log as it was.
  ASSERT_TRUE(cupsd_->AddCaptureQueue("FooThread01"));
  const ProcessResult r = Uninstall();
  EXPECT_EQ(r.ExitCode, 0) << r.Errors;
  for (const std::string& q : PortQueueNames("ScrivaneZORV"))
    EXPECT_NE(r.Output.find("Removed printer " + q + "\n"), std::string::npos) << r.Output;
  EXPECT_NE(r.Output.find("Removed printer ScrivaneZORV\n"), std::string::npos) << r.Output;
  EXPECT_NE(r.Output.find("Removed backend " + cupsd_->serverBin() + "/backend/zorv\n"), std::string::npos) << r.Output;
  EXPECT_FALSE(fs::exists(cupsd_->serverBin() + "/backend/zorv"));
  const std::string left = Lpstat("-v");
  // Compares the whole output, so one leftover queue would fail it. FooThread01 stays because its
  // device is capture:, although its name follows the pattern of the port queues.
  EXPECT_EQ(left, "device for FooThread01: capture:/FooThread01\n");
  EXPECT_EQ(Lpstat("-c").find("ScrivaneZORV"), std::string::npos);
  EXPECT_EQ(ReadFile(home_.file("zorvlog/log.txt")), log);
}

TEST_F(PrinterInstallation, TheCommandLineInstallOfAServerWithoutDesktopCarriesJobsAndTheUninstallUndoesIt) {
  ProcessRequest install;
  install.Arguments = {BinPath("scrivanezorv"), "/INSTALL"};
  install.Environment = {"SCRIVANEZORV_HOME=" + home_.path(), "CUPS_SERVER=" + cupsd_->socket()};
  const ProcessResult installed = RunProcess(install);
  ASSERT_EQ(installed.ExitCode, 0) << installed.Output << installed.Errors;
  EXPECT_NE(installed.Output.find("Printer 'Scrivane ZORV' installed"), std::string::npos) << installed.Output;
  EXPECT_NE(installed.Output.find("Jobs run as lp"), std::string::npos) << installed.Output;
  EXPECT_NE(Lpstat("-c ScrivaneZORV").find("ScrivaneZORVThread01"), std::string::npos);
  EXPECT_TRUE(fs::exists(cupsd_->serverBin() + "/backend/zorv"));
  // Runs before a job is printed, so it sees what the install itself left. The owner has to be uid
  // 7, which SetUp gave the home folder; a file left to root could keep jobs from writing. lstat
  // looks at a link itself rather than its target.
  for (const auto& e : fs::recursive_directory_iterator(home_.path())) {
    struct stat st {};
    ASSERT_EQ(::lstat(e.path().c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, 7u) << e.path();
  }

  const std::string job = scratch_.file("doc.ps");
  WriteFile(job, "%!PS-Adobe-3.0\n%%Title: Headless\n%%EndComments\nshowpage\n");
  ASSERT_EQ(cupsd_->RunShell("lp -U alice -d ScrivaneZORV -t Headless '" + job + "' >/dev/null"), 0);
  ASSERT_TRUE(cupsd_->WaitIdle(30000));
  EXPECT_TRUE(fs::exists(home_.file("userdata/alice/Output Tray/Output.pdf")))
      << ReadFile(home_.file("zorvlog/log.txt"));

  const ProcessResult removed = Uninstall();
  EXPECT_EQ(removed.ExitCode, 0) << removed.Errors;
  // Searches for the device scheme instead of queue names, so a leftover queue on the port program
  // is found whatever it is called.
  EXPECT_EQ(Lpstat("-v").find("zorv:"), std::string::npos);
  EXPECT_FALSE(fs::exists(cupsd_->serverBin() + "/backend/zorv"));
}

TEST(PrinterInstallationWithoutCups, TheConsoleGivesTheCauseCupsGaveAndTheUninstallFails) {
  TempFolder home;
  // Copied into a string because the setenv below may invalidate the pointer getenv returned. An
  // unset and an empty variable both end up as "", and both are unset again at the end.
  const std::string before = std::getenv("CUPS_SERVER") ? std::getenv("CUPS_SERVER") : "";
  // For the commands the console runs and for its own look-ups alike.
  ::setenv("CUPS_SERVER", home.file("no-scheduler.sock").c_str(), 1);
  // libcups keeps a server name once it has determined it, so changing the variable alone might
  // not reach look-ups made in this process.
  cupsSetServer(home.file("no-scheduler.sock").c_str());
  // An empty backend folder of the test's own keeps the install away from the system's, and leaves
  // the scheduler as the thing that is missing for root.
  TempFolder backends;
  ::setenv("CUPS_SERVERBIN", backends.path().c_str(), 1);
  fs::create_directories(backends.file("backend"));
  {
    ConsoleUnderTest console(home.path());
    // A failed printer install is reported but does not keep the console from starting.
    ASSERT_EQ(console.start, ConsoleStart::Running);
    ASSERT_EQ(console.prompter.asked.size(), 1u);
    EXPECT_EQ(console.prompter.asked[0].Kind, PromptKind::Error);
    const std::string& text = console.prompter.asked[0].Text;
    if (geteuid() == 0) {
      // Root has the rights: what stopped it is the scheduler.
      EXPECT_TRUE(text.starts_with("Could not create printer 'Scrivane ZORV'.\r\n\r\nlpadmin: Unable to connect to server"))
          << text;
      EXPECT_EQ(text.find("administrative privileges"), std::string::npos) << text;
    } else {
      EXPECT_EQ(text, "Could not create printer 'Scrivane ZORV'.\r\n\r\nPlease run the program with administrative privileges");
    }
  }
  // The uninstall cannot reach CUPS: it says so and fails, and keeps the
  // backend a queue may still use.
  WriteFile(backends.file("backend/zorv"), "the port program");
  const std::string logBefore = ReadFile(home.file("zorvlog/log.txt"));
  ProcessRequest uninstall;
  uninstall.Arguments = {BinPath("scrivanezorv"), "/UNINSTALL"};
  uninstall.Environment = {"SCRIVANEZORV_HOME=" + home.path()};
  const ProcessResult r = RunProcess(uninstall);
  EXPECT_NE(r.ExitCode, 0);
  EXPECT_NE(r.Errors.find("CUPS could not be reached"), std::string::npos) << r.Errors;
  EXPECT_TRUE(fs::exists(backends.file("backend/zorv")));
  EXPECT_EQ(ReadFile(home.file("zorvlog/log.txt")), logBefore);
  ::unsetenv("CUPS_SERVERBIN");
  if (before.empty()) ::unsetenv("CUPS_SERVER");
  else ::setenv("CUPS_SERVER", before.c_str(), 1);
  // A null name makes libcups determine its server afresh, so this has to come after the variable
  // is restored.
  cupsSetServer(nullptr);
}

// A cause that speaks of missing rights, such as "Forbidden" or "Permission denied", is replaced
// by the advice to use administrative privileges, even for root. Another cause is passed on word
// for word.
TEST(PrinterNotCreatedText, NamesTheCauseUnlessRightsWereMissing) {
  if (geteuid() != 0) GTEST_SKIP() << "without root every failure asks for administrative rights";
  const struct {
    const char* cause;
    const char* text;
  } cases[] = {
      {"lpadmin: Unable to connect to server", "lpadmin: Unable to connect to server"},
      {"lpadmin: Forbidden", "Please run the program with administrative privileges"},
      {"cannot install /usr/lib/cups/backend/zorv: Permission denied",
       "Please run the program with administrative privileges"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(PrinterNotCreatedText("Sales", c.cause), std::string("Could not create printer 'Sales'.\r\n\r\n") + c.text);
}

}  // namespace
}  // namespace zorv::test
