/*
 * Picks the SMTP account from the settings and sends a composed message with it, keeping the sent
 * bytes as a numbered .eml copy. ChooseSmtpAccount settles host, login and TLS before any sending.
 * SendComposedMail and SendComposedMailKeeping both send through SendMime and differ in when the
 * copy gets its name: the first draws it after success, the second is given it. Errors travel as
 * texts, with an empty one for success.
 */
#include "delivery/mail/smtp_sender.h"

#include <filesystem>

#include "common/files/counter_file.h"
#include "common/folder_names.h"
#include "common/files/path_rules.h"
#include "common/text/text_helpers.h"
#include "common/files/whole_file.h"
#include "core/log/job_log.h"
#include "core/startup/user_folders.h"
#include "core/job/variable_engine.h"
#include "delivery/mail/invoice_mail_presets.h"
#include "delivery/mail/mail_composition.h"
#include "delivery/mail/mime_writer.h"

namespace zorv {
namespace {

// A file setting: the file edit's name, or its text when that is blank;
// with the sender's values applied for a job's mail, as set for the alert.
std::string FileSetting(const Process& rt, JobState& job, TextSetting fileName, TextSetting text, bool alert,
                        std::string_view emailAddress) {
  std::string value = Trim(rt.settings.text(fileName));
  if (value.empty()) value = Trim(rt.settings.text(text));
  VariableOptions vars;
  vars.EmailAddress = emailAddress;
  if (!alert && !value.empty()) value = Trim(ApplyVariables(rt, job, value, MailSenderUser(rt, job), vars));
  // A blank setting stays an empty string and is never turned into a path; ChooseSmtpAccount
  // relies on this when it tests for a missing key file.
  return value.empty() ? value : NativePath(value);
}

// With the error_code overload, a path that cannot be examined counts as absent instead of
// throwing. A folder does not count as a file.
bool Exists(const std::string& path) {
  std::error_code ec;
  return !path.empty() && std::filesystem::is_regular_file(path, ec);
}

}  // namespace

SmtpAccountChoice ChooseSmtpAccount(const Process& rt, JobState& job, bool secureMark, bool alert,
                                    std::string_view emailAddress) {
  const Settings& s = rt.settings;
  SmtpAccountChoice choice;
  SmtpAccount& a = choice.Account;
  a.Host = Trim(s.text(S::SMTPHost_Text));
  a.Port = static_cast<int>(s.value(S::SMTPPort_Value, 25));
  a.User = Trim(s.text(S::SMTPUserID_Text));
  a.Password = s.text(S::SMTPPassword_Text);
  bool tlsSetting = s.checked(S::SMTPSSLEnabled_Checked);
  const bool invoiceBrand = rt.brand.BrandMode == BrandKind::Invoice;
  const InvoiceMailPreset preset = InvoiceMailPresetOf(rt);
  // The sources are tried in a fixed order: settings, then the brand's own account, then the
  // fallback. The fallback is tested last and needs host, user and password all empty, so one
  // value from either earlier source keeps it out.
  if (preset.OwnAccount) {
    a.Host = preset.Host;
    a.Port = preset.Port;
    a.User = preset.User;
    a.Password = preset.Password;
  }
  if (a.Host.empty() && a.User.empty() && a.Password.empty() && !Trim(s.text(S::SMTPFallbackHost_Text)).empty()) {
    // The installation's own stand-in account; nothing of it is built in.
    choice.FallbackInUse = true;
    a.Host = Trim(s.text(S::SMTPFallbackHost_Text));
    a.User = Trim(s.text(S::SMTPFallbackUserID_Text));
    a.Password = s.text(S::SMTPFallbackPassword_Text);
    tlsSetting = true;
    // Only port 25 is moved to 587; any other configured port is kept for the fallback account.
    if (a.Port == 25) a.Port = 587;
  }

  const std::string keyFile =
      FileSetting(rt, job, S::SMTPSSLKeyFile_FileName, S::SMTPSSLKeyFile_Text, alert, emailAddress);
  choice.SecureSender = (tlsSetting && (keyFile.empty() || choice.FallbackInUse)) || invoiceBrand ||
                        s.checked(S::UseSMTP2_Checked);
  // The secure sender follows the TLS setting alone. The plain one also needs an existing key file
  // and either a marked address or an alert: with TLS on and the key file present, an unmarked job
  // mail still goes out with the Plain profile.
  const bool tls = choice.SecureSender ? tlsSetting : tlsSetting && Exists(keyFile) && (secureMark || alert);
  a.Profile = tls ? TlsProfileForPort(a.Port) : SmtpProfile::Plain;
  if (preset.OwnAccount) {
    // The first brand's client speaks TLS from the first byte; the second
    // brand's client host is reached without TLS required, upgraded when it
    // offers STARTTLS so that its password does not cross in clear.
    a.Profile = rt.brand.BrandSubMode == 1 ? TlsProfileForPort(a.Port) : SmtpProfile::StartTlsWhenOffered;
  }

  a.Tls.VerifyPeer = !s.checked(S::SMTPSSLNoVerify_Checked);
  a.Tls.CaFile =
      FileSetting(rt, job, S::SMTPSSLRootCertFile_FileName, S::SMTPSSLRootCertFile_Text, alert, emailAddress);
  a.Tls.TrustedServerCertFile =
      FileSetting(rt, job, S::SMTPSSLServerCertFile_FileName, S::SMTPSSLServerCertFile_Text, alert, emailAddress);
  // One file serves as both certificate and key, so it has to contain both. A configured path that
  // does not exist leaves the two fields unset.
  if (Exists(keyFile)) {
    a.Tls.ClientCertFile = keyFile;
    a.Tls.ClientKeyFile = keyFile;
  }
  return choice;
}

Outcome NextEmlCopyName(const Process& rt, const JobState& job, std::string& copy) {
  // Cleared first, so that each early return, failures included, leaves the caller with an empty
  // name, which means no copy.
  copy.clear();
  const std::string owner = Trim(job.identity.VariablesOwner);
  if (owner.empty()) return {};
  std::string error;
  std::optional<std::string> folder = EnsureUserFolder(rt, owner, names::TemporaryDocuments, error);
  if (!folder) return Outcome::Failed(error);
  std::optional<long long> number = AdvanceCounterFile(JoinPath(*folder, "emailcounter.txt"));
  if (!number) return Outcome::Failed("Cannot write " + JoinPath(*folder, "emailcounter.txt"));
  if (rt.settings.checked(S::ArchiveFiles_Checked))
    copy = JoinPath(*folder, std::to_string(*number) + ".eml");
  return {};
}

namespace {

// Writes and sends the message; `bytes` holds what the server was handed.
std::string SendMime(const Process& rt, const MailMessage& composed, const SmtpAccount& account, std::string& bytes,
                     const net::UploadProgress& progress) {
  // The preset recipient goes into a copy, since the caller's message must stay unchanged for
  // further tries.
  MailMessage invoiceMail;
  const MailMessage* message = &composed;
  const InvoiceMailPreset preset = InvoiceMailPresetOf(rt);
  if (!preset.To.empty()) {
    // The invoice brand delivers to its client's address only.
    invoiceMail = composed;
    invoiceMail.To = {preset.To};
    message = &invoiceMail;
  }
  // `bytes` is filled once and then both uploaded and kept by the callers, so the copy matches
  // what the server was handed. Every call takes a new stamp.
  std::string error = WriteMimeMessage(*message, NewMimeStamp(*message), bytes).Failure;
  if (error.empty()) {
    WriteLog(rt, "Connecting to " + account.Host, LogDebug4);
    error = SendSmtpMessage(account, message->From.Address, EnvelopeRecipients(*message), bytes,
                            [&rt](const std::string& line) { WriteLog(rt, line, LogDebug3); }, progress);
  }
  if (!error.empty()) WriteLog(rt, error, LogNormal);
  return error;
}

// A copy that cannot be written is only logged. Returned as an error, it would make a retrying
// caller send a mail the server has already taken.
void KeepCopy(const Process& rt, const std::string& copy, const std::string& bytes) {
  if (!copy.empty() && !WriteWholeFile(copy, bytes)) WriteLog(rt, "Cannot write the mail copy " + copy, LogNormal);
}

}  // namespace

std::string SendComposedMail(const Process& rt, const JobState& job, const MailMessage& message,
                             const SmtpAccount& account, bool keepCopy, std::string* keptCopy) {
  std::string bytes;
  std::string error = SendMime(rt, message, account, bytes, {});
  // On this way out `keptCopy` is not touched, so the caller must not read a new name from it.
  if (!error.empty() || !keepCopy) return error;
  // Numbered once the server took the mail: a server that cannot be reached
  // costs no number.
  std::string copy;
  if (Outcome named = NextEmlCopyName(rt, job, copy); named.failed()) WriteLog(rt, named.Failure, LogNormal);
  else KeepCopy(rt, copy, bytes);
  if (keptCopy) *keptCopy = copy;
  return {};
}

std::string SendComposedMailKeeping(const Process& rt, JobState& job, const MailMessage& message, const SmtpAccount& account,
                                    const std::string& copy, const net::UploadProgress& progress) {
  std::string bytes;
  std::string error = SendMime(rt, message, account, bytes, progress);
  // Only the try that succeeded writes the copy; failed tries leave no file under the name.
  if (error.empty()) KeepCopy(rt, copy, bytes);
  return error;
}

}  // namespace zorv
