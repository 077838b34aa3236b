#include "delivery/smtp_sender.h"

#include <filesystem>

#include "common/counter_file.h"
#include "common/folder_names.h"
#include "common/path_rules.h"
#include "common/text_helpers.h"
#include "common/whole_file.h"
#include "core/job_log.h"
#include "core/user_folders.h"
#include "delivery/mime_writer.h"

namespace zorv {
namespace {

// A file setting: the file edit's name, or its text when that is blank.
std::string FileSetting(Runtime& rt, TextSetting fileName, TextSetting text) {
  std::string value = Trim(rt.settings.text(fileName));
  if (value.empty()) value = Trim(rt.settings.text(text));
  return value.empty() ? value : NativePath(value);
}

bool Exists(const std::string& path) {
  std::error_code ec;
  return !path.empty() && std::filesystem::is_regular_file(path, ec);
}

}  // namespace

SmtpAccountChoice ChooseSmtpAccount(Runtime& rt, bool secureMark, bool alert) {
  const Settings& s = rt.settings;
  SmtpAccountChoice choice;
  SmtpAccount& a = choice.Account;
  a.Host = Trim(s.text(S::SMTPHost_Text));
  a.Port = static_cast<int>(s.value(S::SMTPPort_Value, 25));
  a.User = Trim(s.text(S::SMTPUserID_Text));
  a.Password = s.text(S::SMTPPassword_Text);
  bool tlsSetting = s.checked(S::SMTPSSLEnabled_Checked);
  const bool invoiceBrand = rt.brand.BrandMode == BrandKind::Invoice;
  if (invoiceBrand && !Trim(s.text(S::BilvaneSMTPHost_Text)).empty()) {
    a.Host = Trim(s.text(S::BilvaneSMTPHost_Text));
    a.Port = static_cast<int>(s.value(S::BilvaneSMTPPort_Value, 25));
    a.User = Trim(s.text(S::BilvaneSMTPUserID_Text));
    a.Password = s.text(S::BilvaneSMTPPassword_Text);
  }
  if (a.Host.empty() && a.User.empty() && a.Password.empty() && !Trim(s.text(S::SMTPFallbackHost_Text)).empty()) {
    // The installation's own stand-in account; nothing of it is built in.
    choice.FallbackInUse = true;
    a.Host = Trim(s.text(S::SMTPFallbackHost_Text));
    a.User = Trim(s.text(S::SMTPFallbackUserID_Text));
    a.Password = s.text(S::SMTPFallbackPassword_Text);
    tlsSetting = true;
    if (a.Port == 25) a.Port = 587;
  }

  const std::string keyFile = FileSetting(rt, S::SMTPSSLKeyFile_FileName, S::SMTPSSLKeyFile_Text);
  choice.SecureSender = (tlsSetting && (keyFile.empty() || choice.FallbackInUse)) || invoiceBrand ||
                        s.checked(S::UseSMTP2_Checked);
  const bool tls = choice.SecureSender ? tlsSetting : tlsSetting && Exists(keyFile) && (secureMark || alert);
  a.Profile = tls ? TlsProfileForPort(a.Port) : SmtpProfile::Plain;

  a.Tls.VerifyPeer = !s.checked(S::SMTPSSLNoVerify_Checked);
  a.Tls.CaFile = FileSetting(rt, S::SMTPSSLRootCertFile_FileName, S::SMTPSSLRootCertFile_Text);
  a.Tls.TrustedServerCertFile = FileSetting(rt, S::SMTPSSLServerCertFile_FileName, S::SMTPSSLServerCertFile_Text);
  if (Exists(keyFile)) {
    a.Tls.ClientCertFile = keyFile;
    a.Tls.ClientKeyFile = keyFile;
  }
  return choice;
}

bool NextEmlCopyName(Runtime& rt, std::string& error) {
  rt.job.TemporaryFileText.clear();
  const std::string owner = Trim(rt.job.identity.VariablesOwner);
  if (owner.empty()) return true;
  std::optional<std::string> folder = EnsureUserFolder(rt, owner, names::TemporaryDocuments, error);
  if (!folder) return false;
  std::optional<long long> number = AdvanceCounterFile(JoinPath(*folder, "emailcounter.txt"));
  if (!number) {
    error = "Cannot write " + JoinPath(*folder, "emailcounter.txt");
    return false;
  }
  if (rt.settings.checked(S::ArchiveFiles_Checked))
    rt.job.TemporaryFileText = JoinPath(*folder, std::to_string(*number) + ".eml");
  return true;
}

std::string SendComposedMail(Runtime& rt, const MailMessage& message, const SmtpAccount& account, bool keepCopy) {
  std::string error, copy;
  if (keepCopy && NextEmlCopyName(rt, error)) copy = rt.job.TemporaryFileText;
  if (!error.empty()) {
    WriteLog(rt, error, LogNormal);
    return error;
  }
  return SendComposedMailKeeping(rt, message, account, copy);
}

std::string SendComposedMailKeeping(Runtime& rt, const MailMessage& message, const SmtpAccount& account,
                                    const std::string& copy, const net::UploadProgress& progress) {
  std::string error;
  std::string bytes;
  if (WriteMimeMessage(message, NewMimeStamp(message), bytes, error)) {
    WriteLog(rt, "Connecting to " + account.Host, LogDebug4);
    error = SendSmtpMessage(account, message.From.Address, EnvelopeRecipients(message), bytes,
                            [&rt](const std::string& line) { WriteLog(rt, line, LogDebug3); }, progress);
    if (error.empty() && !copy.empty() && !WriteWholeFile(copy, bytes))
      WriteLog(rt, "Cannot write the mail copy " + copy, LogNormal);
  }
  if (!error.empty()) WriteLog(rt, error, LogNormal);
  return error;
}

}  // namespace zorv
