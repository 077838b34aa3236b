// The archive pass on whole jobs: PDF files replaced and appended, TIFF
// files, follow-up programs with their arguments, and data exports.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "archive_job_fixture.h"
#include "common/files/output_folder_lock.h"
#include "common/process/process_runner.h"
#include "core/tools/pdf_tools.h"
#include "pdf_fixtures.h"
#include "peers/file_server_peers.h"
#include "test_support.h"

namespace zorv::test {
namespace {

namespace fs = std::filesystem;

int PageCount(const std::string& pdf) {
  const ProcessResult r = RunProgram({"qpdf", "--show-npages", pdf});
  return r.ExitCode == 0 ? std::stoi(r.Output) : -1;
}

// The first directory of a TIFF file: compression and width.
struct TiffHead {
  int Compression = 0;
  int Width = 0;
};
TiffHead ReadTiffHead(const std::string& path) {
  const std::string b = ReadFile(path);
  TiffHead h;
  if (b.size() < 8 || b.substr(0, 2) != "II") return h;
  auto u16 = [&](std::size_t at) { return static_cast<int>(static_cast<unsigned char>(b[at]) | static_cast<unsigned char>(b[at + 1]) << 8); };
  auto u32 = [&](std::size_t at) {
    return static_cast<std::size_t>(u16(at)) | static_cast<std::size_t>(u16(at + 2)) << 16;
  };
  std::size_t ifd = u32(4);
  const int entries = u16(ifd);
  for (int i = 0; i < entries; ++i) {
    const std::size_t e = ifd + 2 + 12 * static_cast<std::size_t>(i);
    const int tag = u16(e), type = u16(e + 2);
    const int value = type == 3 ? u16(e + 8) : static_cast<int>(u32(e + 8));
    if (tag == 256) h.Width = value;
    if (tag == 259) h.Compression = value;
  }
  return h;
}

std::string Script(const std::string& path, const std::string& body) {
  WriteFile(path, "#!/bin/sh\n" + body);
  ::chmod(path.c_str(), 0755);
  return path;
}

TEST_F(ArchiveJob, PdfTargetIsStoredAndAppended) {
  WriteForm({{"PDFPath1.Text", home.file("arch/%jobname%.pdf")}});
  ASSERT_EQ(RunJobFile(Job({Page()})), 0);
  const std::string stored = home.file("arch/Invoice 42.pdf");
  ASSERT_TRUE(fs::exists(stored)) << Log();
  EXPECT_EQ(PageCount(stored), 1);
  auto rows = Rows("77");
  ASSERT_EQ(rows.size(), 1u) << Log();
  EXPECT_EQ(Field(rows[0], 4), stored);
  EXPECT_EQ(Field(rows[0], 8), "Saved");
  EXPECT_TRUE(Rows("76").empty()) << "a record was taken";

  ASSERT_EQ(RunJobFile(Job({Page()})), 0);
  EXPECT_EQ(PageCount(stored), 2);
  rows = Rows("77");
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(Field(rows[1], 5), "2") << "the row counts the pages of the whole file";
  EXPECT_NE(Log().find(" - Store (Append) page(s) "), std::string::npos);
}

TEST_F(ArchiveJob, TwoJobsAppendingAtOnceKeepEveryPage) {
  WriteForm({{"PDFPath1.Text", home.file("arch/%jobname%.pdf")}});
  const std::string twoPages = Job({Page(), Page()});
  std::vector<pid_t> jobs;
  for (const char* port : {"ScrivaneZORVThread02", "ScrivaneZORVThread03"}) {
    // Each job its own spool file, written before either starts.
    const std::string spool = WriteJob(twoPages, std::string(port) + ".ps");
    const pid_t pid = ::fork();
    if (pid == 0) {
      setenv("REDMON_PORT", port, 1);
      ::_exit(RunSpoolFile(spool));
    }
    jobs.push_back(pid);
  }
  for (pid_t pid : jobs) {
    int status = 0;
    ::waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  EXPECT_EQ(PageCount(home.file("arch/Invoice 42.pdf")), 4) << Log();
}

TEST_F(ArchiveJob, TiffTargetIsAFaxTiff) {
  WriteForm({{"PDFPath1.Text", home.file("arch/%jobname%.tif")}, {"PDFPath1Overwrite.Checked", "1"}});
  ASSERT_EQ(RunJobFile(Job({Page()})), 0);
  const std::string tiff = home.file("arch/Invoice 42.tif");
  ASSERT_TRUE(fs::exists(tiff)) << Log();
  const TiffHead head = ReadTiffHead(tiff);
  EXPECT_EQ(head.Compression, 4) << "CCITT Group 4";
  EXPECT_EQ(head.Width, 1728);
  EXPECT_FALSE(fs::exists(home.file("arch/Invoice 42(temporary doc).pdf")));
  const auto rows = Rows("110");
  ASSERT_EQ(rows.size(), 1u) << Log();
  EXPECT_EQ(Field(rows[0], 4), tiff);
}

TEST_F(ArchiveJob, CapturedValuesStayInsideTheTargetFolder) {
  WriteFile(home.file("zorvdata/scrivanezorvcolours01.txt"), "name\t0\t0\t255\tFALSE\tFALSE\t0\t0\t0\t0\t\t\r\n");
  WriteForm({{"PDFPath1.Text", home.file("arch/%name%.pdf")}});
  ASSERT_EQ(RunJobFile(Job({Page({{"0 0 1", "../../tmp/x"}})})), 0);
  ASSERT_TRUE(fs::is_directory(home.file("arch"))) << Log();
  int inside = 0;
  // The folder's lock file aside, the one document.
  for (const auto& entry : fs::recursive_directory_iterator(home.file("arch")))
    inside += entry.is_regular_file() && entry.path().filename() != kOutputFolderLockName;
  EXPECT_EQ(inside, 1) << Log();
  EXPECT_FALSE(fs::exists(home.file("tmp")));
  EXPECT_FALSE(fs::exists("/tmp/x.pdf"));
}

TEST_F(ArchiveJob, FollowUpProgramGetsEachValueAsOneArgument) {
  const std::string args = home.file("args.txt");
  const std::string program = Script(home.file("note.sh"), "printf '%s\\n' \"$#\" \"$@\" > '" + args + "'\n");
  WriteForm({{"PDFPath1.Text", home.file("arch/%jobname%.pdf")},
             {"PDFRun1.Text", program},
             {"PDFParam1.Text", "%pdf% %jobname% wait"}});
  ASSERT_EQ(RunJobFile(Job({Page()})), 0);
  EXPECT_EQ(ReadFile(args), "2\n" + home.file("arch/Invoice 42.pdf") + "\nInvoice 42\n") << Log();
  const auto rows = Rows("95");
  ASSERT_EQ(rows.size(), 1u) << Log();
  EXPECT_EQ(Field(rows[0], 8), "Executed");
}

TEST_F(ArchiveJob, DocumentNamesNeverReachAShell) {
  const std::string pwned = home.file("pwned");
  setenv("REDMON_DOCNAME", ("a;touch " + pwned).c_str(), 1);
  const std::string args = home.file("args.txt");
  const std::string program = Script(home.file("note.sh"), "printf '%s\\n' \"$#\" \"$@\" > '" + args + "'\n");
  WriteForm({{"PDFPath1.Text", home.file("arch/out.pdf")}, {"PDFRun1.Text", program}, {"PDFParam1.Text", "%jobname% wait"}});
  ASSERT_EQ(RunJobFile(Job({Page()})), 0);
  EXPECT_EQ(ReadFile(args), "1\na;touch " + pwned + "\n") << Log();
  EXPECT_FALSE(fs::exists(pwned));
}

TEST_F(ArchiveJob, ProgramsWithoutWaitRunOnByThemselves) {
  const std::string args = home.file("args.txt");
  const std::string program = Script(home.file("note.sh"), "ps -o sid= -p $$ > '" + args + ".tmp'; mv '" + args +
                                                                ".tmp' '" + args + "'\n");
  WriteForm({{"PDFPath1.Text", home.file("arch/out.pdf")}, {"PDFRun1.Text", program}, {"PDFParam1.Text", "%pdf%"}});
  ASSERT_EQ(RunJobFile(Job({Page()})), 0);
  ASSERT_TRUE(WaitUntil([&] { return fs::exists(args); }, std::chrono::seconds(20))) << Log();
  EXPECT_NE(std::stoi(ReadFile(args)), ::getsid(0)) << "a session of its own";
  EXPECT_EQ(Rows("95").size(), 1u);
}

TEST_F(ArchiveJob, FollowUpsThatCannotRunGiveErrorRows) {
  struct Case {
    std::string program, parameters;
  } cases[] = {
      {home.file("tool.bat"), "%pdf% wait"},   // a batch file never runs here
      {home.file("plain.sh"), "%pdf% wait"},   // not executable
      {home.file("missing.exe"), "%pdf% wait"},
  };
  WriteFile(home.file("tool.bat"), "#!/bin/sh\ntouch '" + home.file("ran") + "'\n");
  ::chmod(home.file("tool.bat").c_str(), 0755);
  WriteFile(home.file("plain.sh"), "#!/bin/sh\ntouch '" + home.file("ran") + "'\n");
  std::size_t errors = 0;
  for (const Case& c : cases) {
    WriteForm({{"PDFPath1.Text", home.file("arch/out.pdf")}, {"PDFRun1.Text", c.program}, {"PDFParam1.Text", c.parameters}});
    EXPECT_EQ(RunJobFile(Job({Page()})), 1) << "a job with an error row failed";
    EXPECT_EQ(Rows("84").size(), ++errors) << c.program << "\n" << Log();
  }
  EXPECT_TRUE(Rows("95").empty());
  EXPECT_FALSE(fs::exists(home.file("ran")));
}

TEST_F(ArchiveJob, ParametersWithoutProgramGoToALinkTextFile) {
  WriteForm({{"PDFPath1.Text", home.file("arch/out.pdf")}, {"PDFRun1.Text", "notes"}, {"PDFParam1.Text", ""}});
  ASSERT_EQ(RunJobFile(Job({Page()})), 0);
  EXPECT_EQ(ReadFile(home.file("arch/out.txt")), "notes") << Log();
  const auto rows = Rows("95");
  ASSERT_EQ(rows.size(), 1u) << Log();
  EXPECT_EQ(Field(rows[0], 4), "Save Params to " + home.file("arch/out.txt"));
}

TEST_F(ArchiveJob, XmlTargetExportsTheValues) {
  WriteFile(home.file("zorvdata/scrivanezorvcolours01.txt"),
            "invoice\t0\t0\t255\tTRUE\tTRUE\t0\t0\t0\t0\t\t\r\n"
            "amount\t0\t128\t0\tTRUE\tFALSE\t0\t0\t0\t0\t\t\r\n");
  WriteForm({{"XMLPath1.Text", home.file("arch/%jobname%.xml")}});
  ASSERT_EQ(RunJobFile(Job({Page({{"0 0 1", "INV-42"}, {"0 0.5 0", "10.00"}, {"0 0.5 0", "20.00"}}),
                            Page({{"0 0 1", "INV-42"}, {"0 0.5 0", "30.00"}})})),
            0);
  const std::string xml = home.file("arch/Invoice 42.xml");
  ASSERT_TRUE(fs::exists(xml)) << Log();
  const ProcessResult lint = RunProgram({"xmllint", "--noout", xml});
  EXPECT_EQ(lint.ExitCode, 0) << lint.Errors << ReadFile(xml);
  const std::string text = ReadFile(xml);
  std::size_t items = 0;
  for (std::size_t at = text.find("<item>"); at != std::string::npos; at = text.find("<item>", at + 1)) ++items;
  EXPECT_EQ(items, 3u) << text;
  EXPECT_NE(text.find("<invoice>INV-42</invoice>"), std::string::npos) << text;
  const auto rows = Rows("90");
  ASSERT_EQ(rows.size(), 1u) << Log();
  EXPECT_EQ(Field(rows[0], 4), xml);
}

TEST_F(ArchiveJob, ExportWithARichTextTemplateIsMergedIntoAPdfBesideIt) {
  WriteFile(home.file("zorvdata/scrivanezorvcolours01.txt"), "invoice\t0\t0\t255\tTRUE\tTRUE\t0\t0\t0\t0\t\t\r\n");
  WriteFile(home.file("label.rtf"), "{\\rtf1 Invoice number %invoice%}");
  WriteForm({{"XMLPath1.Text", home.file("arch/%jobname%.xml")}, {"XMLRun1.Text", home.file("label.rtf")}});
  EXPECT_EQ(RunJobFile(Job({Page({{"0 0 1", "INV-42"}})})), 0) << Log();
  EXPECT_TRUE(fs::exists(home.file("arch/Invoice 42.xml")));
  EXPECT_TRUE(Rows("90").empty()) << "a template's export is its data, not a saved export";
  EXPECT_TRUE(Rows("84").empty()) << Log();
  const std::string merged = home.file("arch/Invoice 42.pdf");
  ASSERT_TRUE(fs::exists(merged)) << Log();
  const ProcessResult text = RunProgram({"pdftotext", merged, "-"});
  EXPECT_NE(text.Output.find("Invoice number INV-42"), std::string::npos) << text.Output;
}

TEST_F(ArchiveJob, FtpTargetIsUploadedIntoTheUsersFolder) {
  TempFolder served;
  FileServerPeer server(FileServerKind::Ftp, served.path(), "u", "s3cret");
  ASSERT_EQ(server.failure(), "");
  fs::create_directories(served.file("in"));
  const std::string address =
      "ftp://u:s3cret:passive@127.0.0.1:" + std::to_string(server.port()) + "/in//%username%/%jobname%.pdf";
  WriteForm({{"PDFPath1.Text", address}, {"PDFPath1Overwrite.Checked", "1"}});
  ASSERT_EQ(RunJobFile(Job({Page()})), 0) << Log();
  EXPECT_EQ(PageCount(served.file("in/alice/Invoice 42.pdf")), 1) << Log();
  const auto rows = Rows("77");
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(Field(rows[0], 4), home.file("zorvtemp/FTP Uploads/127.0.0.1/u/alice/Invoice 42.pdf"));
  EXPECT_EQ(Log().find("s3cret"), std::string::npos);
}

TEST_F(ArchiveJob, FailedUploadKeepsTheStagedFile) {
  TempFolder served;
  FileServerPeer server(FileServerKind::Ftp, served.path(), "u", "s3cret");
  ASSERT_EQ(server.failure(), "");
  WriteForm({{"PDFPath1.Text", "ftp://u:s3cret@127.0.0.1:" + std::to_string(server.port()) + "/in//%jobname%.pdf"},
             {"PDFPath1Overwrite.Checked", "1"}});
  EXPECT_EQ(RunJobFile(Job({Page()})), 1) << "a job with an error row failed";
  const auto errors = Rows("84");
  ASSERT_EQ(errors.size(), 1u) << Log();
  EXPECT_NE(Field(errors[0], 4).find("Failed to change dir to in"), std::string::npos) << errors[0];
  EXPECT_TRUE(Rows("77").empty());
  EXPECT_TRUE(fs::exists(home.file("zorvtemp/FTP Uploads/127.0.0.1/u/Invoice 42.pdf")));
  EXPECT_EQ(Log().find("s3cret"), std::string::npos);
}

}  // namespace
}  // namespace zorv::test
