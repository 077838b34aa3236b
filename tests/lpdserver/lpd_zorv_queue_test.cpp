// A routed job through the real ZORV queues: the LPD server prints to the
// port program, which hands the routing fields to the job process, but only
// for jobs of the LPD server's own account.
#include <cups/cups.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <pwd.h>
#include <thread>

#include "common/folder_names.h"
#include "lpdserver/lpd_printing.h"
#include "lpdserver/lpd_server.h"
#include "lpdserver/lpd_test_client.h"
#include "peers/private_cupsd.h"
#include "test_support.h"

namespace zorv::lpd {
namespace {

namespace fs = std::filesystem;

std::string ThisUser() {
  const passwd* pw = ::getpwuid(::geteuid());
  return pw ? pw->pw_name : "";
}

TEST(LpdOnZorvQueues, RoutedFieldsReachTheJobProcessOnlyFromTheServersAccount) {
  if (::geteuid() != 0) GTEST_SKIP() << "a private cupsd with a root backend needs root";
  const char* backend = "/usr/lib/cups/backend/lpd";
  if (!fs::exists(backend)) GTEST_SKIP() << "the CUPS lpd backend is not installed";
  test::TempFolder home, lpdHome, docs;
  const std::string settings = "SCRIVANEZORV_HOME='" + home.path() + "' '" + test::BinPath("zorvtool") +
                               "' settings set LogLevel.Value 5 >/dev/null";
  ASSERT_EQ(std::system(settings.c_str()), 0);
  for (const auto& e : fs::recursive_directory_iterator(home.path())) ASSERT_EQ(lchown(e.path().c_str(), 7, 7), 0);
  ASSERT_EQ(chown(home.path().c_str(), 7, 7), 0);  // lp
  test::PrivateCupsd cupsd({{"zorv", test::BinPath("zorvgs/redrun")}},
                           {{"SCRIVANEZORV_HOME", home.path()},
                            {"SCRIVANEZORV_PROGRAM", test::BinPath("scrivanezorv")},
                            {"ZORV_LPD_ACCOUNT", ThisUser()}});
  ASSERT_EQ(cupsd.failure(), "");
  for (int i = 1; i <= 10; ++i) {
    char q[64];
    std::snprintf(q, sizeof q, "ScrivaneZORVThread%02d", i);
    const std::string p = std::string("lpadmin -p ") + q;
    ASSERT_EQ(cupsd.RunShell(p + " -v zorv:/ScrivaneZORV -m raw -o printer-error-policy=abort-job >/dev/null 2>&1"), 0);
    ASSERT_EQ(cupsd.RunShell(p + " -c ScrivaneZORV >/dev/null 2>&1"), 0);
    ASSERT_EQ(cupsd.RunShell(p + " -E >/dev/null 2>&1"), 0);
  }
  ASSERT_EQ(cupsd.RunShell("cupsenable ScrivaneZORV"), 0);
  ASSERT_EQ(cupsd.RunShell("cupsaccept ScrivaneZORV"), 0);

  LpdAccount account;
  account.GUID = "Q";
  account.FORMNUMBER = "07";
  account.DOCUMENTDIRECTORY = "sales";
  test::WriteFile(lpdHome.file(std::string(names::LpdSettingsFileName)), "[Listener]\nPort=0\nAddress=127.0.0.1\n");
  test::WriteFile(lpdHome.file(std::string(names::LpdAccountsFileName)), LpdAccountsText({account}));
  LpdServer server(nullptr, lpdHome.path());
  const Outcome started = server.Start();
  ASSERT_FALSE(started.failed()) << started.Failure;

  const std::string doc = docs.file("doc.ps");
  test::WriteFile(doc, "%!PS-Adobe-3.0\n%%Title: ignored\n%%EndComments\nshowpage\n");
  const std::string command = "DEVICE_URI='lpd://127.0.0.1:" + std::to_string(server.Port()) + "/Q?reserve=none' " +
                              backend + " 7 alice 'Invoice 42' 1 '' " + doc + " >/dev/null 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0);
  ASSERT_TRUE(test::WaitUntil([&] { return server.Accounts().Find("Q")->DOCUMENTS == 1; }, std::chrono::seconds(20)));

  // The same option from another CUPS user: the job keeps its own user and title.
  bool sent = false;
  std::thread other([&] {
    cupsSetUser("mallory");  // for this thread only
    sent = !PrintRawJob("ScrivaneZORV", "Sneaky", doc, RoutedFields{"h", "eve", "09", "secret", "Routed", "2"}).failed();
  });
  other.join();
  EXPECT_TRUE(sent);
  // A local user's title that looks routed is only a title: the job lands
  // in the sender's own tray.
  const std::string marked = "\xC3\xBEpc\xC3\xBEvictim\xC3\xBE" "01 EN\xC3\xBE\xC3\xBEt\xC3\xBE" "999\xC3\xBE";
  ASSERT_EQ(cupsd.RunShell("lp -U trudy -d ScrivaneZORVThread03 -t '" + marked + "' '" + doc + "' >/dev/null"), 0);
  ASSERT_TRUE(cupsd.WaitIdle(60000));
  EXPECT_TRUE(fs::exists(home.path() + "/userdata/trudy/Output Tray/Output.pdf"));
  EXPECT_FALSE(fs::exists(home.path() + "/userdata/victim"));
  const std::string log = test::ReadFile(home.path() + "/zorvlog/log.txt");
  EXPECT_NE(log.find("redmon_user : alice"), std::string::npos) << log;
  EXPECT_NE(log.find("redmon_formnumber : 07 "), std::string::npos) << log;
  EXPECT_NE(log.find("redmon_queue_directory : sales"), std::string::npos) << log;
  EXPECT_NE(log.find("redmon_docname : Invoice 42"), std::string::npos) << log;
  EXPECT_NE(log.find("Processing \"Sneaky\" from \"mallory\""), std::string::npos) << log;
  EXPECT_EQ(log.find("redmon_user : eve"), std::string::npos) << log;
  EXPECT_NE(log.find("Processing \"" + marked + "\" from \"trudy\""), std::string::npos) << log;
  EXPECT_EQ(log.find("redmon_user : victim"), std::string::npos) << log;
}

}  // namespace
}  // namespace zorv::lpd
