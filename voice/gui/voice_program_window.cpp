#include "voice/gui/voice_program_window.h"

#include <QApplication>
#include <algorithm>
#include <clocale>
#include <ctime>
#include <iostream>
#include <memory>

#include "common/folder_names.h"
#include "common/files/path_rules.h"
#include "common/program_folder.h"
#include "common/program_start.h"
#include "common/process/system_info.h"
#include "gui/qt_seams.h"
#include "gui/quit_signals.h"
#include "gui/script_hook.h"
#include "voice/gui/voice_window.h"
#include "voice/media/message_speech.h"
#include "voice/sip/sip_client.h"
#include "voice/sip/sip_client_phone.h"

namespace zorv {
namespace {

std::string Stamp(const voice::VoiceLogLine& line, const char* format) {
  const std::time_t when = std::chrono::system_clock::to_time_t(line.Time);
  std::tm local{};
  localtime_r(&when, &local);
  char stamp[64];
  std::strftime(stamp, sizeof stamp, format, &local);
  return stamp;
}

}  // namespace

int RunVoiceProgram(int argc, char** argv) {
  BlockQuitSignals();
  QApplication app(argc, argv);
  std::setlocale(LC_NUMERIC, "C");
  app.setQuitOnLastWindowClosed(false);
  std::optional<QStringList> script = ScriptHook::TakeScript("ZORV_VOICE_SCRIPT");

  const std::string program = ProgramFolder();
  WindowStart start = StartWindowProgram(JoinPath(JoinPath(program, names::ZorvTemp), names::VoiceLockFileName),
                                         "zorvvoicewindow", program, "The voice program is running already", std::cerr);
  if (!start.Run) return start.ExitCode;

  std::unique_ptr<Prompter> prompter;
  ScriptedPrompter* scripted = nullptr;
  QtPrompter* windowPrompter = nullptr;
  if (script) {
    auto owned = std::make_unique<ScriptedPrompter>(std::cout);
    scripted = owned.get();
    prompter = std::move(owned);
  } else {
    auto owned = std::make_unique<QtPrompter>();
    windowPrompter = owned.get();
    prompter = std::move(owned);
  }

  voice::SipClient client;
  client.RtpPortMin = 22000;
  client.RtpPortMax = 24000;
  client.Dtmf = voice::DtmfMethod::SipInfo;
  client.SetSilenceThreshold(500);
  client.SetSilenceTimeout(5000);
  voice::SipClientPhone phone(client);
  const std::unique_ptr<voice::MessageSpeech> speech = voice::CreateEspeakMessageSpeech();
  voice::VoiceLog log;

  voice::VoiceProgramOptions options;
  options.ProgramFolder = program;
  options.Phone = &phone;
  options.Speech = speech.get();
  options.Log = &log;
  options.LocaleDialCode = [] { return LocaleDialCode(); };
  voice::VoiceProgram engine(options);
  phone.DeliverEventsTo([&engine](voice::PhoneEvent event) { engine.HandleEvent(std::move(event)); });

  std::unique_ptr<tts::TextToSpeech> sheetSpeech;
  std::string speechProblem;
  try {
    sheetSpeech = std::make_unique<tts::TextToSpeech>();
  } catch (const std::exception& e) {
    speechProblem = e.what();
  }
  voice::VoiceSession session(engine, *prompter, sheetSpeech.get());

  // The SIP component's events and the program's timers run here, on the
  // window's thread, in the order they came.
  auto pump = [&client, &engine] {
    client.DispatchSipEvents();
    engine.RunDueTimers();
  };
  auto stop = [&client, &log] {
    try {
      client.SetActive(false);
    } catch (const std::exception& e) {
      log.Add(e.what());
    }
    client.DispatchSipEvents();
    log.Add("Voice program stopped");
  };
  VoiceWindow window(session, pump, stop);
  log.Listen([&window](const voice::VoiceLogLine& line) {
    std::cerr << Stamp(line, "%x %X") << " " << line.Text << std::endl;
    window.AddLogLine(QString::fromStdString(line.Text));
  });
  if (windowPrompter) windowPrompter->SetParent(&window);
  QuitOnSignals(&window, [&window] { window.CloseVoice(); });
  window.Listen(std::move(start.Listener));
  log.Add("Voice program started");
  if (!speechProblem.empty()) log.Add("Speech: " + speechProblem);
  window.Start();

  std::unique_ptr<ScriptHook> hook;
  if (script) {
    hook = std::make_unique<ScriptHook>(*scripted, std::cout);
    hook->AddCommand("page", [&](const QStringList& args) {
      bool ok = false;
      const int page = args.value(0).toInt(&ok);
      if (!ok || page < 0 || page >= kVoicePageCount) throw ScriptError("no page " + args.value(0).toStdString());
      window.ShowPage(page);
    });
    hook->AddCommand("tray", [&](const QStringList&) { window.BringUp(); });
    hook->AddCommand("close", [&](const QStringList&) { window.close(); });
    hook->AddCommand("quit", [&](const QStringList&) { window.CloseVoice(); });
    hook->Start(*script);
  }
  return app.exec();
}

}  // namespace zorv
