// The print service as systemd runs it: the print hand-overs a job process
// leaves in zorvprint are printed through CUPS and removed; one that does
// not print is kept under another name.
#include <signal.h>

#include <filesystem>

#include <gtest/gtest.h>

#include "pdf_fixtures.h"
#include "peers/private_cupsd.h"
#include "test_support.h"

namespace zorv {
namespace {

namespace fs = std::filesystem;

TEST(PrintServiceProgram, PrintsEachHandOverAndKeepsTheOneThatFails) {
  test::PrivateCupsd cups;
  if (!cups.failure().empty()) GTEST_SKIP() << cups.failure();
  ASSERT_TRUE(cups.AddCaptureQueue("Capture"));
  test::TempFolder home;
  const std::string folder = home.file("zorvprint");
  fs::create_directories(folder);
  const std::string pdf = folder + "/ScrivaneZORVThread01000001.pdf";
  ASSERT_TRUE(test::MakePdf(test::NumberedPagesPostScript(1), pdf));
  fs::copy_file(pdf, folder + "/ScrivaneZORVThread01000002.pdf");
  fs::copy_file(pdf, folder + "/ScrivaneZORVThread02000001.pdf");
  // The lines as a job process writes them; the PDF the line names is not
  // the one printed: the pair's own is.
  test::WriteFile(folder + "/ScrivaneZORVThread01000001.txt",
                  "-ghostscript \"/usr/gswin32x.exe\" -color -printer \"Capture\" -title \"Hand over\" -copies 2 "
                  "\"/etc/passwd\"\r\n");
  test::WriteFile(folder + "/ScrivaneZORVThread01000002.txt",
                  "-ghostscript \"/usr/gswin32x.exe\" -color -printer \"Nowhere\" -title \"Lost\" -copies 1 \"" +
                      folder + "/ScrivaneZORVThread01000002.pdf\"\r\n");
  // Still being written: no line end yet.
  test::WriteFile(folder + "/ScrivaneZORVThread02000001.txt", "-ghostscript \"/usr/gswin32x.exe\" -printer");
  test::WriteFile(folder + "/wait.txt", "5");

  ProcessRequest request;
  request.Arguments = {test::BinPath("scrivanezorvservice")};
  request.Environment = {"SCRIVANEZORV_HOME=" + home.path(), "CUPS_SERVER=" + cups.socket()};
  std::string error;
  ChildProcess service = ChildProcess::Start(request, error);
  ASSERT_TRUE(service.started()) << error;
  ASSERT_TRUE(test::WaitUntil(
      [&] {
        return !fs::exists(folder + "/ScrivaneZORVThread01000001.txt") &&
               fs::exists(folder + "/ScrivaneZORVThread01000002.txt.failed");
      },
      std::chrono::seconds(30)));
  test::PrivateCupsd::CapturedJob job;
  ASSERT_TRUE(cups.WaitForJob(1, job));
  EXPECT_EQ(job.Title, "Hand over");
  EXPECT_EQ(job.Copies, "2");
  EXPECT_EQ(job.Bytes.rfind("%PDF-", 0), 0u);
  EXPECT_FALSE(fs::exists(pdf));
  EXPECT_TRUE(fs::exists(folder + "/ScrivaneZORVThread01000002.pdf.failed"));
  EXPECT_TRUE(fs::exists(folder + "/ScrivaneZORVThread02000001.txt"));
  EXPECT_TRUE(fs::exists(folder + "/ScrivaneZORVThread02000001.pdf"));
  EXPECT_TRUE(fs::exists(folder + "/wait.txt"));

  ::kill(service.pid(), SIGTERM);
  const ProcessResult ended = service.Wait();
  EXPECT_EQ(ended.ExitCode, 0);
  EXPECT_NE(ended.Errors.find("ScrivaneZORVThread01000002.txt did not print"), std::string::npos) << ended.Errors;
}

}  // namespace
}  // namespace zorv
