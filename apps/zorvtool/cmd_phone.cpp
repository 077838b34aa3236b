// Messages to phones on the command line: an SMS through the installation's
// HTTP gateway, and a voice job for the voice program, as a job of form NN
// would send them.
#include <iostream>

#include "apps/zorvtool/tool_commands.h"
#include "common/folder_names.h"
#include "common/files/path_rules.h"
#include "common/text/text_helpers.h"
#include "core/settings/settings_stores.h"
#include "delivery/phone/sms_voice_gateway.h"

namespace zorv::tool {
namespace {

struct PhoneArgs {
  std::string Number, Text, User, Port = "ScrivaneZORVThread01", Form = "01", Language, Voice;
  bool VoiceGiven = false;
};

bool Parse(const std::vector<std::string>& args, PhoneArgs& p) {
  if (args.size() < 2) return false;
  p.Number = args[0];
  p.Text = args[1];
  for (std::size_t i = 2; i < args.size(); i += 2) {
    if (i + 1 >= args.size()) return false;
    const std::string& value = args[i + 1];
    if (args[i] == "--user") p.User = value;
    else if (args[i] == "--port") p.Port = value;
    else if (args[i] == "--form") p.Form = value;
    else if (args[i] == "--lang") p.Language = value;
    else if (args[i] == "--voice") p.Voice = value, p.VoiceGiven = true;
    else return false;
  }
  return true;
}

// The process with the settings of the job's form, for `job` given the
// job's identity; `job` must outlive it.
std::unique_ptr<Process> PhoneProcess(const PhoneArgs& p, JobState& job) {
  auto rt = MakeToolProcess(&job);
  JobIdentity& id = job.identity;
  id.JobPort = p.Port;
  id.UserName = p.User;
  id.VariablesOwner = p.User;
  id.JobOwnerLower = ToLower(p.User);
  id.JobTime = std::chrono::system_clock::now();
  job.CurrentForm = PadLeft(p.Form, 2, '0');
  job.CurrentLanguage =
      p.Language.empty() ? DefaultIfBlank(rt->settings.text(S::DefaultLanguage_Text), "EN") : p.Language;
  ReadFormNames(*rt, job);
  SetFormStoreFiles(*rt, job.CurrentForm, job.CurrentLanguage);
  ReadFormSettings(*rt, job);
  ReadFormLanguageSettings(*rt, job);
  return rt;
}

int Sms(const std::vector<std::string>& args) {
  PhoneArgs p;
  if (!Parse(args, p)) return Usage("sms");
  JobState job;
  auto rt = PhoneProcess(p, job);
  job.folders.PortTempFolder = JoinPath(JoinPath(rt->folders.ProgramFolder, names::ZorvTemp), p.Port);
  if (!StartsWithIgnoreCase(Trim(rt->settings.text(S::SMShttp_Text)), "http")) {
    std::cerr << "sms: no HTTP gateway is set (SMShttp.Text)\n";
    return 1;
  }
  std::cout << ShownGatewayUrl(*rt, BuildSmsGatewayRequest(*rt, job, p.Number, p.Text).Url) << "\n";
  MailMessage message;
  message.To = {p.Number + "@sms"};
  message.Text = p.Text;
  const std::string error = SendSmsOrVoice(*rt, job, message);
  if (!error.empty()) {
    std::cerr << error << "\n";
    return 1;
  }
  std::cout << "OK\n";
  return 0;
}

int Voice(const std::vector<std::string>& args) {
  PhoneArgs p;
  if (!Parse(args, p)) return Usage("voice");
  JobState job;
  auto rt = PhoneProcess(p, job);
  const std::string voice = p.VoiceGiven ? p.Voice : rt->settings.text(S::VoiceLanguageBox_Text);
  try {
    std::cout << LeaveVoiceJob(*rt, job, p.Number, voice + "\r\n" + p.Text) << "\n";
  } catch (const std::exception& e) {
    std::cerr << "voice: " << e.what() << "\n";
    return 1;
  }
  return 0;
}

const ToolCommandRegistrar sms{{"sms", "NUMBER TEXT [--user U] [--port P] [--form NN] [--lang LL]", Sms}};
const ToolCommandRegistrar voice{
    {"voice", "NUMBER TEXT [--voice NAME] [--user U] [--port P] [--form NN] [--lang LL]", Voice}};

}  // namespace
}  // namespace zorv::tool
