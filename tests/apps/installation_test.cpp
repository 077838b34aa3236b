// The installed program folder: `cmake --install` into a scratch DESTDIR, and
// the Debian package `cpack -G DEB` makes from the same rules.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <set>

#include "common/process/process_runner.h"
#include "test_support.h"

namespace zorv::test {
namespace {

namespace fs = std::filesystem;

constexpr const char* kPrefix = "/opt/scrivanezorv";

std::string BuildFolder() { return fs::path(BinPath("scrivanezorv")).parent_path().parent_path().string(); }

// The sanitized build makes only what its suite runs (no console, no
// viewer): there is nothing whole to install.
bool BuildHasEveryProgram() {
  return fs::exists(BinPath("zorvconsole")) && fs::exists(BinPath("ScrivaneZORVView"));
}

ProcessResult Execute(std::vector<std::string> arguments, std::vector<std::string> environment = {}) {
  ProcessRequest request;
  request.Arguments = std::move(arguments);
  request.Environment = std::move(environment);
  request.Timeout = std::chrono::minutes(10);
  return RunProcess(request);
}

// The folders a job or a console writes to: made at the first start, owned
// by the account jobs run as, never holding anything to run.
const char* const kDataFolders[] = {"zorvtemp", "zorvtempemail", "zorvtempfax", "zorvlog",   "zorvdata",
                                    "zorvdata1", "userdata",      "zorvprint",   "zorvvoice", "zorvscan",
                                    "zorvfaxqueue", "zorvoverlays", "zorvattachments", "zorvbackup", "vdd"};

TEST(Installation, TheProgramFolderHoldsTheProgramsTheBackendAndTheUnitsAndTheyRunFromThere) {
  if (!BuildHasEveryProgram()) GTEST_SKIP() << "this build does not make every program";
  TempFolder scratch;
  const ProcessResult installed = Execute({"cmake", "--install", BuildFolder()}, {"DESTDIR=" + scratch.path()});
  ASSERT_EQ(installed.ExitCode, 0) << installed.Output << installed.Errors;
  const std::string home = scratch.path() + kPrefix;

  for (const char* program : {"scrivanezorv", "zorvconsole", "zorvtool", "zorvspeak", "zorvpcl", "zorvconverter",
                              "scrivanezorvservice", "ScrivaneLPDLPR", "ScrivaneZORVVoice", "ScrivaneT37",
                              "zorvlpdserver", "zorvfaxgateway", "zorvvoicewindow",
                              "zorvgs/redrun", "zorvgs/pdfp"}) {
    SCOPED_TRACE(program);
    struct stat st {};
    ASSERT_EQ(::stat((home + "/" + program).c_str(), &st), 0);
    EXPECT_TRUE(st.st_mode & S_IXUSR);
    // Root runs some of them (the port program's copy, the console): only
    // their owner may change them.
    EXPECT_EQ(st.st_mode & (S_IWGRP | S_IWOTH), 0u);
  }
  for (const char* file : {"libzorvpdf.so", "libzorvpdftext.so", "libzorvsigning.so",
                           "systemd/ScrivaneLPDLPR.service", "systemd/ScrivaneZORVVoice.service",
                           "systemd/ScrivaneT37.service"})
    EXPECT_TRUE(fs::is_regular_file(home + "/" + file)) << file;

  // No data folder comes with the programs, so none holds anything to run.
  for (const char* folder : kDataFolders) EXPECT_FALSE(fs::exists(home + "/" + folder)) << folder;
  for (const auto& e : fs::recursive_directory_iterator(home)) {
    const std::string top = fs::relative(e.path(), home).begin()->string();
    for (const char* folder : kDataFolders) EXPECT_NE(top, folder) << e.path();
  }

  // The installed programs find their libraries where they lie: the port
  // program describes itself, the tool loads the PDF library.
  const ProcessResult backend = Execute({home + "/zorvgs/redrun"});
  EXPECT_EQ(backend.ExitCode, 0) << backend.Errors;
  EXPECT_EQ(backend.Output, "direct zorv \"Unknown\" \"Scrivane ZORV port\"\n");
  for (const char* program : {"scrivanezorv", "zorvtool", "zorvconsole", "ScrivaneLPDLPR"}) {
    const ProcessResult ldd = Execute({"ldd", home + "/" + program});
    EXPECT_EQ(ldd.Output.find("not found"), std::string::npos) << program << "\n" << ldd.Output;
  }
  const std::string pdf = scratch.file("one.pdf");
  ASSERT_EQ(Execute({"gs", "-q", "-dSAFER", "-dBATCH", "-dNOPAUSE", "-sDEVICE=pdfwrite", "-o", pdf, "-c", "showpage"}).ExitCode,
            0);
  const ProcessResult pages = Execute({home + "/zorvtool", "pagecount", pdf}, {"SCRIVANEZORV_HOME=" + scratch.path()});
  EXPECT_EQ(pages.ExitCode, 0) << pages.Output << pages.Errors;
  EXPECT_NE(pages.Output.find('1'), std::string::npos) << pages.Output;
}

TEST(Installation, TheDebianPackageDependsOnRunTimePackagesAndMakesItsAccountAtInstall) {
  if (!BuildHasEveryProgram()) GTEST_SKIP() << "this build does not make every program";
  if (Execute({"dpkg-deb", "--version"}).ExitCode != 0) GTEST_SKIP() << "no dpkg-deb";
  TempFolder out;
  const ProcessResult made =
      Execute({"cpack", "-G", "DEB", "-B", out.path(), "--config", BuildFolder() + "/CPackConfig.cmake"});
  ASSERT_EQ(made.ExitCode, 0) << made.Output << made.Errors;
  std::string deb;
  for (const auto& e : fs::directory_iterator(out.path()))
    if (e.path().filename().string().starts_with("scrivanezorv_") && e.path().extension() == ".deb") deb = e.path();
  ASSERT_FALSE(deb.empty()) << made.Output;

  const ProcessResult depends = Execute({"dpkg-deb", "-f", deb, "Depends"});
  ASSERT_EQ(depends.ExitCode, 0);
  // The programs' own libraries (found by dpkg-shlibdeps), those loaded at a
  // job's first need, and the programs and scheduler jobs use.
  for (const char* package : {"libqt6widgets6", "libqpdf29", "libcups2", "libtesseract5", "ghostscript", "cups",
                              "cups-client", "adduser"})
    EXPECT_NE(depends.Output.find(package), std::string::npos) << package << " not in " << depends.Output;
  // Never a build package.
  EXPECT_EQ(depends.Output.find("-dev"), std::string::npos) << depends.Output;

  const ProcessResult contents = Execute({"dpkg-deb", "-c", deb});
  EXPECT_NE(contents.Output.find("./opt/scrivanezorv/zorvgs/redrun"), std::string::npos) << contents.Output;
  // Nothing goes into CUPS's or systemd's folders until the printer is installed.
  EXPECT_EQ(contents.Output.find("/usr/lib/cups"), std::string::npos) << contents.Output;
  EXPECT_EQ(contents.Output.find("/etc/systemd"), std::string::npos) << contents.Output;

  TempFolder control;
  ASSERT_EQ(Execute({"dpkg-deb", "-e", deb, control.path()}).ExitCode, 0);
  const std::string postinst = ReadFile(control.file("postinst"));
  EXPECT_NE(postinst.find("adduser --system"), std::string::npos) << postinst;
  EXPECT_EQ(postinst.find("lpadmin"), std::string::npos) << postinst;
  EXPECT_NE(ReadFile(control.file("prerm")).find("/UNINSTALL"), std::string::npos);
}

}  // namespace
}  // namespace zorv::test

namespace zorv::test {
namespace {

// The servers' headless programs load no Qt: their windows are programs of
// their own, started on a desktop.
TEST(Installation, TheHeadlessServersLoadNoQt) {
  for (const char* program : {"ScrivaneLPDLPR", "ScrivaneZORVVoice", "ScrivaneT37"}) {
    ProcessRequest request;
    request.Arguments = {"ldd", BinPath(program)};
    const ProcessResult ldd = RunProcess(request);
    ASSERT_EQ(ldd.ExitCode, 0) << program << ldd.Errors;
    EXPECT_EQ(ldd.Output.find("libQt6"), std::string::npos) << program << "\n" << ldd.Output;
  }
}

// Each server's unit, with its paths in the build, is one systemd takes.
TEST(Installation, TheServersUnitsPassSystemdsCheck) {
  ProcessRequest probe;
  probe.Arguments = {"systemd-analyze", "--version"};
  if (RunProcess(probe).ExitCode != 0) GTEST_SKIP() << "no systemd-analyze";
  TempFolder units;
  for (const char* unit : {"lpdserver/ScrivaneLPDLPR.service", "voice/ScrivaneZORVVoice.service",
                           "faxgateway/ScrivaneT37.service"}) {
    std::string text = ReadFile(std::string(ZORV_SOURCE_DIR) + "/apps/" + unit);
    ASSERT_FALSE(text.empty()) << unit;
    EXPECT_NE(text.find(" --headless\n"), std::string::npos) << unit << ": systemd has no desktop to hand over to";
    for (std::size_t at; (at = text.find("/opt/scrivanezorv/")) != std::string::npos;)
      text.replace(at, 18, std::string(ZORV_BIN_DIR) + "/");
    const std::string name = fs::path(unit).filename();
    WriteFile(units.file(name), text);
    ProcessRequest verify;
    verify.Arguments = {"systemd-analyze", "verify", units.file(name)};
    const ProcessResult checked = RunProcess(verify);
    EXPECT_EQ(checked.ExitCode, 0) << unit << "\n" << checked.Output << checked.Errors;
  }
}

}  // namespace
}  // namespace zorv::test
