#include "gui/script_hook.h"

#include <QAbstractButton>
#include <QAction>
#include <QAbstractItemModel>
#include <QAbstractItemView>
#include <QItemSelectionModel>
#include <QRegularExpression>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLineEdit>
#include <QListWidget>
#include <QMetaProperty>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QProcess>
#include <QSize>
#include <QSlider>
#include <QSpinBox>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QVariant>
#include <cstdlib>

namespace zorv {
namespace {

// "set" and "select" take the rest of the line as one text, with \n for a line break.
QString Unescape(QString text) { return text.replace("\\n", "\n"); }

QString Escape(QString text) { return text.replace("\r", "\\r").replace("\n", "\\n"); }

QStringList Items(QWidget* w) {
  QStringList items;
  if (auto* combo = qobject_cast<QComboBox*>(w))
    for (int i = 0; i < combo->count(); ++i) items << combo->itemText(i);
  if (auto* list = qobject_cast<QListWidget*>(w))
    for (int i = 0; i < list->count(); ++i) items << list->item(i)->text();
  if (auto* tabs = qobject_cast<QTabWidget*>(w))
    for (int i = 0; i < tabs->count(); ++i) items << tabs->tabText(i);
  if (auto* bar = qobject_cast<QTabBar*>(w))
    for (int i = 0; i < bar->count(); ++i) items << bar->tabText(i);
  // Grids and multi-column lists: a row's cells joined by TAB.
  auto* view = qobject_cast<QAbstractItemView*>(w);
  if (view && !qobject_cast<QListWidget*>(w) && view->model()) {
    const QAbstractItemModel* model = view->model();
    for (int r = 0; r < model->rowCount(); ++r) {
      QStringList columns;
      for (int c = 0; c < model->columnCount(); ++c) columns << model->index(r, c).data().toString();
      items << columns.join('\t');
    }
  }
  return items;
}

// A grid cell named "R,C" (row and column from 0) of an item view.
QModelIndex Cell(QWidget* w, const QString& cell) {
  auto* view = qobject_cast<QAbstractItemView*>(w);
  if (!view || !view->model()) throw ScriptError(w->objectName().toStdString() + " has no cells");
  bool rowOk = false, columnOk = false;
  const int row = cell.section(',', 0, 0).toInt(&rowOk);
  const int column = cell.section(',', 1, 1).toInt(&columnOk);
  const QModelIndex index = view->model()->index(row, column);
  if (!rowOk || !columnOk || !index.isValid()) throw ScriptError("no cell " + cell.toStdString());
  return index;
}

// Tree items are checkable by default; only a cell that shows a check box counts.
bool IsCheckCell(const QModelIndex& index) {
  return (index.flags() & Qt::ItemIsUserCheckable) && index.data(Qt::CheckStateRole).isValid();
}

// A click on a cell makes it current; on a check cell it also flips the check.
void ClickCell(QWidget* w, const QString& cell, bool twice) {
  const QModelIndex index = Cell(w, cell);
  auto* view = qobject_cast<QAbstractItemView*>(w);
  view->setFocus();
  view->setCurrentIndex(index);
  if (!twice && IsCheckCell(index)) {
    const bool checked = index.data(Qt::CheckStateRole).toInt() == Qt::Checked;
    view->model()->setData(index, checked ? Qt::Unchecked : Qt::Checked, Qt::CheckStateRole);
  }
  emit view->clicked(index);
  if (twice) emit view->doubleClicked(index);
}

// Typing into a cell: a check cell takes 1/true or 0/false.
void SetCell(QWidget* w, const QString& cell, const QString& text) {
  const QModelIndex index = Cell(w, cell);
  auto* view = qobject_cast<QAbstractItemView*>(w);
  view->setFocus();
  view->setCurrentIndex(index);
  bool stored;
  if (IsCheckCell(index)) {
    const bool on = text == "1" || text.compare("true", Qt::CaseInsensitive) == 0;
    stored = view->model()->setData(index, on ? Qt::Checked : Qt::Unchecked, Qt::CheckStateRole);
  } else {
    stored = view->model()->setData(index, text, Qt::EditRole);
  }
  if (!stored) throw ScriptError("cell " + cell.toStdString() + " of " + w->objectName().toStdString() + " takes no text");
}

QString CellValue(QWidget* w, const QString& cell) {
  const QModelIndex index = Cell(w, cell);
  if (IsCheckCell(index)) return index.data(Qt::CheckStateRole).toInt() == Qt::Checked ? "true" : "false";
  return Escape(index.data().toString());
}

// Selects grid rows by number ("0,1,2"), the first one current.
bool SelectRows(QWidget* w, const QString& rows) {
  auto* view = qobject_cast<QAbstractItemView*>(w);
  static const QRegularExpression numbers("^\\d+(,\\d+)*$");
  if (!view || qobject_cast<QListWidget*>(w) || !view->model() || !numbers.match(rows).hasMatch()) return false;
  QItemSelectionModel* selection = view->selectionModel();
  selection->clearSelection();
  bool first = true;
  for (const QString& number : rows.split(',')) {
    const QModelIndex index = view->model()->index(number.toInt(), 0);
    if (!index.isValid()) throw ScriptError("no row " + number.toStdString());
    const auto flags = QItemSelectionModel::Select | QItemSelectionModel::Rows;
    if (first) selection->setCurrentIndex(index, flags);
    else selection->select(index, flags);
    first = false;
  }
  return true;
}

void Click(QWidget* w, const QString& index) {
  if (!index.isEmpty()) {
    bool ok = false;
    const int i = index.toInt(&ok);
    auto* tabs = qobject_cast<QTabWidget*>(w);
    auto* bar = qobject_cast<QTabBar*>(w);
    const int count = tabs ? tabs->count() : bar ? bar->count() : 0;
    if (!ok || i < 0 || i >= count) throw ScriptError("no tab " + index.toStdString());
    if (tabs) tabs->setCurrentIndex(i);
    if (bar) bar->setCurrentIndex(i);
    return;
  }
  if (auto* button = qobject_cast<QAbstractButton*>(w)) {
    button->click();
    return;
  }
  // Anything else (a label) gets the mouse's press and release.
  const QPointF centre = QRectF(w->rect()).center();
  const QPointF global = w->mapToGlobal(centre);
  for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
    QMouseEvent event(type, centre, global, Qt::LeftButton,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w, &event);
  }
}

void SetText(QWidget* w, const QString& text) {
  w->setFocus();
  if (auto* edit = qobject_cast<QLineEdit*>(w)) {
    edit->selectAll();
    edit->insert(text);  // as typed: textEdited and textChanged
  } else if (auto* combo = qobject_cast<QComboBox*>(w)) {
    if (combo->isEditable()) {
      combo->lineEdit()->selectAll();
      combo->lineEdit()->insert(text);
    } else {
      const int i = combo->findText(text);
      if (i < 0) throw ScriptError("no entry " + text.toStdString());
      combo->setCurrentIndex(i);
    }
  } else if (auto* spin = qobject_cast<QSpinBox*>(w)) {
    spin->setValue(text.toInt());
  } else if (auto* slider = qobject_cast<QSlider*>(w)) {
    slider->setValue(text.toInt());
  } else if (auto* memo = qobject_cast<QPlainTextEdit*>(w)) {
    memo->setPlainText(text);
  } else if (auto* button = qobject_cast<QAbstractButton*>(w)) {
    const bool on = text == "1" || text.compare("true", Qt::CaseInsensitive) == 0;
    if (button->isChecked() != on) button->click();
  } else {
    throw ScriptError(w->objectName().toStdString() + " takes no text");
  }
}

void Select(QWidget* w, const QString& item) {
  if (SelectRows(w, item)) return;
  if (auto* list = qobject_cast<QListWidget*>(w)) {
    const auto found = list->findItems(item, Qt::MatchExactly);
    if (found.isEmpty()) throw ScriptError("no entry " + item.toStdString());
    if (found.first()->flags() & Qt::ItemIsUserCheckable) found.first()->setCheckState(Qt::Checked);
    else list->setCurrentItem(found.first());
  } else if (auto* combo = qobject_cast<QComboBox*>(w)) {
    const int i = combo->findText(item);
    if (i < 0) throw ScriptError("no entry " + item.toStdString());
    combo->setCurrentIndex(i);
    emit combo->activated(i);
  } else {
    const QStringList items = Items(w);
    const int i = items.indexOf(item);
    if (i < 0) throw ScriptError("no entry " + item.toStdString());
    Click(w, QString::number(i));
  }
}

// The text a key types, as a keyboard gives it: "u" types u, "Shift+U" and
// "U" type U; with Ctrl, Alt or Meta, or a key that types nothing (F10,
// Escape), none.
QString KeyText(const QString& written, QKeyCombination combination) {
  if (written.size() == 1) return written;
  const Qt::KeyboardModifiers modifiers = combination.keyboardModifiers();
  if (modifiers & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) return {};
  const int key = combination.key();
  if (key < Qt::Key_Space || key > Qt::Key_AsciiTilde) return {};
  const QChar c(key);
  return (modifiers & Qt::ShiftModifier) ? c.toUpper() : c.toLower();
}

void Key(QWidget* w, const QString& key) {
  const QKeySequence sequence = QKeySequence::fromString(key);
  if (sequence.isEmpty()) throw ScriptError("no key " + key.toStdString());
  // Keys go to the active window, and its shortcuts (Alt keys) only work there.
  w->window()->activateWindow();
  QApplication::setActiveWindow(w->window());
  w->setFocus();
  QKeyCombination combination = sequence[0];
  // A capital letter is typed with Shift.
  if (key.size() == 1 && key[0].isUpper())
    combination = QKeyCombination(combination.keyboardModifiers() | Qt::ShiftModifier, combination.key());
  const QString text = KeyText(key, combination);
  QKeyEvent press(QEvent::KeyPress, combination.key(), combination.keyboardModifiers(), text);
  QKeyEvent release(QEvent::KeyRelease, combination.key(), combination.keyboardModifiers(), text);
  QApplication::sendEvent(w, &press);
  QApplication::sendEvent(w, &release);
}

void DoubleClick(QWidget* w) {
  const QPointF centre = QRectF(w->rect()).center();
  const QPointF global = w->mapToGlobal(centre);
  for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease, QEvent::MouseButtonDblClick,
                            QEvent::MouseButtonRelease}) {
    QMouseEvent event(type, centre, global, Qt::LeftButton,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w, &event);
  }
}

}  // namespace

std::optional<QStringList> ScriptHook::TakeScript(const char* variable) {
  const char* value = std::getenv(variable);
  if (!value) return std::nullopt;
  const QString path = QString::fromLocal8Bit(value);
  ::unsetenv(variable);
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return QStringList{"__unreadable__ " + path};
  return QString::fromUtf8(file.readAll()).split('\n');
}

ScriptHook::ScriptHook(ScriptedPrompter& prompter, std::ostream& out, QObject* parent)
    : QObject(parent), prompter_(prompter), out_(out) {}

void ScriptHook::AddCommand(const QString& name, Command command) { commands_[name] = std::move(command); }

void ScriptHook::Start(const QStringList& lines) {
  lines_ = lines;
  next_ = 0;
  QTimer::singleShot(0, this, [this] { RunNext(); });
}

QWidget* ScriptHook::Find(const QString& name) {
  // A modal window shares names with the window below it: it is looked in first.
  if (QWidget* modal = QApplication::activeModalWidget()) {
    if (modal->objectName() == name) return modal;
    if (auto* w = modal->findChild<QWidget*>(name)) return w;
  }
  for (QWidget* top : QApplication::topLevelWidgets()) {
    if (top->objectName() == name) return top;
    if (auto* w = top->findChild<QWidget*>(name)) return w;
  }
  throw ScriptError("unknown object " + name.toStdString());
}

QAction* ScriptHook::FindAction(const QString& name) {
  for (QWidget* top : QApplication::topLevelWidgets()) {
    if (top->objectName() == name) return nullptr;  // a window, not an entry
    if (top->findChild<QWidget*>(name)) return nullptr;
  }
  for (QWidget* top : QApplication::topLevelWidgets())
    if (auto* action = top->findChild<QAction*>(name)) return action;
  return nullptr;
}

QString ScriptHook::DumpValue(QWidget* w, const QString& property) {
  if (property.startsWith(':')) return CellValue(w, property.mid(1));
  if (property == "items") return Escape(Items(w).join('|'));
  if (property == "checked") {
    QStringList checked;
    if (auto* list = qobject_cast<QListWidget*>(w))
      for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->checkState() == Qt::Checked) checked << list->item(i)->text();
    if (auto* button = qobject_cast<QAbstractButton*>(w)) return button->isChecked() ? "true" : "false";
    return Escape(checked.join('|'));
  }
  if (property == "rowCount") return QString::number(Items(w).size());
  if (property == "size") return QString("%1x%2").arg(w->width()).arg(w->height());
  // A masked field's text never reaches a script's output.
  if (auto* edit = qobject_cast<QLineEdit*>(w);
      edit && edit->echoMode() != QLineEdit::Normal && (property.isEmpty() || property == "text" || property == "displayText"))
    return "***";
  QVariant value;
  if (property.isEmpty()) {
    const QMetaProperty user = w->metaObject()->userProperty();
    if (!user.isValid()) throw ScriptError(w->objectName().toStdString() + " has no value");
    value = user.read(w);
  } else {
    value = w->property(property.toUtf8().constData());
    if (!value.isValid()) throw ScriptError(w->objectName().toStdString() + " has no property " + property.toStdString());
  }
  if (value.typeId() == QMetaType::Bool) return value.toBool() ? "true" : "false";
  if (value.typeId() == QMetaType::QSize) return QString("%1x%2").arg(value.toSize().width()).arg(value.toSize().height());
  if (value.typeId() == QMetaType::QStringList) return Escape(value.toStringList().join('|'));
  return Escape(value.toString());
}

void ScriptHook::RunNext() {
  waitMs_ = 0;
  while (next_ < lines_.size()) {
    const int number = ++next_;
    const QString line = lines_[number - 1].trimmed();
    if (line.isEmpty() || line.startsWith('#')) continue;
    try {
      Run(line);
    } catch (const std::exception& e) {
      out_ << "SCRIPT ERROR " << number << ": " << e.what() << std::endl;
      QCoreApplication::exit(2);
      return;
    }
    if (line == "quit") return;
    if (until_) {
      until_->Line = number;
      QTimer::singleShot(0, this, [this] { PollUntil(); });
      return;
    }
    // Each command's events run before the next command.
    QTimer::singleShot(waitMs_, this, [this] { RunNext(); });
    return;
  }
}

void ScriptHook::PollUntil() {
  try {
    const QString shown = DumpValue(Find(until_->Object), until_->Property);
    if (shown == until_->Value) {
      until_.reset();
      RunNext();
      return;
    }
    if (std::chrono::steady_clock::now() >= until_->Deadline)
      throw ScriptError(until_->Object.toStdString() + "." + until_->Property.toStdString() + " is " +
                        shown.toStdString() + ", not " + until_->Value.toStdString());
  } catch (const std::exception& e) {
    out_ << "SCRIPT ERROR " << until_->Line << ": " << e.what() << std::endl;
    until_.reset();
    QCoreApplication::exit(2);
    return;
  }
  QTimer::singleShot(50, this, [this] { PollUntil(); });
}

void ScriptHook::Run(const QString& line) {
  const QString word = line.section(' ', 0, 0);
  const QString rest = line.section(' ', 1).trimmed();
  const QString object = rest.section(' ', 0, 0);
  const QString text = rest.section(' ', 1);
  if (word == "__unreadable__") throw ScriptError("cannot read the script " + rest.toStdString());
  const QString cell = object.section(':', 1);
  const bool isCell = cell.contains(',');
  if (word == "click" && !isCell && cell.isEmpty() && FindAction(object)) {
    // A menu entry: triggered as a click on it would.
    FindAction(object)->trigger();
  } else if (word == "click") {
    QWidget* w = Find(object.section(':', 0, 0));
    if (isCell) ClickCell(w, cell, false);
    else Click(w, cell);
  } else if (word == "set") {
    if (isCell) SetCell(Find(object.section(':', 0, 0)), cell, Unescape(text));
    else SetText(Find(object), Unescape(text));
  } else if (word == "key") {
    Key(Find(object), text.trimmed());
  } else if (word == "select") {
    Select(Find(object), Unescape(text));
  } else if (word == "dblclick") {
    if (isCell) ClickCell(Find(object.section(':', 0, 0)), cell, true);
    else DoubleClick(Find(object));
  } else if (word == "answer") {
    PromptReply reply;
    // Anything but a button is a name for a save or printer question.
    if (ParsePromptReply(rest.toStdString(), reply)) prompter_.QueueAnswer(reply);
    else if (!rest.trimmed().isEmpty()) prompter_.QueueAnswerText(Unescape(rest).toStdString());
    else throw ScriptError("no reply");
  } else if (word == "choose") {
    prompter_.QueueFile(Unescape(rest).toStdString());
  } else if (word == "wait") {
    waitMs_ = rest.toInt();
  } else if (word == "until") {
    const QString condition = rest.section(' ', 0, 0);
    const QString target = condition.section('=', 0, 0);
    if (!condition.contains('=') || !target.contains('.')) throw ScriptError("until needs OBJ.PROP=VALUE");
    bool ok = true;
    const int ms = text.isEmpty() ? 30000 : text.toInt(&ok);
    if (!ok) throw ScriptError("no time " + text.toStdString());
    until_ = Until{0, target.section('.', 0, 0), target.section('.', 1), condition.section('=', 1),
                   std::chrono::steady_clock::now() + std::chrono::milliseconds(ms)};
  } else if (word == "dump") {
    // "OBJ.PROP", or a grid cell "OBJ:R,C"
    const bool dumpsCell = rest.section('.', 0, 0).contains(':');
    const QString name = dumpsCell ? rest.section(':', 0, 0) : rest.section('.', 0, 0);
    const QString property = dumpsCell ? ":" + rest.section(':', 1) : rest.section('.', 1);
    const QString value = DumpValue(Find(name), property);  // an error prints no half line
    out_ << rest.toStdString() << "=" << value.toStdString() << std::endl;
  } else if (word == "shot") {
    const QStringList words = QProcess::splitCommand(rest);
    if (words.isEmpty()) throw ScriptError("shot needs a file");
    QWidget* w = words.size() > 1 ? Find(words[0]) : nullptr;
    if (!w) {
      for (QWidget* top : QApplication::topLevelWidgets())
        if (top->isVisible()) w = top;
    }
    if (!w || !w->grab().save(words.last())) throw ScriptError("cannot write " + words.last().toStdString());
  } else if (auto command = commands_.find(word); command != commands_.end()) {
    command->second(word == "drop" ? QProcess::splitCommand(rest) : QStringList{rest});
  } else {
    throw ScriptError("unknown command " + word.toStdString());
  }
}

}  // namespace zorv
