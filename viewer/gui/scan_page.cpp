/*
 * Builds the scan page, takes dropped files and clipboard pictures into the scan tray, and starts
 * scan runs. The controls are tied to the settings by the shared binder, so after the settings
 * change, a binder refresh and DrawTemplate bring the page back in line. The window is reached
 * through the three hooks, which are called without a check and must all be set. Scan holds the
 * intake off for as long as it runs.
 */
#include "viewer/gui/scan_page.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QImage>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <filesystem>

#include "viewer/scan_template.h"
#include "viewer/scan_tray.h"

namespace zorv {
namespace {

QComboBox* Choice(const char* name, const QStringList& entries) {
  auto* combo = new QComboBox;
  combo->setObjectName(name);
  combo->addItems(entries);
  return combo;
}

}  // namespace

ScanPage::ScanPage(ViewerSession& session, SettingBinder& binder, Hooks hooks, QWidget* parent)
    : QWidget(parent), session_(session), binder_(binder), hooks_(std::move(hooks)) {
  // This is the default source. Scan uses whatever Scanner holds when it starts, so a caller may
  // put another source in its place after construction.
  Scanner = [](const scan::ScanRequest& request, const std::function<void(scan::RgbPicture&&)>& page) {
    return scan::ScanPages(request, page);
  };
  setObjectName("ScanPanel");
  setAcceptDrops(true);
  auto* layout = new QVBoxLayout(this);
  caption_ = new QLabel;
  caption_->setObjectName("Label11");
  layout->addWidget(caption_);

  auto* settings = new QGroupBox("Scan Template");
  settings->setObjectName("GroupBox6");
  auto* form = new QFormLayout(settings);
  QStringList numbers{kNoScanTemplate};
  // Numbers are padded to two digits, so 7 becomes "07" and the list ends at "99", after the entry
  // that stands for no template.
  for (int i = 1; i <= 99; ++i) numbers << QString("%1").arg(i, 2, 10, QChar('0'));
  auto* formNumber = Choice("FormNumber", numbers);
  form->addRow("Template", formNumber);
  auto* formName = new QLineEdit;
  formName->setObjectName("FormName");
  form->addRow("Template name", formName);
  formName_ = formName;
  // The form layout made this label itself, so it is fetched here to be hidden along with its
  // field. labelForField can return null, hence the check in DrawTemplate.
  formNameLabel_ = form->labelForField(formName);
  auto* number = new QHBoxLayout;
  auto* docNumber = new QLineEdit;
  docNumber->setObjectName("DocNumber");
  auto* autoInc = new QCheckBox("Auto Increment");
  autoInc->setObjectName("AutoInc");
  number->addWidget(docNumber, 1);
  number->addWidget(autoInc);
  form->addRow("Document number", number);
  docNumber_ = docNumber;
  autoInc_ = autoInc;
  auto* paper = new QHBoxLayout;
  auto* paperSize = Choice("PaperSize", {"A3", "A4", "A5", "B4", "B5", "LETTER", "LEDGER", "LEGAL", "11x17"});
  auto* landscape = new QCheckBox("Landscape");
  landscape->setObjectName("Landscape");
  paper->addWidget(paperSize, 1);
  paper->addWidget(landscape);
  form->addRow("Paper size", paper);
  form->addRow("JPEG quality", Choice("Quality", {"100%", "75%", "50%", "35%", "25%"}));
  form->addRow("Border", Choice("BorderSize", {"0", "10", "25", "50", "75", "100"}));
  auto* feeder = new QCheckBox("Automatic document feeder");
  feeder->setObjectName("ScannerAutoFeed");
  form->addRow(feeder);
  layout->addWidget(settings);
  // Kept with the template though the page does not show them: SANE drivers
  // have no dialog of their own to show, and the PDF is written without a
  // page mode, so thumbnails cannot be asked for.
  auto* thumbs = new QCheckBox;
  thumbs->setObjectName("UseThumbs");
  auto* dpi = Choice("DPI", {"75", "150", "300", "600"});
  auto* barCodes = new QCheckBox;
  barCodes->setObjectName("ScannerBarCodes");
  auto* scannerUi = new QCheckBox;
  scannerUi->setObjectName("ScannerUI");
  auto* sql = new QPlainTextEdit;
  sql->setObjectName("SQL");
  // No layout takes these widgets, so setParent gives them their owner. The explicit hide keeps
  // them out of sight when the page is shown.
  for (QWidget* hidden : std::initializer_list<QWidget*>{thumbs, dpi, barCodes, scannerUi, sql}) {
    hidden->setParent(this);
    hidden->hide();
  }

  auto* buttons = new QHBoxLayout;
  auto* scan = new QPushButton("Scan from Input Device or process scanned documents");
  scan->setObjectName("JvXPButton3");
  auto* open = new QPushButton("Open Scan Input Folder to drop files");
  open->setObjectName("JvXPButton4");
  auto* paste = new QPushButton("Paste the Image from the Clipboard");
  paste->setObjectName("PasteBtn");
  buttons->addWidget(scan);
  buttons->addWidget(open);
  buttons->addWidget(paste);
  layout->addLayout(buttons);
  auto* count = new QHBoxLayout;
  count->addWidget(new QLabel("Pictures in the scan tray:"));
  auto* trayCount = new QLabel;
  trayCount->setObjectName("Label28");
  count->addWidget(trayCount);
  count->addStretch(1);
  layout->addLayout(count);
  layout->addStretch(1);

  // Quality and BorderSize were created inside addRow without a variable, so they are looked up by
  // object name. This works because the group box already belongs to the page, and it depends on
  // the names matching those given above.
  for (QWidget* w : std::initializer_list<QWidget*>{formName, docNumber, autoInc, paperSize, landscape, thumbs, feeder,
                                                    dpi, barCodes, scannerUi, sql, trayCount,
                                                    findChild<QComboBox*>("Quality"), findChild<QComboBox*>("BorderSize")})
    binder_.Bind(w);
  // The template is switched here: its old section is saved first.
  binder_.Bind(formNumber, false);
  connect(formNumber, &QComboBox::activated, this,
          [this, formNumber](int index) { TemplateChosen(formNumber->itemText(index)); });
  connect(scan, &QPushButton::clicked, this, [this] { Scan(); });
  connect(open, &QPushButton::clicked, this, [this] {
    const std::string tray = ScanTrayFolder(session_.Folder);
    // The folder is made on demand, and the overload with an error code keeps a failed creation
    // from throwing out of the click handler.
    std::error_code ec;
    std::filesystem::create_directories(tray, ec);
    session_.shell.Open(tray);
  });
  connect(paste, &QPushButton::clicked, this, [this] { Paste(); });
  // These two come last: DrawTemplate uses the stored widgets, and the count reaches its label
  // through the binding made above.
  DrawTemplate();
  ShowScanTrayCount();
}

// Takes its state from the settings alone, so it has to run after the template setting has
// changed. Without a template the document number and its increment are greyed but stay in view,
// while the name and its label disappear.
void ScanPage::DrawTemplate() {
  const bool chosen = HasScanTemplate(session_.rt.settings);
  caption_->setText(chosen ? "Scan to PDF and Process" : "Scan PDF to Output Tray");
  docNumber_->setEnabled(chosen);
  autoInc_->setEnabled(chosen);
  formName_->setVisible(chosen);
  if (formNameLabel_) formNameLabel_->setVisible(chosen);
}

// Picking the current template again does nothing. Otherwise the settings are switched first, then
// the controls are refreshed from them. A failure is put in the status and the remaining steps
// still run, with Drawn last so that the message is shown.
void ScanPage::TemplateChosen(const QString& next) {
  if (next.toStdString() == ScanTemplate(session_.rt.settings)) return;
  if (const Outcome saved = SwitchScanTemplate(session_, next.toStdString()); saved.failed())
    session_.Log.Status = saved.Failure;
  binder_.Refresh();
  DrawTemplate();
  hooks_.Save();
  hooks_.Drawn();
}

// The intake timer is stopped before the run and restarted as the last step, after the settings
// are saved, so it does not fire while pages are being taken in. RunScan can have the window
// redrawn on the way through the callback; the Drawn call after it shows the final state.
void ScanPage::Scan() {
  hooks_.Intake(false);
  QApplication::setOverrideCursor(Qt::WaitCursor);
  RunScan(session_, Scanner, [this] { hooks_.Drawn(); });
  QApplication::restoreOverrideCursor();
  ShowScanTrayCount();
  hooks_.Save();
  hooks_.Drawn();
  hooks_.Intake(true);
}

// The count is taken from the folder again and not raised by files.size(), so files the tray did
// not take are not counted.
void ScanPage::Drop(const std::vector<std::string>& files) {
  DropIntoScanTray(session_.Folder, files);
  ShowScanTrayCount();
}

void ScanPage::Paste() {
  const QImage image = QApplication::clipboard()->image();
  // A clipboard without a picture gives a null image, and nothing is written or counted.
  if (image.isNull()) return;
  const std::string path = NextPastePath(session_.Folder, pasteCounter_);
  // The format is named outright, so a BMP is written whatever the path ends in. After a failure
  // the count and the redraw still follow, and the redraw brings up the status set here.
  if (!image.save(QString::fromStdString(path), "BMP")) session_.Log.Status = "The picture could not be saved as " + path;
  ShowScanTrayCount();
  hooks_.Drawn();
}

// The number goes to the label by way of its setting: 3 entries store "3", and the refresh carries
// it to the bound label. The value is set without the user origin, as it is a count and not a
// choice.
void ScanPage::ShowScanTrayCount() {
  session_.rt.settings.set(S::Label28_Caption, std::to_string(ScanTrayCount(session_.Folder)));
  binder_.Refresh();
}

void ScanPage::dragEnterEvent(QDragEnterEvent* event) {
  // Links of any kind are accepted at this point; dropEvent sorts out which of them are local
  // files.
  if (event->mimeData()->hasUrls()) event->acceptProposedAction();
}

// Links that are not local files are left out. If none remain, Drop gets an empty list and still
// renews the count.
void ScanPage::dropEvent(QDropEvent* event) {
  std::vector<std::string> files;
  for (const QUrl& url : event->mimeData()->urls())
    if (url.isLocalFile()) files.push_back(url.toLocalFile().toStdString());
  Drop(files);
  event->acceptProposedAction();
}

}  // namespace zorv
