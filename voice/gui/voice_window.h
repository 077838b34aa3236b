// The voice program's window (TForm1): the call lines, the log, the SIP
// setup, the speech sheet, the SMS test and the hidden database sheet, with
// the tray icon. Where the desktop has no tray the window starts minimised
// and its close box minimises; the tray's Close (or SIGTERM, or the
// session's end) saves the settings and ends the program.
#pragma once

#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSocketNotifier>
#include <QSystemTrayIcon>
#include <QTabWidget>
#include <QTimer>
#include <QComboBox>
#include <array>
#include <functional>
#include <memory>

#include "common/files/file_lock.h"
#include "gui/settings_file_binder.h"
#include "voice/program/voice_session.h"

namespace zorv {

inline constexpr int kVoicePageCount = 6;

class VoiceWindow : public QMainWindow {
 public:
  // `pump` delivers the SIP component's events and runs the program's due
  // timers; the window calls it from its event loop.
  VoiceWindow(voice::VoiceSession& session, std::function<void()> pump, std::function<void()> stop);

  // Starts the program; in the tray, or minimised without one.
  void Start();
  void ShowPage(int page);
  void BringUp();
  // The tray menu's Close: settings saved, calls ended.
  void CloseVoice();
  void Listen(UniqueFd listener);
  // A log line, as plain text.
  void AddLogLine(const QString& line);

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  QWidget* BuildLines();
  QWidget* BuildLog();
  QWidget* BuildSip();
  QWidget* BuildSpeech();
  QWidget* BuildSms();
  QWidget* BuildDatabase();
  void BuildTray();
  void Tick();
  void Draw();

  voice::VoiceSession& session_;
  std::function<void()> pump_;
  std::function<void()> stop_;
  SettingsFileBinder* binder_ = nullptr;
  QTabWidget* pages_ = nullptr;
  QPlainTextEdit* log_ = nullptr;
  std::array<QPushButton*, 9> buttons_{};
  std::array<QLabel*, 9> status_{};
  std::array<QLabel*, 9> dtmf_{};
  QLabel* dtmfState_ = nullptr;
  QLabel* linesInUse_ = nullptr;
  QLabel* testResult1_ = nullptr;
  QLabel* testResult2_ = nullptr;
  QLabel* label15_ = nullptr;
  QLabel* label16_ = nullptr;
  QLabel* label36_ = nullptr;
  QLabel* label37_ = nullptr;
  QLabel* label38_ = nullptr;
  QComboBox* formats_ = nullptr;
  QProgressBar* gauge_ = nullptr;
  QPushButton* speak_ = nullptr;
  QLineEdit* connection_ = nullptr;
  QLineEdit* number_ = nullptr;
  std::string shownMessage_, shownNumber_;  // what a voice job last put on the sheet
  QLabel* databaseName_ = nullptr;
  QLabel* serverName_ = nullptr;
  QPushButton* save_ = nullptr;
  std::unique_ptr<QSystemTrayIcon> tray_;
  QTimer loop_;
  QTimer seconds_;
  bool closing_ = false;
  bool started_ = false;
  UniqueFd listener_;
  std::unique_ptr<QSocketNotifier> notifier_;
};

}  // namespace zorv
