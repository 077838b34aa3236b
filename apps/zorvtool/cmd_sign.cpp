// Signing a PDF or an XML file with the installation's certificate settings,
// as the mail senders sign before they send. On failure the error row's text
// goes to standard error and the exit status is 1.
#include <filesystem>
#include <iostream>

#include "apps/zorvtool/analysed_job.h"
#include "apps/zorvtool/tool_commands.h"
#include "common/text/text_helpers.h"
#include "core/settings/settings_stores.h"
#include "core/tables/users_table.h"
#include "delivery/signing/document_signing.h"
#include "delivery/mail/embedded_attachments.h"
#include "delivery/signing/signing_settings.h"

namespace zorv::tool {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kSignUsage = "pdf FILE [--attach FILE]... [--user U] | xml FILE [--user U]";

int Sign(const std::vector<std::string>& args) {
  if (args.size() < 2 || (args[0] != "pdf" && args[0] != "xml")) return Usage("sign");
  const bool pdf = args[0] == "pdf";
  const std::string file = fs::absolute(args[1]).string();
  std::string user;
  std::vector<EmbeddedAttachment> attachments;
  for (std::size_t i = 2; i < args.size(); ++i) {
    if (i + 1 >= args.size()) return Usage("sign");
    if (args[i] == "--user") user = args[++i];
    else if (args[i] == "--attach" && pdf) {
      const fs::path attached = fs::absolute(args[++i]);
      attachments.push_back({attached.string(), attached.filename().string(), attached.filename().string()});
    } else return Usage("sign");
  }

  PortFolder port;
  if (port.path().empty()) {
    std::cerr << "sign: cannot make a working folder\n";
    return 1;
  }
  auto rt = MakeAnalysisRuntime(port, "01", fs::path(file).filename().string());
  if (!user.empty()) {
    JobIdentity& id = rt->job.identity;
    id.UserName = user;
    id.JobOwnerLower = ToLower(user);
    id.VariablesOwner = user;
    LoadUsers(*rt, rt->job, user);
  }
  ReadFormNames(*rt, rt->job);
  SetFormStoreFiles(*rt, rt->job.CurrentForm, rt->job.CurrentLanguage);
  ReadFormSettings(*rt, rt->job);
  ReadFormLanguageSettings(*rt, rt->job);
  // Files named on the command line are embedded whatever the form says.
  if (!attachments.empty())
    rt->settings.setValue(S::EmailSigning_Tag, rt->settings.value(S::EmailSigning_Tag) | 4);

  try {
    const Outcome outcome = pdf ? SignPdfFile(*rt, rt->job, file, EmbeddedAttachmentList(attachments), "", "")
                                : SignXmlFile(*rt, rt->job, file, "");
    if (outcome.failed()) {
      std::cerr << outcome.Failure << "\n";
      return 1;
    }
  } catch (const std::exception& e) {
    std::cerr << e.what() << "\n";
    return 1;
  }
  return 0;
}

const ToolCommandRegistrar sign{{"sign", kSignUsage, Sign}};

}  // namespace
}  // namespace zorv::tool
