#include "core/startup/installation_files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "common/text/text_scrambler.h"
#include "test_support.h"

namespace zorv {
namespace {

TEST(SetupUserFile, RewriteKeepsLineOneAndScramblesThePassword) {
  test::TempFolder program;
  EXPECT_FALSE(ReadSetupUserFile(program.path()));
  EXPECT_FALSE(RewriteSetupUserFile(program.path(), "svc", "pw", "CORP"));  // never created
  std::filesystem::create_directories(program.file("vdd"));
  std::ofstream(program.file("vdd/vdd.ini"), std::ios::binary) << "D:\\ZORV\\\r\nold\r\nXX\r\nOLD";
  ASSERT_TRUE(RewriteSetupUserFile(program.path(), "svc-zorv", "S3cr\xC3\xA9t!", "CORP"));
  EXPECT_FALSE(RewriteSetupUserFile(program.path(), " ", "pw", "CORP"));  // no user: nothing written

  const std::string text = test::ReadFile(program.file("vdd/vdd.ini"));
  EXPECT_EQ(text, "D:\\ZORV\\\r\nsvc-zorv\r\n" + ScrambleText("S3cr\xC3\xA9t!") + "\r\nCORP");
  struct stat st;
  ASSERT_EQ(stat(program.file("vdd/vdd.ini").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 077, 0u);  // holds a password: owner only

  auto read = ReadSetupUserFile(program.path());
  ASSERT_TRUE(read);
  EXPECT_EQ(read->DataRoot, "D:\\ZORV\\");
  // A data root on a Windows drive cannot be mapped (the map lies under it).
  EXPECT_EQ(LocalDataRoot(*read, program.path()), program.path() + "/");
  EXPECT_EQ(LocalDataRoot(SetupUserFile{"/srv/zorv-data", "", "", ""}, program.path()), "/srv/zorv-data/");
  EXPECT_EQ(LocalDataRoot(SetupUserFile{}, program.path()), program.path() + "/");
  EXPECT_EQ(read->UserName, "svc-zorv");
  EXPECT_EQ(read->Password, "S3cr\xC3\xA9t!");
  EXPECT_EQ(read->Domain, "CORP");
}

TEST(LoginFile, RoundTripIsScrambledOnDisk) {
  test::TempFolder users;
  const std::string connection = "Provider=SQLOLEDB;Password=top'secret;Data Source=db1";
  ASSERT_TRUE(WriteLoginFile(users.path(), connection));
  const std::string stored = test::ReadFile(users.file("Common/login.txt"));
  EXPECT_EQ(stored.find("secret"), std::string::npos);
  EXPECT_EQ(ReadLoginFile(users.path()), connection);
  ASSERT_TRUE(WriteUserPathFile(users.path(), "/srv/zorv/userdata"));
  EXPECT_EQ(test::ReadFile(users.file("userpath.txt")), "/srv/zorv/userdata");
}

}  // namespace
}  // namespace zorv
