// A console session on a fresh program folder, without a window: the
// handlers run as the window would run them, the prompts and the desktop
// actions are recorded.
#pragma once

#include <cstdlib>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "console/console_session.h"
#include "console/startup/console_startup.h"
#include "console/settings/settings_editing.h"
#include "test_support.h"

namespace zorv::test {

// Every request is recorded before its queue is looked at, so a test sees the question even when
// no answer was waiting. Queued answers are used up from the front. An empty queue hands Ask over
// to UnansweredReply and makes the two choosers return nullopt, as if the user had chosen nothing.
class RecordingPrompter : public Prompter {
 public:
  PromptReply Ask(const Prompt& prompt) override {
    asked.push_back(prompt);
    if (answers.empty()) return UnansweredReply(prompt);
    const PromptReply reply = answers.front();
    answers.pop_front();
    return reply;
  }
  std::optional<std::string> ChooseFile(const FileChoice& choice) override {
    chosen.push_back(choice);
    if (files.empty()) return std::nullopt;
    std::string path = files.front();
    files.pop_front();
    return path;
  }
  std::optional<std::string> EditConnection(const ConnectionChoice& choice) override {
    connections.push_back(choice);
    if (connectionTexts.empty()) return std::nullopt;
    std::string text = connectionTexts.front();
    connectionTexts.pop_front();
    return text;
  }
  std::vector<Prompt> asked;
  std::deque<PromptReply> answers;
  std::vector<ConnectionChoice> connections;
  std::deque<std::string> connectionTexts;
  std::vector<FileChoice> chosen;
  std::deque<std::string> files;
};

class RecordingShell : public Shell {
 public:
  void Open(const std::string& target) override { opened.push_back(target); }
  void ShowInFolder(const std::string& path) override { shown.push_back(path); }
  bool Print(const std::string& path) override {
    printed.push_back(path);
    return true;
  }
  bool Start(const std::string& program, const std::vector<std::string>& arguments,
             const std::string& folder) override {
    // The call is flattened to one string for easy comparison: program "a" with arguments "b" and
    // "c" in folder "/d" is recorded as "a b c (in /d)". Arguments are not quoted, so one holding
    // a space looks like two.
    std::string line = program;
    for (const std::string& argument : arguments) line += " " + argument;
    started.push_back(line + " (in " + folder + ")");
    return true;
  }
  std::vector<std::string> opened, shown, printed, started;
};

// A console started on `home` as a program started by `executable` would be.
struct ConsoleUnderTest {
  // The variable is set before the Runtime and the session are built, so both come up with it in
  // place; the last argument 1 replaces a value that was already there. The environment belongs to
  // the whole process, so two of these objects cannot live side by side with different homes.
  explicit ConsoleUnderTest(const std::string& homePath) {
    ::setenv("SCRIVANEZORV_HOME", homePath.c_str(), 1);
    rt = std::make_unique<Runtime>();
    rt->log.EchoLostRecordsToStderr = false;
    session = std::make_unique<ConsoleSession>(*rt, prompter, shell);
    start = StartConsole(*session, "scrivanezorv");
    // A console that did not reach Running still has its session, but no settings editing is
    // attached to it.
    if (start == ConsoleStart::Running) AttachSettingsEditing(*session);
  }
  ~ConsoleUnderTest() { ::unsetenv("SCRIVANEZORV_HOME"); }

  // The order of these members matters: they are destroyed from the bottom up, so the session goes
  // before the Runtime, and both go before the prompter and the shell the session was built with.
  RecordingPrompter prompter;
  RecordingShell shell;
  std::unique_ptr<Runtime> rt;
  std::unique_ptr<ConsoleSession> session;
  ConsoleStart start = ConsoleStart::NoLock;
};

// The console starts in SetUp and not in a constructor, so that a failed start ends the test
// through ASSERT_EQ before its body runs.
class ConsoleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    console_ = std::make_unique<ConsoleUnderTest>(home_.path());
    ASSERT_EQ(console_->start, ConsoleStart::Running);
  }
  ConsoleSession& session() { return *console_->session; }
  Runtime& rt() { return *console_->rt; }
  Settings& settings() { return console_->rt->settings; }
  RecordingPrompter& prompter() { return console_->prompter; }
  RecordingShell& shell() { return console_->shell; }
  std::string home(const std::string& part) const { return home_.path() + "/" + part; }

  // Declared before console_, so the folder object outlives the console that works in it.
  TempFolder home_;
  std::unique_ptr<ConsoleUnderTest> console_;
};

}  // namespace zorv::test
