// The one way a program asks its user something: a message box in the
// window, a line on standard output under a script, a recorded question in
// a test. Logic calls Ask and goes on with the reply; no modal box of its
// own ever holds it up.
#pragma once

#include <deque>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace zorv {

enum class PromptKind { Info, Warning, Error, Confirm };
enum class PromptReply { Ok, Yes, No, Cancel };

struct Prompt {
  PromptKind Kind = PromptKind::Info;
  std::string Text;                        // lines separated by CR LF
  std::vector<PromptReply> Buttons{PromptReply::Ok};
};

// A file dialog: where it starts, which names it offers, and whether it
// saves (a name that need not exist yet) or opens.
struct FileChoice {
  std::string Title;
  std::string Folder;        // absolute, with or without a trailing '/'
  std::string Filter;        // "Text (*.TXT)|*.TXT"
  bool Save = false;
  std::string ProposedName;  // the name filled in, without folder
};

// The connection dialog: a database connection text shown in its fields
// (driver, server, database, user, password) and given back edited.
struct ConnectionChoice {
  std::string Title;
  std::string Connection;  // "Driver=…;Server=…" or an ADO text
};

class Prompter {
 public:
  virtual ~Prompter() = default;
  virtual PromptReply Ask(const Prompt& prompt) = 0;
  // The chosen file's full path; nullopt when the dialog was cancelled.
  // A prompter that shows no dialogs cancels.
  virtual std::optional<std::string> ChooseFile(const FileChoice&) { return std::nullopt; }
  // The edited connection text; nullopt when the dialog was cancelled.
  virtual std::optional<std::string> EditConnection(const ConnectionChoice&) { return std::nullopt; }
  // The printer chosen in a printer dialog that starts at `queue`; nullopt
  // when it was cancelled. A prompter that shows no dialogs cancels.
  virtual std::optional<std::string> ChoosePrinter(const std::string& /*queue*/) { return std::nullopt; }

  // An information box with an OK button.
  void Inform(PromptKind kind, std::string text) { Ask(Prompt{kind, std::move(text), {PromptReply::Ok}}); }
  // A question with Yes and No; true for Yes.
  bool Confirm(std::string text) {
    return Ask(Prompt{PromptKind::Confirm, std::move(text), {PromptReply::Yes, PromptReply::No}}) == PromptReply::Yes;
  }
};

std::string_view PromptKindName(PromptKind kind);  // "info", "warning", "error", "confirm"
std::string_view PromptReplyName(PromptReply reply);  // "OK", "Yes", "No", "Cancel"
// "yes", "Yes", "OK" …; false when the text names no reply.
bool ParsePromptReply(std::string_view text, PromptReply& reply);
// The reply of a box nobody answered: No, else Cancel, else its only button.
PromptReply UnansweredReply(const Prompt& prompt);

// The path a file dialog starts with: its folder and proposed name.
std::string FileChoicePath(const FileChoice& choice);

// Script runs: each prompt is written as "PROMPT <kind>: <text>" (CR and LF
// shown as \r and \n) and takes the next queued answer that the prompt
// offers; without one it gets UnansweredReply. A file dialog is written as
// "PROMPT file: <title> <folder/proposed name>" and takes the next queued
// file; without one it is cancelled. A connection dialog is written as
// "PROMPT connection: <title>" and takes the next queued text the same way;
// a printer dialog likewise as "PROMPT printer: <queue>".
class ScriptedPrompter : public Prompter {
 public:
  explicit ScriptedPrompter(std::ostream& out) : out_(out) {}
  void QueueAnswer(PromptReply reply) { answers_.push_back(reply); }
  void QueueFile(std::string path) { files_.push_back(std::move(path)); }
  PromptReply Ask(const Prompt& prompt) override;
  std::optional<std::string> ChooseFile(const FileChoice& choice) override;
  std::optional<std::string> EditConnection(const ConnectionChoice& choice) override;
  std::optional<std::string> ChoosePrinter(const std::string& queue) override;

 private:
  std::optional<std::string> TakeQueuedText();
  std::ostream& out_;
  std::deque<PromptReply> answers_;
  std::deque<std::string> files_;
};

}  // namespace zorv
