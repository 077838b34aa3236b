// zorvtool's hand-over names, business numbers and data exports, run as an
// administrator or a script would run them.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <sstream>

#include "pdf_fixtures.h"
#include "peers/file_server_peers.h"
#include "zorvtool_fixture.h"

namespace zorv {
namespace {

namespace fs = std::filesystem;

using ZorvtoolArchive = test::ZorvtoolRun;

TEST_F(ZorvtoolArchive, ConcurrentDrawsNeverShareAName) {
  ProcessRequest request;
  request.Arguments = {"/bin/sh", "-c",
                       "seq 400 | xargs -P10 -I{} \"$0\" nextname user --user alice", test::BinPath("zorvtool")};
  request.Environment = {"SCRIVANEZORV_HOME=" + home.path()};
  request.Timeout = std::chrono::minutes(5);
  const ProcessResult r = RunProcess(request);
  ASSERT_EQ(r.ExitCode, 0) << r.Errors;
  std::set<std::string> names;
  std::istringstream lines(r.Output);
  for (std::string line; std::getline(lines, line);) EXPECT_TRUE(names.insert(line).second) << "twice: " << line;
  EXPECT_EQ(names.size(), 400u);
  EXPECT_EQ(test::ReadFile(home.file("userdata/alice/Print/sequence.cnt")), "000400");
}

TEST_F(ZorvtoolArchive, NamesOfEachKind) {
  fs::create_directories(home.file("zorvprint"));
  fs::create_directories(home.file("zorvvoice"));
  fs::create_directories(home.file("userdata/bob/MapiMail"));
  EXPECT_EQ(Tool({"nextname", "port", "--port", "ZORVThread04"}).Output, home.file("zorvprint/ZORVThread04000001\n"));
  EXPECT_EQ(Tool({"nextname", "voice", "--port", "ZORVThread04", "--priority", "0"}).Output,
            home.file("zorvvoice/1-ZORVThread04000001\n"));
  EXPECT_EQ(Tool({"nextname", "mapi", "--user", "bob"}).Output, "0000000000001\n");
  fs::remove_all(home.file("zorvvoice"));
  const ProcessResult missing = Tool({"nextname", "voice"});
  EXPECT_EQ(missing.ExitCode, 1);
  EXPECT_NE(missing.Errors.find("nextname:"), std::string::npos);
}

TEST_F(ZorvtoolArchive, BusinessNumbers) {
  const std::pair<const char*, int> cases[] = {{"12345679016", 0}, {"12345679017", 1}, {"1234567901x", 1}};
  for (const auto& [number, status] : cases) {
    const ProcessResult r = Tool({"abn", number});
    EXPECT_EQ(r.ExitCode, status) << number;
    EXPECT_EQ(r.Output, status == 0 ? "valid\n" : "invalid\n") << number;
  }
}

TEST_F(ZorvtoolArchive, FtpUploadsOrSaysWhy) {
  test::TempFolder served;
  test::FileServerPeer server(test::FileServerKind::Ftp, served.path(), "u", "s3cret");
  ASSERT_EQ(server.failure(), "");
  fs::create_directories(served.file("in"));
  test::WriteFile(home.file("doc.pdf"), "%PDF-1.4 doc");
  const std::string base = "ftp://u:s3cret@127.0.0.1:" + std::to_string(server.port());
  const ProcessResult sent = Tool({"ftp", home.file("doc.pdf"), base + "/in//a/doc.pdf"});
  EXPECT_EQ(sent.ExitCode, 0) << sent.Errors;
  EXPECT_EQ(test::ReadFile(served.file("in/a/doc.pdf")), "%PDF-1.4 doc");
  const ProcessResult refused = Tool({"ftp", home.file("doc.pdf"), base + "/none//doc.pdf"});
  EXPECT_EQ(refused.ExitCode, 1);
  EXPECT_EQ(refused.Errors.rfind("Failed to change dir to none - ", 0), 0u) << refused.Errors;
}

TEST_F(ZorvtoolArchive, ExportWritesTheArchiveXml) {
  Set({"commandred.Value", "255"});
  Set({"DefaultLanguage.Text", "EN"});
  Set({"Form.Items", "01. Invoice"});
  test::WriteFile(home.file("zorvdata/scrivanezorvcolours01.txt"),
                  "invoice\t0\t0\t255\tTRUE\tTRUE\t0\t0\t0\t0\t\t\r\n"
                  "amount\t0\t128\t0\tTRUE\tFALSE\t0\t0\t0\t0\t\t\r\n");
  ASSERT_TRUE(test::MakePdf("%!PS\n/Helvetica findfont 14 scalefont setfont\n"
                            "1 0 0 setrgbcolor 400 750 moveto (01) show\n"
                            "0 0 1 setrgbcolor 72 700 moveto (INV-42) show\n"
                            "0 0.5 0 setrgbcolor 72 650 moveto (10.00) show 72 600 moveto (20.00) show showpage\n",
                            home.file("job.pdf")));
  const ProcessResult r = Tool({"export", home.file("job.pdf"), home.file("out.xml")});
  ASSERT_EQ(r.ExitCode, 0) << r.Errors;
  const ProcessResult lint = test::RunProgram({"xmllint", "--noout", home.file("out.xml")});
  EXPECT_EQ(lint.ExitCode, 0) << lint.Errors;
  const std::string xml = test::ReadFile(home.file("out.xml"));
  EXPECT_NE(xml.find("<invoice>INV-42</invoice>"), std::string::npos) << xml;
  EXPECT_NE(xml.find("<amount>10.00</amount>"), std::string::npos) << xml;
  EXPECT_NE(xml.find("<amount>20.00</amount>"), std::string::npos) << xml;
}

}  // namespace
}  // namespace zorv
