/*
 * Shows the server's log, its accounts and its base folder in three tabs, and lets the user edit
 * the accounts. The session holds the rows and the current row; the grid is only a picture of
 * them, redrawn by DrawGrid after navigation, edits and reloads. Edits go from a delegate through
 * itemChanged to CellEdited, which writes them into the session. Log lines arrive from other
 * threads and are posted to the window's own. Closing just hides or minimises the window until
 * CloseServer sets closing_.
 */
#include "lpdserver/gui/lpd_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTextBlock>
#include <QTextCursor>
#include <QToolButton>
#include <QVBoxLayout>

#include "common/process/instance_socket.h"
#include "platform/print/destination_list.h"

namespace zorv {
namespace {

// Position of the destination printer in LpdGridColumns; it must change along with the order of
// the columns there.
constexpr int kPrinterColumn = 6;

// Passwords are typed masked and never shown.
class MaskedDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const override {
    auto* edit = new QLineEdit(parent);
    edit->setEchoMode(QLineEdit::Password);
    return edit;
  }
  void setEditorData(QWidget* editor, const QModelIndex& index) const override {
    // The cell itself shows only stars, so the editor takes the real value from UserRole, where
    // DrawGrid puts it.
    static_cast<QLineEdit*>(editor)->setText(index.data(Qt::UserRole).toString());
  }
  void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override {
    // For a table item EditRole and DisplayRole are one value, so the typed text stands in the
    // cell until CellEdited redraws it as stars.
    model->setData(index, static_cast<QLineEdit*>(editor)->text(), Qt::EditRole);
  }
};

// The destination printer is picked from CUPS's queues, or typed.
class PrinterDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const override {
    auto* combo = new QComboBox(parent);
    combo->setEditable(true);
    // The queues are listed anew each time an editor opens, so a queue added meanwhile can be
    // picked without a restart.
    for (const print::ListedDestination& d : print::ListDestinations()) combo->addItem(QString::fromStdString(d.Name));
    return combo;
  }
  void setEditorData(QWidget* editor, const QModelIndex& index) const override {
    // Sets the text rather than an index, so a printer that is not in the list keeps its name.
    static_cast<QComboBox*>(editor)->setEditText(index.data(Qt::EditRole).toString());
  }
  void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override {
    model->setData(index, static_cast<QComboBox*>(editor)->currentText(), Qt::EditRole);
  }
};

}  // namespace

LpdWindow::LpdWindow(lpd::LpdSession& session) : session_(session) {
  setObjectName("Form1");
  setWindowTitle("Scrivane LPD/LPR");
  pages_ = new QTabWidget;
  pages_->setObjectName("PageControl1");
  auto* logPage = new QWidget;
  logPage->setObjectName("TabSheet1");
  log_ = new QTextEdit;
  log_->setObjectName("RichEdit1");
  log_->setReadOnly(true);
  log_->setAcceptRichText(false);
  log_->setLineWrapMode(QTextEdit::NoWrap);
  (new QVBoxLayout(logPage))->addWidget(log_);
  pages_->addTab(logPage, "Log");
  pages_->addTab(BuildAccounts(), "Accounts");
  pages_->addTab(BuildSetup(), "Setup");
  setCentralWidget(pages_);
  resize(1000, 600);

  // Shows what was logged before the window existed; later lines come through the listener below.
  for (const lpd::LpdLogLine& line : session_.server.Log().Lines()) AppendLog(line);
  // Lines come from the connections' threads: posted, never waited for.
  QPointer<LpdWindow> self(this);
  session_.server.Log().Listen([self](const lpd::LpdLogLine& line) {
    // The lambda takes a copy of the line, as the caller's reference may be gone when the window's
    // thread gets to it.
    if (self) QMetaObject::invokeMethod(self, [self, line] { if (self) self->AppendLog(line); }, Qt::QueuedConnection);
  });
  ReloadLpdGrid(session_);
  DrawGrid();
  BuildTray();
}

LpdWindow::~LpdWindow() {
  // The server belongs to the caller and outlives the window. It is stopped first, then the log
  // lets go of the callback that points here.
  session_.server.Stop();
  session_.server.Log().Listen(nullptr);
}

QWidget* LpdWindow::BuildAccounts() {
  auto* page = new QWidget;
  page->setObjectName("TabSheet2");
  auto* layout = new QVBoxLayout(page);
  grid_ = new QTableWidget;
  grid_->setObjectName("UserTable");
  const auto& columns = lpd::LpdGridColumns();
  grid_->setColumnCount(static_cast<int>(columns.size()));
  QStringList captions;
  for (std::size_t c = 0; c < columns.size(); ++c) {
    captions << columns[c].Caption;
    if (columns[c].Masked) grid_->setItemDelegateForColumn(static_cast<int>(c), new MaskedDelegate(grid_));
  }
  grid_->setItemDelegateForColumn(kPrinterColumn, new PrinterDelegate(grid_));
  grid_->setHorizontalHeaderLabels(captions);
  grid_->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
  layout->addWidget(grid_);
  connect(grid_, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) { CellEdited(item); });
  connect(grid_, &QTableWidget::currentCellChanged, this, [this](int row) {
    // DrawGrid moves the current cell too; without the check a redraw could overwrite the
    // session's current row.
    if (!drawing_) session_.Current = row;
  });
  auto* label = new QLabel("(*) Security settings (**) Available as %queuedirectory%");
  label->setObjectName("Label1");
  layout->addWidget(label);
  auto* navigator = new QWidget;
  navigator->setObjectName("DBNavigator1");
  auto* bar = new QHBoxLayout(navigator);
  bar->setContentsMargins(0, 0, 0, 0);
  const std::pair<const char*, const char*> buttons[] = {
      {"nbFirst", "First"}, {"nbPrior", "Prior"}, {"nbNext", "Next"},   {"nbLast", "Last"},     {"nbInsert", "Insert"},
      {"nbDelete", "Delete"}, {"nbEdit", "Edit"}, {"nbPost", "Post"}, {"nbCancel", "Cancel"}, {"nbRefresh", "Refresh"}};
  for (const auto& [name, caption] : buttons) {
    auto* button = new QToolButton;
    button->setObjectName(name);
    button->setText(caption);
    bar->addWidget(button);
    // A copy for the lambda, made from the button's object name, which is also what Navigate
    // compares.
    const QString which = name;
    connect(button, &QToolButton::clicked, this, [this, which] { Navigate(which); });
  }
  bar->addStretch(1);
  layout->addWidget(navigator);
  return page;
}

QWidget* LpdWindow::BuildSetup() {
  auto* page = new QWidget;
  page->setObjectName("TabSheet3");
  auto* layout = new QVBoxLayout(page);
  auto* row = new QHBoxLayout;
  auto* caption = new QLabel("Base Doc Dir");
  caption->setObjectName("Label2");
  row->addWidget(caption);
  scanDir_ = new QLineEdit(QString::fromStdString(session_.ScanDir));
  scanDir_->setObjectName("ScanDir");
  scanDir_->setReadOnly(true);
  row->addWidget(scanDir_, 1);
  auto* choose = new QPushButton("Zoek de scan map");
  choose->setObjectName("OpenFolderBtn");
  row->addWidget(choose);
  layout->addLayout(row);
  layout->addStretch(1);
  connect(choose, &QPushButton::clicked, this, [this] {
    ChooseLpdScanDir(session_);
    scanDir_->setText(QString::fromStdString(session_.ScanDir));
  });
  return page;
}

void LpdWindow::BuildTray() {
  // tray_ stays null without a tray, and Start and closeEvent test it to choose between hiding and
  // minimising.
  if (!QSystemTrayIcon::isSystemTrayAvailable()) return;
  tray_ = std::make_unique<QSystemTrayIcon>(style()->standardIcon(QStyle::SP_DriveNetIcon));
  tray_->setObjectName("CoolTrayIcon1");
  tray_->setToolTip("Scrivane LPD/LPR Server");
  auto* menu = new QMenu(this);
  menu->addAction("Open", this, [this] { BringUp(); })->setObjectName("Open1");
  menu->addAction("Close", this, [this] { CloseServer(); })->setObjectName("Close1");
  tray_->setContextMenu(menu);
  connect(tray_.get(), &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
    if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::DoubleClick) BringUp();
  });
  tray_->show();
}

void LpdWindow::Start() {
  // With a tray the window is not shown at all at first; without one it must be reachable from the
  // task bar.
  if (!tray_) showMinimized();
  if (Outcome started = session_.server.Start(); started.failed())
    session_.prompter.Inform(PromptKind::Error, started.Failure);
}

void LpdWindow::ShowPage(int page) { pages_->setCurrentIndex(page); }

void LpdWindow::BringUp() {
  showNormal();
  raise();
  activateWindow();
}

void LpdWindow::CloseServer() {
  // Must be set before close(), or closeEvent would treat this as a click on the close box.
  closing_ = true;
  close();
}

void LpdWindow::Reload() {
  // The server's queues are rebuilt first, then the session's rows are read and drawn again.
  session_.server.RebuildLpdQueues();
  ReloadLpdGrid(session_);
  DrawGrid();
}

void LpdWindow::Listen(UniqueFd listener) {
  listener_ = std::move(listener);
  // Without a valid listener the window works as usual, but a second start of the program cannot
  // bring it up.
  if (!listener_.valid()) return;
  // The notifier watches the descriptor held by listener_. That member is declared before
  // notifier_, so the notifier is destroyed first.
  notifier_ = std::make_unique<QSocketNotifier>(listener_.get(), QSocketNotifier::Read);
  connect(notifier_.get(), &QSocketNotifier::activated, this, [this] {
    if (AcceptInstanceCall(listener_.get())) BringUp();
  });
}

void LpdWindow::closeEvent(QCloseEvent* event) {
  if (!closing_) {
    // The close box leaves the server running: the window just goes out of sight.
    event->ignore();
    if (tray_) hide();
    else showMinimized();
    return;
  }
  event->accept();
  session_.server.Stop();
  if (tray_) tray_->hide();
  // Needed because RunLpdProgram switched off quitting on the last closed window.
  QCoreApplication::quit();
}

void LpdWindow::AppendLog(const lpd::LpdLogLine& line) {
  QTextDocument* document = log_->document();
  // Cuts a batch rather than one line per new line. At 2001 blocks the first 101 go, 1900 remain,
  // and the new line makes 1901, so the next cut is 100 lines away.
  if (document->blockCount() > kLpdViewMaxLines) {
    QTextCursor cut(document);
    cut.movePosition(QTextCursor::Start);
    cut.movePosition(QTextCursor::NextBlock, QTextCursor::KeepAnchor, kLpdViewDropLines);
    cut.removeSelectedText();
  }
  QTextCursor cursor(document);
  cursor.movePosition(QTextCursor::End);
  QTextCharFormat format;
  // Failed checks in dark red; the text itself is always plain.
  format.setForeground(line.Alert ? QColor(176, 0, 0) : QColor(Qt::black));
  // An empty document already has one block, so the first line uses it and no blank line is left
  // on top.
  if (!document->isEmpty()) cursor.insertBlock();
  cursor.insertText(QString::fromStdString(line.Text), format);
  log_->ensureCursorVisible();
}

// Changes the session according to the button's name and then redraws. Current is -1 when no row
// is chosen. With 5 rows, Next on row 4 gives min(4, 5) = 4 and stays there; with no rows First,
// Next and Last give -1.
void LpdWindow::Navigate(const QString& button) {
  const int count = static_cast<int>(session_.Rows.size());
  if (button == "nbFirst") session_.Current = count ? 0 : -1;
  else if (button == "nbPrior") session_.Current = std::max(0, session_.Current - 1);
  else if (button == "nbNext") session_.Current = std::min(count - 1, session_.Current + 1);
  else if (button == "nbLast") session_.Current = count - 1;
  else if (button == "nbInsert") InsertLpdRow(session_);
  else if (button == "nbDelete") DeleteLpdRow(session_);
  else if (button == "nbPost") PostLpdRow(session_);
  else if (button == "nbCancel") CancelLpdRow(session_);
  else if (button == "nbRefresh") ReloadLpdGrid(session_);
  DrawGrid();
  // Comes after DrawGrid, which replaces the items; an editor opened earlier would belong to an
  // item that is gone.
  if (button == "nbEdit" && session_.Current >= 0) grid_->editItem(grid_->item(session_.Current, 0));
}

void LpdWindow::CellEdited(QTableWidgetItem* item) {
  // Filling the grid also raises itemChanged; without this check DrawGrid would call itself
  // through here and store the stars as passwords.
  if (drawing_) return;
  const int row = item->row(), column = item->column();
  if (row < 0 || row >= static_cast<int>(session_.Rows.size())) return;
  const lpd::LpdGridColumn& c = lpd::LpdGridColumns()[static_cast<std::size_t>(column)];
  // Field is a pointer to a member of the account, so one line serves all columns. The change
  // reaches only the session's row; Post is what calls PostLpdRow.
  session_.Rows[static_cast<std::size_t>(row)].Account.*c.Field = item->data(Qt::EditRole).toString().toStdString();
  session_.Current = row;
  DrawGrid();
}

void LpdWindow::DrawGrid() {
  // Held up to the end, so that the signals raised by new rows, new items and the moved current
  // cell are ignored by the handlers.
  drawing_ = true;
  const auto& columns = lpd::LpdGridColumns();
  grid_->setRowCount(static_cast<int>(session_.Rows.size()));
  for (std::size_t r = 0; r < session_.Rows.size(); ++r)
    for (std::size_t c = 0; c < columns.size(); ++c) {
      const std::string& value = session_.Rows[r].Account.*columns[c].Field;
      auto* item = new QTableWidgetItem;
      item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsEditable);
      if (columns[c].Masked) {
        // Shows three stars whatever the length, and nothing for an empty password, so that a
        // missing one can be seen.
        item->setData(Qt::DisplayRole, value.empty() ? QString() : QString("***"));
        item->setData(Qt::UserRole, QString::fromStdString(value));
      } else {
        item->setData(Qt::DisplayRole, QString::fromStdString(value));
      }
      // The grid takes ownership of the item and deletes the one it replaces.
      grid_->setItem(static_cast<int>(r), static_cast<int>(c), item);
    }
  // Keeps the user's column over the redraw. currentColumn() is -1 if there is no current cell,
  // and column 0 is taken then.
  if (session_.Current >= 0) grid_->setCurrentCell(session_.Current, std::max(0, grid_->currentColumn()));
  drawing_ = false;
}

}  // namespace zorv
