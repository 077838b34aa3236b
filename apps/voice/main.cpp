// ScrivaneZORVVoice: the voice program. Headless (--headless, or without a
// desktop) voice jobs left in zorvvoice/ become SIP calls that speak their
// message; settings come from zorvdata/ZORVVoice.ini. On a desktop it hands
// over to its window, zorvvoicewindow. One process holds the engine; log
// lines go to standard error, dated. SIGTERM or SIGINT end it: calls are hung up and
// the account is un-registered first.
#include <csignal>
#include <ctime>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "common/program_start.h"
#include "common/folder_names.h"
#include "common/files/path_rules.h"
#include "common/program_folder.h"
#include "common/process/system_info.h"
#include "voice/media/message_speech.h"
#include "voice/sip/sip_client.h"
#include "voice/sip/sip_client_phone.h"
#include "voice/program/voice_program.h"

namespace {

using namespace zorv;
using namespace zorv::voice;

volatile std::sig_atomic_t stopRequested = 0;

void RequestStop(int) { stopRequested = 1; }

std::string Dated(const VoiceLogLine& line) {
  const std::time_t when = std::chrono::system_clock::to_time_t(line.Time);
  std::tm local{};
  localtime_r(&when, &local);
  char stamp[64];
  std::strftime(stamp, sizeof stamp, "%x %X", &local);
  return std::string(stamp) + " " + line.Text;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  if (!RunsHeadless(arguments)) {
    std::cerr << ExecWindowProgram("zorvvoicewindow", argv) << std::endl;
    return 1;
  }
  struct sigaction stop {};
  stop.sa_handler = RequestStop;
  sigemptyset(&stop.sa_mask);
  sigaction(SIGTERM, &stop, nullptr);
  sigaction(SIGINT, &stop, nullptr);
  std::signal(SIGPIPE, SIG_IGN);

  const std::string program = ProgramFolder();
  const std::string lockPath = JoinPath(JoinPath(program, names::ZorvTemp), names::VoiceLockFileName);
  const EngineLock instance = TakeEngineLock(lockPath, EngineMode::Headless);
  VoiceLog log;
  log.Listen([](const VoiceLogLine& line) { std::cerr << Dated(line) << std::endl; });
  if (!instance.Taken()) {
    log.Add(instance.Result == EngineLock::State::Held
                ? EngineHeldText("The voice program is running already", instance.Holder)
                : EngineLockErrorText(lockPath, instance.Error));
    return 1;
  }

  SipClient client;
  client.RtpPortMin = 22000;
  client.RtpPortMax = 24000;
  client.Dtmf = DtmfMethod::SipInfo;
  client.SetSilenceThreshold(500);
  client.SetSilenceTimeout(5000);
  SipClientPhone phone(client);
  const std::unique_ptr<MessageSpeech> speech = CreateEspeakMessageSpeech();

  VoiceProgramOptions options;
  options.ProgramFolder = program;
  options.Phone = &phone;
  options.Speech = speech.get();
  options.Log = &log;
  options.LocaleDialCode = [] { return LocaleDialCode(); };
  VoiceProgram voice(options);
  phone.DeliverEventsTo([&voice](PhoneEvent event) { voice.HandleEvent(std::move(event)); });

  log.Add("Voice program started");
  voice.Start();
  while (!stopRequested) {
    const auto untilDue = std::chrono::duration_cast<std::chrono::milliseconds>(voice.NextDue() - ProgramClock::now());
    client.WaitAndDispatch(std::clamp(untilDue, std::chrono::milliseconds(0), std::chrono::milliseconds(200)));
    voice.RunDueTimers();
  }
  try {
    client.SetActive(false);
  } catch (const std::exception& e) {
    log.Add(e.what());
  }
  client.DispatchSipEvents();
  log.Add("Voice program stopped");
  return 0;
}
