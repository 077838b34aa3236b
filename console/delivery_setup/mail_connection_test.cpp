#include "console/delivery_setup/mail_connection_test.h"

#include "common/text/text_helpers.h"
#include "core/job/variable_engine.h"
#include "core/settings/derived_settings.h"
#include "core/tables/users_table.h"
#include "delivery/mail/mail_transport.h"
#include "delivery/phone/sms_voice_gateway.h"

namespace zorv {
namespace {

// A test waits less than a job: the administrator sits in front of it.
constexpr std::chrono::seconds kTestConnectLimit{15};
constexpr std::chrono::seconds kTestOverallLimit{60};

std::string TestFailure(const std::string& error) { return "Failed to Connect!\r\n(" + error + ")"; }

constexpr std::string_view kConnected = "SMTP Server Found,\r\nConnection successful!\r\n\r\n";

}  // namespace

SmtpAccountChoice TestSmtpAccount(const Process& rt, JobState& job) {
  // %email% and %emaildomain% of the file settings stand for the test address.
  SmtpAccountChoice choice = ChooseSmtpAccount(rt, job, true, false, Trim(rt.settings.text(S::TestUser_Text)));
  SmtpAccount& a = choice.Account;
  const bool tls = rt.settings.checked(S::SMTPSSLEnabled_Checked) || choice.FallbackInUse;
  if (tls && a.Profile == SmtpProfile::Plain) a.Profile = TlsProfileForPort(a.Port);
  a.Limits.Connect = kTestConnectLimit;
  a.Limits.Overall = kTestOverallLimit;
  return choice;
}

MailMessage TestMailMessage(const Process& rt, const JobState& job) {
  const std::string& name = rt.brand.DisplayName;
  MailMessage m;
  m.Subject = name + " test connection message";
  m.To = {Trim(rt.settings.text(S::TestUser_Text))};
  m.Html = true;
  m.Text = name + " SMTP Server tested Ok!";
  m.From.Name = GetUserField(rt.users, job.identity.JobOwnerLower, "", "fullname");
  m.From.Address = Trim(GetUserField(rt.users, job.identity.JobOwnerLower, "", "emailaddress"));
  m.ReplyTo = m.From.Address;
  m.Charset = XmlTextEncoding(rt.settings);
  return m;
}

void TestMailConnection(ConsoleSession& s) {
  Process& rt = s.rt;
  const SmtpAccountChoice choice = TestSmtpAccount(rt, s.job);
  std::string error = ProbeSmtpServer(choice.Account);
  if (error.empty()) {
    if (Trim(rt.settings.text(S::TestUser_Text)).empty()) {
      s.prompter.Inform(PromptKind::Info, std::string(kConnected) +
                                              "Please try sending an e-mail message\r\nalso by entering an e-mail "
                                              "address in\r\nthe field to the left of the button!");
    } else {
      error = SendComposedMail(rt, s.job, TestMailMessage(rt, s.job), choice.Account, false);
      if (error.empty())
        s.prompter.Inform(PromptKind::Info, std::string(kConnected) + "E-Mail successfully sent to " +
                                                Trim(rt.settings.text(S::TestUser_Text)));
    }
  }
  if (!error.empty()) s.prompter.Inform(PromptKind::Error, TestFailure(error));
  rt.log.StatusText.clear();
}

void SendTestSms(ConsoleSession& s) {
  Process& rt = s.rt;
  Settings& set = rt.settings;
  const SmtpAccountChoice choice = TestSmtpAccount(rt, s.job);
  const std::string owner = s.job.identity.VariablesOwner;
  const std::string to = Trim(set.text(S::SMSTestMessageTo_Text));
  MailMessage m;
  m.From.Address = Trim(ApplyVariables(rt, s.job, "%emailaddress%", owner));
  m.To = {to + Trim(set.text(S::SMSDomain_Text))};
  std::string text;
  for (const std::string& line : set.lines(S::SMSTestMessageText_Lines)) text += (text.empty() ? "" : "\r\n") + line;
  m.Text = text;
  m.Subject = ApplyVariables(rt, s.job, DefaultIfBlank(set.text(S::SMSSubject1_Text), set.text(S::EmailSubject_Text)), owner);
  m.Charset = XmlTextEncoding(set);
  std::string error;
  if (StartsWithIgnoreCase(Trim(set.text(S::SMShttp_Text)), "http")) {
    error = SendSmsOrVoice(rt, s.job, m);
  } else {
    error = SendComposedMail(rt, s.job, m, choice.Account, false);
  }
  if (!error.empty()) s.prompter.Inform(PromptKind::Error, "Error " + error + "\r\nsending SMS message.");
  else s.prompter.Inform(PromptKind::Info, "SMS Message sent to " + to);
}

}  // namespace zorv
