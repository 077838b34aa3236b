// The window's own Prompter and Shell: message boxes, the desktop's opener
// (xdg-open through Qt), the file manager over D-Bus (FileManager1) and the
// default CUPS queue.
#pragma once

#include <QWidget>

#include "common/prompter.h"
#include "common/shell.h"

namespace zorv {

class QtPrompter : public Prompter {
 public:
  explicit QtPrompter(QWidget* parent = nullptr) : parent_(parent) {}
  void SetParent(QWidget* parent) { parent_ = parent; }
  PromptReply Ask(const Prompt& prompt) override;
  std::optional<std::string> ChooseFile(const FileChoice& choice) override;
  std::optional<std::string> AskSaveName(const FileChoice& choice) override;
  std::optional<std::string> AskPrinter(const std::string& queue) override;
  // "ODBC Connection Settings": driver, server, database, user and a
  // password field that stays empty (left empty, the password stays).
  std::optional<std::string> EditConnection(const ConnectionChoice& choice) override;

 private:
  QWidget* parent_;
};

class QtShell : public Shell {
 public:
  void Open(const std::string& target) override;
  void ShowInFolder(const std::string& path) override;
  bool Print(const std::string& path) override;
  // A program that cannot be started is reported in a box of the shell's own.
  bool Start(const std::string& program, const std::vector<std::string>& arguments,
             const std::string& folder) override;
};

}  // namespace zorv
