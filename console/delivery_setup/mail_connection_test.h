// The connection tests of the E-mail and SMS tabs: a login on the mail
// server with an optional test mail, and a test SMS through the web gateway
// or by mail.
#pragma once

#include "console/console_session.h"
#include "delivery/mail/smtp_sender.h"

namespace zorv {

// The account the tests use: the one jobs send with, except that TLS follows
// SMTPSSLEnabled whether a key file is set or not.
SmtpAccountChoice TestSmtpAccount(const Process& rt, JobState& job);

// The test message to TestUser, composed as a job's mail is (character set,
// sender from the console user's row).
MailMessage TestMailMessage(const Process& rt, const JobState& job);

// TestConnectionButton: logs in on the server and, when TestUser is set,
// sends it the test mail; the result in a message box.
void TestMailConnection(ConsoleSession& session);

// SMSTestConnectionBtn: SMSTestMessageText to SMSTestMessageTo.
void SendTestSms(ConsoleSession& session);

}  // namespace zorv
