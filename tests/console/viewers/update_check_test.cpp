// The update check against a real HTTPS server on loopback, the setup it
// downloads and starts, and the start of remote support.
#include <sys/stat.h>

#include <filesystem>

#include "console/viewers/update_check.h"
#include "console_fixture.h"
#include "peers/file_server_peers.h"
#include "peers/smtp_peer.h"

namespace zorv::test {
namespace {

namespace fs = std::filesystem;

// Both paths start with a slash and are appended straight to the served folder's path, so one
// constant names the URL path and the file behind it.
constexpr const char* kInfo = "/pembrill/downloads/bilvanesetup.txt";
constexpr const char* kSetup = "/pembrill/downloads/bilvanesetup.exe";

// A result of 0 stands for "no build", so a refused text and a published "0" look alike to the
// caller. A trailing line break is enough to be refused: "1234\r\n" gives 0, as does a number too
// large for a long.
TEST(PublishedBuild, TheWholeTextMustBeTheNumber) {
  const std::pair<const char*, long> cases[] = {{"1234", 1234}, {"1234\r\n", 0}, {"", 0},         {" 1234", 0},
                                                {"12a", 0},     {"0", 0},        {"99999999999999999999", 0}};
  for (const auto& [text, build] : cases) EXPECT_EQ(PublishedBuild(text), build) << text;
}

// The default brand uses port 466 and the paths above. Invoice with sub mode 2 moves to port 80,
// and its text and setup files have unrelated base names, so neither path can be derived from the
// other.
TEST(UpdateLocation, TheSecondInvoiceBrandHasItsOwnPortAndPaths) {
  BrandProfile brand;
  EXPECT_EQ(UpdateLocationFor(brand).Port, 466);
  EXPECT_EQ(UpdateLocationFor(brand).InfoPath, kInfo);
  brand.BrandMode = BrandKind::Invoice;
  brand.BrandSubMode = 2;
  const UpdateLocation second = UpdateLocationFor(brand);
  EXPECT_EQ(second.Port, 80);
  EXPECT_EQ(second.InfoPath, "/downloads/ScrivaneSetup.txt");
  EXPECT_EQ(second.SetupPath, "/downloads/hestrelsetup.exe");
}

// Serves site_ over HTTPS with a certificate made for the run. Server() passes that same
// certificate as the CA file, which is what lets the client accept it. peer_ is declared last, so
// it is destroyed before the folders it was given.
class UpdateCheck : public ConsoleTest {
 protected:
  void SetUp() override {
    ConsoleTest::SetUp();
    cert_ = MakeTestCertificate(certs_.path(), "server");
    // A fatal failure in SetUp keeps the test body from running, so no test goes on to use a
    // missing certificate or server.
    ASSERT_TRUE(cert_.Why.empty()) << cert_.Why;
    fs::create_directories(site_.file("pembrill/downloads"));
    peer_ = std::make_unique<FileServerPeer>(site_.path(), cert_.Cert, cert_.Key);
    ASSERT_TRUE(peer_->failure().empty()) << peer_->failure();
  }
  void Publish(const std::string& info, const std::string& setup = "#!/bin/sh\necho setup\n") {
    WriteFile(site_.path() + kInfo, info);
    WriteFile(site_.path() + kSetup, setup);
  }
  UpdateServer Server() const { return {"127.0.0.1", peer_->port(), cert_.Cert}; }
  // The size check is an EXPECT because ASSERT cannot be used in a function that returns a value.
  // The test therefore runs on after a failure, and the empty case must be handled before back().
  std::string Only() {
    EXPECT_EQ(prompter().asked.size(), 1u);
    return prompter().asked.empty() ? "" : prompter().asked.back().Text;
  }

  TempFolder certs_, site_;
  TestCertificate cert_;
  std::unique_ptr<FileServerPeer> peer_;
};

TEST_F(UpdateCheck, NoNewerBuildGivesItsMessage) {
  const std::string notFound = "Could not find the information file for the current build\r\non the update server on "
                               "port " +
                               std::to_string(peer_->port()) + ".\r\n\r\nPlease contact support!";
  struct Case {
    const char* info;
    std::string shown;
  };
  const Case cases[] = {
      {"1234", "No new updates available\r\n\r\nCurrent version Build 1234\r\nInternet version Build 1234    "},
      {"1234\r\n", notFound},
      {"", notFound},
      {"1200",
       "No (new) updates available\r\n\r\nCurrent version Build 1234\r\nInternet version Build 1200\r\n\r\nYour "
       "version is higher than the Internet version!    \r\n\r\nPlease contact support!"},
  };
  for (const Case& c : cases) {
    // The prompter keeps its record across the loop, and Only() expects exactly one prompt per
    // round.
    prompter().asked.clear();
    Publish(c.info);
    EXPECT_EQ(CheckForUpdates(session(), Server(), 1234), UpdateOutcome::Stay) << c.info;
    EXPECT_EQ(Only(), c.shown) << c.info;
  }
  EXPECT_TRUE(shell().started.empty());
  // The updates folder is not even created unless a download is accepted.
  EXPECT_FALSE(fs::exists(home("updates")));
}

TEST_F(UpdateCheck, ANewerBuildIsDownloadedStartedAndClosesTheConsole) {
  Publish("1300");
  // Answers are queued before the call that asks for them.
  prompter().answers.push_back(PromptReply::Yes);
  EXPECT_EQ(CheckForUpdates(session(), Server(), 1234), UpdateOutcome::Close);
  ASSERT_EQ(prompter().asked.size(), 1u);
  EXPECT_EQ(prompter().asked[0].Kind, PromptKind::Warning);
  EXPECT_NE(prompter().asked[0].Text.find("Current version: 1234\r\nNew version: 1300\r\n"), std::string::npos);
  EXPECT_EQ(ReadFile(home("updates/setup1300")), "#!/bin/sh\necho setup\n");
  // The mode is masked with 0777 to drop the file type bits. What remains must be 0700: the owner
  // can run the setup, and nobody else can read or change it.
  struct stat st {};
  ASSERT_EQ(::stat(home("updates/setup1300").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  // The shell double records a start as the command followed by its working folder, here the
  // updates folder itself.
  EXPECT_EQ(shell().started, std::vector<std::string>{home("updates/setup1300") + " (in " + home("updates") + ")"});
}

// Both rounds accept the update and then fail to get a usable file: first the server sends zero
// bytes, then it has no such file. Prompt 0 is the question and prompt 1 the error.
TEST_F(UpdateCheck, TheConsoleStaysWhenTheSetupIsNotWhole) {
  struct Case {
    const char* name;
    bool served;
  };
  for (const Case& c : {Case{"empty", true}, Case{"missing", false}}) {
    prompter().asked.clear();
    Publish("1300", "");
    // Publish writes both files, so the missing case has to take the setup away afterwards.
    if (!c.served) fs::remove(site_.path() + kSetup);
    prompter().answers.push_back(PromptReply::Yes);
    EXPECT_EQ(CheckForUpdates(session(), Server(), 1234), UpdateOutcome::Stay) << c.name;
    ASSERT_EQ(prompter().asked.size(), 2u) << c.name;
    EXPECT_EQ(prompter().asked[1].Kind, PromptKind::Error) << c.name;
    EXPECT_NE(prompter().asked[1].Text.find("Could not download Build 1300"), std::string::npos) << c.name;
    // Nothing may be left under the final name, where it could pass for a complete setup.
    EXPECT_FALSE(fs::exists(home("updates/setup1300"))) << c.name;
  }
  EXPECT_TRUE(shell().started.empty());
}

TEST_F(UpdateCheck, NoIsNoDownload) {
  Publish("1300");
  prompter().answers.push_back(PromptReply::No);
  EXPECT_EQ(CheckForUpdates(session(), Server(), 1234), UpdateOutcome::Stay);
  EXPECT_FALSE(fs::exists(home("updates")));
}

TEST_F(UpdateCheck, AServerWithoutATrustedCertificateIsNotAsked) {
  Publish("1300");
  UpdateServer untrusted = Server();
  untrusted.CaFile.clear();  // the system's authorities do not know the test's certificate
  // The Yes is queued so that a download, if one were offered, would be accepted. Stay then shows
  // that the check ended before the question.
  prompter().answers.push_back(PromptReply::Yes);
  EXPECT_EQ(CheckForUpdates(session(), untrusted, 1234), UpdateOutcome::Stay);
  EXPECT_NE(Only().find("Could not find the information file"), std::string::npos);
  // The prompt gives the general message; the certificate as the cause is found in the log's
  // status text.
  EXPECT_NE(rt().log.StatusText.find("certificate"), std::string::npos) << rt().log.StatusText;
}

// With a default UpdateServer there is no port of a real server to name, so the message falls back
// to 466, the port UpdateLocationFor gives the default brand.
TEST_F(ConsoleTest, WithoutAnUpdateHostTheBrandsPortIsNamed) {
  EXPECT_EQ(CheckForUpdates(session(), UpdateServer{}, 1), UpdateOutcome::Stay);
  ASSERT_EQ(prompter().asked.size(), 1u);
  EXPECT_EQ(prompter().asked[0].Text,
            "Could not find the information file for the current build\r\non the update server on port "
            "466.\r\n\r\nPlease contact support!");
}

TEST_F(ConsoleTest, RemoteSupportStartsTheBrandsProgramWhenAsked) {
  // No answer is queued for this first call, so the question is asked but nothing is started.
  StartRemoteSupport(session());
  EXPECT_EQ(prompter().asked.at(0).Text, "Start Remote Support?");
  EXPECT_TRUE(shell().started.empty());
  prompter().answers.push_back(PromptReply::Yes);
  StartRemoteSupport(session());
  // The empty brackets mean that no working folder is passed.
  EXPECT_EQ(shell().started, std::vector<std::string>{home("scrivaneSupport") + " (in )"});
}

}  // namespace
}  // namespace zorv::test
