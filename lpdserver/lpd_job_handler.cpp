#include "lpdserver/lpd_job_handler.h"

#include <optional>

#include "common/text/text_helpers.h"
#include "lpdserver/forward_payload.h"
#include "lpdserver/lpd_checks.h"
#include "lpdserver/lpd_printing.h"
#include "lpdserver/lpd_routing.h"

namespace zorv::lpd {

namespace {

std::string JobLine(const LpdControlData& job, const std::string& user, const LpdAccount& account) {
  const std::pair<const char*, const std::string*> parts[] = {
      {"QueueName: ", &job.QueueName},         {"OriginHostName: ", &job.OriginHostName},
      {"ResponsibleUser: ", &job.ResponsibleUser}, {"UserName: ", &job.UserName},
      {"UserMail: ", &job.UserMail},           {"JobName: ", &job.JobName},
      {"SenderHostName: ", &job.SenderHostName}, {"User name: ", &user},
      {"Form number: ", &account.FORMNUMBER},  {"Title: ", &job.Title},
  };
  std::string line;
  for (const auto& [label, value] : parts) {
    if (IsBlank(*value)) continue;
    if (!line.empty()) line += " - ";
    line += label + *value;
  }
  return line;
}

}  // namespace

void HandleLpdJob(const LpdJobContext& context, LpdControlData job) {
  auto log = [&](const std::string& text) { context.Log.Line(text); };
  // A forwarded job comes back round once, with what its payload restored.
  // Only such a title, opened with the account's password, carries routing
  // fields; any other title is only a title.
  std::optional<ForwardedJob> restored;
  for (int pass = 1; pass <= 2; ++pass) {
    if (!restored) {
      // The client's values can never shift the fields they travel among.
      job.OriginHostName = WithoutSeparatorBytes(job.OriginHostName);
      job.ResponsibleUser = WithoutSeparatorBytes(job.ResponsibleUser);
      job.UserName = WithoutSeparatorBytes(job.UserName);
      job.SenderHostName = WithoutSeparatorBytes(job.SenderHostName);
    }
    const std::string user = IsBlank(job.ResponsibleUser) ? job.UserName : job.ResponsibleUser;
    const std::optional<LpdAccount> account = context.Accounts.Find(job.QueueName);
    if (!account) return;
    if (!CheckLpdJobAccess(*account, job.OriginHostName, job.ResponsibleUser, job.JobName, job.PeerAddress,
                           [&](const std::string& text) { context.Log.Line(text, true); }))
      return;
    const std::string printer = ChooseLpdPrinter(context.ProgramFolder, account->PRINTER);
    log(JobLine(job, user, *account));

    const bool decrypts = !Trim(account->DECRYPTIN).empty();
    std::string error;
    Outcome printed;
    if (restored && IsRoutedTitle(job.Title)) {
      if (decrypts) {
        log("Forwarded job holds another forwarded job; not printed");
        return;
      }
      RoutedFields fields = SplitRoutedTitle(job.Title);
      ConfineRoutedFields(fields, log);
      printed = PrintRawJob(printer, fields[4], job.DataPath, fields);
    } else if (!restored && decrypts && IsRoutedTitle(job.Title)) {
      restored = DecryptForwardPayload(job.DataPath, Trim(account->DECRYPTIN), context.TempFolder, error);
      if (!restored) {
        log("Error on decrypting file! " + error);
        return;
      }
      job.DataPath = restored->DataPath();
      job.DataSize = restored->DataSize();
      job.QueueName = restored->QueueName;
      job.SenderHostName = restored->SenderHostName;
      job.Title = restored->Title;
      const RoutedFields fields = SplitRoutedTitle(job.Title);
      job.OriginHostName = fields[0];
      job.ResponsibleUser = fields[1];
      continue;
    } else {
      const RoutedFields fields = ComposeRoutedFields(*account, job.OriginHostName, job.ResponsibleUser, job.Title);
      if (!Trim(account->ENCRYPTOUT).empty()) {
        auto payload = EncryptForwardPayload(job.DataPath, Trim(account->ENCRYPTOUT), job.QueueName,
                                             RoutedDocumentName(fields), job.SenderHostName, context.TempFolder, error);
        if (!payload) {
          // Never in the clear: a job meant for forwarding is dropped.
          log("Error on encrypting file! " + error);
          return;
        }
        printed = PrintRawJob(printer, std::string(kForwardedTitle), payload->Path(), std::nullopt);
      } else {
        printed = PrintRawJob(printer, fields[4], job.DataPath, fields);
      }
    }
    if (printed.failed()) {
      log("Print job refused by " + printer + ": " + printed.Failure);
      return;
    }
    context.Accounts.CountDocument(account->GUID);
    return;
  }
}

}  // namespace zorv::lpd
