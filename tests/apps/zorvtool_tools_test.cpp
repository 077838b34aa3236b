// zorvtool runs tool requests from a shell as the job engine would.
#include <gtest/gtest.h>

#include <filesystem>

#include "pdf_fixtures.h"
#include "test_support.h"

namespace zorv {
namespace {

namespace fs = std::filesystem;

std::string Zorvtool(const std::string& folder, std::vector<std::string> args, int* exitCode = nullptr) {
  ProcessRequest request;
  request.Arguments = {test::BinPath("zorvtool")};
  request.Arguments.insert(request.Arguments.end(), args.begin(), args.end());
  request.WorkingFolder = folder;
  request.Environment = {"SCRIVANEZORV_HOME=" + folder + "/home"};
  request.Timeout = std::chrono::seconds(60);
  ProcessResult r = RunProcess(request);
  if (exitCode) *exitCode = r.ExitCode;
  return r.Output;
}

TEST(ZorvtoolTools, RunsToolLinesAndCountsPages) {
  test::TempFolder dir;
  fs::create_directories(dir.file("home"));
  ASSERT_TRUE(test::MakePdf("%!PS\n/Helvetica findfont 12 scalefont setfont 1 0 0 setrgbcolor 72 700 moveto (Hello) show "
                            "showpage showpage\n",
                            dir.file("in.pdf")));
  Zorvtool(dir.path(), {"runtool", "zorvgs/pd146n", "-xml -enc UTF-8 -c \"in.pdf\" \"out\""});
  std::string xml = test::ReadFile(dir.file("out.xml"));
  EXPECT_EQ(xml.rfind("PAGE:1\r\nREC(", 0), 0u) << xml;
  EXPECT_NE(xml.find(":RGB(255,0,0):Hello\r\nPAGE:2\r\n"), std::string::npos) << xml;

  Zorvtool(dir.path(), {"runtool", "zorvgs\\pdftk.exe", "\"in.pdf\" \"in.pdf\" cat output \"both.pdf\" dont_ask"});
  EXPECT_EQ(Zorvtool(dir.path(), {"pagecount", "both.pdf"}), "4\n");
  int exitCode = 0;
  EXPECT_EQ(Zorvtool(dir.path(), {"pagecount", "missing.pdf"}, &exitCode), "1\n");
  EXPECT_EQ(exitCode, 0);
  Zorvtool(dir.path(), {"runtool", "gswin32x", "-q -dSAFER -dNOPAUSE -dBATCH -sDEVICE#pdfwrite -sOutputFile#\"g.pdf\" "
                                               "-c .setpdfwrite -f \"in.pdf\""});
  EXPECT_EQ(test::QpdfPageCount(dir.file("g.pdf")), 2);
  Zorvtool(dir.path(), {"runtool", "zorvgs/pdftk", "\"in.pdf\" cat 1 output \"a.pdf\""}, &exitCode);
  EXPECT_EQ(exitCode, 0);
  Zorvtool(dir.path(), {"runtool", "pdftotext", "-raw \"in.pdf\""});
  EXPECT_NE(test::ReadFile(dir.file("in.txt")).find("Hello\r\n\f"), std::string::npos);
}

}  // namespace
}  // namespace zorv
