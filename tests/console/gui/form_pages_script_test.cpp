// The console as its users drive it: colours and regions of the last job
// become a variable, a reserved name is refused, both through the window.
#include <filesystem>

#include <gtest/gtest.h>

#include "console/gui/console_script_run.h"
#include "test_support.h"

namespace zorv::test {
namespace {

namespace fs = std::filesystem;

// The line of `variable` in the text colours file of form 01.
std::string ColoursLine(const std::string& home, const std::string& variable) {
  for (const auto& e : fs::recursive_directory_iterator(home)) {
    const std::string name = e.path().filename().string();
    const std::string ending = "colours01.txt";
    if (name.size() < ending.size() || name.compare(name.size() - ending.size(), ending.size(), ending) != 0) continue;
    const std::string text = ReadFile(e.path().string());
    const std::size_t at = text.find(variable + "\t");
    if (at == std::string::npos) return {};
    return text.substr(at, text.find("\r\n", at) - at);
  }
  return {};
}

class FormPagesScriptTest : public ::testing::Test {
 protected:
  ProcessResult Run(const std::vector<std::string>& lines) {
    ProcessRequest request = ConsoleScriptRequest(home_.path(), scripts_, lines);
    request.Timeout = std::chrono::seconds(90);
    return RunProcess(request);
  }
  TempFolder home_, scripts_;
};

TEST_F(FormPagesScriptTest, SelectedColourWordsBecomeTheRegionOfAVariable) {
  fs::create_directories(home_.file("zorvtemp"));
  WriteFile(home_.file("zorvtemp/temp2.xml"),
            "PAGE:1\r\nREC(100,200,300,400):RGB(0,0,0):one\r\nREC(50,250,350,380):RGB(0,0,0):two\r\n"
            "REC(0,0,500,500):RGB(0,0,0):three\r\n");
  const ProcessResult r = Run({"set RectangleMargins 3", "until ListView2.rowCount=3 30000", "select ListView2 0,1,2",
                               "click ToVarBtn", "select ColorGrid 6", "click PasteColourRegionBtn",
                               "click SaveInstallation", "dump ColorGrid:6,7", "quit"});
  ASSERT_EQ(r.ExitCode, 0) << r.Output << r.Errors;
  EXPECT_NE(r.Output.find("ColorGrid:6,7=503"), std::string::npos) << r.Output;
  EXPECT_EQ(ColoursLine(home_.path(), "Variable 007"), "Variable 007\t0\t0\t0\tFALSE\tFALSE\t47\t197\t503\t503\t\t");
}

TEST_F(FormPagesScriptTest, AReservedNameIsRefusedAndTheRowRenamed) {
  const ProcessResult r = Run({"set ColorGrid:6,0 JobName$3", "dump ColorGrid:6,0", "quit"});
  ASSERT_EQ(r.ExitCode, 0) << r.Output << r.Errors;
  EXPECT_NE(r.Output.find("PROMPT error: Variable \"JobName$3\" is already in use as a predefined system variable!"),
            std::string::npos)
      << r.Output;
  EXPECT_NE(r.Output.find("ColorGrid:6,0=Variable 007"), std::string::npos) << r.Output;
}

}  // namespace
}  // namespace zorv::test
