// The one way a program asks its user something: a message box in the
// window, a line on standard output under a script, a recorded question in
// a test. Logic calls Ask and goes on with the reply; no modal box of its
// own ever holds it up.
#pragma once

#include <deque>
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

class Prompter {
 public:
  virtual ~Prompter() = default;
  virtual PromptReply Ask(const Prompt& prompt) = 0;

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

// Script runs: each prompt is written as "PROMPT <kind>: <text>" (CR and LF
// shown as \r and \n) and takes the next queued answer that the prompt
// offers; without one it gets UnansweredReply.
class ScriptedPrompter : public Prompter {
 public:
  explicit ScriptedPrompter(std::ostream& out) : out_(out) {}
  void QueueAnswer(PromptReply reply) { answers_.push_back(reply); }
  PromptReply Ask(const Prompt& prompt) override;

 private:
  std::ostream& out_;
  std::deque<PromptReply> answers_;
};

}  // namespace zorv
