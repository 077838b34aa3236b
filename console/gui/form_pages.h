// The window's part of the form-template pages and their neighbours: the
// variables and translations grids, the letterhead previews and rotation,
// the mail body's preview and editor, the variables help window, the voice
// test, the Help and e-invoice page links, and the small field handlers.
// Every user action goes to a Qt-free handler; Redraw draws the view.
#pragma once

#include <QObject>
#include <QSize>
#include <QTimer>
#include <array>
#include <functional>
#include <memory>
#include <vector>

#include "console/console_session.h"

class QFormLayout;
class QLabel;
class QMainWindow;
class QPlainTextEdit;
class QTableView;
class QTextBrowser;
class QWidget;

namespace zorv {

namespace tts {
class TextToSpeech;
}

class FormVariablesWindow;
class TranslationsModel;
class VariablesModel;

class FormPages : public QObject {
 public:
  FormPages(ConsoleSession& session, QMainWindow* window, const std::vector<QWidget*>& pages,
            std::function<void()> redraw);
  ~FormPages() override;
  void Redraw();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void BuildVariablesPage(QWidget* page);
  void BuildTranslationsPage(QWidget* page);
  void BuildPaperPage(QWidget* page);
  void BuildMailBody();
  void BuildVoiceTest();
  void BuildHelpLinks(QWidget* page);
  void BuildInvoiceHelpers(QWidget* page);
  void BindFileFields();
  void DrawPreviews();
  void DrawMailBody();
  void Handle(void (*handler)(ConsoleSession&));

  ConsoleSession& session_;
  QMainWindow* window_;
  std::function<void()> redraw_;
  QTableView* colorGrid_ = nullptr;
  QTableView* commandGrid_ = nullptr;
  VariablesModel* variables_ = nullptr;
  TranslationsModel* translations_ = nullptr;
  int variablesShown_ = -1;
  int translationsShown_ = -1;
  std::array<QLabel*, 3> panes_{};
  std::array<int, 3> paneLoads_{-1, -1, -1};
  std::array<QSize, 3> paneSizes_{};
  QTextBrowser* browser_ = nullptr;
  QPlainTextEdit* editor_ = nullptr;
  QWidget* messagePanel_ = nullptr;
  QFormLayout* messageForm_ = nullptr;
  int browserLoads_ = -1;
  int editorLoads_ = -1;
  int selectionLoads_ = -1;
  bool invoiceLayout_ = false;
  FormVariablesWindow* help_ = nullptr;
  std::unique_ptr<tts::TextToSpeech> speech_;
  QTimer speechTimer_;
  QTimer retuneTimer_;  // a dragged track bar retunes the speech once it rests
};

}  // namespace zorv
