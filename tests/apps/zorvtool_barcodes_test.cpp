// zorvtool reads barcodes from a PDF for a form, and stamps a barcode list
// over a PDF.
#include <gtest/gtest.h>

#include <filesystem>

#include "barcode_fixtures.h"
#include "test_support.h"

namespace zorv {
namespace {

namespace fs = std::filesystem;

ProcessResult Zorvtool(const std::string& home, std::vector<std::string> args) {
  ProcessRequest request;
  request.Arguments = {test::BinPath("zorvtool")};
  request.Arguments.insert(request.Arguments.end(), args.begin(), args.end());
  request.WorkingFolder = home;
  request.Environment = {"SCRIVANEZORV_HOME=" + home, "TMPDIR=" + home};
  request.Timeout = std::chrono::seconds(60);
  return RunProcess(request);
}

TEST(ZorvtoolBarcodes, RecordOfTheFormsSymbology) {
  test::TempFolder home;
  fs::create_directories(home.file("zorvdata"));
  // A fresh installation lists one form: every form number reads form 01.
  test::WriteFile(home.file("zorvdata/scrivanezorvform01.ini"), "[TForm1]\r\nbarcodestorecognizex_Caption=0001000000000\r\n");
  ASSERT_TRUE(test::MakeBarcodePdf(home.file("doc.pdf"), 3, 2, 20, "4711"));
  ProcessResult r = Zorvtool(home.path(), {"barcodes", "doc.pdf", "--form", "7"});
  ASSERT_EQ(r.ExitCode, 0) << r.Errors;
  ASSERT_EQ(std::count(r.Output.begin(), r.Output.end(), '\n'), 2) << r.Output;
  EXPECT_TRUE(r.Output.starts_with("00002")) << r.Output;
  EXPECT_EQ(r.Output.find("REC("), 26u) << r.Output;
  EXPECT_NE(r.Output.find(":RGB(141,219,4):4711\r\nBarcodePages: 2 \n"), std::string::npos) << r.Output;

  // A form that reads no symbology.
  test::WriteFile(home.file("zorvdata/scrivanezorvform01.ini"), "[TForm1]\r\nbarcodestorecognizex_Caption=0000000000000\r\n");
  r = Zorvtool(home.path(), {"barcodes", "doc.pdf", "--form", "7"});
  EXPECT_EQ(r.Output, "BarcodePages:\n");
}

TEST(ZorvtoolStamp, BarcodeOnPageTwo) {
  test::TempFolder home;
  fs::create_directories(home.file("zorvdata"));
  ASSERT_TRUE(test::MakePdf(test::NumberedPagesPostScript(3), home.file("doc.pdf")));
  test::WriteFile(home.file("label.txt"), "barlabel:2\t300\t500\t800\t700\t%Code%\tcode128:2:80:rb:0\t4711\r\n");
  const std::string before = test::ReadFile(home.file("doc.pdf"));
  ProcessResult r = Zorvtool(home.path(), {"stamp", "doc.pdf", "label.txt"});
  ASSERT_EQ(r.ExitCode, 0) << r.Errors;
  EXPECT_EQ(test::ReadFile(home.file("doc.pdf")), before);

  test::WriteFile(home.file("list.txt"), "bar:2\t300\t500\t800\t700\t%Code%\tcode128:2:80:rb:0\t4711\r\n");
  r = Zorvtool(home.path(), {"stamp", "doc.pdf", "list.txt"});
  ASSERT_EQ(r.ExitCode, 0) << r.Errors;
  EXPECT_EQ(test::QpdfPageCount(home.file("doc.pdf")), 3);
  EXPECT_EQ(test::ZbarimgPage(home.file("doc.pdf"), 2), "CODE-128:4711\n");
}

}  // namespace
}  // namespace zorv
