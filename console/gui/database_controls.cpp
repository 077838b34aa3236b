/*
 * Adds the database widgets to form groups that already exist and keeps them in step with the
 * session. The constructor finds each group by object name and appends masked connection fields,
 * buttons and a result grid. A click or a chosen table runs a handler on the session and then the
 * redraw callback, while Redraw carries settings and view state back into the widgets. The query
 * editor follows the view's Open flag: its dialog is built at the first opening, hidden and reused
 * afterwards, and its close event saves the query first.
 */
#include "console/gui/database_controls.h"

#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QComboBox>
#include <QDialog>
#include <QEvent>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "common/scoped_flag.h"
#include "console/lookup/reverse_lookup.h"
#include "console/tasks/task_page.h"
#include "console/tasks/trigger_table.h"
#include "core/job/sql_filler.h"

namespace zorv {
namespace {

// The button has no parent yet; adding it to a layout that belongs to a widget gives it one, and
// with it an owner.
QPushButton* Button(const char* name, const char* text) {
  auto* button = new QPushButton(text);
  button->setObjectName(name);
  return button;
}

// Returns null when the group is absent or its layout is not a form, so callers test the result
// and leave that group's controls out.
QFormLayout* GroupForm(QWidget* root, const char* group) {
  auto* box = root->findChild<QGroupBox*>(group);
  return box ? qobject_cast<QFormLayout*>(box->layout()) : nullptr;
}

// A value as a grid shows it: documents and other bytes by their kind.
QString CellText(const std::optional<std::string>& value) {
  // A NULL gets its own text, so it stays distinct from an empty string, which shows as an empty
  // cell.
  if (!value) return "(NULL)";
  // The signatures are tested before the zero byte, because PDF and TIFF data may also contain
  // zero bytes and would otherwise show as (BLOB). rfind with position 0 matches at the very start
  // only.
  if (value->rfind("%PDF-", 0) == 0) return "(PDF)";
  if (value->rfind("II*", 0) == 0) return "(TIFF)";
  if (value->find('\0') != std::string::npos) return "(BLOB)";
  // The limit counts bytes: a value of 200 is shown whole, one of 201 is cut to its first 200 with
  // an ellipsis added.
  return QString::fromStdString(value->size() > 200 ? value->substr(0, 200) + "…" : *value);
}

// Replaces the whole content of a grid. Sorting must be off meanwhile: with it on, setItem could
// move a row as soon as its sort cell is set, and the remaining cells of that row would land in
// another one.
void FillGrid(QTableWidget* grid, QLabel* count, const QueryGridView& view) {
  grid->setSortingEnabled(false);
  grid->clear();
  grid->setColumnCount(static_cast<int>(view.Columns.size()));
  grid->setRowCount(static_cast<int>(view.Rows.size()));
  QStringList headers;
  for (const std::string& column : view.Columns) headers << QString::fromStdString(column);
  grid->setHorizontalHeaderLabels(headers);
  // Cells beyond the last column are dropped; a row shorter than the header leaves its remaining
  // cells without an item.
  for (int r = 0; r < static_cast<int>(view.Rows.size()); ++r)
    for (int c = 0; c < static_cast<int>(view.Rows[r].size()) && c < grid->columnCount(); ++c) {
      auto* item = new QTableWidgetItem(CellText(view.Rows[r][c]));
      item->setData(Qt::UserRole, r);  // the row of the view, whatever the sorting
      item->setFlags(item->flags() & ~Qt::ItemIsEditable);
      grid->setItem(r, c, item);
    }
  // Turning sorting back on sorts at once by the header's current column and order.
  grid->setSortingEnabled(true);
  // Counts the rows of the result, including those the filter hides.
  count->setText(QString("%1 records").arg(view.Rows.size()));
}

// The filter bar: rows without the text in any cell are hidden.
void FilterGrid(QTableWidget* grid, const QString& text) {
  // Hiding leaves the items in place, so clearing the text brings every row back. The search stops
  // at the first matching cell, ignores case, and sees the displayed text only: a PDF is found by
  // "pdf", not by its content.
  for (int r = 0; r < grid->rowCount(); ++r) {
    bool shown = text.isEmpty();
    for (int c = 0; !shown && c < grid->columnCount(); ++c)
      if (auto* item = grid->item(r, c)) shown = item->text().contains(text, Qt::CaseInsensitive);
    grid->setRowHidden(r, !shown);
  }
}

// Connections are shown, never their passwords.
QLineEdit* MaskedField(const char* name) {
  // Starts empty and read-only; Redraw finds it by name and puts in the connection text after
  // masking.
  auto* edit = new QLineEdit;
  edit->setObjectName(name);
  edit->setReadOnly(true);
  return edit;
}

}  // namespace

// The groups must already exist under root, since a group not found here gets no controls later.
// Using this object as the context of the connections ends them when it is destroyed.
DatabaseControls::DatabaseControls(ConsoleSession& session, QWidget* root, std::function<void()> redraw,
                                   QObject* parent)
    : QObject(parent), session_(session), root_(root), redraw_(std::move(redraw)) {
  // The connection fields beside their dialogs' buttons.
  const struct {
    // Here group is the name of an existing box, field and button become the object names of the
    // new widgets, and caption and text are what the user reads.
    const char* group;
    const char* field;
    const char* caption;
    const char* button;
    const char* text;
    void (*handler)(ConsoleSession&);
  } connections[] = {
      {"SettingsdatabaseGroup", "ConnectionString", "Look-up database", "DataBaseBtn", "Reverse Lookup Database",
       ChooseLookupDatabase},
      {"TriggertableGroup", "TriggerConnectionString", "Connection string", "TriggerBtn", "Trigger Database",
       ChooseTriggerDatabase},
      {"DatabasetaskGroup", "TaskODBCConnection", "Database connection", "TaskODBCEditBtn", "Edit connection",
       EditTaskConnection},
  };
  for (const auto& c : connections) {
    QFormLayout* form = GroupForm(root, c.group);
    if (!form) continue;
    form->addRow(c.caption, MaskedField(c.field));
    QPushButton* button = Button(c.button, c.text);
    form->addRow(button);
    // The handler pointer is copied into the lambda because the table of connections is gone once
    // the constructor returns.
    connect(button, &QPushButton::clicked, this, [this, handler = c.handler] { Run(handler); });
  }
  if (QFormLayout* form = GroupForm(root, "TriggertableGroup")) {
    QPushButton* create = Button("CreateTriggerTableBtn", "Create Trigger Table");
    form->addRow(create);
    connect(create, &QPushButton::clicked, this, [this] { Run(CreateTriggerTable); });
  }
  // The activated signal comes from a user's choice only, so the selection restored by Redraw does
  // not start a check. A box that is not editable has no line edit, hence the test before the
  // second connection.
  if (auto* table = root->findChild<QComboBox*>("TriggerTableName")) {
    table->installEventFilter(this);
    connect(table, &QComboBox::activated, this, [this](int) { Run(CheckTriggerTable); });
    if (table->lineEdit())
      connect(table->lineEdit(), &QLineEdit::editingFinished, this, [this] { Run(CheckTriggerTable); });
  }
  // The reverse look-up's result.
  if (QFormLayout* form = GroupForm(root, "ReverselookupqueryGroup")) {
    QPushButton* run = Button("QueryBtn", "Run Query");
    form->addRow(run);
    // ResultGrid sets queryGrid_ and queryCount_, so it has to run before the grid's click is
    // connected below.
    form->addRow(ResultGrid("Query", queryGrid_, queryCount_, false));
    connect(run, &QPushButton::clicked, this, [this] { Run(RunLookupQuery); });
    // The row comes from the item's data, not from its position: if row 5 of the result is sorted
    // to the top, index.row() is 0 but the preview still gets 5.
    connect(queryGrid_, &QTableWidget::clicked, this, [this](const QModelIndex& index) {
      PreviewQueryCell(session_, session_.view.Database.QueryGrid, index.data(Qt::UserRole).toInt(), index.column());
      redraw_();
    });
  }
  // The Tasks page's buttons.
  if (QFormLayout* form = GroupForm(root, "DatabasetaskGroup")) {
    auto* row = new QGridLayout;
    const struct {
      const char* name;
      const char* text;
      std::function<void()> act;
    } buttons[] = {
        {"TaskSelectQueryBtn", "Edit Select Query", [this] { OpenQueryEditor(session_, QueryEditorMode::Select); }},
        {"TaskUpdateQueryBtn", "Edit Update Query", [this] { OpenQueryEditor(session_, QueryEditorMode::Update); }},
        {"TaskRTF1Btn", "Open Page 1 Template", [this] { OpenTaskTemplate(session_, true); }},
        {"TaskRTF2Btn", "Open Template of Pages 2 and Up", [this] { OpenTaskTemplate(session_, false); }},
        {"TaskPreviewBtn", "Preview", [this] { PreviewTask(session_); }},
        {"JvXPButton9", "Schedule", [this] { ShowTaskSchedule(session_); }},
    };
    int at = 0;
    for (const auto& b : buttons) {
      QPushButton* button = Button(b.name, b.text);
      // Fills two columns from left to right: the fifth button has at = 4 and goes to row 2,
      // column 0, the sixth to row 2, column 1.
      row->addWidget(button, at / 2, at % 2);
      ++at;
      // The action is copied because the array is local. The button stays disabled until the
      // action returns, so it cannot be clicked again if the action processes events.
      connect(button, &QPushButton::clicked, this, [this, act = b.act, button] {
        button->setEnabled(false);
        act();
        button->setEnabled(true);
        redraw_();
      });
    }
    form->addRow(row);
  }
}

// Builds filter, counter and grid as one sheet and hands the last two back through the reference
// parameters. Both grids are named QueryGrid; the sheet's name and the prefix tell the two sets
// apart.
QWidget* DatabaseControls::ResultGrid(const QString& prefix, QTableWidget*& grid, QLabel*& count, bool editor) {
  auto* sheet = new QWidget;
  sheet->setObjectName(editor ? "EditorResultSheet" : "QueryResultSheet");
  auto* column = new QVBoxLayout(sheet);
  column->setContentsMargins(0, 0, 0, 0);
  auto* bar = new QHBoxLayout;
  auto* filter = new QLineEdit;
  filter->setObjectName(prefix + "Filter");
  filter->setPlaceholderText("Filter");
  count = new QLabel("0 records");
  count->setObjectName(prefix + "RecordCount");
  bar->addWidget(new QLabel("Filter:"));
  bar->addWidget(filter, 1);
  bar->addWidget(count);
  column->addLayout(bar);
  grid = new QTableWidget;
  grid->setObjectName("QueryGrid");
  grid->setMinimumHeight(140);
  grid->setAlternatingRowColors(true);
  QPalette palette = grid->palette();
  palette.setColor(QPalette::AlternateBase, QColor(244, 248, 255));
  grid->setPalette(palette);
  grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
  grid->setSelectionBehavior(QAbstractItemView::SelectRows);
  column->addWidget(grid);
  // The lambda keeps the pointer itself, so each filter stays tied to the grid built with it.
  QTableWidget* target = grid;
  connect(filter, &QLineEdit::textChanged, this, [target](const QString& text) { FilterGrid(target, text); });
  return sheet;
}

void DatabaseControls::BuildEditor() {
  // The Query Editor: modal, but shown without a loop of its own, so that
  // the console's event loop (and a script) drives it.
  editor_ = new QDialog(root_->window());
  editor_->setObjectName("Form3");
  editor_->setWindowTitle("Query Editor");
  editor_->setWindowModality(Qt::ApplicationModal);
  editor_->resize(760, 520);
  editor_->installEventFilter(this);
  auto* column = new QVBoxLayout(editor_);
  auto* label = new QLabel("Reverse variables lookup \nquery SQL statement");
  column->addWidget(label);
  editorText_ = new QPlainTextEdit;
  editorText_->setObjectName("varquery");
  column->addWidget(editorText_, 1);
  QPushButton* run = Button("QueryBtn", "Run Query");
  column->addWidget(run);
  column->addWidget(ResultGrid("Editor", editorGrid_, editorCount_, true), 2);
  // Typing goes straight into the view without a redraw. While Redraw sets the text, drawing_ is
  // on and nothing is written back.
  connect(editorText_, &QPlainTextEdit::textChanged, this, [this] {
    if (!drawing_) session_.view.Database.Editor.Text = editorText_->toPlainText().toStdString();
  });
  connect(run, &QPushButton::clicked, this, [this] { Run(RunEditorQuery); });
  connect(editorGrid_, &QTableWidget::clicked, this, [this](const QModelIndex& index) {
    PreviewQueryCell(session_, session_.view.Database.Editor.Grid, index.data(Qt::UserRole).toInt(), index.column());
    redraw_();
  });
}

// The handler changes the session first; only then is the result drawn.
void DatabaseControls::Run(void (*handler)(ConsoleSession&)) {
  handler(session_);
  redraw_();
}

bool DatabaseControls::eventFilter(QObject* watched, QEvent* event) {
  if (watched == editor_ && event->type() == QEvent::KeyPress &&
      static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
    editor_->close();  // through the close below, which saves the query
    // Consuming the key keeps QDialog from answering Escape with its own reject().
    return true;
  }
  if (watched == editor_ && event->type() == QEvent::Close && session_.view.Database.Editor.Open) {
    // Closing saves the query; a query that cannot be saved keeps it open.
    if (!CloseQueryEditor(session_)) {
      event->ignore();
      // Returning true also keeps the ignored event from the dialog, so it stays visible with its
      // text.
      return true;
    }
    redraw_();
  }
  // The table list is fetched anew whenever the box gains focus; the event then goes on to the box
  // as usual.
  if (event->type() == QEvent::FocusIn && watched->objectName() == "TriggerTableName") {
    ListTriggerTables(session_);
    redraw_();
  }
  return QObject::eventFilter(watched, event);
}

void DatabaseControls::Redraw() {
  // Stays set until Redraw returns, by whichever path.
  const ScopedFlag busy(drawing_);
  const Settings& s = session_.rt.settings;
  const DatabasePagesView& v = session_.view.Database;
  for (const auto& [name, setting] : {std::pair{"ConnectionString", S::ConnectionString_Text},
                                      std::pair{"TriggerConnectionString", S::TriggerConnectionString_Text},
                                      std::pair{"TaskODBCConnection", S::TaskODBCConnection_Text}})
    if (auto* field = root_->findChild<QLineEdit*>(name))
      field->setText(QString::fromStdString(MaskConnectionText(s.text(setting))));
  if (auto* run = root_->findChild<QPushButton*>("QueryBtn")) run->setEnabled(LookupQueryRunnable(session_.rt));
  // The grid is refilled only for a new generation, so selection, sorting and scroll position
  // survive redraws caused by something else.
  if (queryGrid_ && v.QueryGrid.Generation != queryGeneration_) {
    queryGeneration_ = v.QueryGrid.Generation;
    FillGrid(queryGrid_, queryCount_, v.QueryGrid);
  }
  // An empty list leaves the box as it is. Otherwise the current text is kept across the refill,
  // with signals blocked so that clearing and adding do not look like a change of table. An
  // editable box keeps even a name missing from the new list.
  if (auto* table = root_->findChild<QComboBox*>("TriggerTableName"); table && !v.TriggerTables.empty()) {
    const QString current = table->currentText();
    const QSignalBlocker block(table);
    table->clear();
    for (const std::string& name : v.TriggerTables) table->addItem(QString::fromStdString(name));
    table->setCurrentText(current);
  }
  if (!v.ClipboardText.empty()) {
    QApplication::clipboard()->setText(QString::fromStdString(v.ClipboardText));
    // Cleared after one copy, or each later redraw would overwrite whatever the user has copied
    // since.
    session_.view.Database.ClipboardText.clear();
  }
  const QueryEditorView& e = v.Editor;
  if (e.Open && !editor_) BuildEditor();
  if (!editor_) return;
  if (e.Open && !editor_->isVisible()) {
    editorText_->setPlainText(QString::fromStdString(e.Text));
    // Forces a refill on opening: if generation 3 was drawn last and the view still holds 3, the
    // comparison below would otherwise skip it.
    editorGeneration_ = -1;
    editor_->show();
  } else if (!e.Open && editor_->isVisible()) {
    // Unlike close(), hide() sends no close event, so the saving in eventFilter does not run
    // again.
    editor_->hide();
  }
  if (e.Open) {
    editorGrid_->setEnabled(e.GridEnabled);
    if (e.Grid.Generation != editorGeneration_) {
      editorGeneration_ = e.Grid.Generation;
      FillGrid(editorGrid_, editorCount_, e.Grid);
    }
  }
}

}  // namespace zorv
