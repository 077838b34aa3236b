// FTP addresses as archive targets name them: their parts, the password
// kept out of log lines, and the local file written before the upload.
#include "jobengine/output/ftp_staging.h"

#include <gtest/gtest.h>

#include "core/runtime.h"

namespace zorv {
namespace {

TEST(DestinationPaths, DrivesSharesAbsolutePathsAndFtpAddresses) {
  const std::pair<const char*, bool> cases[] = {
      {"c:\\", false},         {"C:\\x", true},       {"\\\\srv\\share\\a.pdf", true}, {"Ftp://", true}, 
      {"Ftp://h", true},       {"FTP://u:p@h/a", true}, {"d:x.pdf", false},          {"/srv/out.pdf", true},
      {"/ab", false},          {"c:/out/x.pdf", true}, {"HP LaserJet", false},       {"relative/x.pdf", false},
      {"1:\\x", false},        {"", false},
  };
  for (const auto& [target, destination] : cases) EXPECT_EQ(IsDestinationPath(target), destination) << target;
}

TEST(FtpAddresses, PartsOfAnAddress) {
  const FtpAddress a = ParseFtpAddress("ftp://user:pw:PASSIVE@ftp.example.com:2121/in//a/b/f.pdf");
  EXPECT_EQ(a.User, "user");
  EXPECT_EQ(a.Password, "pw");
  EXPECT_TRUE(a.Passive);
  EXPECT_EQ(a.Host, "ftp.example.com");
  EXPECT_EQ(a.Port, 2121);
  EXPECT_EQ(a.BaseFolder, "in");
  EXPECT_EQ(a.SubFolders, (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(a.FileName, "f.pdf");

  const FtpAddress plain = ParseFtpAddress("ftp://u:p@host:x/base//f.pdf");
  EXPECT_FALSE(plain.Passive);
  EXPECT_EQ(plain.Port, 21) << "a port that is no number";
  EXPECT_TRUE(plain.SubFolders.empty());

  const FtpAddress root = ParseFtpAddress("ftp://u:p@host///f.pdf");
  EXPECT_EQ(root.BaseFolder, "");
  EXPECT_EQ(root.FileName, "f.pdf");

  // Without "//" the whole path is the folder to change into.
  const FtpAddress whole = ParseFtpAddress("ftp://u:p@host/in/x/f.pdf");
  EXPECT_FALSE(whole.HasSubFolderSeparator);
  EXPECT_EQ(whole.BaseFolder, "in/x/f.pdf");
}

TEST(FtpAddresses, DoubleAtEndsTheCredentials) {
  const FtpAddress a = ParseFtpAddress("ftp://u:p@ss:word@@host/in//f.pdf");
  EXPECT_EQ(a.User, "u");
  EXPECT_EQ(a.Password, "p@ss:word");
  EXPECT_EQ(a.Host, "host");
  const FtpAddress passive = ParseFtpAddress("ftp://u:a@b:passive@@host/in//f.pdf");
  EXPECT_EQ(passive.Password, "a@b");
  EXPECT_TRUE(passive.Passive);
}

TEST(FtpAddresses, LogLinesShowNoPassword) {
  const std::pair<const char*, const char*> cases[] = {
      {"ftp://u:s3cret:passive@127.0.0.1:2121/in//x.pdf", "ftp://u:****:passive@127.0.0.1:2121/in//x.pdf"},
      {"FTP://u:s3cret@h/in//x.pdf", "FTP://u:****@h/in//x.pdf"},
      {"ftp://u:p@ss@@h/in//x.pdf", "ftp://u:****@@h/in//x.pdf"},
      {"ftp://anonymous@h/x", "ftp://anonymous@h/x"},
      {"/srv/arch/x.pdf", "/srv/arch/x.pdf"},
  };
  for (const auto& [address, shown] : cases) EXPECT_EQ(MaskFtpPassword(address), shown);
}

TEST(FtpAddresses, StagingStaysUnderTheUploadFolder) {
  Runtime rt;
  rt.folders.ProgramFolder = "/opt/zorv/";
  const std::string base = "/opt/zorv/zorvtemp/FTP Uploads/";
  const std::pair<const char*, std::string> cases[] = {
      {"ftp://u:pw@host:21/in//alice/x.pdf", base + "host/u/alice/x.pdf"},
      {"ftp://u:pw@host/in/x.pdf", base + "host/u/in/x.pdf"},
      {"ftp://u:p@ss@@host/in//x.pdf", base + "host/u/x.pdf"},  // no piece of the password names a folder
      {"ftp://u:pw@host/in//../../etc/x.pdf", base + "host/u/_/_/etc/x.pdf"},
      {"ftp://..:pw@../in//..", base + "_/_/_"},
      {"/srv/arch/x.pdf", "/srv/arch/x.pdf"},
  };
  for (const auto& [target, staged] : cases) EXPECT_EQ(FtpStagingPath(rt, target), staged) << target;
}

}  // namespace
}  // namespace zorv
