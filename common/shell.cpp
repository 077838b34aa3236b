#include "common/shell.h"

#include "common/process/detached_start.h"

namespace zorv {

bool Shell::Start(const std::string& program, const std::vector<std::string>& arguments, const std::string& folder) {
  return !StartDetached(program, arguments, folder).failed();
}

bool ScriptedShell::Start(const std::string& program, const std::vector<std::string>& arguments, const std::string&) {
  out_ << "SHELL start " << program;
  for (const std::string& argument : arguments) out_ << ' ' << argument;
  out_ << std::endl;
  return true;
}

// Empty fields add no option, and each value remains an argument of its own, so blanks need no
// quoting. Subject "Hi" to a@b gives --utf8 --subject Hi a@b.
std::vector<std::string> ComposeMailArguments(const MailDraft& draft) {
  std::vector<std::string> args{"--utf8"};
  for (const std::string& cc : draft.Cc) args.insert(args.end(), {"--cc", cc});
  for (const std::string& bcc : draft.Bcc) args.insert(args.end(), {"--bcc", bcc});
  if (!draft.Subject.empty()) args.insert(args.end(), {"--subject", draft.Subject});
  if (!draft.Body.empty()) args.insert(args.end(), {"--body", draft.Body});
  for (const std::string& file : draft.Attachments) args.insert(args.end(), {"--attach", file});
  args.insert(args.end(), draft.To.begin(), draft.To.end());
  return args;
}

std::string ScriptedShell::ComposeMail(const MailDraft& draft) {
  std::string line = "SHELL compose";
  for (const std::string& arg : ComposeMailArguments(draft)) {
    line += ' ';
    for (char c : arg) {
      // CR is dropped and LF written as \n, so a CR LF pair shows as one \n and the draft stays on
      // one line.
      if (c == '\n') line += "\\n";
      else if (c != '\r') line += c;
    }
  }
  out_ << line << std::endl;
  return {};
}

}  // namespace zorv
