// Runs a script of user actions in a GUI program after its start-up, for
// tests and demonstrations: the program's variable (ZORV_CONSOLE_SCRIPT for
// the console) names a file of commands, one a line:
//   click OBJ[:N]   set OBJ TEXT   key OBJ KEY   select OBJ ITEM   dblclick OBJ
// (click also triggers a menu entry by its name and presses the mouse on a
// control that is no button; key sends the text the key types: "u" types u,
// "Shift+U" or "U" types U)
//   answer REPLY    (a button, or a name for a save or printer question)
//   choose PATH     (the next file dialog's choice)
//   wait MS         dump OBJ[.PROP]   shot [OBJ] FILE.png
//   until OBJ.PROP=VALUE [MS]   (waits until dump would show VALUE; an
//                                error after MS, 30000 by default)
// and the program's own commands (the console: page N, drop PATH…, quit).
// In grids and multi-column lists a cell is OBJ:R,C (from 0) for click,
// dblclick, set and dump; "select OBJ 0,2" selects rows by number.
// dump prints "OBJ.PROP=value"; an unknown object or command prints
// "SCRIPT ERROR <line>: …" and ends the program with exit code 2.
#pragma once

#include <QAction>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <map>
#include <chrono>
#include <optional>
#include <ostream>
#include <stdexcept>

#include "common/prompter.h"

namespace zorv {

// A command that cannot be carried out; the hook reports it.
struct ScriptError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

class ScriptHook : public QObject {
 public:
  // `args`: the words after the command; for set and select the second is
  // the rest of the line as written.
  using Command = std::function<void(const QStringList& args)>;

  // The lines of the file `variable` names, or nullopt when it is not set.
  // The variable leaves the environment, so that programs started from here
  // do not run the script again.
  static std::optional<QStringList> TakeScript(const char* variable);

  ScriptHook(ScriptedPrompter& prompter, std::ostream& out, QObject* parent = nullptr);
  void AddCommand(const QString& name, Command command);
  // Runs the lines one after the other from the event loop.
  void Start(const QStringList& lines);

  // The widget named `name` in any top-level window; throws ScriptError.
  static QWidget* Find(const QString& name);
  // The menu entry named `name` when no widget has that name; else nullptr.
  static QAction* FindAction(const QString& name);
  // How dump shows a value.
  static QString DumpValue(QWidget* widget, const QString& property);

 private:
  void RunNext();
  void Run(const QString& line);
  // Checks the condition of an until line, again and again until it holds.
  void PollUntil();

  struct Until {
    int Line = 0;
    QString Object, Property, Value;
    std::chrono::steady_clock::time_point Deadline;
  };

  ScriptedPrompter& prompter_;
  std::ostream& out_;
  std::map<QString, Command> commands_;
  QStringList lines_;
  int next_ = 0;
  int waitMs_ = 0;
  std::optional<Until> until_;
};

}  // namespace zorv
