/*
 * Builds the parts of one viewer run in order of dependence, then enters Qt's event loop. When a
 * script is present, scripted objects bound to standard output take the place of the Qt prompter
 * and the desktop shell. StartViewer decides whether a window is made at all; unless it answers
 * Running, its exit code is returned at once. The script's commands act on the window through the
 * same methods that its buttons and events use.
 */
#include "viewer/gui/viewer_program.h"

#include <QApplication>
#include <algorithm>
#include <clocale>
#include <iostream>
#include <memory>

#include "gui/qt_seams.h"
#include "gui/script_hook.h"
#include "platform/desktop/mail_composer.h"
#include "platform/print/destination_list.h"
#include "viewer/viewer_printers.h"
#include "viewer/gui/viewer_window.h"
#include "viewer/instance_socket.h"
#include "viewer/viewer_startup.h"

namespace zorv {
namespace {

// Queues the script's leading answers: the start asks before the window and
// the hook exist.
void QueueLeadingAnswers(QStringList& lines, ScriptedPrompter& prompter) {
  // Stops at the first line that is no readable answer and leaves it for the hook. With two
  // answers, a page command and a third answer, two are queued and the last two lines remain.
  while (!lines.isEmpty()) {
    const QString line = lines.front().trimmed();
    PromptReply reply;
    if (!line.startsWith("answer ") || !ParsePromptReply(line.mid(7).trimmed().toStdString(), reply)) return;
    prompter.QueueAnswer(reply);
    lines.removeFirst();
  }
}

}  // namespace

// The desktop's shell, with new mails in the user's mail program.
class ViewerShell : public QtShell {
 public:
  std::string ComposeMail(const MailDraft& draft) override { return ComposeInMailProgram(draft); }
};

int RunViewerProgram(int argc, char** argv, Process& rt) {
  const std::string executable = argc > 0 ? argv[0] : "scrivanezorvview";
  // Copied before QApplication exists, because that removes Qt's own options from argv. With argc
  // 0 the range is empty; with argc 3 it holds two arguments.
  std::vector<std::string> arguments(argv + std::min(argc, 1), argv + argc);
  QApplication app(argc, argv);
  std::setlocale(LC_NUMERIC, "C");  // numbers are read and written locale-independently
  // The window only hides or minimises; the viewer ends through CloseViewer.
  app.setQuitOnLastWindowClosed(false);
  std::optional<QStringList> script = ScriptHook::TakeScript("ZORV_VIEWER_SCRIPT");

  std::unique_ptr<Prompter> prompter;
  std::unique_ptr<Shell> shell;
  ScriptedPrompter* scripted = nullptr;
  QtPrompter* windowPrompter = nullptr;
  if (script) {
    auto owned = std::make_unique<ScriptedPrompter>(std::cout);
    scripted = owned.get();
    QueueLeadingAnswers(*script, *scripted);
    prompter = std::move(owned);
    shell = std::make_unique<ScriptedShell>(std::cout);
  } else {
    auto owned = std::make_unique<QtPrompter>();
    windowPrompter = owned.get();
    prompter = std::move(owned);
    shell = std::make_unique<ViewerShell>();
  }

  ViewerSession session(rt, *prompter, *shell);
  const ViewerStart start = StartViewer(session, executable, arguments);
  if (start != ViewerStart::Running) return ViewerStartExitCode(start);
  ViewerWindow window(session);
  // The questions of the start had no window to belong to; later ones get this one as parent.
  if (windowPrompter) windowPrompter->SetParent(&window);
  window.Listen(ListenInstanceSocket(InstanceSocketPath(session.Edition.ProgramName, session.Folder)));
  window.Start();

  // Declared after the window, so it is destroyed first; its commands hold references to the
  // window.
  std::unique_ptr<ScriptHook> hook;
  if (script) {
    hook = std::make_unique<ScriptHook>(*scripted, std::cout);
    hook->AddCommand("page", [&](const QStringList& args) {
      bool ok = false;
      const int page = args.value(0).toInt(&ok);
      if (!ok || page < 0 || page >= kViewerPageCount) throw ScriptError("no page " + args.value(0).toStdString());
      window.ShowPage(page);
    });
    hook->AddCommand("row", [&](const QStringList& args) {
      bool ok = false;
      const int row = args.value(0).toInt(&ok);
      // toInt gives 0 for text that is no number, so without the test of ok a mistyped row would
      // select row 0.
      if (!ok || !window.SelectRow(row)) throw ScriptError("no row " + args.value(0).toStdString());
    });
    hook->AddCommand("tray", [&](const QStringList&) { window.BringUp(); });
    hook->AddCommand("drop", [&](const QStringList& args) {
      std::vector<std::string> files;
      for (const QString& file : args) files.push_back(file.toStdString());
      window.DropFiles(files);
    });
    hook->AddCommand("close", [&](const QStringList&) { window.close(); });
    hook->AddCommand("quit", [&](const QStringList&) { window.CloseViewer(); });
    hook->Start(*script);
  }
  return app.exec();
}

}  // namespace zorv
