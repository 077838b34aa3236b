// Ghostscript runs of a job go to the port's resident converter, which lives
// beside the port folders; a converter that cannot start leaves the run to
// a gs process, logged, with the same result.
#include "core/tools/resident_conversion.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "core/tools/tool_runner.h"
#include "platform/gsresident/resident_client.h"
#include "tool_test_fixture.h"

namespace zorv {
namespace {

namespace fs = std::filesystem;

// Whether a converter process serves `folder`: a start is a process at once,
// its socket only once it listens.
bool ConverterRunsFor(const std::string& folder) {
  for (const auto& e : fs::directory_iterator("/proc")) {
    std::ifstream in(e.path() / "cmdline");
    const std::string line(std::istreambuf_iterator<char>(in), {});
    if (line.find("zorvconverter") != std::string::npos && line.find(folder) != std::string::npos) return true;
  }
  return false;
}

class ResidentConversion : public test::ToolRuntimeTest {
 protected:
  ToolResult Convert(const std::string& output) {
    test::WriteFile(Temp("job.ps"), test::NumberedPagesPostScript(3));
    return RunTool(rt, rt.job, "gswin32x.exe",
                   "-q -dSAFER -dNOPAUSE -dBATCH -dPDFSETTINGS#/printer -sDEVICE#pdfwrite -sPAPERSIZE=a4 "
                   "-sOutputFile#\"" + output + "\" -dCompatibilityLevel#1.4 -c .setpdfwrite -f \"" + Temp("job.ps") + "\"");
  }
};

// The first job finds none: it converts in a gs process of its own, with the
// same result, and starts the converter, which the next job's run goes to.
TEST_F(ResidentConversion, TheJobsGhostscriptRunGoesToItsPortsConverter) {
  const std::string folder = ResidentConverterFolder(rt.job);
  EXPECT_EQ(folder, home.path() + "/zorvtemp/.resident/port01");
  const ToolResult first = Convert(Temp("first.pdf"));
  EXPECT_TRUE(first.Succeeded()) << first.Problem() << first.Output;
  EXPECT_EQ(first.Pages, 3);
  EXPECT_EQ(first.Fallback, gsresident::kStartedForLater);
  EXPECT_TRUE(first.FallbackExpected);
  ASSERT_TRUE(test::WaitUntil([&] { return fs::exists(folder + "/socket"); }, std::chrono::seconds(30)));
  fs::remove(Temp("first.pdf"));

  const ToolResult result = Convert(Temp("out.pdf"));
  EXPECT_TRUE(result.Succeeded()) << result.Problem() << result.Output;
  EXPECT_EQ(result.Fallback, "");
  EXPECT_EQ(result.Pages, 3);
  EXPECT_EQ(test::PageTexts(Temp("out.pdf")), (std::vector<std::string>{"Page 1", "Page 2", "Page 3"}));
  // The port folder holds only what the job made.
  for (const auto& e : fs::directory_iterator(rt.job.folders.PortTempFolder)) {
    const std::string name = e.path().filename().string();
    EXPECT_TRUE(name == "job.ps" || name == "out.pdf") << name;
  }
}

TEST_F(ResidentConversion, AConverterThatCannotStartLeavesTheRunToGhostscript) {
  rt.ResidentConverterProgram = Home("no-such-converter");
  const ToolResult result = Convert(Temp("out.pdf"));
  EXPECT_TRUE(result.Succeeded()) << result.Problem() << result.Output;
  EXPECT_EQ(test::PageTexts(Temp("out.pdf")), (std::vector<std::string>{"Page 1", "Page 2", "Page 3"}));
  EXPECT_NE(LogText().find(" - resident converter not used: the resident converter did not start"), std::string::npos)
      << LogText();
}

// A job process starts the converter only once its job is done, and the
// port's next job converts through it; a start that fails then is reported.
TEST_F(ResidentConversion, AJobProcessStartsTheConverterOnceItsJobIsDone) {
  const std::string folder = ResidentConverterFolder(rt.job);
  HoldConverterStartsUntilJobEnd();
  const ToolResult first = Convert(Temp("first.pdf"));
  EXPECT_TRUE(first.Succeeded()) << first.Problem() << first.Output;
  EXPECT_EQ(first.Fallback, gsresident::kStartedForLater);
  EXPECT_TRUE(first.FallbackExpected);
  EXPECT_FALSE(ConverterRunsFor(folder)) << "started during the job";
  EXPECT_EQ(StartHeldConverters(), std::vector<std::string>());
  ASSERT_TRUE(test::WaitUntil([&] { return fs::exists(folder + "/socket"); }, std::chrono::seconds(30)));
  fs::remove(Temp("first.pdf"));
  const ToolResult next = Convert(Temp("out.pdf"));
  EXPECT_TRUE(next.Succeeded()) << next.Problem();
  EXPECT_EQ(next.Fallback, "");

  // Holding ends with the starts: a converter that cannot start then says why.
  fs::remove(Temp("out.pdf"));
  rt.job.folders.PortTempFolder = home.path() + "/zorvtemp/port02";
  fs::create_directories(rt.job.folders.PortTempFolder);
  rt.ResidentConverterProgram = Home("no-such-converter");
  HoldConverterStartsUntilJobEnd();
  EXPECT_TRUE(Convert(Temp("out.pdf")).Succeeded());
  const std::vector<std::string> failed = StartHeldConverters();
  ASSERT_EQ(failed.size(), 1u);
  EXPECT_NE(failed[0].find("the resident converter did not start"), std::string::npos) << failed[0];
  EXPECT_TRUE(StartHeldConverters().empty());
}

TEST_F(ResidentConversion, AJobFolderOfItsOwnHasNoConverter) {
  rt.job.folders.TempFoldersOwned = true;
  EXPECT_EQ(ResidentConverterFolder(rt.job), "");
  const ToolResult result = Convert(Temp("out.pdf"));
  EXPECT_TRUE(result.Succeeded()) << result.Problem();
  EXPECT_FALSE(fs::exists(home.path() + "/zorvtemp/.resident"));
}

}  // namespace
}  // namespace zorv
