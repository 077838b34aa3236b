// The one way a program hands something to the desktop: open a file or an
// address with its program, show a file in the file manager, print a file on
// the default printer, start a program without waiting. The window's shell
// does it; a script run writes a line instead; a test records it.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace zorv {

// A new mail shown in the user's mail program for the user to finish.
struct MailDraft {
  std::vector<std::string> To, Cc, Bcc;  // plain addresses
  std::string Subject;
  std::string Body;                      // plain text
  std::vector<std::string> Attachments;  // absolute paths
};

// xdg-email's arguments for a draft, without the program: options first,
// the To addresses last.
std::vector<std::string> ComposeMailArguments(const MailDraft& draft);

class Shell {
 public:
  virtual ~Shell() = default;
  // A file, folder or web address, with the program the desktop has for it.
  virtual void Open(const std::string& target) = 0;
  // The file manager, at the folder of `path` with `path` selected.
  virtual void ShowInFolder(const std::string& path) = 0;
  // The file on the default print queue; false when it was not printed.
  virtual bool Print(const std::string& path) = 0;
  // `program` started with `arguments` in `folder` ("": ours), not waited
  // for; false when it could not be started.
  virtual bool Start(const std::string& program, const std::vector<std::string>& arguments,
                     const std::string& folder);
  // The draft in the user's mail program; empty when it was handed over,
  // else why not. A shell without a desktop has no mail program.
  virtual std::string ComposeMail(const MailDraft&) { return "No mail program"; }
};

// Script runs: "SHELL <open|show|print> <path>" and "SHELL start <program>
// <arguments>" on standard output, nothing done; a draft as "SHELL compose <xdg-email's arguments>" (line breaks of
// the body as \n).
class ScriptedShell : public Shell {
 public:
  explicit ScriptedShell(std::ostream& out) : out_(out) {}
  void Open(const std::string& target) override { out_ << "SHELL open " << target << std::endl; }
  void ShowInFolder(const std::string& path) override { out_ << "SHELL show " << path << std::endl; }
  bool Print(const std::string& path) override {
    out_ << "SHELL print " << path << std::endl;
    return true;
  }
  bool Start(const std::string& program, const std::vector<std::string>& arguments,
             const std::string& folder) override;
  std::string ComposeMail(const MailDraft& draft) override;

 private:
  std::ostream& out_;
};

}  // namespace zorv
