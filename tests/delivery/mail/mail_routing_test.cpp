// The small rules of the mail senders: the transport, the kind of a
// message, the marks of an address, the hand-over file's text and the
// record's file name.
#include <gtest/gtest.h>

#include "common/text/text_helpers.h"
#include "core/core_fixture.h"
#include "core/tables/users_table.h"
#include "delivery/mail/email_pass.h"
#include "delivery/mail/mail_recipients.h"
#include "delivery/mail/mail_request.h"
#include "delivery/mail/mail_routing.h"
#include "delivery/mail/mapi_mail_file.h"
#include "delivery/mail/smtp_mail_job.h"

namespace zorv::test {
namespace {

using MailRoutingTest = CoreTest;

TEST_F(MailRoutingTest, TransportFollowsTheMethodAndItsOverrule) {
  // The overrule has to match in its exact spelling: "USE SMTP" turns a mail-client setup into
  // SMTP, "use smtp" does not. With neither method switched on, even the exact keyword gives no
  // SMTP, and a text that is no keyword leaves the chosen method in force.
  struct Case {
    bool smtp, mapi;
    std::string overrule;
    bool expected;
  } cases[] = {
      {true, false, "NO OVERRULE", true}, {true, false, "USE MAPI", false}, {false, true, "NO OVERRULE", false},
      {false, true, "USE SMTP", true},    {false, true, "use smtp", false}, {false, false, "USE SMTP", false},
      {true, false, "%username%", true},
  };
  for (const Case& c : cases) {
    rt.settings.setChecked(S::UseSMTPMail_Checked, c.smtp);
    rt.settings.setChecked(S::UseMapiMail_Checked, c.mapi);
    rt.settings.set(S::EMailProgramOverrule_Text, c.overrule);
    EXPECT_EQ(IsSmtpTransport(rt, rt.job), c.expected) << c.smtp << c.mapi << c.overrule;
  }
  // Gives %username% something to expand to in the checks below.
  rt.job.identity.VariablesOwner = rt.job.identity.UserName = "alice";
  // Without a percent sign the text passes through as it is, so keywords are not touched by the
  // expansion.
  EXPECT_EQ(ExpandIfPercent(rt, rt.job, "CREATOR/OWNER"), "CREATOR/OWNER");
  EXPECT_EQ(ExpandIfPercent(rt, rt.job, "%username%"), "alice");
}

TEST_F(MailRoutingTest, EndsWithAndKinds) {
  // The ending comes first and the text second. Both being equal gives 0: something has to stand
  // in front of the ending, as a bare "@sms" has no number to send to. Letter case counts.
  EXPECT_EQ(EndsWith("@sms", "@sms"), 0);
  EXPECT_EQ(EndsWith("@sms", "0612@sms"), 1);
  EXPECT_EQ(EndsWith("@SMS", "0612@sms"), 0);
  EXPECT_EQ(EndsWith("@sms", "x@smsgroup.com"), 0);

  // The kind of the message, and the kind its address marks are read for.
  struct Case {
    // The two functions differ for "@sms" when another domain is configured: the message is still
    // an SMS, but its marks are read as for an e-mail, because these follow the configured domain.
    // The domain "@sm" makes no address an SMS, not even 0612@sm.
    std::string domain, to;
    MailKind kind, marks;
  } cases[] = {
      {"@sms", "0612345678@sms", MailKind::Sms, MailKind::Sms},
      {"@sms", "0612345678@SMS", MailKind::Sms, MailKind::Sms},
      {"@sms", "x@smsgroup.com", MailKind::Email, MailKind::Email},
      {"@txt.example.com", "0612@txt.example.com", MailKind::Sms, MailKind::Sms},
      {"@txt.example.com", "0612@sms", MailKind::Sms, MailKind::Email},
      {"@sm", "0612@sm", MailKind::Email, MailKind::Email},
      {"@sm", "0612@sms", MailKind::Sms, MailKind::Email},
      {"@sms", "0612@voice", MailKind::Voice, MailKind::Voice},
      {"@txt.example.com", "0612@voice", MailKind::Voice, MailKind::Voice},
      {"@sms", "bob@example.com", MailKind::Email, MailKind::Email},
  };
  for (const Case& c : cases) {
    // Both functions read the domain from the settings, so it has to be set before either is
    // called.
    rt.settings.set(S::SMSDomain_Text, c.domain);
    EXPECT_EQ(MailKindOf(rt, c.to), c.kind) << c.domain << " " << c.to;
    EXPECT_EQ(MailKindOfMarks(rt, c.to), c.marks) << c.domain << " " << c.to;
  }
}

TEST_F(MailRoutingTest, AddressMarks) {
  // signable says whether signing marks may count, earlier whether a previous address of the same
  // mail asked for signing. type is the expected signing type, three digits long, or empty when no
  // signing is requested.
  struct Case {
    std::string item;
    bool signable, earlier;
    std::string address;
    bool secure, sign;
    std::string type;
  } cases[] = {
      {"bob@example.com", true, false, "bob@example.com", false, false, ""},
      {"bob@example.com$ssl$", true, false, "bob@example.com", true, false, ""},
      {"bob@example.com$sig012$", true, false, "bob@example.com", false, true, "012"},
      {"bob@example.com$SIG000$", true, false, "bob@example.com", false, true, "007"},
      {"bob@example.com$sig$", true, false, "bob@example.com", false, true, "007"},
      {"bob@example.com$SIG$SSL$", true, false, "bob@example.com", true, true, "007"},
      {"bob@example.com$sigabc$", true, false, "bob@example.com", false, true, "007"},
      // A later address follows an earlier request with the default type.
      {"carol@example.com", true, true, "carol@example.com", false, true, "007"},
      // Signing marks of an SMS, or without the PDF, are removed only.
      {"0612@sms$sig012$", false, false, "0612@sms$sig012$", false, false, ""},
      {"bob@example.com$sig$", false, false, "bob@example.com", false, false, ""},
  };
  for (const Case& c : cases) {
    // The default type "07" is padded to "007". It steps in when the mark has no digits, has
    // letters or says 000; $sig012$ keeps its own 012.
    const AddressMarks m = ReadAddressMarks(c.item, c.signable, c.earlier, "07");
    EXPECT_EQ(m.Address, c.address) << c.item;
    EXPECT_EQ(m.Secure, c.secure) << c.item;
    EXPECT_EQ(m.SignRequested, c.sign) << c.item;
    EXPECT_EQ(m.SigningType, c.type) << c.item;
  }
}

TEST_F(MailRoutingTest, RecipientsAfterOverrulesAndUserLookUps) {
  // The address is the seventh tab-separated field. A user called NO CC is there on purpose, to
  // tell the keyword apart from a look-up of the same name.
  WriteFile(home.file("zorvdata/scrivanezorvusers.txt"),
            "DEFAULT USER\tEveryone\t\t\t\t\toffice@example.org\r\n"
            "ALICE\tAlice\t\t\t\t\talice@example.com\r\n"
            "NO CC\tKeyword\t\t\t\t\tkeyword@example.com\r\n");
  rt.job.identity.VariablesOwner = "alice";
  rt.job.identity.JobOwnerLower = "alice";
  // The look-ups below work on this loaded table, so it has to be read before the first call.
  ASSERT_TRUE(LoadUsers(rt, rt.job, "alice").Failure.empty());
  MailRequest mail;
  // The {079} sequence in a recipient text comes back as a slash.
  mail.Recipients = "sales{079}north@example.com";
  mail.Cc = "NO CC";
  // The empty entry before the semicolon is dropped, and the name is looked up regardless of case:
  // alice finds ALICE.
  mail.Bcc = ";alice";
  MailRecipients r = ResolveMailRecipients(rt, rt.job, mail);
  EXPECT_EQ(r.To, "sales/north@example.com");
  EXPECT_EQ(r.Cc, "");
  EXPECT_EQ(r.Bcc, "alice@example.com");
  // Only the exact keyword drops the copy: in lower case it names a user.
  mail.Cc = "no cc";
  EXPECT_EQ(ResolveMailRecipients(rt, rt.job, mail).Cc, "keyword@example.com");

  // The overrule replaces the recipient of the mail. It may be a user name, which is looked up, or
  // an address, which is taken as it stands.
  rt.settings.set(S::EMailOverrule_Text, "alice");
  EXPECT_EQ(ResolveMailRecipients(rt, rt.job, mail).To, "alice@example.com");
  rt.settings.set(S::EMailOverrule_Text, "boss@example.com");
  EXPECT_EQ(ResolveMailRecipients(rt, rt.job, mail).To, "boss@example.com");
}

TEST_F(MailRoutingTest, HandoverFileTags) {
  MapiMailContent c;
  c.To = "bob@example.com";
  // An empty copy still writes its [cc] tag, just without an address line after it.
  c.Cc = {"carol@example.com", "", "dave@example.com"};
  // The line break turns into two blanks, so the [send] stays within the subject's line and cannot
  // be read as a tag.
  c.Subject = "Invoice\r\n[send]";
  c.Attachments = {"Invoice.pdf"};
  // A body line that consists of a tag gets a blank at its end, "[send] ", so the reader does not
  // take it for the real closing tag. Empty lines are kept.
  c.Body = "Dear Bob,\r\n[send]\r\n\r\nBye";
  std::string text = MapiMailText(c);
  EXPECT_EQ(text,
            "[too]\r\nbob@example.com\r\n[cc]\r\ncarol@example.com\r\n[cc]\r\n[cc]\r\ndave@example.com\r\n"
            "[normal]\r\n[subject]\r\nInvoice  [send]\r\n[attach]\r\nInvoice.pdf\r\n[text]\r\n"
            "Dear Bob,\r\n[send] \r\n\r\nBye\r\n[store]\r\n");

  // 0 and 1 are high, 3 and 4 low; 2 and the out-of-range -1 count as normal.
  struct Case {
    int priority;
    std::string tag;
  } priorities[] = {{-1, "[normal]"}, {0, "[high]"}, {1, "[high]"}, {2, "[normal]"}, {3, "[low]"}, {4, "[low]"}};
  for (const Case& p : priorities) {
    MapiMailContent m;
    m.Priority = p.priority;
    EXPECT_NE(MapiMailText(m).find("\r\n" + p.tag + "\r\n"), std::string::npos) << p.priority;
  }

  MapiMailContent html;
  html.Type = MapiMailContent::BodyType::Html;
  html.Embedded = {"logo.png"};
  // The first [STORE] shares its line with other text and stays untouched; the second fills its
  // line and gets the blank, whatever its letter case.
  html.Body = "<html>[STORE]</html>\r\n[Store]";
  html.Send = true;
  html.ReadReceipt = true;
  text = MapiMailText(html);
  EXPECT_NE(text.find("[readreceipt]\r\n[normal]"), std::string::npos) << text;
  // The [attach] tag is written even with no attachments, and the body follows [html] instead of
  // [text].
  EXPECT_NE(text.find("[attach]\r\n[embed]\r\nlogo.png\r\n[html]\r\n<html>[STORE]</html>\r\n[Store] \r\n[send]\r\n"),
            std::string::npos)
      << text;
  EXPECT_TRUE(text.ends_with("[send]\r\n"));
}

TEST_F(MailRoutingTest, RecordNamesStayWithinTheFileSystemsLimit) {
  EXPECT_EQ(EmailRecordBaseName("01ENbob@example.com"), "01ENbob@example.com");
  std::string many = "01EN";
  // Thirty addresses make a text of 624 characters, far above the 120 checked below.
  for (int i = 0; i < 30; ++i) many += "person" + std::to_string(i) + "@example.com;";
  const std::string name = EmailRecordBaseName(many);
  EXPECT_LE(name.size(), 120u);
  EXPECT_TRUE(StartsWith(name, "01ENperson0@example.com;"));
  // Lists that share their beginning keep their own files.
  EXPECT_NE(name, EmailRecordBaseName(many + "eve@example.com"));
  // Slashes become underscores, so an address cannot lead into another folder. The {079} sequence
  // is left as it is here, since turning it into a slash would bring the separator back.
  EXPECT_EQ(EmailRecordBaseName("01ENa{079}b@x.com/../c"), "01ENa{079}b@x.com_.._c");
}

}  // namespace
}  // namespace zorv::test
