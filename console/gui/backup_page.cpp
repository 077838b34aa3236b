#include "console/gui/backup_page.h"

#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include "common/scoped_flag.h"
#include "console/settings/settings_backup.h"

namespace zorv {

BackupPage::BackupPage(ConsoleSession& session, QWidget* root, std::function<void()> redraw, QObject* parent)
    : QObject(parent), session_(session), redraw_(std::move(redraw)) {
  QWidget* tab = root->findChild<QWidget*>("SetupControl_Backup");
  auto* grid = tab ? qobject_cast<QGridLayout*>(tab->layout()) : nullptr;
  if (!grid) return;
  auto* box = new QGroupBox("Backup and Restore");
  box->setObjectName("BackupAndRestoreGroup");
  auto* column = new QVBoxLayout(box);

  const char* captions[] = {"All Forms and  Settings", "All Forms", "Specific Form(s)"};
  auto* typeRow = new QHBoxLayout;
  for (int i = 0; i < 3; ++i) {
    types_[i] = new QRadioButton(captions[i]);
    types_[i]->setObjectName(QString("BackupType%1").arg(i + 1));
    typeRow->addWidget(types_[i]);
    connect(types_[i], &QRadioButton::toggled, this, [this, i](bool on) {
      if (!on || drawing_) return;
      SelectBackupType(session_, static_cast<BackupType>(i + 1));
      redraw_();
    });
  }
  typeRow->addStretch(1);
  column->addLayout(typeRow);

  formList_ = new QListWidget;
  formList_->setObjectName("FormList");
  formList_->setToolTip("Double Click to Check/UnCheck All");
  formList_->setFixedHeight(160);
  column->addWidget(formList_);
  connect(formList_, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) {
    if (drawing_) return;
    auto& checked = session_.view.Backup.Checked;
    const int row = formList_->row(item);
    if (row >= 0 && row < static_cast<int>(checked.size())) checked[row] = item->checkState() == Qt::Checked;
  });
  // A double click anywhere on the list, on an entry or not.
  formList_->installEventFilter(this);
  formList_->viewport()->installEventFilter(this);

  auto* buttons = new QHBoxLayout;
  auto* backup = new QPushButton("Backup Selected Settings");
  backup->setObjectName("BackupFormsBtn");
  auto* restore = new QPushButton("Restore previously saved settings");
  restore->setObjectName("RestoreBtn");
  buttons->addWidget(backup);
  buttons->addWidget(restore);
  buttons->addStretch(1);
  column->addLayout(buttons);
  connect(backup, &QPushButton::clicked, this, [this] {
    BackUpSettings(session_);
    redraw_();
  });
  connect(restore, &QPushButton::clicked, this, [this] {
    RestoreSettings(session_);
    redraw_();
  });

  gauge_ = new QProgressBar;
  gauge_->setObjectName("Gauge1");
  gauge_->setRange(0, 100);
  column->addWidget(gauge_);
  box->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  grid->addWidget(box, 0, 0, 1, 2);

  // Showing the tab offers the current form names, unchecked.
  if (auto* tabs = root->findChild<QTabWidget*>("SetupControl")) {
    connect(tabs, &QTabWidget::currentChanged, this, [this, tabs, tab](int index) {
      if (tabs->widget(index) != tab) return;
      FillBackupFormList(session_);
      redraw_();
    });
  }
  FillBackupFormList(session_);
}

bool BackupPage::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::MouseButtonDblClick && formList_ && formList_->isEnabled()) {
    ToggleAllBackupForms(session_);
    redraw_();
    return true;
  }
  return QObject::eventFilter(watched, event);
}

void BackupPage::Redraw() {
  if (!formList_) return;
  const ScopedFlag busy(drawing_);
  const BackupPageView& page = session_.view.Backup;
  const auto names = session_.rt.settings.lines(S::Form_Items);
  if (formList_->count() != static_cast<int>(names.size())) {
    formList_->clear();
    for (std::size_t i = 0; i < names.size(); ++i) {
      auto* item = new QListWidgetItem(formList_);
      item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    }
  }
  for (int i = 0; i < formList_->count(); ++i) {
    QListWidgetItem* item = formList_->item(i);
    item->setText(QString::fromStdString(names[i]));
    const bool on = i < static_cast<int>(page.Checked.size()) && page.Checked[i];
    item->setCheckState(on ? Qt::Checked : Qt::Unchecked);
  }
  formList_->setEnabled(page.FormListEnabled);
  types_[static_cast<int>(page.Type) - 1]->setChecked(true);
  gauge_->setValue(page.Progress);
}

}  // namespace zorv
