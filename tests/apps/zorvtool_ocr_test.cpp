// zorvtool ocr writes a searchable copy of a scan, and nothing for a text PDF.
#include <gtest/gtest.h>

#include <filesystem>

#include "pdf_fixtures.h"
#include "test_support.h"

namespace zorv {
namespace {

namespace fs = std::filesystem;

ProcessResult Zorvtool(const std::string& home, std::vector<std::string> args) {
  ProcessRequest request;
  request.Arguments = {test::BinPath("zorvtool")};
  request.Arguments.insert(request.Arguments.end(), args.begin(), args.end());
  request.WorkingFolder = home;
  request.Environment = {"SCRIVANEZORV_HOME=" + home, "TMPDIR=" + home, "OMP_THREAD_LIMIT=1"};
  request.Timeout = std::chrono::seconds(120);
  return RunProcess(request);
}

TEST(ZorvtoolOcr, ScanAndTextPdf) {
  test::TempFolder home;
  fs::create_directories(home.file("zorvdata"));
  ASSERT_TRUE(test::MakePdf("%!PS\n/Helvetica findfont 22 scalefont setfont\n"
                            "72 700 moveto (Delivery note 0815 for Mr Smith) show showpage\n",
                            home.file("text.pdf")));
  ProcessRequest image;
  image.Arguments = {"gs", "-q", "-dNOPAUSE", "-dBATCH", "-dSAFER", "-sDEVICE=pdfimage8", "-r300",
                     "-o", home.file("scan.pdf"), home.file("text.pdf")};
  ASSERT_EQ(RunProcess(image).ExitCode, 0);

  ProcessResult r = Zorvtool(home.path(), {"ocr", "text.pdf", "out.pdf"});
  EXPECT_EQ(r.ExitCode, 0) << r.Errors;
  EXPECT_FALSE(fs::exists(home.file("out.pdf")));

  r = Zorvtool(home.path(), {"ocr", "scan.pdf", "out.pdf"});
  ASSERT_EQ(r.ExitCode, 0) << r.Errors;
  EXPECT_NE(test::PageTexts(home.file("out.pdf"))[0].find("Delivery note 0815 for Mr Smith"), std::string::npos);
}

}  // namespace
}  // namespace zorv
