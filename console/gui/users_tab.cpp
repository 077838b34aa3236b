/*
 * Builds the controls of the users tab once, in the constructor, and then works in a circle. A
 * signal from a control hands a step to Run, the step changes the session's table or view through
 * the page's handlers, and the redraw callback brings the result back to the screen. Redraw writes
 * into the same controls that raise those signals, so it holds drawing_ for the grid and blocks
 * the signals of the boxes it fills. The event filter stands before the name box and can stop a
 * key there.
 */
#include "console/gui/users_tab.h"

#include <QComboBox>
#include <QEvent>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <set>

#include "common/scoped_flag.h"
#include "console/users/users_page.h"
#include "core/tables/users_table.h"

namespace zorv {
UsersTab::UsersTab(ConsoleSession& session, QWidget* root, std::function<void()> redraw, QObject* parent)
    : QObject(parent), session_(session), redraw_(std::move(redraw)) {
  QWidget* tab = root->findChild<QWidget*>("SetupControl_Users");
  auto* grid = tab ? qobject_cast<QGridLayout*>(tab->layout()) : nullptr;
  // Without the page or its grid layout nothing is built. grid_ then stays null, which is what
  // Redraw tests before it touches any control.
  if (!grid) return;
  tab->setObjectName("TabSheet29");
  const bool erp = session_.rt.brand.BrandMode == BrandKind::Erp;

  auto* box = new QGroupBox("Users");
  box->setObjectName("UsersGroup");
  // One form, so that each box keeps its caption beside it.
  auto* form = new QFormLayout(box);
  form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);

  grid_ = new QTableWidget;
  grid_->setObjectName(erp ? "UserGridMervolt" : "UserGrid");
  // Position is the only link between a caption and its field: column c shows and edits
  // UserColumns()[c], so both lists must keep the same order and length.
  const QStringList headers = {"User name",  "Full name",  "Company",    "Department", "Office location", "Title",
                               "E-mail address", "Fax number", "Office phone", "Home phone", "Address", "Remarks",
                               "Printer",    "Tray",       "Printer 2",  "Tray 2",     "Printer 3",  "Tray 3",
                               "Printer 4",  "Tray 4",     "User code",  "Password",   "Domain"};
  grid_->setColumnCount(static_cast<int>(headers.size()));
  grid_->setHorizontalHeaderLabels(headers);
  grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
  grid_->setSelectionMode(QAbstractItemView::SingleSelection);
  grid_->setFixedHeight(240);
  form->addRow(grid_);

  lookUp_ = new QComboBox;
  lookUp_->setObjectName("UserLookUp");
  form->addRow("Find user", lookUp_);
  name_ = new QComboBox;
  name_->setObjectName(erp ? "DBUserNameMervolt" : "dbusername");
  name_->setEditable(true);
  // Return in an editable combo would otherwise add the typed text to the list of accounts.
  name_->setInsertPolicy(QComboBox::NoInsert);
  for (const std::string& account : session_.view.LocalAccounts) name_->addItem(QString::fromStdString(account));
  form->addRow("User name", name_);
  // Exactly one of erpUser_ and email_ is made; the other stays null, hence the null checks before
  // each later use.
  if (erp) {
    erpUser_ = new QComboBox;
    erpUser_->setObjectName("SAPUserCombo");
    LookupErpUser(session_.rt, session_.job, true);
    for (const std::string& user : session_.rt.users.SAPUserCombo) erpUser_->addItem(QString::fromStdString(user));
    form->addRow("ERP user", erpUser_);
  } else {
    email_ = new QLineEdit;
    email_->setObjectName("DBEmailaddress");
    form->addRow("E-mail address", email_);
  }

  auto* buttons = new QHBoxLayout;
  auto* add = new QPushButton("+");
  add->setObjectName("AddUsers");
  add->setToolTip("Add a new user");
  auto* navigator = new QWidget;
  navigator->setObjectName("NavigateUsers");
  auto* navigatorRow = new QHBoxLayout(navigator);
  navigatorRow->setContentsMargins(0, 0, 0, 0);
  delete_ = new QToolButton;
  delete_->setObjectName("NavigateUsersDelete");
  delete_->setText("Delete");
  auto* cancel = new QToolButton;
  cancel->setObjectName("NavigateUsersCancel");
  cancel->setText("Cancel");
  navigatorRow->addWidget(delete_);
  navigatorRow->addWidget(cancel);
  auto* copy = new QPushButton("Copy from Default User");
  copy->setObjectName("CopyFromDefaultUser");
  buttons->addWidget(add);
  buttons->addWidget(navigator);
  buttons->addWidget(copy);
  buttons->addStretch(1);
  form->addRow(buttons);
  box->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  grid->addWidget(box, 0, 0, 1, 2);

  // The focus moves after Run has redrawn, so the name box is up to date before typing starts.
  connect(add, &QPushButton::clicked, this, [this] {
    Run([this] { AddUserRow(session_); });
    name_->setFocus();
  });
  connect(delete_, &QToolButton::clicked, this, [this] { Run([this] { DeleteUserRow(session_); }); });
  connect(cancel, &QToolButton::clicked, this, [this] { Run([this] { CancelUserEdit(session_); }); });
  connect(copy, &QPushButton::clicked, this, [this] {
    Run([this] { CopyUserFromDefault(session_); });
    name_->setFocus();
  });
  // The signal also comes when only the column changes: going from cell (2,0) to (2,5) gives row
  // equal to previous and selects nothing anew. Row is -1 when the grid loses its current cell,
  // and drawing_ leaves out the moves Redraw makes.
  connect(grid_, &QTableWidget::currentCellChanged, this, [this](int row, int, int previous, int) {
    if (drawing_ || row < 0 || row == previous) return;
    Run([this, row] { SelectUserRow(session_, static_cast<std::size_t>(row)); });
  });
  // Raised by Redraw's own cell writes as well as by the user's edits; without the drawing_ test
  // each redraw would write the table back into itself.
  connect(grid_, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
    if (drawing_) return;
    const auto columns = UserColumns();
    const int c = item->column();
    if (c < 0 || c >= static_cast<int>(columns.size())) return;
    const std::string text = item->text().toStdString();
    Run([this, row = item->row(), column = columns[static_cast<std::size_t>(c)], text] {
      // EditUserField takes no row, so the edited row has to be selected first; if that selection
      // fails, the text is not applied.
      if (SelectUserRow(session_, static_cast<std::size_t>(row))) EditUserField(session_, column, text);
    });
  });
  // Redraw fills this list in the order of the table's rows, so the index is the row number and
  // two users of the same name stay distinct.
  connect(lookUp_, &QComboBox::activated, this, [this](int index) {
    if (index >= 0) Run([this, index] { SelectUserRow(session_, static_cast<std::size_t>(index)); });
  });
  // textEdited comes from typing only, not from text set by the program, so a redraw of the box is
  // not taken for an edit.
  connect(name_->lineEdit(), &QLineEdit::textEdited, this, [this](const QString& text) {
    Run([this, text] { EditUserField(session_, "UserName", text.toStdString()); });
  });
  // Picking an account from the list raises no textEdited, so it needs its own path to the same
  // field.
  connect(name_, &QComboBox::activated, this, [this](int index) {
    const std::string text = name_->itemText(index).toStdString();
    Run([this, text] { EditUserField(session_, "UserName", text); });
  });
  if (email_)
    connect(email_, &QLineEdit::textEdited, this, [this](const QString& text) {
      Run([this, text] { EditUserField(session_, "EmailAddress", text.toStdString()); });
    });
  if (erpUser_)
    connect(erpUser_, &QComboBox::activated, this, [this](int index) {
      const std::string text = erpUser_->itemText(index).toStdString();
      Run([this, text] { ChooseErpUser(session_, text); });
    });
  name_->installEventFilter(this);
  name_->lineEdit()->installEventFilter(this);
  if (auto* tabs = root->findChild<QTabWidget*>("SetupControl")) {
    connect(tabs, &QTabWidget::currentChanged, this, [this, tabs, tab](int index) {
      // The page is compared by pointer, so the tab may stand at any index.
      if (tabs->widget(index) == tab) Run([this] { ShowUsersPage(session_); });
    });
  }
  // currentChanged reports later switches only, so the page's state is prepared once here. No
  // redraw follows; the grid stays empty until the first Redraw.
  ShowUsersPage(session_);
}

// Runs a step and then redraws whatever the outcome, so that the controls follow the session even
// when the step changed nothing.
void UsersTab::Run(const std::function<void()>& step) {
  step();
  redraw_();
}

bool UsersTab::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress) {
    const auto* key = static_cast<QKeyEvent*>(event);
    // Moving about and copying are no change of the name.
    static const std::set<int> kMoves = {Qt::Key_Left,   Qt::Key_Right, Qt::Key_Up,      Qt::Key_Down,     Qt::Key_Home,
                                         Qt::Key_End,    Qt::Key_Tab,   Qt::Key_Backtab, Qt::Key_PageUp,   Qt::Key_PageDown,
                                         Qt::Key_Shift,  Qt::Key_Control, Qt::Key_Alt,   Qt::Key_Meta,     Qt::Key_Escape,
                                         Qt::Key_Return, Qt::Key_Enter};
    const bool control = key->modifiers() & Qt::ControlModifier;
    // With Ctrl held only V and X count as typing, so Ctrl+C and Ctrl+A pass freely. Backspace and
    // Delete are not among the moves and therefore count as a change.
    const bool typing = !kMoves.count(key->key()) &&
                        (!control || key->key() == Qt::Key_V || key->key() == Qt::Key_X);
    // The handler is asked only about keys that would change the name. Returning true ends the
    // event here, so the box never receives a refused key.
    if (typing && UserNameKeyRefused(session_)) {
      redraw_();
      return true;
    }
  }
  // The filter also watches the line edit, but a click there only places the cursor; a press on
  // the combo itself is what opens the list. A DropDownLines of 0 or less leaves the previous
  // limit in place.
  if (watched == name_ && event->type() == QEvent::MouseButtonPress) {
    OpenUserNameList(session_, static_cast<std::size_t>(name_->count()));
    if (session_.view.Users.DropDownLines > 0) name_->setMaxVisibleItems(session_.view.Users.DropDownLines);
  }
  return QObject::eventFilter(watched, event);
}

void UsersTab::Redraw() {
  if (!grid_) return;
  // Must be set before the first write to the grid: changing the row count, the cells or the
  // current cell raises the signals the constructor has connected.
  const ScopedFlag busy(drawing_);
  const UsersPageView& v = session_.view.Users;
  const auto columns = UserColumns();
  const int rows = static_cast<int>(ShownUserRowCount(session_));
  if (grid_->rowCount() != rows) grid_->setRowCount(rows);
  for (int r = 0; r < rows; ++r) {
    const UserRow& row = UserRowAt(session_, static_cast<std::size_t>(r));
    for (int c = 0; c < static_cast<int>(columns.size()); ++c) {
      const QString text = QString::fromStdString(UserCellText(row, columns[static_cast<std::size_t>(c)]));
      QTableWidgetItem* item = grid_->item(r, c);
      // A new row has no items yet, so they are made on first use; after that a cell is written
      // only when its text differs.
      if (!item) grid_->setItem(r, c, new QTableWidgetItem(text));
      else if (item->text() != text) item->setText(text);
    }
  }
  // The column the user was in is kept; with no current cell it is -1, which max turns into column
  // 0.
  if (rows > 0 && grid_->currentRow() != static_cast<int>(v.Row))
    grid_->setCurrentCell(static_cast<int>(v.Row), std::max(0, grid_->currentColumn()));

  QStringList names;
  for (const UserRow& row : session_.rt.users.Rows) names << QString::fromStdString(row.UserName);
  QStringList shown;
  for (int i = 0; i < lookUp_->count(); ++i) shown << lookUp_->itemText(i);
  {
    const QSignalBlocker block(lookUp_);
    // Whole lists are compared, so a renamed user or a changed order also rebuilds the entries.
    if (shown != names) {
      lookUp_->clear();
      lookUp_->addItems(names);
    }
    // The current row can lie beyond the names listed: with three names, Row 3 gives -1 and no
    // entry is selected.
    lookUp_->setCurrentIndex(v.Row < static_cast<std::size_t>(names.size()) ? static_cast<int>(v.Row) : -1);
  }
  const UserRow& current = ShownUserRow(session_);
  {
    const QSignalBlocker block(name_);
    // Every key typed leads back here through Run. Setting equal text again would throw the cursor
    // to the end, so it is set only when it differs.
    if (name_->currentText() != QString::fromStdString(current.UserName))
      name_->setEditText(QString::fromStdString(current.UserName));
  }
  // Read-only rather than disabled: a key typed there is told why the name
  // cannot change.
  name_->lineEdit()->setReadOnly(!v.NameEditable);
  if (email_ && email_->text() != QString::fromStdString(current.EmailAddress)) {
    const QSignalBlocker block(email_);
    email_->setText(QString::fromStdString(current.EmailAddress));
  }
  if (erpUser_) {
    const QSignalBlocker block(erpUser_);
    // In this mode the chosen ERP user is read back from the row's Domain field.
    erpUser_->setCurrentText(QString::fromStdString(current.Domain));
  }
  delete_->setVisible(v.DeleteVisible);
}

}  // namespace zorv
