// A job's mail on the command line: "mail compose" prints the message as it
// would be sent; "mail send" sends it with the installation's settings.
#include <iostream>
#include <stdexcept>

#include "apps/zorvtool/tool_commands.h"
#include "common/text/text_helpers.h"
#include "core/tables/company_table.h"
#include "core/settings/settings_stores.h"
#include "core/tables/users_table.h"
#include "delivery/mail/mail_composition.h"
#include "delivery/mail/mime_writer.h"
#include "delivery/mail/smtp_sender.h"

namespace zorv::tool {
namespace {

constexpr std::string_view kMailUsage =
    "compose|send [--user U] [--form NN] [--lang LL] --to ADDR [--cc ADDR] [--bcc ADDR] [--subject S] "
    "[--body FILE] [--pdf FILE] [--attach FILE...] [--slot N=VALUE]... [--read-receipt]";

int MailCommand(const std::vector<std::string>& args) {
  if (args.empty() || (args[0] != "compose" && args[0] != "send")) return Usage("mail");
  const bool send = args[0] == "send";
  JobState job;
  auto rt = MakeToolProcess(&job);
  JobIdentity& id = job.identity;
  MailComposition request;
  request.ConfineExtraAttachments = false;  // the administrator names the files
  std::string user, form = "01", language;
  std::vector<std::pair<long long, std::string>> slots;
  for (std::size_t i = 1; i < args.size(); ++i) {
    const std::string& a = args[i];
    const bool hasValue = i + 1 < args.size();
    if (a == "--read-receipt") request.ReadReceipt = true;
    else if (a == "--attach" && hasValue) {
      while (i + 1 < args.size() && !StartsWith(args[i + 1], "--")) request.ExtraAttachments.push_back(args[++i]);
    } else if (!hasValue) return Usage("mail");
    else if (a == "--user") user = args[++i];
    else if (a == "--form") form = args[++i];
    else if (a == "--lang") language = args[++i];
    else if (a == "--to") request.To = args[++i];
    else if (a == "--cc") request.Cc = args[++i];
    else if (a == "--bcc") request.Bcc = args[++i];
    else if (a == "--subject") request.Subject = args[++i];
    else if (a == "--body") request.BodyFile = args[++i];
    else if (a == "--pdf") request.PdfFile = args[++i];
    else if (a == "--slot") {
      std::string value = args[++i];
      const long long n = ToIntDef(SplitFirst(value, "="), 0);
      if (n < 1 || n > 199) {
        std::cerr << "mail: --slot wants N=VALUE with N from 1 to 199\n";
        return 2;
      }
      slots.emplace_back(n, value);
    } else return Usage("mail");
  }
  form = PadLeft(form, 2, '0');
  if (language.empty()) language = DefaultIfBlank(rt->settings.text(S::DefaultLanguage_Text), "EN");
  job.CurrentForm = form;
  job.CurrentLanguage = language;
  id.UserName = user;
  id.VariablesOwner = user;
  id.JobOwnerLower = ToLower(user);
  id.JobTime = std::chrono::system_clock::now();
  ReadFormNames(*rt, job);
  SetFormStoreFiles(*rt, form, language);
  ReadFormSettings(*rt, job);
  ReadFormLanguageSettings(*rt, job);
  LoadCompany(*rt, job);
  LoadUsers(*rt, job, user);
  if (!slots.empty()) {
    // Captured values stand in slots of a loaded form.
    if (job.VariableDefinitions.empty()) job.VariableDefinitions.resize(200);
    if (job.CapturedVariables.size() < 200) job.CapturedVariables.resize(200);
    for (const auto& [n, value] : slots) job.CapturedVariables[static_cast<std::size_t>(n)] = value;
  }

  MailMessage message;
  std::string error;
  bool composed = false;
  try {
    error = ComposeMail(*rt, job, request, message).Failure;
    composed = error.empty();
  } catch (const std::exception& e) {  // a signing key that does not load
    error = e.what();
  }
  if (!composed) {
    std::cerr << "mail: " << error << "\n";
    return 1;
  }
  if (!send) {
    std::string bytes;
    if (Outcome written = WriteMimeMessage(message, NewMimeStamp(message), bytes); written.failed()) {
      std::cerr << "mail: " << written.Failure << "\n";
      return 1;
    }
    std::cout << bytes;
    return 0;
  }
  const SmtpAccountChoice choice = ChooseSmtpAccount(*rt, job, false, false);
  std::string copy;
  error = SendComposedMail(*rt, job, message, choice.Account, true, &copy);
  if (!error.empty()) {
    std::cerr << error << "\n";
    return 1;
  }
  std::cout << copy << "\n";
  return 0;
}

const ToolCommandRegistrar mail{{"mail", kMailUsage, MailCommand}};

}  // namespace
}  // namespace zorv::tool
