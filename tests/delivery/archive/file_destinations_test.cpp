// Print commands whose printer is a PDF destination: the PDF is moved there
// (copied, or uploaded to an FTP server) instead of being printed.
#include <gtest/gtest.h>

#include <filesystem>

#include "core/core_fixture.h"
#include "core/runtime.h"
#include "delivery/archive/file_destinations.h"
#include "delivery/print/extra_printer.h"
#include "peers/file_server_peers.h"

namespace zorv::test {
namespace {

namespace fs = std::filesystem;

class FileDestinations : public CoreTest {
 protected:
  std::string Command(const std::string& printer) {
    WriteFile(home.file("Print/000001.pdf"), "%PDF-1.4 job");
    return "-ghostscript \"../common/gswin32x.exe\" -color -printer \"" + printer +
           "\" -title \"Invoice 42\" -copies 1 \"" + home.file("Print/000001.pdf") + "\"";
  }
};

TEST_F(FileDestinations, PdfDestinationsTakeTheDocument) {
  EXPECT_TRUE(CopyToDestination(rt, Command(home.file("out/new folder/x.PDF"))));
  EXPECT_EQ(ReadFile(home.file("out/new folder/x.PDF")), "%PDF-1.4 job");
  EXPECT_FALSE(fs::exists(home.file("Print/000001.pdf"))) << "the source goes";

  const std::string notDestinations[] = {"HP LaserJet", home.file("out/x.txt"), "out/x.pdf", "c:x.pdf"};
  for (const std::string& printer : notDestinations) {
    EXPECT_FALSE(CopyToDestination(rt, Command(printer))) << printer;
    EXPECT_TRUE(fs::exists(home.file("Print/000001.pdf"))) << "printed as usual: " << printer;
  }
  fs::remove(home.file("Print/000001.pdf"));
  EXPECT_FALSE(CopyToDestination(rt, "-printer \"" + home.file("out/y.pdf") + "\" -title \"t\" -copies 1 \"" +
                                         home.file("Print/000001.pdf") + "\""))
      << "no source";
}

TEST_F(FileDestinations, FtpDestinationsAreUploaded) {
  TempFolder served;
  FileServerPeer server(FileServerKind::Ftp, served.path(), "u", "s3cret");
  ASSERT_EQ(server.failure(), "");
  fs::create_directories(served.file("in"));
  const std::string base = "ftp://u:s3cret@127.0.0.1:" + std::to_string(server.port());
  EXPECT_TRUE(CopyToDestination(rt, Command(base + "/in//bob/x.pdf")));
  EXPECT_EQ(ReadFile(served.file("in/bob/x.pdf")), "%PDF-1.4 job");
  EXPECT_FALSE(fs::exists(home.file("Print/000001.pdf")));
  EXPECT_FALSE(CopyToDestination(rt, Command(base + "/missing//x.pdf")));
  EXPECT_TRUE(fs::exists(home.file("Print/000001.pdf"))) << "kept for printing";
}

TEST(ExtraPrinters, UserPrintersByNumber) {
  Runtime rt;
  for (int n = 1; n <= 5; ++n) rt.settings.set(TextSetting::Named("Printer" + std::to_string(n) + ".Text"), "P" + std::to_string(n));
  const std::pair<const char*, const char*> cases[] = {{"1", "P1"}, {"x", "P1"}, {"", "P1"}, {"2", "P2"}, {"4", "P4"},
                                                       {"0", "P5"}, {"5", "P5"}, {"6", ""},   {"-1", ""}};
  for (const auto& [number, printer] : cases) EXPECT_EQ(ExtraPrinterByNumber(rt, number), printer) << number;
}

}  // namespace
}  // namespace zorv::test
