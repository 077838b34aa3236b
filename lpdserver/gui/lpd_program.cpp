/*
 * Starts the windowed server program and runs it until the window quits the event loop. It first
 * makes sure that no other instance runs, then builds prompter, server, session and window, each
 * using the ones before it, so the reverse order of destruction matters. With a script in the
 * environment, a scripted prompter and a set of commands take the place of the user.
 */
#include "lpdserver/gui/lpd_program.h"

#include <QApplication>
#include <csignal>
#include <clocale>
#include <iostream>
#include <memory>

#include "common/folder_names.h"
#include "common/files/path_rules.h"
#include "common/program_folder.h"
#include "common/program_start.h"
#include "gui/qt_seams.h"
#include "gui/quit_signals.h"
#include "gui/script_hook.h"
#include "lpdserver/gui/lpd_window.h"

namespace zorv {

int RunLpdProgram(int argc, char** argv) {
  // Comes before QApplication, because threads started later inherit the signal mask.
  BlockQuitSignals({SIGHUP});
  QApplication app(argc, argv);
  // QApplication takes over the locale of the environment on Unix, so the number format is set
  // back afterwards; a decimal comma could otherwise get into C number conversions.
  std::setlocale(LC_NUMERIC, "C");
  // Closing the window only hides or minimises it; LpdWindow::closeEvent quits the loop itself.
  app.setQuitOnLastWindowClosed(false);
  std::optional<QStringList> script = ScriptHook::TakeScript("ZORV_LPD_SCRIPT");

  const std::string program = ProgramFolder();
  WindowStart start = StartWindowProgram(JoinPath(JoinPath(program, names::ZorvTemp), names::LpdLockFileName),
                                         "zorvlpdserver", program, "The LPD/LPR server is running already", std::cerr);
  // The start decided that this process shall not go on, and also gave its exit code.
  if (!start.Run) return start.ExitCode;

  std::unique_ptr<Prompter> prompter;
  // Plain pointers to the concrete type; prompter owns the object and at most one of the two is
  // set.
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
  lpd::LpdServer server(&std::cerr, program);
  lpd::LpdSession session(server, program, *prompter);
  LpdWindow window(session);
  if (windowPrompter) windowPrompter->SetParent(&window);
  QuitOnSignals(&window, [&window] { window.CloseServer(); });
  CallOnSignal(&window, SIGHUP, [&window] { window.Reload(); });
  window.Listen(std::move(start.Listener));

  std::unique_ptr<ScriptHook> hook;
  if (script) {
    hook = std::make_unique<ScriptHook>(*scripted, std::cout);
    hook->AddCommand("page", [&](const QStringList& args) {
      bool ok = false;
      const int page = args.value(0).toInt(&ok);
      // A missing argument reads as an empty string, fails the conversion and ends here too. Valid
      // pages are 0 to 2.
      if (!ok || page < 0 || page >= kLpdPageCount) throw ScriptError("no page " + args.value(0).toStdString());
      window.ShowPage(page);
    });
    hook->AddCommand("tray", [&](const QStringList&) { window.BringUp(); });
    hook->AddCommand("close", [&](const QStringList&) { window.close(); });
    hook->AddCommand("quit", [&](const QStringList&) { window.CloseServer(); });
  }
  // The script starts after the server, so its commands meet a window that is already running.
  window.Start();
  if (hook) hook->Start(*script);
  return app.exec();
}

}  // namespace zorv
