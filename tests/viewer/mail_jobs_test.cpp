// The mail handed to the viewer: the hand-over file as read, the route each
// mail takes, mails opened in the user's mail program (xdg-email with a
// recording mail program) and sent through the user's account (aiosmtpd).
#include "viewer/mail_jobs.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <sstream>

#include "common/prompter.h"
#include "common/shell.h"
#include "delivery/mail/mapi_mail_file.h"
#include "peers/mail_parser.h"
#include "peers/smtp_peer.h"
#include "platform/desktop/mail_composer.h"
#include "test_support.h"
#include "viewer/html_to_text.h"

namespace zorv {
namespace {

namespace fs = std::filesystem;
using test::TempFolder;
using test::WriteFile;
using Kind = MapiMailJob::BodyKind;

// Writes a mail with MapiMailText and reads it back with ReadMapiMail, so both sides of the
// hand-over are held to the same format. The table after it feeds the reader texts the writer
// would not produce.
TEST(ViewerMailFile, SectionsFlagsAndBodiesAsTheHandOverWritesThem) {
  MapiMailContent written;
  written.To = "bob@example.com";
  written.Cc = {"c1@example.com", "", "c2@example.com"};
  written.Subject = "Invoice 42";
  written.Attachments = {"Invoice 42.pdf"};
  written.Type = MapiMailContent::BodyType::Html;
  written.Embedded = {"logo.png"};
  // The body holds lines that look like keywords. The writer adds a space to them, so they no
  // longer match exactly; otherwise "[send]" would turn this stored mail into one to be sent.
  written.Body = "<p>Hello</p>\r\n[send]\r\n[TOO]\r\n\r\nend";
  written.Priority = 0;
  written.ReadReceipt = true;
  const MapiMailJob read = ReadMapiMail(MapiMailText(written));
  EXPECT_EQ(read.To, "bob@example.com");
  EXPECT_EQ(read.Cc, "c1@example.com;c2@example.com") << "a [cc] without value adds nothing";
  EXPECT_EQ(read.Subject, "Invoice 42");
  EXPECT_EQ(read.Attachments, std::vector<std::string>{"Invoice 42.pdf"});
  EXPECT_EQ(read.Embedded, std::vector<std::string>{"logo.png"});
  EXPECT_EQ(read.Kind, Kind::Html);
  EXPECT_EQ(read.Body, "<p>Hello</p>\r\n[send] \r\n[TOO] \r\n\r\nend\r\n") << "tag-like lines stay body";
  EXPECT_FALSE(read.Send) << "written with [store]";
  // The scales run in opposite directions here: priority 0 in the written mail is read as
  // importance 2.
  EXPECT_EQ(read.Importance, 2);
  EXPECT_TRUE(read.ReadReceipt);

  // In [too] and [subject] a later line replaces the earlier one, in [cc] the lines are joined
  // with ";", and in a body they are appended. Lines ending in a bare "\n" are read as well, but
  // the body gets "\r\n".
  const struct {
    std::string text;
    std::string to, cc, subject, body;
    Kind kind;
    bool send;
  } cases[] = {
      // the last To line counts; a line before any keyword is ignored
      {"junk\r\n[too]\r\na@example.com\r\nb@example.com\r\n[subject]\r\nS1\r\nS2\r\n", "b@example.com", "", "S2", "",
       Kind::Text, false},
      // flags leave the section open; HTML wins over RTF
      {"[cc]\r\nx@example.com\r\n[send]\r\ny@example.com\r\n[rtf]\r\nR\r\n[html]\r\nH\r\n", "",
       "x@example.com;y@example.com", "", "R\r\nH\r\n", Kind::Html, true},
      // keywords are exact: upper case is text
      {"[text]\r\n[SEND]\r\n\r\n", "", "", "", "[SEND]\r\n\r\n", Kind::Text, false},
      {"[rtf]\n{\\rtf1 x}\n", "", "", "", "{\\rtf1 x}\r\n", Kind::Rtf, false},
  };
  for (const auto& c : cases) {
    const MapiMailJob job = ReadMapiMail(c.text);
    EXPECT_EQ(job.To, c.to) << c.text;
    EXPECT_EQ(job.Cc, c.cc) << c.text;
    EXPECT_EQ(job.Subject, c.subject) << c.text;
    EXPECT_EQ(job.Body, c.body) << c.text;
    EXPECT_EQ(job.Kind, c.kind) << c.text;
    EXPECT_EQ(job.Send, c.send) << c.text;
  }
}

TEST(ViewerMailFile, OnlyMailableAddressesAndTheRouteEachMailTakes) {
  // Entries are split at ";" and trimmed. The placeholder recipient, the empty entry, "--help" and
  // "x@y" are dropped, so only carol remains.
  EXPECT_EQ(MailableAddresses(" ask.recipient@example.com; carol@example.com ;;--help;x@y"),
            std::vector<std::string>{"carol@example.com"});
  EXPECT_TRUE(MailableAddresses("").empty());

  // The user's own account is used only when address and server are set, and then if the mail asks
  // to be sent or the place is not 1. Without an account even a mail with Send goes to the mail
  // program.
  const struct {
    bool send;
    int place;
    bool account;
    MailRoute route;
  } routes[] = {
      {false, 1, true, MailRoute::MailProgram}, {true, 1, true, MailRoute::OwnAccount},
      {false, 2, true, MailRoute::OwnAccount},  {false, 0, true, MailRoute::OwnAccount},
      {true, 1, false, MailRoute::MailProgram}, {false, 2, false, MailRoute::MailProgram},
  };
  for (const auto& c : routes) {
    Settings s;
    s.setValue(S::PlaceNewEmail_ItemIndex, c.place);
    if (c.account) {
      s.set(S::MailAddress_Text, "alice@example.com");
      s.set(S::SMTPServer_Text, "smtp://mail.example.com:587");
    }
    MapiMailJob job;
    job.Send = c.send;
    EXPECT_EQ(ChooseMailRoute(job, s), c.route) << c.send << " " << c.place << " " << c.account;
  }
  EXPECT_EQ(Settings().value(S::PlaceNewEmail_ItemIndex), 1) << "opening in the mail program is the default";

  // A missing port follows the scheme: 465 for smtps and 587 otherwise. The scheme may be in upper
  // case or absent, and the brackets of an IPv6 address are not part of the host.
  const struct {
    std::string server;
    std::string host;
    int port;
    SmtpProfile profile;
  } servers[] = {
      {"smtps://mail.example.com:465", "mail.example.com", 465, SmtpProfile::ImplicitTls},
      {"smtp://mail.example.com:587", "mail.example.com", 587, SmtpProfile::StartTlsWhenOffered},
      {"SMTPS://mail.example.com", "mail.example.com", 465, SmtpProfile::ImplicitTls},
      {"mail.example.com", "mail.example.com", 587, SmtpProfile::StartTlsWhenOffered},
      {"smtp://[::1]:2525", "::1", 2525, SmtpProfile::StartTlsWhenOffered},
  };
  for (const auto& c : servers) {
    Settings s;
    s.set(S::MailAddress_Text, "alice@example.com");
    s.set(S::SMTPServer_Text, c.server);
    SmtpAccount account;
    std::string from;
    // Stops the test when no account results, as the checks below read the values filled in here.
    ASSERT_TRUE(ViewerSmtpAccount(s, account, from)) << c.server;
    EXPECT_EQ(account.Host, c.host) << c.server;
    EXPECT_EQ(account.Port, c.port) << c.server;
    EXPECT_EQ(account.Profile, c.profile) << c.server;
    EXPECT_EQ(account.User, "alice@example.com") << "a blank user logs in with the address";
    EXPECT_TRUE(account.Tls.VerifyPeer);
  }
}

TEST(ViewerMailFile, HtmlBodiesBecomeTextWithoutEmptyLines) {
  // An opening <p> starts a new line but the closing one does not, so "Row" and the first cell
  // give "Row1". The next table row starts a line of its own, and <hr> becomes 51 dashes.
  EXPECT_EQ(HtmlToText("<html><head><title>T</title></head><BODY>Dear&nbsp;Bob,<br>caf&#233;<p>Row</p>"
                       "<table><tr><td>1</td></tr><tr><td>2</td></tr></table><hr>Bye</body></html>"),
            "Dear Bob,\r\ncafé\r\nRow1\r\n2\r\n" + std::string(51, '-') + "\r\nBye");
  // Only decimal references within range are decoded; hexadecimal, empty and oversized ones stay
  // as they are.
  EXPECT_EQ(DecodeCharRefs("&#65;&#x41;&#;&#9999999999;"), "A&#x41;&#;&#9999999999;");
}

class ViewerMailJobs : public ::testing::Test {
 protected:
  // The session must know the user's folder before jobs are processed, as the jobs are looked for
  // in its MapiMail folder.
  void SetUp() override {
    session_.Folder = user_.path();
    fs::create_directories(user_.file("MapiMail"));
  }
  // A job folder with its hand-over file and the files it names.
  std::string Job(const std::string& name, const std::string& text, const std::vector<std::string>& files = {}) {
    // The folder's name decides whether it is taken as a job, so tests pass names that must be
    // accepted as well as ones that must be skipped.
    const std::string folder = user_.file("MapiMail/" + name);
    fs::create_directories(folder);
    for (const std::string& file : files) WriteFile(folder + "/" + file, "%PDF-1.4 " + file);
    WriteFile(folder + "/MapiMail.txt", text);
    return folder;
  }
  // Setting both address and server is what makes an own account; the port is that of a local test
  // server or one where nobody listens.
  void UseAccount(int port) {
    rt_.settings.set(S::MailAddress_Text, "alice@example.com");
    rt_.settings.set(S::SMTPServer_Text, "smtp://127.0.0.1:" + std::to_string(port));
  }

  TempFolder user_, outside_;
  Process rt_;
  // Declared before the prompter and the shell, which write to it, and these before the session
  // that refers to them, since members are constructed in this order. With one shared stream a
  // test sees prompts and shell calls together.
  std::ostringstream out_;
  ScriptedPrompter prompter_{out_};
  ScriptedShell shell_{out_};
  ViewerSession session_{rt_, prompter_, shell_};
};

TEST_F(ViewerMailJobs, MailProgramGetsAddressesSubjectBodyAndMovedAttachments) {
  WriteFile(outside_.file("x"), "secret");
  // Besides good values the text holds ones that must be dropped: the placeholder recipient, an
  // empty [cc], an address starting with a dash, which a command line would take for an option, an
  // attachment path leading out of the job folder and a file that does not exist.
  Job("0000000000001",
      "[too]\r\nbob@example.com;ask.recipient@example.com\r\n[cc]\r\nc1@example.com\r\n[cc]\r\n\r\n[cc]\r\n"
      "-oProxyCommand=x@y\r\n[subject]\r\nInvoice 42\r\n[attach]\r\nInvoice 42.pdf\r\n../../x\r\nmissing.pdf\r\n"
      "[html]\r\n<p>Dear Bob</p><p>here it is</p>\r\n[store]\r\n",
      {"Invoice 42.pdf"});
  Job("0000000000002", "[too]\r\nnext@example.com\r\n[text]\r\nB\r\n[store]\r\n");
  // not jobs: a short name, letters in the number, a file still on its way
  Job("123", "[too]\r\nx@example.com\r\n");
  Job("abcde00000000", "[too]\r\nx@example.com\r\n");
  // This folder's name is valid, but the hand-over file still has its temporary name, so the job
  // must wait.
  fs::create_directories(user_.file("MapiMail/0000000000003"));
  WriteFile(user_.file("MapiMail/0000000000003/MapiMail.tmp"), "[too]\r\n");

  EXPECT_TRUE(ProcessMailJobs(session_));
  // The mail program may read the attachment after the call has returned, so the file is moved out
  // of the job folder before that folder is removed.
  const std::string kept = user_.file("Temporary Documents/0000000000001/Invoice 42.pdf");
  // The shell records the call on one line, with line breaks written as "\n". The body begins with
  // one because its first <p> starts a new line. The single --attach shows that the other two
  // attachment names were dropped.
  EXPECT_EQ(out_.str(), "SHELL compose --utf8 --cc c1@example.com --subject Invoice 42 --body \\nDear Bob\\nhere it is\\n"
                        " --attach " + kept + " bob@example.com\n");
  EXPECT_TRUE(fs::exists(kept));
  EXPECT_FALSE(fs::exists(user_.file("MapiMail/0000000000001"))) << "one job a call, the first";
  EXPECT_TRUE(fs::exists(user_.file("MapiMail/0000000000002")));
  // Takes the second waiting job; the folders that are not jobs do not block it or count as work.
  EXPECT_TRUE(ProcessMailJobs(session_));
  EXPECT_FALSE(ProcessMailJobs(session_)) << "no job waits";
  for (const char* name : {"123", "abcde00000000", "0000000000003/MapiMail.tmp"})
    EXPECT_TRUE(fs::exists(user_.file("MapiMail/") + name)) << name;
  EXPECT_EQ(test::ReadFile(outside_.file("x")), "secret");

  // The moved attachments outlive their job and go only with this call.
  RemoveComposedMailFolders(user_.path());
  EXPECT_FALSE(fs::exists(user_.file("Temporary Documents/0000000000001")));
}

TEST_F(ViewerMailJobs, OwnAccountSendsOneMessageWithCopiesAndPictures) {
  // A real SMTP server on a local port receives the mail, so the checks below see what was
  // transmitted rather than what was meant to be.
  test::SmtpPeer smtp;
  if (!smtp.failure().empty()) GTEST_SKIP() << smtp.failure();
  UseAccount(smtp.port());
  // The job ends with [send], and an account is set, so it takes the own account's route. The
  // picture is listed under [embed], apart from the ordinary attachment.
  Job("0000000000001",
      "[too]\r\nask.recipient@example.com;carol@example.com\r\n[cc]\r\nc1@example.com\r\n[cc]\r\nc2@example.com\r\n"
      "[high]\r\n[subject]\r\nPictures\r\n[attach]\r\nInvoice 42.pdf\r\n[embed]\r\nlogo.png\r\n"
      "[html]\r\n<p><img src=\"logo.png\"></p>\r\n[send]\r\n",
      {"Invoice 42.pdf", "logo.png"});
  EXPECT_TRUE(ProcessMailJobs(session_));
  EXPECT_EQ(out_.str(), "") << "sent without a word";
  // The message must have arrived before its envelope and text can be read.
  ASSERT_TRUE(smtp.WaitForCount(1));
  // One message serves the To address and both copies; a message for each recipient would give
  // three.
  EXPECT_EQ(smtp.Count(), 1);
  const std::string envelope = smtp.Envelope(1);
  EXPECT_NE(envelope.find("from alice@example.com"), std::string::npos) << envelope;
  EXPECT_NE(envelope.find("to carol@example.com"), std::string::npos) << envelope;
  // The placeholder must be missing from the envelope too, not just from the To header, because
  // the envelope decides who gets the mail.
  EXPECT_EQ(envelope.find("ask.recipient"), std::string::npos) << envelope;
  const test::ParsedMail mail = test::ParseMail(smtp.Message(1));
  ASSERT_EQ(mail.Failure, "");
  EXPECT_EQ(mail.Header("To"), "carol@example.com");
  EXPECT_EQ(mail.Header("Cc"), "c1@example.com, c2@example.com");
  EXPECT_EQ(mail.Header("Subject"), "Pictures");
  // multipart/related ties the picture to the HTML that shows it.
  EXPECT_NE(std::find(mail.Multiparts.begin(), mail.Multiparts.end(), "multipart/related"), mail.Multiparts.end());
  bool picture = false, html = false;
  for (const test::ParsedPart& part : mail.Parts) {
    // The picture shows only if both sides agree: the part carries the id <logo.png> and the
    // HTML's src is rewritten from "logo.png" to "cid:logo.png".
    if (part.ContentId == "<logo.png>") picture = true;
    if (part.ContentType == "text/html") html = part.Text.find("cid:logo.png") != std::string::npos;
  }
  EXPECT_TRUE(picture);
  EXPECT_TRUE(html);
  EXPECT_FALSE(fs::exists(user_.file("MapiMail/0000000000001")));
}

TEST_F(ViewerMailJobs, MailThatCannotGoOutIsKeptAndSaysWhyOnce) {
  // The connection is refused at once, which makes sending fail without a server.
  UseAccount(test::FreeTcpPort());  // nobody listens
  Job("0000000000001", "[too]\r\nbob@example.com\r\n[subject]\r\nS\r\n[attach]\r\nInvoice 42.pdf\r\n[text]\r\nB\r\n[send]\r\n",
      {"Invoice 42.pdf"});
  EXPECT_TRUE(ProcessMailJobs(session_));
  // The failed job's folder gets the ending ".failed", so its name is no longer a job number.
  // Otherwise the same error would come up on each call.
  EXPECT_FALSE(ProcessMailJobs(session_)) << "a kept job is not taken again";
  const std::string said = out_.str();
  // rfind with position 0 tests whether the text starts with this prefix.
  EXPECT_EQ(said.rfind("PROMPT error: ", 0), 0u) << said;
  // The only line break is the last character, so exactly one message was written.
  EXPECT_EQ(said.find('\n'), said.size() - 1) << "one message: " << said;
  EXPECT_TRUE(fs::exists(user_.file("MapiMail/0000000000001.failed/Invoice 42.pdf")));

  // A mail program that fails keeps the attachments with the job.
  rt_.settings.set(S::SMTPServer_Text, "");
  Job("0000000000002", "[too]\r\nbob@example.com\r\n[attach]\r\nInvoice 42.pdf\r\n[store]\r\n", {"Invoice 42.pdf"});
  // Replaces only the handing over of the draft; the rest acts like the scripted shell and writes
  // to the same stream.
  struct NoMailProgram : ScriptedShell {
    using ScriptedShell::ScriptedShell;
    // A text that is not empty means failure, and it is shown to the user as it stands.
    std::string ComposeMail(const MailDraft&) override { return "xdg-email: exit 3"; }
  } shell(out_);
  // session_ is tied to the ordinary shell, so the failing one needs a session of its own, with
  // the folder set again.
  ViewerSession session(rt_, prompter_, shell);
  session.Folder = user_.path();
  EXPECT_TRUE(ProcessMailJobs(session));
  EXPECT_TRUE(fs::exists(user_.file("MapiMail/0000000000002.failed/Invoice 42.pdf")));
  // The attachment must end up with the kept job and not in the folder for handed-over files,
  // which RemoveComposedMailFolders empties.
  EXPECT_FALSE(fs::exists(user_.file("Temporary Documents/0000000000002")));
  EXPECT_NE(out_.str().find("PROMPT error: xdg-email: exit 3"), std::string::npos);
}

// The desktop's mail program stands in as a recorder of the mailto: address
// it is given, found through private XDG folders.
class DesktopMailProgram : public ::testing::Test {
 protected:
  // The handler's files are written in either case; without a handler the XDG variables simply
  // point to an empty folder, so the machine's own mail program is not found.
  void Environment(bool handler) {
    const std::string data = dir_.file(handler ? "data" : "empty"), config = dir_.file(handler ? "config" : "empty");
    fs::create_directories(dir_.file("data/applications"));
    fs::create_directories(dir_.file("config"));
    fs::create_directories(dir_.file("empty"));
    // The script stores its first argument without a line break, so the file can be compared with
    // the address exactly.
    WriteFile(dir_.file("rec.sh"), "#!/bin/sh\nprintf '%s' \"$1\" > " + dir_.file("got.txt") + "\n");
    ::chmod(dir_.file("rec.sh").c_str(), 0755);
    WriteFile(dir_.file("data/applications/rec.desktop"), "[Desktop Entry]\nType=Application\nName=Rec\nExec=" +
                                                               dir_.file("rec.sh") +
                                                               " %u\nMimeType=x-scheme-handler/mailto;\n");
    // Makes the recorder the default for mailto: addresses, which is also the name
    // DefaultMailProgram gives.
    WriteFile(dir_.file("config/mimeapps.list"), "[Default Applications]\nx-scheme-handler/mailto=rec.desktop\n");
    for (const auto& [name, value] : {std::pair<std::string, std::string>{"XDG_DATA_HOME", data},
                                      {"XDG_CONFIG_HOME", config},
                                      {"XDG_DATA_DIRS", dir_.file("empty")},
                                      {"DISPLAY", ":99"}})
      Set(name, value);
    // xdg-email chooses a desktop's own tools by these variables. With them unset it falls back on
    // the generic lookup through the private folders.
    for (const char* name : {"XDG_CURRENT_DESKTOP", "DESKTOP_SESSION", "KDE_FULL_SESSION", "GNOME_DESKTOP_SESSION_ID"}) {
      // Only variables that were set are saved; one that was not set is unset afterwards anyway
      // and needs no restoring.
      if (const char* before = ::getenv(name)) saved_.emplace_back(name, before);
      ::unsetenv(name);
    }
  }
  void Set(const std::string& name, const std::string& value) {
    const char* before = ::getenv(name.c_str());
    // The old value is copied before setenv, which may invalidate the pointer from getenv. An
    // empty optional marks a variable that was not set, so TearDown removes it rather than setting
    // it to "".
    saved_.emplace_back(name, before ? std::optional<std::string>(before) : std::nullopt);
    ::setenv(name.c_str(), value.c_str(), 1);
  }
  void TearDown() override {
    // Goes backwards, so that for a variable saved more than once the oldest value is put back
    // last.
    for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
      if (it->second) ::setenv(it->first.c_str(), it->second->c_str(), 1);
      else ::unsetenv(it->first.c_str());
    }
  }
  TempFolder dir_;
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

TEST_F(DesktopMailProgram, ReceivesTheDraftAsAMailtoAddress) {
  Environment(true);
  WriteFile(dir_.file("x.pdf"), "%PDF");
  MailDraft draft;
  draft.To = {"bob@example.com"};
  draft.Cc = {"c@example.com"};
  draft.Bcc = {"b@example.com"};
  draft.Subject = "Invoice 42";
  draft.Body = "Dear Bob";
  draft.Attachments = {dir_.file("x.pdf")};
  EXPECT_EQ(ComposeInMailProgram(draft), "");
  // The mail program runs as a process of its own and may write its file after the draft has been
  // handed over, hence the wait.
  ASSERT_TRUE(test::WaitUntil([&] { return fs::exists(dir_.file("got.txt")); }, std::chrono::seconds(10)));
  // Spaces become "%20", while the "@" of the addresses and the slashes of the path stay readable.
  EXPECT_EQ(test::ReadFile(dir_.file("got.txt")), "mailto:bob@example.com?cc=c@example.com&bcc=b@example.com"
                                                  "&subject=Invoice%2042&body=Dear%20Bob&attach=" + dir_.file("x.pdf"));
  EXPECT_EQ(DefaultMailProgram(), "rec.desktop");
}

TEST_F(DesktopMailProgram, WithoutOneTheDraftFailsAndTheLogonTestSaysSo) {
  Environment(false);
  // A loaded machine may take longer than the usual wait to find nothing;
  // after that wait the draft counts as handed over.
  const std::string error =
      ComposeInMailProgram(MailDraft{{"bob@example.com"}, {}, {}, "S", "", {}}, std::chrono::seconds(60));
  // Exit code 3 is what xdg-email gives when a tool it needs cannot be found. Only the start is
  // compared, as further text may follow.
  EXPECT_EQ(error.rfind("xdg-email: exit 3", 0), 0u) << error;
  EXPECT_EQ(DefaultMailProgram(), "");

  Process rt;
  std::ostringstream out;
  ScriptedPrompter prompter(out);
  ScriptedShell shell(out);
  ViewerSession session(rt, prompter, shell);
  // The new Process has no mail account and no mail program can be found, so the logon test has
  // nothing to log on to.
  LogonClick(session);
  // The prompter writes line breaks as visible "\r\n", hence the doubled backslashes.
  EXPECT_EQ(out.str().rfind("PROMPT error: Failed to logon.\\r\\n\\r\\n", 0), 0u) << out.str();
}

TEST(ViewerMailLogon, LoginAgainstTheServerAndARefusedOne) {
  test::SmtpPeerOptions options;
  // The server demands this login, so a wrong password is refused by the server itself.
  options.User = "alice";
  options.Password = "s3cret";
  test::SmtpPeer smtp(options);
  if (!smtp.failure().empty()) GTEST_SKIP() << smtp.failure();
  // Each password runs in a fresh process and session, so the second logon cannot benefit from the
  // first one's success.
  for (const auto& [password, said] : {std::pair<std::string, std::string>{"s3cret", "PROMPT info: Logon successful!\n"},
                                       {"wrong", "PROMPT error: Failed to logon.\\r\\n\\r\\n"}}) {
    Process rt;
    rt.settings.set(S::MailAddress_Text, "alice@example.com");
    rt.settings.set(S::MailUser_Text, "alice");
    rt.settings.set(S::MailPassword_Text, password);
    rt.settings.set(S::SMTPServer_Text, "smtp://127.0.0.1:" + std::to_string(smtp.port()));
    std::ostringstream out;
    ScriptedPrompter prompter(out);
    ScriptedShell shell(out);
    ViewerSession session(rt, prompter, shell);
    LogonClick(session);
    // Only the length of the expected text is compared, because the reason for a failed logon
    // follows it.
    EXPECT_EQ(out.str().substr(0, said.size()), said) << out.str();
    EXPECT_EQ(out.str().find("s3cret"), std::string::npos) << "no password shown";
  }
  // Checked after both logons: the test may log in, but it must not send a mail to prove that the
  // account works.
  EXPECT_EQ(smtp.Count(), 0) << "nothing sent";
}

}  // namespace
}  // namespace zorv
