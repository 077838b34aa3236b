// Uploads to a real FTP server on loopback: folders made below an existing
// base folder, active and passive transfers, failures as result texts, and
// the password never in the log.
#include <gtest/gtest.h>

#include <filesystem>

#include "core/core_fixture.h"
#include "delivery/archive/ftp_destination.h"
#include "peers/file_server_peers.h"

namespace zorv::test {
namespace {

namespace fs = std::filesystem;

class FtpUpload : public CoreTest {
 protected:
  TempFolder served;
  FileServerPeer server{FileServerKind::Ftp, served.path(), "u", "s3cret"};

  void SetUp() override {
    ASSERT_EQ(server.failure(), "");
    rt.settings.setValue(S::LogLevel_Value, 5);
    WriteFile(home.file("doc.pdf"), "%PDF-1.4 bytes \r\n\x00\xFF binary");
  }
  std::string Address(const std::string& credentials, const std::string& path) const {
    return "ftp://" + credentials + "@127.0.0.1:" + std::to_string(server.port()) + "/" + path;
  }
};

TEST_F(FtpUpload, FilesGoIntoNewSubFoldersOfTheBaseFolder) {
  fs::create_directories(served.file("in"));
  for (const char* credentials : {"u:s3cret:passive", "u:s3cret"}) {  // passive, then active
    const std::string file = std::string(credentials).ends_with("passive") ? "p.pdf" : "a.pdf";
    EXPECT_EQ(UploadFtp(rt, home.file("doc.pdf"), Address(credentials, "in//alice/2024/" + file)), "");
    EXPECT_EQ(ReadFile(served.file("in/alice/2024/" + file)), ReadFile(home.file("doc.pdf"))) << credentials;
  }
  // The server's root: an empty base folder.
  EXPECT_EQ(UploadFtp(rt, home.file("doc.pdf"), Address("u:s3cret", "//root.pdf")), "");
  EXPECT_TRUE(fs::exists(served.file("root.pdf")));
  EXPECT_EQ(LogText().find("s3cret"), std::string::npos);
}

TEST_F(FtpUpload, FailuresComeBackAsTexts) {
  const std::string missingBase = UploadFtp(rt, home.file("doc.pdf"), Address("u:s3cret:passive", "in//alice/x.pdf"));
  EXPECT_EQ(missingBase.rfind("Failed to change dir to in - ", 0), 0u) << missingBase;
  EXPECT_FALSE(fs::exists(served.file("in")));

  fs::create_directories(served.file("in"));
  const std::string noSeparator = UploadFtp(rt, home.file("doc.pdf"), Address("u:s3cret", "in/x.pdf"));
  EXPECT_EQ(noSeparator.rfind("Failed to change dir to in/x.pdf - ", 0), 0u) << noSeparator;

  const std::string login = UploadFtp(rt, home.file("doc.pdf"), Address("u:wrong", "in//x.pdf"));
  EXPECT_NE(login, "");
  EXPECT_EQ(login.find("wrong"), std::string::npos);

  const std::string refused = UploadFtp(rt, home.file("doc.pdf"), "ftp://u:s3cret@127.0.0.1:1/in//x.pdf");
  EXPECT_EQ(refused.rfind("Cannot connect to 127.0.0.1:1 - ", 0), 0u) << refused;

  EXPECT_NE(UploadFtp(rt, home.file("missing.pdf"), Address("u:s3cret", "in//x.pdf")), "");
  EXPECT_EQ(LogText().find("s3cret"), std::string::npos);
}

}  // namespace
}  // namespace zorv::test
