#include "console/gui/console_program.h"

#include <QApplication>
#include <clocale>
#include <iostream>
#include <memory>

#include "console/console_navigation.h"
#include "console/startup/console_startup.h"
#include "console/gui/console_window.h"
#include "console/settings/settings_editing.h"
#include "gui/qt_seams.h"
#include "gui/script_hook.h"

namespace zorv {

int RunConsoleProgram(int argc, char** argv, Runtime& rt) {
  const std::string executable = argc > 0 ? argv[0] : "scrivanezorv";
  QApplication app(argc, argv);
  std::setlocale(LC_NUMERIC, "C");  // numbers are read and written locale-independently
  const std::optional<QStringList> script = ScriptHook::TakeScript("ZORV_CONSOLE_SCRIPT");

  std::unique_ptr<Prompter> prompter;
  std::unique_ptr<Shell> shell;
  ScriptedPrompter* scripted = nullptr;
  QtPrompter* windowPrompter = nullptr;
  if (script) {
    prompter = std::make_unique<ScriptedPrompter>(std::cout);
    scripted = static_cast<ScriptedPrompter*>(prompter.get());
    shell = std::make_unique<ScriptedShell>(std::cout);
  } else {
    prompter = std::make_unique<QtPrompter>();
    windowPrompter = static_cast<QtPrompter*>(prompter.get());
    shell = std::make_unique<QtShell>();
  }

  ConsoleSession session(rt, *prompter, *shell);
  switch (StartConsole(session, executable)) {
    case ConsoleStart::Running: break;
    case ConsoleStart::AlreadyOpen: return 0;
    case ConsoleStart::NoLock: return 1;
  }
  AttachSettingsEditing(session);
  ConsoleWindow window(session);
  if (windowPrompter) windowPrompter->SetParent(&window);
  window.show();

  std::unique_ptr<ScriptHook> hook;
  if (script) {
    hook = std::make_unique<ScriptHook>(*scripted, std::cout);
    hook->AddCommand("page", [&](const QStringList& args) {
      bool ok = false;
      const int page = args.value(0).toInt(&ok);
      if (!ok || page < 0 || page >= kConsolePageCount) throw ScriptError("no page " + args.value(0).toStdString());
      OpenPage(session, page);
      window.Redraw();
    });
    hook->AddCommand("drop", [&](const QStringList& args) {
      std::vector<std::string> paths;
      for (const QString& arg : args) paths.push_back(arg.toStdString());
      window.Drop(paths);
    });
    hook->AddCommand("quit", [&](const QStringList&) { window.close(); });
    hook->Start(*script);
  }
  return app.exec();
}

}  // namespace zorv
