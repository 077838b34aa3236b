/*
 * Lays out six rows of a printer and a tray box and refills a tray list when its printer changes.
 * One index from 0 to 5 ties together a row's boxes in printers_ and trays_ and its two settings.
 * The printer boxes are neither filled nor connected here: Printers hands them out, and
 * PrinterChosen is the entry for a choice made in one. The tray boxes report to TrayChosen by
 * themselves.
 */
#include "viewer/gui/printer_page.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>

#include "platform/print/offered_printers.h"

namespace zorv {
namespace {

// There is no range check, so i must be below 6. The order has to match TraySetting and the
// captions in the constructor, since the same index is used for all three.
TextSetting PrinterSetting(std::size_t i) {
  static const TextSetting printers[] = {S::Printer1_Text, S::Printer2_Text, S::Printer3_Text,
                                         S::Printer4_Text, S::Printer5_Text, S::Printer6_Text};
  return printers[i];
}
TextSetting TraySetting(std::size_t i) {
  static const TextSetting trays[] = {S::PrinterListTray1_Text, S::PrinterListTray2_Text, S::PrinterListTray3_Text,
                                      S::PrinterListTray4_Text, S::PrinterListTray5_Text, S::PrinterListTray6_Text};
  return trays[i];
}

}  // namespace

PrinterPage::PrinterPage(ViewerSession& session, SettingBinder& binder, std::function<void()> save)
    : session_(session), save_(std::move(save)) {
  setObjectName("PrinterGroup");
  auto* grid = new QGridLayout(this);
  grid->addWidget(new QLabel("Printer"), 0, 1);
  grid->addWidget(new QLabel("Tray"), 0, 2);
  const char* captions[] = {"#1", "#2", "#3", "#4", "Label Printer", "Default printer for dialog"};
  for (std::size_t i = 0; i < 6; ++i) {
    // Grid row 0 holds the headings, so i = 0 lands in row 1 and is named Printer1. The last
    // printer takes row 6 and the check boxes row 7.
    const int row = static_cast<int>(i) + 1;
    auto* caption = new QLabel(captions[i]);
    auto* printer = new QComboBox;
    printer->setObjectName(QString("Printer%1").arg(i + 1));
    auto* tray = new QComboBox;
    tray->setObjectName(QString("PrinterListTray%1").arg(i + 1));
    tray->setMinimumContentsLength(18);
    caption->setBuddy(printer);
    grid->addWidget(caption, row, 0);
    grid->addWidget(printer, row, 1);
    grid->addWidget(tray, row, 2);
    printers_.push_back(printer);
    trays_.push_back(tray);
    // The index is copied, so each row's handler keeps its own. activated is not sent when code
    // refills the list, so filling it does not store a tray.
    connect(tray, &QComboBox::activated, this, [this, i] { TrayChosen(i); });
  }
  grid->setColumnStretch(1, 1);
  grid->setColumnStretch(2, 1);
  auto* dialog = new QCheckBox("Print Dialog");
  dialog->setObjectName("PrintDialog");
  auto* landscape = new QCheckBox("Landscape");
  landscape->setObjectName("LandscapeLabel");
  grid->addWidget(dialog, 7, 1);
  grid->addWidget(landscape, 7, 2);
  for (QCheckBox* box : {dialog, landscape}) {
    binder.Bind(box);
    connect(box, &QCheckBox::toggled, this, [this] { save_(); });
  }
}

void PrinterPage::FillTrayLists() {
  for (std::size_t i = 0; i < trays_.size(); ++i) FillTrayList(i, false);
}

// Looks for the saved tray among those of the printer in the settings. Suppose "Tray 2" is saved
// and the printer lists "Auto" and "Tray 1". With followPrinter, "Auto" is selected and stored;
// without it, "Tray 2" is appended as the third entry and selected at index 2, and the setting
// stays as it was.
void PrinterPage::FillTrayList(std::size_t i, bool followPrinter) {
  Settings& s = session_.rt.settings;
  const QString chosen = QString::fromStdString(s.text(TraySetting(i)));
  QComboBox* tray = trays_[i];
  tray->clear();
  for (const std::string& entry : ListPrinterBins(s.text(PrinterSetting(i)))) tray->addItem(QString::fromStdString(entry));
  int index = tray->findText(chosen);
  if (index < 0 && followPrinter) {
    // Another printer: its first tray, or none.
    s.set(TraySetting(i), tray->count() > 0 ? tray->itemText(0).toStdString() : std::string(), SettingOrigin::User);
    index = tray->count() > 0 ? 0 : -1;
  } else if (index < 0 && !chosen.isEmpty()) {
    // The saved entry stays while its printer is away.
    tray->addItem(chosen);
    index = tray->count() - 1;
  }
  // Adding to an empty combo box makes Qt select the first entry, so -1 is set explicitly to show
  // no tray when none was saved or the printer has none.
  tray->setCurrentIndex(index);
}

void PrinterPage::PrinterChosen(std::size_t i) {
  // Stored before the trays are filled, because FillTrayList reads the printer's name from the
  // settings and not from the box.
  session_.rt.settings.set(PrinterSetting(i), printers_[i]->currentText().toStdString(), SettingOrigin::User);
  FillTrayList(i, true);
  save_();
}

void PrinterPage::TrayChosen(std::size_t i) {
  session_.rt.settings.set(TraySetting(i), trays_[i]->currentText().toStdString(), SettingOrigin::User);
  save_();
}

}  // namespace zorv
