// The page "Voice" (VoiceSheet): the text box read aloud or saved as audio
// files, its voice, sliders and file type, the OCR language and confidence
// of pictures dropped on it. Filled only when the user's folder holds a
// folder "commute".
#pragma once

#include <QComboBox>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSlider>
#include <QTimer>
#include <QWidget>
#include <functional>

#include "viewer/speech_reading.h"
#include "viewer/viewer_session.h"

class QMimeData;

namespace zorv {

class SpeechPage : public QWidget {
 public:
  // `status` shows a text in the window's status bar; `save` writes the
  // settings files.
  SpeechPage(ViewerSession& session, std::function<void(const QString&)> status, std::function<void()> save,
              QWidget* parent = nullptr);
  ~SpeechPage() override;

  // What was dropped: files, text or a picture.
  void Drop(const QMimeData& data);
  void Speak();
  void SaveAudio();
  void ReadScanTray();

 protected:
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  void FillFormats();
  void Show(const std::string& text);
  std::string Shown() const;
  void Choose(QComboBox* list, TextSetting setting);
  void Event(const tts::SpeechEvent& event);
  // Play's caption and the polling follow the speaking flag.
  void Speaking();

  ViewerSession& session_;
  std::function<void(const QString&)> status_;
  std::function<void()> save_;
  SpeechPageState page_;
  QPlainTextEdit* edit_ = nullptr;
  QComboBox *voices_ = nullptr, *types_ = nullptr, *formats_ = nullptr;
  QProgressBar* gauge_ = nullptr;
  QPushButton* play_ = nullptr;
  QTimer poll_, retune_;
  int total_ = 0;  // characters of the text being spoken
};

// The Commute button shown while the user's folder holds "commute", looked
// at now and at every activation of `window`; the page is made in `sheet`
// the first time the folder is there.
void WatchCommuteFolder(ViewerSession& session, QWidget& window, QWidget& button, QWidget& sheet,
                        std::function<void(const QString&)> status, std::function<void()> save);

}  // namespace zorv
