/*
 * Turns questions to the user into text lines and answers them from queues filled beforehand, so
 * that a script can run without anyone present. Each scripted dialog first writes its PROMPT line
 * and then takes from a queue: message boxes search the queued replies, the other dialogs take the
 * front text. An exhausted queue never blocks: a box falls back to UnansweredReply, and the other
 * dialogs return nullopt, which means cancelled.
 */
#include "common/prompter.h"

#include <algorithm>

#include "common/text/text_helpers.h"

namespace zorv {

// The switch has no default, so compilers can warn when a new kind lacks its name; the last return
// serves only values outside the enumeration.
std::string_view PromptKindName(PromptKind kind) {
  switch (kind) {
    case PromptKind::Info: return "info";
    case PromptKind::Warning: return "warning";
    case PromptKind::Error: return "error";
    case PromptKind::Confirm: return "confirm";
  }
  return "info";
}

std::string_view PromptReplyName(PromptReply reply) {
  switch (reply) {
    case PromptReply::Ok: return "OK";
    case PromptReply::Yes: return "Yes";
    case PromptReply::No: return "No";
    case PromptReply::Cancel: return "Cancel";
  }
  return "OK";
}

// Compares with the names PromptReplyName gives, so reading and writing cannot drift apart.
// `reply` is left untouched when nothing matches.
bool ParsePromptReply(std::string_view text, PromptReply& reply) {
  for (PromptReply r : {PromptReply::Ok, PromptReply::Yes, PromptReply::No, PromptReply::Cancel}) {
    if (EqualsIgnoreCase(text, PromptReplyName(r))) {
      reply = r;
      return true;
    }
  }
  return false;
}

// Prefers the refusing replies: Yes and No give No, Ok and Cancel give Cancel. A box with neither
// gets its first button, and one without buttons gets Ok.
PromptReply UnansweredReply(const Prompt& prompt) {
  const auto offers = [&](PromptReply r) {
    return std::find(prompt.Buttons.begin(), prompt.Buttons.end(), r) != prompt.Buttons.end();
  };
  if (offers(PromptReply::No)) return PromptReply::No;
  if (offers(PromptReply::Cancel)) return PromptReply::Cancel;
  return prompt.Buttons.empty() ? PromptReply::Ok : prompt.Buttons.front();
}

PromptReply ScriptedPrompter::Ask(const Prompt& prompt) {
  std::string shown = prompt.Text;
  // Line breaks are written as visible escapes so that each prompt stays on one output line.
  ReplaceAllExact(shown, "\r", "\\r");
  ReplaceAllExact(shown, "\n", "\\n");
  out_ << "PROMPT " << PromptKindName(prompt.Kind) << ": " << shown << std::endl;
  // An answer the box does not offer stays queued for the next one.
  for (auto it = answers_.begin(); it != answers_.end(); ++it) {
    // With No and Yes queued, a box offering Ok and Yes takes the Yes and leaves the No in the
    // queue.
    if (std::find(prompt.Buttons.begin(), prompt.Buttons.end(), *it) == prompt.Buttons.end()) continue;
    // Copied before the erase, which invalidates the iterator.
    PromptReply reply = *it;
    answers_.erase(it);
    return reply;
  }
  return UnansweredReply(prompt);
}

// Adds a slash only where one is missing: "/out" and "/out/" with "a.txt" both give "/out/a.txt".
// The empty check must come first, since back() needs a character.
std::string FileChoicePath(const FileChoice& choice) {
  if (choice.Folder.empty()) return choice.ProposedName;
  std::string path = choice.Folder;
  if (path.back() != '/') path += '/';
  return path + choice.ProposedName;
}

std::optional<std::string> ScriptedPrompter::ChooseFile(const FileChoice& choice) {
  out_ << (choice.ChooseFolder ? "PROMPT folder: " : "PROMPT file: ") << choice.Title << " "
       << (choice.ChooseFolder ? choice.Folder : FileChoicePath(choice)) << std::endl;
  return TakeQueuedText();
}

std::optional<std::string> ScriptedPrompter::EditConnection(const ConnectionChoice& choice) {
  out_ << "PROMPT connection: " << choice.Title << std::endl;
  return TakeQueuedText();
}

std::optional<std::string> ScriptedPrompter::AskSaveName(const FileChoice& choice) {
  out_ << "PROMPT save: " << FileChoicePath(choice) << std::endl;
  std::optional<std::string> name = TakeAnswerText();
  // A relative answer is placed in the dialog's folder: "b.txt" in "/out" becomes "/out/b.txt".
  // Absolute and empty answers pass unchanged.
  if (name && !name->empty() && name->front() != '/') name = FileChoicePath({"", choice.Folder, "", true, *name});
  return name;
}

std::optional<std::string> ScriptedPrompter::AskPrinter(const std::string& queue) {
  out_ << "PROMPT printer: " << queue << std::endl;
  return TakeAnswerText();
}

// A name answered, or a Cancel queued before any name: whichever came first
// in the script is all the script can say, so a name wins.
std::optional<std::string> ScriptedPrompter::TakeAnswerText() {
  if (!texts_.empty()) {
    std::string text = std::move(texts_.front());
    texts_.pop_front();
    return text;
  }
  const auto cancel = std::find(answers_.begin(), answers_.end(), PromptReply::Cancel);
  if (cancel != answers_.end()) answers_.erase(cancel);
  return std::nullopt;
}

std::optional<std::string> ScriptedPrompter::TakeQueuedText() {
  if (files_.empty()) return std::nullopt;
  std::string text = std::move(files_.front());
  files_.pop_front();
  return text;
}

}  // namespace zorv
