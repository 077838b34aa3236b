/*
 * Adds the client viewer, support and update controls to several pages and the home bar, and
 * handles the console's function keys. Buttons with the same job share a handler, which runs on
 * the session and is followed by redraw_. An event filter on the application sees key presses
 * before the focused control does and passes them on afterwards. The update check may end by
 * calling close_; the label and gauge follow the session's download text.
 */
#include "console/gui/maintenance_controls.h"

#include <QApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMainWindow>
#include <QMouseEvent>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>

#include "build_number.h"
#include "console/viewers/client_viewer_control.h"
#include "console/forms/form_variables_help.h"
#include "console/viewers/output_shortcuts.h"
#include "console/viewers/update_check.h"

namespace zorv {
namespace {

QPushButton* Button(const char* name, const char* text) {
  auto* button = new QPushButton(text);
  button->setObjectName(name);
  return button;
}

// Zero means a key the console does not act on, which lets the filter test the result as a
// condition.
int FunctionKeyNumber(int key) {
  switch (key) {
    case Qt::Key_F1: return 1;
    case Qt::Key_F8: return 8;
    case Qt::Key_F9: return 9;
    case Qt::Key_F10: return 10;
    default: return 0;
  }
}

}  // namespace

MaintenanceControls::MaintenanceControls(ConsoleSession& session, QMainWindow* window,
                                         const std::vector<QWidget*>& pages, std::function<void()> redraw,
                                         std::function<void()> close)
    : QObject(window), session_(session), window_(window), redraw_(std::move(redraw)), close_(std::move(close)) {
  // Turns a plain session handler into a slot that runs it and then redraws, so no button can
  // forget the redraw.
  const auto handle = [this](void (*handler)(ConsoleSession&)) {
    return [this, handler] {
      handler(session_);
      redraw_();
    };
  };
  std::vector<QPushButton*> startButtons, supportButtons;

  // Home page: the client viewers and remote support.
  auto* viewers = new QGroupBox("Client Viewers");
  viewers->setObjectName("ClientViewersGroup");
  auto* row = new QHBoxLayout(viewers);
  startButtons.push_back(Button("StartClientBtn", "Start Client"));
  row->addWidget(startButtons.back());
  auto* refresh = new QToolButton;
  refresh->setObjectName("RefreshMenuBtn");
  refresh->setText("Refresh");
  refresh->setPopupMode(QToolButton::InstantPopup);
  auto* menu = new QMenu(refresh);
  menu->setObjectName("RefreshMenu");
  QAction* clients = menu->addAction("Refresh Clients");
  clients->setObjectName("RefreshClients1");
  refresh->setMenu(menu);
  row->addWidget(refresh);
  supportButtons.push_back(Button("RemoteSupportMain", "Remote Support"));
  row->addWidget(supportButtons.back());
  row->addStretch(1);
  // The page must already have a grid layout, since the cast is not checked. Row 998 puts the
  // group below widgets in lower rows; empty grid rows take no height.
  static_cast<QGridLayout*>(pages[PageHome]->layout())->addWidget(viewers, 998, 0, 1, 2);
  connect(clients, &QAction::triggered, this, handle(RefreshClientViewers));

  // Home bar.
  if (auto* homer = window->findChild<QWidget*>("Homer")) {
    auto* bar = static_cast<QHBoxLayout*>(homer->layout());
    startButtons.push_back(Button("StartClientBtn1", "Start Clie&nt"));
    supportButtons.push_back(Button("JvXPButton5", "S&upport"));
    bar->addWidget(startButtons.back());
    bar->addWidget(supportButtons.back());
  }

  // Help page.
  auto* help = new QGroupBox("Support");
  help->setObjectName("SupportGroup");
  auto* helpRow = new QHBoxLayout(help);
  supportButtons.push_back(Button("RemoteSupportBtn", "Remote Support"));
  helpRow->addWidget(supportButtons.back());
  static_cast<QGridLayout*>(pages[PageHelp]->layout())->addWidget(help, 0, 1);

  // E-invoice page: the update check.
  auto* updates = new QGroupBox("Updates");
  updates->setObjectName("UpdatesGroup");
  auto* updateRow = new QHBoxLayout(updates);
  QPushButton* check = Button("CheckForUpdatesBtn", "Check for updates");
  downloadLabel_ = new QLabel;
  downloadLabel_->setObjectName("Downloadlabel");
  gauge_ = new QProgressBar;
  gauge_->setObjectName("Gauge2");
  gauge_->setRange(0, 100);
  updateRow->addWidget(check);
  updateRow->addWidget(downloadLabel_);
  updateRow->addWidget(gauge_, 1);
  static_cast<QGridLayout*>(pages[PageInvoice]->layout())->addWidget(updates, 998, 0, 1, 2);
  connect(check, &QPushButton::clicked, this, [this] { CheckForUpdatesClicked(); });

  for (QPushButton* start : startButtons) {
    connect(start, &QPushButton::clicked, this, handle(StartClientViewer));
    start->installEventFilter(this);
  }
  for (QPushButton* support : supportButtons) connect(support, &QPushButton::clicked, this, handle(StartRemoteSupport));

  // The form bar's labels show the user's front tray.
  for (const char* name : {"FormLabel", "SelectedForm", "SlashLabel", "SelectedLanguage", "CopyToLabel"})
    if (auto* label = window->findChild<QWidget*>(name)) {
      label->installEventFilter(this);
      // Kept by pointer, so the filter can tell these labels from other objects without comparing
      // names.
      formBarLabels_.insert(label);
    }

  // Function keys reach the window before the focused control does.
  qApp->installEventFilter(this);
  // Hides the label and gauge from the start if there is no download text.
  Redraw();
}

// The button is disabled during the check so that a second click cannot start another. The
// override cursor is a stack, so each set needs its restore. close_ comes last, after the widgets
// have been put back and redrawn.
void MaintenanceControls::CheckForUpdatesClicked() {
  auto* check = window_->findChild<QWidget*>("CheckForUpdatesBtn");
  if (check) check->setEnabled(false);
  QApplication::setOverrideCursor(Qt::WaitCursor);
  const UpdateOutcome outcome = CheckForUpdates(session_, BuiltInUpdateServer(), kZorvBuildNumber);
  QApplication::restoreOverrideCursor();
  if (check) check->setEnabled(true);
  gauge_->setValue(0);
  redraw_();
  if (outcome == UpdateOutcome::Close) close_();
}

// The text doubles as the switch: when it is empty, both the label and the gauge disappear.
void MaintenanceControls::Redraw() {
  const QString text = QString::fromStdString(session_.view.DownloadLabelText);
  downloadLabel_->setText(text);
  downloadLabel_->setVisible(!text.isEmpty());
  gauge_->setVisible(!text.isEmpty());
}

bool MaintenanceControls::eventFilter(QObject* watched, QEvent* event) {
  // Qt also delivers a key press to the window object behind the widgets; the widget test skips
  // that one.
  if (event->type() == QEvent::KeyPress && watched->isWidgetType()) {
    auto* key = static_cast<QKeyEvent*>(event);
    auto* widget = static_cast<QWidget*>(watched);
    const int number = FunctionKeyNumber(key->key());
    // An unaccepted key is offered to each parent widget in turn as the same event object, so the
    // filter can see one press several times. handledKey_ lets only the first delivery act. The
    // window test leaves keys pressed in other windows, such as dialogs, alone.
    if (number && widget->window() == window_ && event != handledKey_) {
      handledKey_ = event;
      // Forgotten once control is back in the event loop, because a later key event may be created
      // at the same address and would be taken for this one.
      QTimer::singleShot(0, this, [this] { handledKey_ = nullptr; });
      if (ConsoleFunctionKey(session_, number) == FunctionKeyResult::VariablesHelp)
        ShowFormVariables(session_);
      redraw_();
      return false;  // the focused control has its own use of the key
    }
    const QString name = watched->objectName();
    if ((name == "StartClientBtn" || name == "StartClientBtn1") &&
        !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))) {
      ClientViewerKeyTyped(session_, key->text().toStdString());
      redraw_();
    }
    return false;
  }
  if (event->type() == QEvent::MouseButtonRelease && formBarLabels_.count(watched) &&
      static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
    ShowFrontPaperTray(session_);
    redraw_();
  }
  return QObject::eventFilter(watched, event);
}

}  // namespace zorv
