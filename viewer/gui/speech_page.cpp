/*
 * Reads text aloud or saves it as audio, taking the text from the edit, a drop or the scan tray.
 * page_ is the state shared with the speech functions: Speak, SaveAudio and ReadScanTray call
 * them, show the text and finish with Speaking, which sets the Play button and starts the poll
 * timer if speech is under way. That timer runs until page_.Speaking falls, while the engine's
 * events move the gauge and the selection through Event. The page itself is created by a watcher
 * once the commute folder exists.
 */
#include "viewer/gui/speech_page.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

#include "common/text/text_helpers.h"
#include "common/text/utf8_text.h"

namespace zorv {
namespace {

const char* const kOcrLanguages[] = {
    "System Default", "Chinese simplified", "Chinese traditional", "Czech", "Danish", "Dutch", "English",
    "Finnish", "French", "German", "Greek", "Hungarian", "Italian", "Japanese", "Korean", "Norwegian",
    "Polish", "Portugese", "Russian", "Spanish", "Swedish", "Turkish"};

QComboBox* AddList(QFormLayout* form, const char* name, const char* caption) {
  auto* list = new QComboBox;
  list->setObjectName(name);
  form->addRow(caption, list);
  return list;
}

// Selects the entry named `text`, else the first.
void SelectNamed(QComboBox* list, const std::string& text) {
  const QSignalBlocker block(list);
  const int index = list->findText(QString::fromStdString(text));
  // An empty list has no first entry to fall back to and gets -1, which selects nothing.
  list->setCurrentIndex(index >= 0 ? index : (list->count() > 0 ? 0 : -1));
}

QSlider* AddSlider(QGridLayout* grid, int column, const char* name, const char* caption, int low, int high) {
  auto* slider = new QSlider(Qt::Vertical);
  slider->setObjectName(name);
  // Set before the caller's setValue, since a new slider runs from 0 to 99 and would cut a
  // position such as -5 to 0.
  slider->setRange(low, high);
  // The lowest position stands at the top: the loudest, fastest, highest.
  slider->setInvertedAppearance(true);
  slider->setMinimumHeight(90);
  auto* label = new QLabel(caption);
  label->setBuddy(slider);
  grid->addWidget(label, 0, column, Qt::AlignHCenter);
  grid->addWidget(slider, 1, column, Qt::AlignHCenter);
  return slider;
}

}  // namespace

SpeechPage::SpeechPage(ViewerSession& session, std::function<void(const QString&)> status,
                       std::function<void()> save, QWidget* parent)
    : QWidget(parent), session_(session), status_(std::move(status)), save_(std::move(save)) {
  setObjectName("DropComboTarget1");
  setAcceptDrops(true);
  auto* layout = new QHBoxLayout(this);
  edit_ = new QPlainTextEdit;
  edit_->setObjectName("Edit1");
  // Drops on the text go to the page, which reads what was dropped.
  edit_->setAcceptDrops(false);
  layout->addWidget(edit_, 3);

  auto* side = new QVBoxLayout;
  auto* form = new QFormLayout;
  voices_ = AddList(form, "cbVoices", "Voice");
  types_ = AddList(form, "FileFormat", "File type");
  formats_ = AddList(form, "WaveFormatName", "Audio format");
  auto* target = new QLineEdit(QString::fromStdString(session_.rt.settings.text(S::MP3File_Text)));
  target->setObjectName("MP3File");
  target->setToolTip("A folder (ending in /) or the start of the files' names");
  form->addRow("Save to", target);
  QComboBox* language = AddList(form, "OCRLanguage", "OCR language");
  QComboBox* confidence = AddList(form, "Confidence", "Minimum word confidence");
  side->addLayout(form);

  auto* sliders = new QGridLayout;
  const Settings& set = session_.rt.settings;
  const std::tuple<QSlider*, IntSetting> bars[] = {
      {AddSlider(sliders, 0, "Volume", "Volume", 0, 100), S::Volume_Position},
      {AddSlider(sliders, 1, "Rate", "Speed", -10, 10), S::Rate_Position},
      {AddSlider(sliders, 2, "Pitch", "Pitch", -10, 10), S::Pitch_Position}};
  for (const auto& [slider, setting] : bars) {
    // Set before the signal is connected, so loading a stored position neither saves nor retunes.
    slider->setValue(static_cast<int>(set.value(setting)));
    // A plain copy, because C++17 does not let a lambda capture a structured binding.
    const IntSetting bound = setting;
    connect(slider, &QSlider::valueChanged, this, [this, bound](int value) {
      session_.rt.settings.setValue(bound, value, SettingOrigin::User);
      save_();
      // Starting a running timer begins its wait anew, so a drag ends in one retune. Moves at 0,
      // 100 and 200 ms lead to a single one at about 350 ms.
      if (page_.Speaking) retune_.start();
    });
  }
  side->addLayout(sliders);

  auto* buttons = new QHBoxLayout;
  auto* play = play_ = new QPushButton("Play");
  play->setObjectName("SpeakBtn");
  auto* saveButton = new QPushButton("Save");
  saveButton->setObjectName("SaveMP3Btn");
  auto* read = new QPushButton("Read the Scan Tray");
  read->setObjectName("Button1xyt");
  buttons->addWidget(play);
  buttons->addWidget(saveButton);
  buttons->addWidget(read);
  side->addLayout(buttons);
  gauge_ = new QProgressBar;
  gauge_->setObjectName("Gauge1");
  gauge_->setRange(0, 100);
  gauge_->setValue(0);
  side->addWidget(gauge_);
  side->addStretch(1);
  layout->addLayout(side, 2);

  // The lists: voices of the engine, the file types and their formats.
  page_.Events = [this](const tts::SpeechEvent& e) { Event(e); };
  // page_.Events is set beforehand because SpeechEngine is handed page_. Without an engine the
  // voice list stays empty and the rest of the page is still built.
  if (tts::TextToSpeech* engine = SpeechEngine(session_, page_)) {
    for (const tts::Voice& voice : engine->Voices()) voices_->addItem(QString::fromStdString(voice.Name));
    // A negative index leaves the selection Qt made when the first voice was added.
    const int chosen = ViewerVoiceIndex(engine->Voices(), set.text(S::cbVoices_Text));
    if (chosen >= 0) SelectNamed(voices_, engine->Voices()[static_cast<std::size_t>(chosen)].Name);
  }
  for (const std::string& type : ViewerSpeechFileTypes()) types_->addItem(QString::fromStdString(type));
  SelectNamed(types_, ViewerSpeechFileTypes()[static_cast<std::size_t>(
                          ViewerSpeechFileTypeIndex(set.text(S::FileFormat_Text)))]);
  // Needs the file type selected just above, as the formats listed depend on it. formats_ is still
  // empty here, so the format to look for comes from the settings.
  FillFormats();
  for (const char* name : kOcrLanguages) language->addItem(name);
  SelectNamed(language, set.text(S::OCRLanguage_Text));
  for (int c = 0; c <= 95; c += 5) confidence->addItem(QString::number(c));
  // The stored text is trimmed because the search wants an exact match: " 60 " would not find the
  // entry "60" and would fall back to 0.
  SelectNamed(confidence, Trim(set.text(S::Confidence_Text)));

  Choose(voices_, S::cbVoices_Text);
  Choose(types_, S::FileFormat_Text);
  Choose(formats_, S::WaveFormatName_Text);
  Choose(language, S::OCRLanguage_Text);
  Choose(confidence, S::Confidence_Text);
  // A second handler on the signal Choose already uses. Qt runs handlers in the order they were
  // connected, so the type is stored first; the save here then covers a format that FillFormats
  // replaced.
  connect(types_, &QComboBox::activated, this, [this] {
    FillFormats();
    save_();
  });
  connect(target, &QLineEdit::editingFinished, this, [this, target] {
    session_.rt.settings.set(S::MP3File_Text, target->text().toStdString(), SettingOrigin::User);
    save_();
  });
  connect(play, &QPushButton::clicked, this, [this] { Speak(); });
  connect(saveButton, &QPushButton::clicked, this, [this] { SaveAudio(); });
  connect(read, &QPushButton::clicked, this, [this] { ReadScanTray(); });
  // Speech aloud takes moved sliders from the word it is at, once they rest.
  retune_.setSingleShot(true);
  retune_.setInterval(150);
  connect(&retune_, &QTimer::timeout, this, [this] {
    // Speech may have ended during the 150 ms wait, so both conditions are checked again before
    // the engine is touched.
    if (!page_.Speaking || !page_.Engine) return;
    try {
      TuneSpeech(session_, *page_.Engine);
      page_.Engine->Retune();
    } catch (const std::exception& e) {
      // Once Speaking is false, the next tick of the poll timer stops that timer and resets the
      // gauge and the Play button, so neither needs doing here.
      page_.Speaking = false;
      session_.prompter.Inform(PromptKind::Error, e.what());
    }
  });
  poll_.setInterval(100);
  connect(&poll_, &QTimer::timeout, this, [this] {
    // PollSpeech may clear Speaking. The tick that finds it cleared stops the timer, so polling
    // ends with the speech and begins again in Speaking.
    PollSpeech(session_, page_);
    if (!page_.Speaking) {
      poll_.stop();
      gauge_->setValue(0);
      play_->setText("Play");
    }
  });
}

SpeechPage::~SpeechPage() = default;

// Stores the entry's text and not its index, so a saved choice still matches when a list gains
// entries or changes order.
void SpeechPage::Choose(QComboBox* list, TextSetting setting) {
  connect(list, &QComboBox::activated, this, [this, list, setting] {
    session_.rt.settings.set(setting, list->currentText().toStdString(), SettingOrigin::User);
    save_();
  });
}

// Refills the formats for the selected file type and tries to keep the current one, which must be
// read before the list is cleared. If the new type has no format of that name, the first is
// selected and stored, so the setting agrees with what is shown. Writing the files is left to the
// caller.
void SpeechPage::FillFormats() {
  const std::string type = types_->currentText().toStdString();
  const std::string remembered = formats_->count() > 0 ? formats_->currentText().toStdString()
                                                       : session_.rt.settings.text(S::WaveFormatName_Text);
  const QSignalBlocker block(formats_);
  formats_->clear();
  for (const std::string& name : ViewerSpeechFormats(type)) formats_->addItem(QString::fromStdString(name));
  SelectNamed(formats_, remembered);
  if (session_.rt.settings.text(S::WaveFormatName_Text) != formats_->currentText().toStdString()) {
    session_.rt.settings.set(S::WaveFormatName_Text, formats_->currentText().toStdString(), SettingOrigin::User);
  }
}

void SpeechPage::Show(const std::string& text) {
  QString shown = QString::fromStdString(StoredTextToUtf8(text));
  // The pairs go first: with lone returns replaced first, "a\r\nb" would become "a\n\nb" and show
  // an extra blank line.
  shown.replace("\r\n", "\n").replace('\r', '\n');
  edit_->setPlainText(shown);
}

// The reverse of Show: "a\nb" in the edit becomes "a\r\nb". toPlainText ends its lines with a bare
// \n, so no return is doubled.
std::string SpeechPage::Shown() const {
  std::string text = edit_->toPlainText().toStdString();
  std::string crlf;
  for (const char c : text) {
    if (c == '\n') crlf += '\r';
    crlf += c;
  }
  return crlf;
}

// Start and End events set the total length and empty the gauge; other events describe the stretch
// being spoken.
void SpeechPage::Event(const tts::SpeechEvent& e) {
  using Kind = tts::SpeechEvent::Kind;
  if (e.What == Kind::Start || e.What == Kind::End) {
    total_ = e.Length;
    gauge_->setValue(0);
    return;
  }
  // The end of the stretch counts as progress: position 40 with length 10 of a total of 200 gives
  // 25. The check on total_ avoids dividing by zero, and the value is capped at the gauge's
  // maximum of 100.
  if (total_ > 0) gauge_->setValue(std::min(100, (e.Position + e.Length) * 100 / total_));
  // The stretch spoken is shown only to a user looking at the page.
  if (e.Length <= 0 || !isVisible() || !QApplication::activeWindow()) return;
  QTextCursor cursor = edit_->textCursor();
  // characterCount includes the closing paragraph mark, so "abc" counts 4 and its last valid
  // position is 3. The first call places the anchor and the second extends the selection from it;
  // both are held within the text, which the user may have shortened meanwhile.
  cursor.setPosition(std::min(e.Position, edit_->document()->characterCount() - 1));
  cursor.setPosition(std::min(e.Position + e.Length, edit_->document()->characterCount() - 1),
                     QTextCursor::KeepAnchor);
  edit_->setTextCursor(cursor);
  edit_->setFocus();
}

void SpeechPage::Speak() {
  // The edit takes over whatever text SpeakOrStop returns. Speaking has to follow, since the call
  // may have started or ended the speech and the button must show which.
  Show(SpeakOrStop(session_, page_, Shown()));
  Speaking();
}

void SpeechPage::SaveAudio() {
  // Taken before the files are written, because the callback replaces the edit's content with each
  // text in turn. The full text is put back at the end.
  const std::string shown = Shown();
  SaveSpeechFiles(session_, page_, shown, [this](const std::string& text, const std::string& file) {
    // Drawn now, without taking input: a second Save would run inside this one.
    Show(text);
    status_(QString::fromStdString(file));
    edit_->repaint();
  });
  Show(shown);
  Speaking();
}

void SpeechPage::ReadScanTray() {
  edit_->clear();
  QApplication::setOverrideCursor(Qt::WaitCursor);
  // The wait cursor covers this call, which hands over its text when it returns. Any speech it
  // began goes on afterwards, followed by the poll timer.
  const std::string shown = ReadScanTrayAloud(session_, page_);
  QApplication::restoreOverrideCursor();
  Show(shown);
  Speaking();
}

void SpeechPage::Speaking() {
  // While the text is spoken Play stops it.
  play_->setText(page_.Speaking ? "Stop" : "Play");
  // Starting the timer again while it runs does no harm. When nothing is spoken it is not stopped
  // here, as its own next tick does that.
  if (page_.Speaking) poll_.start();
  else gauge_->setValue(0);
}

// A drag may offer several kinds of data at once, so the order decides: files before a picture,
// and a picture before plain text. A drag that carries both links and text is thus handled as
// files.
void SpeechPage::Drop(const QMimeData& data) {
  const auto now = std::chrono::system_clock::now();
  if (data.hasUrls()) {
    std::vector<std::string> files;
    for (const QUrl& url : data.urls())
      if (url.isLocalFile()) files.push_back(url.toLocalFile().toStdString());
    // The result tells whether pictures were among the files. If so, ReadScanTray follows and its
    // text replaces the one just shown.
    const bool pictures = DropFiles(session_, page_, files, now);
    Show(page_.SpeechText);
    if (pictures) ReadScanTray();
  } else if (data.hasImage()) {
    const QImage picture = qvariant_cast<QImage>(data.imageData());
    // A picture dropped as image data is just stored as a BMP; the text shown stays and no reading
    // is started.
    picture.save(QString::fromStdString(DroppedPicturePath(session_, 0, now)), "BMP");
  } else if (data.hasText()) {
    DropText(session_, page_, data.text().toStdString());
    Show(page_.SpeechText);
  }
}

void SpeechPage::dragEnterEvent(QDragEnterEvent* event) {
  if (event->mimeData()->hasUrls() || event->mimeData()->hasImage() || event->mimeData()->hasText())
    event->acceptProposedAction();
}

void SpeechPage::dropEvent(QDropEvent* event) {
  Drop(*event->mimeData());
  event->acceptProposedAction();
}

namespace {

// Ties the speech page to the commute folder. It looks for the folder when created and again
// whenever the window is activated, and shows or hides the button to match. The page is made the
// first time the folder is found and stays even if the folder goes away. As a child of the window
// it is deleted with it; session, button and sheet are held by reference and must live as long.
class CommuteWatch : public QObject {
 public:
  CommuteWatch(ViewerSession& session, QWidget& window, QWidget& button, QWidget& sheet,
               std::function<void(const QString&)> status, std::function<void()> save)
      : QObject(&window), session_(session), button_(button), sheet_(sheet), status_(std::move(status)),
        save_(std::move(save)) {
    Look();
    window.installEventFilter(this);
  }

  bool eventFilter(QObject* watched, QEvent* event) override {
    // A folder created in another program is noticed when the user comes back to this window. The
    // event is passed on, so the window still gets its activation.
    if (event->type() == QEvent::WindowActivate) Look();
    return QObject::eventFilter(watched, event);
  }

 private:
  void Look() {
    const bool commute = CommuteFolderExists(session_.Folder);
    button_.setVisible(commute);
    // The check on page_ keeps later activations from adding a second page, and without the folder
    // no speech engine is asked for at all. The sheet must already have a layout, because it is
    // used here without a check.
    if (commute && !page_) {
      page_ = new SpeechPage(session_, status_, save_);
      sheet_.layout()->addWidget(page_);
    }
  }

  ViewerSession& session_;
  QWidget& button_;
  QWidget& sheet_;
  std::function<void(const QString&)> status_;
  std::function<void()> save_;
  SpeechPage* page_ = nullptr;  // owned by the sheet
};

}  // namespace

void WatchCommuteFolder(ViewerSession& session, QWidget& window, QWidget& button, QWidget& sheet,
                        std::function<void(const QString&)> status, std::function<void()> save) {
  new CommuteWatch(session, window, button, sheet, std::move(status), std::move(save));  // owned by the window
}

}  // namespace zorv
