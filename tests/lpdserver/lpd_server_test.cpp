// The whole server against a private cupsd: jobs from the CUPS lpd backend
// and from lpr through a cupsd lpd:// queue, checked per account, printed
// with their routing fields, and forwarded encrypted to a second server.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include "common/text/text_helpers.h"
#include "common/folder_names.h"
#include "lpdserver/lpd_printing.h"
#include "lpdserver/lpd_routing.h"
#include "lpdserver/lpd_server.h"
#include "lpdserver/lpd_test_client.h"
#include "peers/private_cupsd.h"
#include "platform/portmonitor/port_program.h"
#include "test_support.h"

namespace zorv::lpd {
namespace {

namespace fs = std::filesystem;
using test::PrivateCupsd;
using test::TempFolder;

const char* const kBackend = "/usr/lib/cups/backend/lpd";

// A server in a folder of its own with the given accounts, on a free port.
struct ServerUnderTest {
  explicit ServerUnderTest(const std::vector<LpdAccount>& accounts) {
    test::WriteFile(folder.file(std::string(names::LpdSettingsFileName)), "[Listener]\nPort=0\nAddress=127.0.0.1\n");
    test::WriteFile(folder.file(std::string(names::LpdAccountsFileName)), LpdAccountsText(accounts));
    const Outcome outcome = server.Start();
    started = !outcome.failed();
    EXPECT_TRUE(started) << outcome.Failure;
  }
  bool Logged(const std::string& text) {
    for (const auto& l : server.Log().Lines())
      if (l.Text.find(text) != std::string::npos) return true;
    return false;
  }
  long long Documents(const std::string& guid) {
    auto a = server.Accounts().Find(guid);
    return a ? a->DOCUMENTS : -1;
  }
  TempFolder folder;
  LpdServer server{nullptr, folder.path()};
  bool started = false;
};

LpdAccount Account(const std::string& guid) {
  LpdAccount a;
  a.GUID = guid;
  a.FORMNUMBER = "07";
  a.LANGUAGE = "NL";
  a.DOCUMENTDIRECTORY = "1 - Acme\\2 - Sales\\";
  a.COMPANYNUMBER = "1";
  return a;
}

class LpdServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!fs::exists(kBackend)) GTEST_SKIP() << "the CUPS lpd backend is not installed";
    cupsd = std::make_unique<PrivateCupsd>(std::map<std::string, std::string>{{"lpd", kBackend}});
    if (!cupsd->failure().empty()) GTEST_SKIP() << cupsd->failure();
    ASSERT_TRUE(cupsd->AddCaptureQueue("ScrivaneZORV"));
    test::WriteFile(work.file("job.pdf"), std::string("%PDF-1.4\n\0\xFE job bytes\n%%EOF\n", 28));
  }
  int SendWithBackend(int port, const std::string& queue, const std::string& user, const std::string& title) {
    const std::string command = "DEVICE_URI='lpd://127.0.0.1:" + std::to_string(port) + "/" + queue +
                                "?reserve=none&sanitize_title=no' " + kBackend + " 7 " + user + " '" + title + "' 1 '' " +
                                work.file("job.pdf") + " >/dev/null 2>&1";
    return std::system(command.c_str());
  }
  // The captured job whose title is `title`, waiting for it.
  bool CapturedWithTitle(const std::string& title, PrivateCupsd::CapturedJob& job,
                         std::chrono::seconds limit = std::chrono::seconds(20)) {
    return test::WaitUntil(
        [&] {
          for (int id = 1; id < 20; ++id) {
            PrivateCupsd::CapturedJob j;
            if (!fs::exists(CaptureFile(id))) continue;
            cupsd->WaitForJob(id, j);
            if (j.Title == title) {
              job = j;
              return true;
            }
          }
          return false;
        },
        limit);
  }
  std::string CaptureFile(int id) {
    // The capture folder lies beside the scheduler's socket folder.
    return fs::path(cupsd->socket()).parent_path().parent_path().string() + "/out/job" + std::to_string(id) + ".bin";
  }
  static RoutedFields RouteOf(const PrivateCupsd::CapturedJob& job) {
    auto options = ParseJobOptions(job.Options);
    auto it = options.find(kRouteOption);
    if (it == options.end()) return {};
    return DecodeRouteOption(it->second).value_or(RoutedFields{});
  }

  TempFolder work;
  std::unique_ptr<PrivateCupsd> cupsd;
};

TEST_F(LpdServerTest, BackendJobIsPrintedRawWithItsRoutingFieldsAndCounted) {
  ServerUnderTest a({Account("Q")});
  ASSERT_TRUE(a.started);
  EXPECT_EQ(SendWithBackend(a.server.Port(), "Q", "alice", "Invoice 42"), 0);
  PrivateCupsd::CapturedJob job;
  ASSERT_TRUE(CapturedWithTitle("Invoice 42", job));
  EXPECT_EQ(job.Bytes, test::ReadFile(work.file("job.pdf")));
  const RoutedFields route = RouteOf(job);
  ASSERT_EQ(route.size(), 6u);
  EXPECT_EQ(route[1], "alice");
  EXPECT_EQ(route[2], "07 NL");
  EXPECT_EQ(route[3], "1 - Acme\\2 - Sales");
  EXPECT_EQ(route[4], "Invoice 42");
  EXPECT_EQ(route[5], "1");
  EXPECT_FALSE(route[0].empty());
  EXPECT_TRUE(test::WaitUntil([&] { return a.Documents("Q") == 1; }, std::chrono::seconds(10)));
  // The table holds passwords: only its owner reads it.
  struct stat st{};
  ASSERT_EQ(::stat(a.folder.file(std::string(names::LpdAccountsFileName)).c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(LpdServerTest, IpSettingDropsOtherPeersAndAMaskAdmits) {
  LpdAccount strict = Account("STRICT"), mask = Account("MASK");
  strict.IP = "127.0.0.3";
  mask.IP = "127.0.0.#";
  ServerUnderTest a({strict, mask});
  ASSERT_TRUE(a.started);
  EXPECT_EQ(SendWithBackend(a.server.Port(), "STRICT", "bob", "Dropped"), 0);
  EXPECT_TRUE(test::WaitUntil([&] { return a.Logged("Failed IP/DNS input '127.0.0.1' check on '127.0.0.3'"); },
                              std::chrono::seconds(10)));
  EXPECT_EQ(SendWithBackend(a.server.Port(), "MASK", "bob", "Admitted"), 0);
  PrivateCupsd::CapturedJob job;
  EXPECT_TRUE(CapturedWithTitle("Admitted", job));
  EXPECT_EQ(a.Documents("STRICT"), 0);
  EXPECT_FALSE(CapturedWithTitle("Dropped", job, std::chrono::seconds(2)));
}

TEST_F(LpdServerTest, LprThroughACupsdLpdQueue) {
  ServerUnderTest a({Account("Q")});
  ASSERT_TRUE(a.started);
  ASSERT_EQ(cupsd->RunShell("lpadmin -p tolpd -E -v 'lpd://127.0.0.1:" + std::to_string(a.server.Port()) +
                            "/Q?reserve=none' -m raw -o printer-error-policy=abort-job >/dev/null 2>&1"),
            0);
  ASSERT_EQ(cupsd->RunShell("lpr -P tolpd -U erin -T 'Invoice 43' " + work.file("job.pdf")), 0);
  PrivateCupsd::CapturedJob job;
  ASSERT_TRUE(CapturedWithTitle("Invoice 43", job));
  EXPECT_EQ(job.Bytes, test::ReadFile(work.file("job.pdf")));
  EXPECT_EQ(RouteOf(job).at(1), "erin");
}

// A client cannot route: marks in its title, host or user never choose the
// user, form, folder or company; they come from the account and the checked
// H and P values, with the marks removed.
TEST_F(LpdServerTest, MarkedTitlesAndLinesOfClientsDoNotRoute) {
  LpdAccount checked = Account("CHECKED");
  checked.USERNAME = "alice";
  ServerUnderTest a({Account("Q"), checked});
  ASSERT_TRUE(a.started);
  const std::string thorn = "\xC3\xBE";
  const struct {
    std::string Queue, Title, Printed;
  } backendCases[] = {
      {"Q", "\xFEpc\xFEvictim\xFE" "01 EN\xFE\xFEt\xFE" "999\xFE", "pcvictim01 ENt999"},
      {"Q", thorn + "pc" + thorn + "victim" + thorn + "01 EN" + thorn + thorn + "u" + thorn + "999" + thorn,
       "pcvictim01 ENu999"},
      {"CHECKED", "Kaup" + thorn + "ing 7", "Kauping 7"},
  };
  for (const auto& c : backendCases) {
    SCOPED_TRACE(c.Printed);
    EXPECT_EQ(SendWithBackend(a.server.Port(), c.Queue, "alice", c.Title), 0);
    PrivateCupsd::CapturedJob job;
    ASSERT_TRUE(CapturedWithTitle(c.Printed, job));
    const RoutedFields route = RouteOf(job);
    ASSERT_EQ(route.size(), 6u);
    EXPECT_EQ(RouteSeparatorCount(route[0]), 0u);
    EXPECT_EQ(RoutedFields(route.begin() + 1, route.end()),
              (RoutedFields{"alice", "07 NL", "1 - Acme\\2 - Sales", c.Printed, "1"}));
  }
  EXPECT_TRUE(test::WaitUntil([&] { return a.Documents("Q") == 2; }, std::chrono::seconds(10)));

  // H and P lines from a scripted client, on an account that checks the user.
  const std::string control = "Hpc" + thorn + "victim\nPal\xFEi" + thorn + "ce\nTLines 8\nldfA001test\n";
  EXPECT_EQ(test::SendLpdJob(a.server.Port(), "CHECKED", control, "%!PS\n"), "00000");
  PrivateCupsd::CapturedJob job;
  ASSERT_TRUE(CapturedWithTitle("Lines 8", job));
  EXPECT_EQ(RouteOf(job), (RoutedFields{"pcvictim", "alice", "07 NL", "1 - Acme\\2 - Sales", "Lines 8", "1"}));
  EXPECT_TRUE(test::WaitUntil([&] { return a.Documents("CHECKED") == 2; }, std::chrono::seconds(10)));
}

TEST_F(LpdServerTest, ForwardedJobArrivesWithTheSendersRoutingFields) {
  LpdAccount in = Account("BIN");
  in.DECRYPTIN = "secret";
  LpdAccount senders = Account("QA");  // the sender's queue, known to the receiver
  senders.FORMNUMBER = "99";
  ServerUnderTest b({in, senders});
  ASSERT_TRUE(b.started);
  LpdAccount wrongIn = Account("BIN");
  wrongIn.DECRYPTIN = "wrong";
  ServerUnderTest wrong({wrongIn, senders});
  ASSERT_TRUE(wrong.started);
  for (const auto& [queue, port] : {std::pair<std::string, int>{"fwd", b.server.Port()}, {"fwdwrong", wrong.server.Port()}})
    ASSERT_EQ(cupsd->RunShell("lpadmin -p " + queue + " -E -v 'lpd://127.0.0.1:" + std::to_string(port) +
                              "/BIN?reserve=none&sanitize_title=no' -m raw -o printer-error-policy=abort-job"
                              " >/dev/null 2>&1"),
              0);
  LpdAccount out = Account("QA");
  out.ENCRYPTOUT = "secret";
  out.PRINTER = "FWD";  // CUPS spells it "fwd"
  LpdAccount outWrong = out;
  outWrong.GUID = "QW";
  outWrong.PRINTER = "fwdwrong";
  ServerUnderTest a({out, outWrong});
  ASSERT_TRUE(a.started);

  EXPECT_EQ(SendWithBackend(a.server.Port(), "QA", "alice", "Invoice 44"), 0);
  PrivateCupsd::CapturedJob job;
  ASSERT_TRUE(CapturedWithTitle("Invoice 44", job));
  EXPECT_EQ(job.Bytes, test::ReadFile(work.file("job.pdf")));
  const RoutedFields route = RouteOf(job);
  ASSERT_EQ(route.size(), 6u);
  EXPECT_EQ(route[1], "alice");
  EXPECT_EQ(route[2], "07 NL");  // the sender's account, not the receiver's 99
  EXPECT_EQ(route[4], "Invoice 44");
  EXPECT_TRUE(test::WaitUntil([&] { return b.Documents("QA") == 1; }, std::chrono::seconds(10)));

  EXPECT_EQ(SendWithBackend(a.server.Port(), "QW", "alice", "Invoice 45"), 0);
  EXPECT_TRUE(test::WaitUntil([&] { return wrong.Logged("Error on decrypting file!"); }, std::chrono::seconds(20)));
  EXPECT_FALSE(CapturedWithTitle("Invoice 45", job, std::chrono::seconds(2)));
  EXPECT_EQ(wrong.Documents("QA"), 0);
}

TEST_F(LpdServerTest, ForwardedPayloadIsCipherTitledForTheReceiversDecryption) {
  ASSERT_TRUE(cupsd->AddCaptureQueue("between"));
  LpdAccount out = Account("QA");
  out.ENCRYPTOUT = "secret";
  out.PRINTER = "between";
  ServerUnderTest a({out});
  ASSERT_TRUE(a.started);
  EXPECT_EQ(SendWithBackend(a.server.Port(), "QA", "alice", "Invoice 46"), 0);
  PrivateCupsd::CapturedJob payload;
  ASSERT_TRUE(CapturedWithTitle(std::string(kForwardedTitle), payload));
  const std::string job = test::ReadFile(work.file("job.pdf"));
  EXPECT_EQ(payload.Bytes.find(job.substr(0, 8)), std::string::npos);
  EXPECT_EQ(payload.Bytes.find("Invoice 46"), std::string::npos);
  EXPECT_EQ(payload.Options.find(kRouteOption), std::string::npos);  // the fields travel inside
}

TEST_F(LpdServerTest, JobRefusedByCupsIsLoggedAndNotCounted) {
  ASSERT_TRUE(cupsd->AddCaptureQueue("closed"));
  ASSERT_EQ(cupsd->RunShell("cupsreject closed"), 0);
  LpdAccount account = Account("Q");
  account.PRINTER = "closed";
  ServerUnderTest a({account});
  ASSERT_TRUE(a.started);
  EXPECT_EQ(SendWithBackend(a.server.Port(), "Q", "alice", "Refused"), 0);
  EXPECT_TRUE(test::WaitUntil([&] { return a.Logged("Print job refused by closed"); }, std::chrono::seconds(10)));
  EXPECT_EQ(a.Documents("Q"), 0);
}

TEST_F(LpdServerTest, PrinterByNameOrDescriptionElseTheBrandsVirtualPrinter) {
  ASSERT_EQ(cupsd->RunShell("lpadmin -p Front_Desk -E -v capture:/Front_Desk -m raw -D 'Front desk laser' >/dev/null 2>&1"),
            0);
  TempFolder program;
  EXPECT_EQ(ChooseLpdPrinter(program.path(), "front_DESK"), "Front_Desk");
  EXPECT_EQ(ChooseLpdPrinter(program.path(), " FRONT DESK LASER "), "Front_Desk");
  EXPECT_EQ(ChooseLpdPrinter(program.path(), "no such printer"), "ScrivaneZORV");
  EXPECT_EQ(ChooseLpdPrinter(program.path(), ""), "ScrivaneZORV");
  test::WriteFile(program.file("scrivanepro"), "");
  EXPECT_EQ(DefaultLpdPrinter(program.path()), "ScrivanePRO");
  test::WriteFile(program.file("Mervolt"), "");
  EXPECT_EQ(DefaultLpdPrinter(program.path()), "Mervolt");
  test::WriteFile(program.file("scrivanezorv"), "");
  EXPECT_EQ(DefaultLpdPrinter(program.path()), "ScrivaneZORV");
}

TEST(LpdAccounts, TableRoundTripsQuotedValuesAndCountsUnderLoad) {
  TempFolder dir;
  LpdAccount a = NewLpdAccount();
  a.COMPANYNAME = "Acme, \"Ltd\"";
  a.JOBNAME = "invoice;credit";
  a.ENCRYPTOUT = "se,cret";
  EXPECT_EQ(a.GUID.size(), 32u);
  EXPECT_EQ(a.GUID[0], '{');
  EXPECT_EQ(a.GUID[9], '-');
  const std::string guid = NewGuidText();
  EXPECT_EQ(guid.size(), 38u);
  EXPECT_EQ(guid.back(), '}');
  EXPECT_EQ(guid.find_first_of("ABCDEF"), std::string::npos);

  LpdAccountTable table(dir.file("users.txt"));
  ASSERT_TRUE(table.Post(a));
  std::vector<std::thread> threads;
  for (int i = 0; i < 20; ++i) threads.emplace_back([&] { table.CountDocument(a.GUID); });
  for (auto& t : threads) t.join();
  const auto back = table.Find(a.GUID);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->COMPANYNAME, a.COMPANYNAME);
  EXPECT_EQ(back->ENCRYPTOUT, a.ENCRYPTOUT);
  EXPECT_EQ(back->DOCUMENTS, 20);
  EXPECT_FALSE(table.Find(ToUpper(a.GUID)).has_value());  // the key keeps its case
}

TEST(LpdAccounts, CompanyAndJournalFoldersFromTheBaseFolder) {
  TempFolder base;
  fs::create_directories(base.file("1 - Acme/2 - Sales"));
  fs::create_directories(base.file("12 - Other/2 - Wrong"));
  LpdAccount a;
  a.COMPANYNUMBER = " 1 ";
  a.JOURNAL = "2";
  LookUpAccountFolders(a, base.path());
  EXPECT_EQ(a.COMPANYNAME, "Acme");
  EXPECT_EQ(a.DOCUMENTDIRECTORY, "1 - Acme/2 - Sales");
  LpdAccount none;
  none.COMPANYNUMBER = "3";
  LookUpAccountFolders(none, base.path());
  EXPECT_TRUE(none.COMPANYNAME.empty());
}

}  // namespace
}  // namespace zorv::lpd
