// The gateway's poll against a real SMTP server (aiosmtpd on loopback), and
// the program ScrivaneT37 itself.
#include "faxgateway/fax_gateway.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <filesystem>
#include <thread>

#include "common/process/process_runner.h"
#include "common/text/text_helpers.h"
#include "peers/mail_parser.h"
#include "peers/smtp_peer.h"
#include "test_support.h"

namespace zorv::faxgateway {
namespace {

namespace fs = std::filesystem;
using faxqueue::Clock;

// The in-process tests drive a FaxGateway over a queue folder in a temporary home and judge it
// from outside: by what the SMTP peer received, what is still queued, and what the report
// callbacks collected. Submit puts a job into the queue, Settings points at the peer's port, Make
// joins both into a gateway, and ForwardQueuedFaxes runs one poll and returns how many faxes it
// mailed. Gateways made within one test share home and queue, which is how a restart is played.
// The last two tests start ScrivaneT37 as a child process instead, with its settings in an ini
// file below the same home.
class Gateway : public ::testing::Test {
 protected:
  // Must stay the first member: members are built in declaration order, and the initialisers of
  // queue and image call home.file().
  test::TempFolder home;
  std::string queue = home.file("zorvfaxqueue");
  std::string image = home.file("page.tif");
  // Each entry is the icon number, a blank and the text, so a test can tell the outcome by its
  // start: "55 " for a sent fax, "84 " for a failed one.
  std::vector<std::string> logLines;
  std::vector<std::string> statusTexts;
  // The gateway's clock runs this far ahead of the real one.
  std::chrono::seconds ahead{0};

  // The literal is split because a hex escape takes in every hex digit that follows: written in
  // one piece, the f and a of "fax" would become part of \x01.
  void SetUp() override { test::WriteFile(image, "II*\x01" "fax image"); }

  // Queues one job with the test image and returns its id. An empty id means the queue refused the
  // job; that fails the test but does not end it. The job is submitted at the real time, not at
  // the gateway's shifted one. The number is repeated in the subject, so that a mail can be traced
  // to its job.
  std::string Submit(const std::string& number, int priority, int scheduleType = faxqueue::ScheduleNow,
                     std::optional<Clock::time_point> at = std::nullopt) {
    faxqueue::FaxJob job;
    job.RecipientNumber = number;
    job.Priority = priority;
    job.Subject = "Invoice " + number;
    job.Sender.Email = "alice@example.com";
    job.Sender.Company = "Acme";
    job.ScheduleType = scheduleType;
    job.ScheduleTime = at;
    std::string error;
    const std::string id = faxqueue::SubmitFaxJob(queue, job, image, Clock::now(), error);
    EXPECT_FALSE(id.empty()) << error;
    return id;
  }

  GatewaySettings Settings(int port) {
    GatewaySettings s;
    s.EmailAddressTo = "%faxnumber%@fax.example.com";
    s.EmailAddressFrom = "gateway@example.com";
    s.EmailSubject = "Fax %subject%";
    s.EmailBody = "Fax for %fax%";
    s.Numbers.DefaultCountryCode = "31";
    s.SmtpHost = "127.0.0.1";
    s.SmtpPort = port;
    return s;
  }

  // A queue without a List function counts as not given and is replaced by the folder queue; a
  // test that wants one operation to behave differently passes its own. The callbacks and the
  // clock capture this, so the gateway must not outlive the fixture.
  FaxGateway Make(const GatewaySettings& settings, GatewayQueue q = {}) {
    if (!q.List) q = FolderQueue(queue);
    GatewayReport report;
    report.LogLine = [this](int icon, const std::string& text) { logLines.push_back(std::to_string(icon) + " " + text); };
    report.Status = [this](const std::string& text) { statusTexts.push_back(text); };
    // The clock adds ahead at every call, so a test can move the time of a gateway that already
    // exists.
    return FaxGateway(home.path() + "/", settings, q, report, [this] { return Clock::now() + ahead; });
  }

  // Takes the recipient of the nth mail, counted from 1, from the peer's envelope text: what
  // stands between "to " and the end of that line. If the line has no newline the count becomes
  // very large and substr stops at the end of the text. Without a "to " the result is empty and
  // the caller's comparison fails.
  static std::string To(const test::SmtpPeer& smtp, int n) {
    const std::string envelope = smtp.Envelope(n);
    const std::size_t at = envelope.find("to ");
    return at == std::string::npos ? "" : Trim(envelope.substr(at + 3, envelope.find('\n', at) - at - 3));
  }
};

TEST_F(Gateway, MailsEachDueFaxWithItsImageAndEmptiesTheQueue) {
  test::SmtpPeer smtp;
  ASSERT_EQ(smtp.failure(), "");
  Submit("0201234567", 1);
  FaxGateway gateway = Make(Settings(smtp.port()));
  // The log is asked for its last line only when it has one, as back() on an empty vector is
  // undefined.
  EXPECT_EQ(gateway.ForwardQueuedFaxes(), 1) << (logLines.empty() ? "" : logLines.back());
  ASSERT_EQ(smtp.Count(), 1);
  EXPECT_EQ(To(smtp, 1), "+31201234567@fax.example.com");
  const test::ParsedMail mail = test::ParseMail(smtp.Message(1));
  ASSERT_EQ(mail.Failure, "");
  EXPECT_EQ(mail.FromAddress, "alice@example.com") << "the job's sender address is used when valid";
  EXPECT_EQ(mail.Header("Reply-To"), "alice@example.com");
  EXPECT_EQ(mail.Header("Organization"), "Acme");
  // The template "Fax %subject%" with the job's subject "Invoice 0201234567" filled in.
  EXPECT_EQ(mail.Header("Subject"), "Fax Invoice 0201234567");
  // Without this flag the loop would pass on a mail that has no part named document.tif at all.
  bool attached = false;
  for (const test::ParsedPart& part : mail.Parts)
    if (part.FileName == "document.tif") {
      attached = true;
      EXPECT_EQ(part.ContentType, "image/tiff");
      // Equal checksums show that the image came through the mail's encoding byte for byte.
      EXPECT_EQ(part.Md5, test::Md5Of(test::ReadFile(image)));
    }
  EXPECT_TRUE(attached);
  EXPECT_TRUE(faxqueue::ListFaxJobs(queue).empty());
  // The working copy made for the attachment must not stay behind in the home once the mail is
  // out.
  EXPECT_FALSE(fs::exists(home.file("zorvtempfax/document.tif")));
  ASSERT_FALSE(logLines.empty());
  EXPECT_EQ(logLines.back(),
            "55 Fax sent from alice@example.com to +31201234567@fax.example.com for fax number +31201234567 - "
            "subject Fax Invoice 0201234567");
}

TEST_F(Gateway, LogsInWhenAUserIsSet) {
  test::SmtpPeerOptions options;
  options.User = "faxuser";
  options.Password = "Gw-Secret-9";
  test::SmtpPeer smtp(options);
  ASSERT_EQ(smtp.failure(), "");
  Submit("0201234567", 1);
  GatewaySettings settings = Settings(smtp.port());
  // This gateway has no user set, so its poll fails at the server. The fax has to stay queued, or
  // the second gateway would have nothing to mail.
  FaxGateway anonymous = Make(settings);
  EXPECT_EQ(anonymous.ForwardQueuedFaxes(), 0) << "the server wants a login";
  EXPECT_EQ(faxqueue::ListFaxJobs(queue).size(), 1u);
  settings.SmtpUserId = "faxuser";
  settings.SmtpPassword = "Gw-Secret-9";
  FaxGateway gateway = Make(settings);
  EXPECT_EQ(gateway.ForwardQueuedFaxes(), 1) << (logLines.empty() ? "" : logLines.back());
  EXPECT_TRUE(smtp.WaitForCount(1));
  // Covers the lines of both gateways, as they report into the same vector.
  for (const std::string& line : logLines) EXPECT_EQ(line.find("Gw-Secret-9"), std::string::npos) << line;
}

TEST_F(Gateway, ServerDownKeepsFaxesQueuedUntilItIsBackThenMailsThemOnce) {
  // Nothing listens on this port at first. The peer is started on the same port later, so one
  // gateway lives through the outage with unchanged settings.
  const int port = test::FreeTcpPort();
  Submit("0201111111", 0);
  Submit("0202222222", 2);
  // Two hours away and so not due in the polls at the real time, which is why only two failures
  // are expected for three queued faxes.
  Submit("0203333333", 1, faxqueue::ScheduleAtTime, Clock::now() + std::chrono::hours(2));
  FaxGateway gateway = Make(Settings(port));
  EXPECT_EQ(gateway.ForwardQueuedFaxes(), 0);
  EXPECT_EQ(faxqueue::ListFaxJobs(queue).size(), 3u);
  ASSERT_FALSE(statusTexts.empty());
  // rfind with position 0 can match only at the start, so this checks the prefix.
  EXPECT_EQ(statusTexts.back().rfind("Error: ", 0), 0u) << statusTexts.back();
  std::size_t failures = 0;
  for (const std::string& line : logLines) failures += StartsWith(line, "84 ") ? 1 : 0;
  EXPECT_EQ(failures, 2u) << "each due fax was tried: one failure holds back no other";

  test::SmtpPeer smtp({}, port);
  ASSERT_EQ(smtp.failure(), "");
  // The same gateway object tries again: the failed attempts must not have marked the two faxes as
  // done.
  EXPECT_EQ(gateway.ForwardQueuedFaxes(), 2);
  ASSERT_TRUE(smtp.WaitForCount(2));
  EXPECT_EQ(To(smtp, 1), "+31202222222@fax.example.com") << "priority 2 goes first";
  EXPECT_EQ(To(smtp, 2), "+31201111111@fax.example.com");
  EXPECT_EQ(gateway.ForwardQueuedFaxes(), 0) << "nothing is mailed twice";
  EXPECT_EQ(smtp.Count(), 2);
  const auto left = faxqueue::ListFaxJobs(queue);
  ASSERT_EQ(left.size(), 1u);
  EXPECT_EQ(left[0].RecipientNumber, "0203333333") << "the fax for later waits for its time";

  // Three hours ahead is past the two-hour schedule, so the last fax falls due without any
  // waiting.
  ahead = std::chrono::hours(3);
  EXPECT_EQ(gateway.ForwardQueuedFaxes(), 1);
  EXPECT_TRUE(faxqueue::ListFaxJobs(queue).empty());
}

TEST_F(Gateway, MailedFaxThatStaysQueuedIsNotMailedAgain) {
  test::SmtpPeer smtp;
  ASSERT_EQ(smtp.failure(), "");
  Submit("0201234567", 1);
  GatewayQueue q = FolderQueue(queue);
  bool cancelWorks = false;
  // Keeps the real Cancel before it is replaced; calling q.Cancel inside the lambda would end in
  // the lambda itself.
  const auto cancel = q.Cancel;
  // Captures by reference, so the copies of q held by the gateways see cancelWorks change later.
  // Both captured variables are declared before the gateways and outlive them.
  q.Cancel = [&](const std::string& id) {
    if (cancelWorks) return cancel(id);
    return Outcome::Failed("permission denied");
  };
  {
    // The inner block destroys this gateway before the next one is made, so the two never share
    // the queue at the same time.
    FaxGateway gateway = Make(Settings(smtp.port()), q);
    EXPECT_EQ(gateway.ForwardQueuedFaxes(), 1);
    EXPECT_EQ(gateway.ForwardQueuedFaxes(), 0);
  }
  // Nor by the next gateway started.
  FaxGateway next = Make(Settings(smtp.port()), q);
  // The new object has no memory of the first poll. That the fax was mailed must therefore have
  // been kept outside the gateway object, or this poll would mail it again.
  EXPECT_EQ(next.ForwardQueuedFaxes(), 0);
  EXPECT_EQ(smtp.Count(), 1);
  EXPECT_EQ(faxqueue::ListFaxJobs(queue).size(), 1u);
  cancelWorks = true;
  // Clearing out the leftover entry does not count as a mailed fax, so the result is still 0.
  EXPECT_EQ(next.ForwardQueuedFaxes(), 0);
  EXPECT_TRUE(faxqueue::ListFaxJobs(queue).empty()) << "its queue entry goes once it can";
  EXPECT_EQ(smtp.Count(), 1);
}

// A message the server refuses once it has all of it is not the server's:
// the fax stays queued and goes with the next poll.
TEST_F(Gateway, FaxRefusedAtTheEndOfItsDataIsMailedByTheNextPoll) {
  test::SmtpPeerOptions options;
  // The peer turns down just the first message, so the first poll fails and the second can succeed
  // against the same server.
  options.RefuseFirstData = 1;
  test::SmtpPeer smtp(options);
  ASSERT_EQ(smtp.failure(), "");
  Submit("0201234567", 1);
  FaxGateway gateway = Make(Settings(smtp.port()));
  EXPECT_EQ(gateway.ForwardQueuedFaxes(), 0);
  EXPECT_EQ(smtp.Refused(), 1);
  EXPECT_EQ(faxqueue::ListFaxJobs(queue).size(), 1u);
  ASSERT_FALSE(logLines.empty());
  EXPECT_NE(logLines.back().find(" not sent: "), std::string::npos) << logLines.back();
  // Nor does a restart take it for mailed.
  FaxGateway next = Make(Settings(smtp.port()));
  EXPECT_EQ(next.ForwardQueuedFaxes(), 1) << logLines.back();
  EXPECT_EQ(smtp.Count(), 1);
  EXPECT_TRUE(faxqueue::ListFaxJobs(queue).empty());
}

// The program: one instance, mails a queued fax, never shows its password.
TEST_F(Gateway, ProgramMailsQueuedFaxesAndRunsOnce) {
  test::SmtpPeerOptions options;
  options.User = "faxuser";
  options.Password = "Gw-Secret-9";
  test::SmtpPeer smtp(options);
  ASSERT_EQ(smtp.failure(), "");
  // The password goes in as clear text; the end of the test reads this file again and expects the
  // clear text to be gone.
  test::WriteFile(home.file("zorvdata/ScrivaneT37.ini"),
                  "[TForm1]\r\nT37EmailAddressTo_Text=%faxnumber%@fax.example.com\r\n"
                  "T37DefaultCountryCode_Text=31\r\nT37SMTPHost_Text=127.0.0.1\r\nT37SMTPPort_Value=" +
                      std::to_string(smtp.port()) +
                      "\r\nT37SMTPUserID_Text=faxuser\r\nT37SMTPPassword_Text=Gw-Secret-9\r\n");
  // The blank in the number must disappear on the way: the recipient checked below is
  // +31201234567.
  Submit("020 1234567", 1);

  ProcessRequest first;
  first.Timeout = std::chrono::seconds(30);
  first.Arguments = {test::BinPath("ScrivaneT37"), "--headless"};
  // Leads the program to the temporary home, where the ini file and the queue folder lie.
  first.Environment = {"SCRIVANEZORV_HOME=" + home.path()};
  std::string error;
  ChildProcess gateway = ChildProcess::Start(first, error);
  ASSERT_TRUE(gateway.started()) << error;
  // Kept in a variable and checked with EXPECT, so that a missing mail does not leave the test
  // before the child is sent SIGTERM and waited for.
  const bool mailed = smtp.WaitForCount(1);
  EXPECT_TRUE(mailed);
  if (mailed) {
    EXPECT_EQ(To(smtp, 1), "+31201234567@fax.example.com");
  }
  // The server can count the mail before the program has removed the job, so the queue gets up to
  // 100 times 50 ms, five seconds, to become empty.
  for (int i = 0; i < 100 && !faxqueue::ListFaxJobs(queue).empty(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_TRUE(faxqueue::ListFaxJobs(queue).empty());

  ProcessRequest second = first;
  // A second gateway that went on polling would run into this limit and be reported as timed out.
  second.Timeout = std::chrono::seconds(10);
  const ProcessResult again = RunProcess(second);
  EXPECT_FALSE(again.TimedOut) << "a second gateway ends at once";
  EXPECT_NE(again.ExitCode, 0);
  EXPECT_NE(again.Errors.find("running already"), std::string::npos) << again.Errors;

  ::kill(gateway.pid(), SIGTERM);
  const ProcessResult ended = gateway.Wait();
  EXPECT_EQ(ended.ExitCode, 0) << "it ends on SIGTERM";
  const std::string output = ended.Output + ended.Errors;
  EXPECT_NE(output.find("Fax sent from"), std::string::npos) << output;
  // Looks through the output of both processes and the settings file as it stands after the run.
  for (const std::string& text :
       {output, again.Output + again.Errors, test::ReadFile(home.file("zorvdata/ScrivaneT37.ini"))})
    EXPECT_EQ(text.find("Gw-Secret-9"), std::string::npos) << text;
}

// ScrivaneT37 killed while the mail server holds its session, then started
// again: a fax the server has kept is not mailed a second time; one it never
// got that far with still goes.
TEST_F(Gateway, ProgramKilledWhileTheServerTakesAFaxMailsItOnce) {
  const struct {
    const char* holdAt;
    // Held at "data" the server already has the message, so it counts 1 when the program is
    // killed; held at "rcpt" no message has arrived and it counts 0.
    int mailsWhenKilled;
  } cases[] = {{"data", 1}, {"rcpt", 0}};
  // Both cases use the same home. Each gets a new peer, whose count starts at 0, and an ini file
  // with that peer's port; the first case must leave the queue empty for the second to find one
  // job.
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("held at ") + c.holdAt);
    test::SmtpPeerOptions options;
    options.HoldFirst = c.holdAt;
    test::SmtpPeer smtp(options);
    ASSERT_EQ(smtp.failure(), "");
    test::WriteFile(home.file("zorvdata/ScrivaneT37.ini"),
                    "[TForm1]\r\nT37EmailAddressTo_Text=%faxnumber%@fax.example.com\r\n"
                    "T37DefaultCountryCode_Text=31\r\nT37SMTPHost_Text=127.0.0.1\r\nT37SMTPPort_Value=" +
                        std::to_string(smtp.port()) + "\r\n");
    Submit("0201234567", 1);

    ProcessRequest request;
    request.Timeout = std::chrono::seconds(60);
    request.Arguments = {test::BinPath("ScrivaneT37"), "--headless"};
    request.Environment = {"SCRIVANEZORV_HOME=" + home.path()};
    std::string error;
    ChildProcess first = ChildProcess::Start(request, error);
    ASSERT_TRUE(first.started()) << error;
    // The result is asserted only after the kill and the Wait, so a failure here leaves no child
    // running.
    const bool held = smtp.WaitForHold();
    ::kill(first.pid(), SIGKILL);
    const ProcessResult killed = first.Wait();
    ASSERT_TRUE(held) << killed.Output << killed.Errors;
    EXPECT_EQ(smtp.Count(), c.mailsWhenKilled);
    ASSERT_EQ(faxqueue::ListFaxJobs(queue).size(), 1u) << "killed before the fax left the queue";

    ChildProcess second = ChildProcess::Start(request, error);
    ASSERT_TRUE(second.started()) << error;
    const bool emptied =
        test::WaitUntil([&] { return faxqueue::ListFaxJobs(queue).empty(); }, std::chrono::seconds(20));
    ::kill(second.pid(), SIGTERM);
    const ProcessResult ended = second.Wait();
    EXPECT_TRUE(emptied) << ended.Output << ended.Errors;
    // Counts the mails of both processes together: at "data" the one mail came from the killed
    // process and the second adds none, at "rcpt" it came from the second.
    EXPECT_EQ(smtp.Count(), 1) << ended.Output << ended.Errors;
    EXPECT_EQ(To(smtp, 1), "+31201234567@fax.example.com");
  }
}

}  // namespace
}  // namespace zorv::faxgateway
