#include "gui/qt_seams.h"

#include <algorithm>

#include <QComboBox>
#include <QDBusConnection>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QDBusMessage>
#include <QDesktopServices>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QMessageBox>
#include <QUrl>

#include "common/process/detached_start.h"
#include "platform/db/connection_string.h"
#include "platform/print/default_queue.h"
#include "platform/print/offered_printers.h"
#include "platform/print/pdf_print.h"

namespace zorv {

PromptReply QtPrompter::Ask(const Prompt& prompt) {
  QMessageBox box(parent_);
  box.setText(QString::fromStdString(prompt.Text).replace("\r\n", "\n"));
  switch (prompt.Kind) {
    case PromptKind::Info: box.setIcon(QMessageBox::Information); break;
    case PromptKind::Warning: box.setIcon(QMessageBox::Warning); break;
    case PromptKind::Error: box.setIcon(QMessageBox::Critical); break;
    case PromptKind::Confirm: box.setIcon(QMessageBox::Question); break;
  }
  QMessageBox::StandardButtons buttons;
  for (PromptReply reply : prompt.Buttons) {
    switch (reply) {
      case PromptReply::Ok: buttons |= QMessageBox::Ok; break;
      case PromptReply::Yes: buttons |= QMessageBox::Yes; break;
      case PromptReply::No: buttons |= QMessageBox::No; break;
      case PromptReply::Cancel: buttons |= QMessageBox::Cancel; break;
    }
  }
  box.setStandardButtons(buttons);
  switch (box.exec()) {
    case QMessageBox::Yes: return PromptReply::Yes;
    case QMessageBox::No: return PromptReply::No;
    case QMessageBox::Ok: return PromptReply::Ok;
    default: return UnansweredReply(prompt);
  }
}

std::optional<std::string> QtPrompter::ChooseFile(const FileChoice& choice) {
  // "Name (*.A)|*.A" pairs: Qt takes the names, which hold the patterns.
  QStringList parts = QString::fromStdString(choice.Filter).split('|');
  QStringList filters;
  for (int i = 0; i < parts.size(); i += 2) filters << parts[i];
  const QString title = QString::fromStdString(choice.Title);
  const QString start = QString::fromStdString(FileChoicePath(choice));
  if (choice.ChooseFolder) {
    const QString folder =
        QFileDialog::getExistingDirectory(parent_, title, QString::fromStdString(choice.Folder));
    if (folder.isEmpty()) return std::nullopt;
    return folder.toStdString();
  }
  QFileDialog dialog(parent_, title, start);
  dialog.setNameFilters(filters);
  if (choice.Save) {
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.selectFile(QString::fromStdString(choice.ProposedName));
  } else {
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
  }
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
  return dialog.selectedFiles().front().toStdString();
}

std::optional<std::string> QtPrompter::AskSaveName(const FileChoice& choice) {
  FileChoice save = choice;
  save.Save = true;
  return ChooseFile(save);
}

std::optional<std::string> QtPrompter::AskPrinter(const std::string& queue) {
  QStringList names;
  for (const std::string& name : OfferedPrinters(print::ListDestinations(), true)) names << QString::fromStdString(name);
  if (!queue.empty() && !names.contains(QString::fromStdString(queue))) names.prepend(QString::fromStdString(queue));
  if (names.isEmpty()) return std::nullopt;
  bool ok = false;
  const QString chosen = QInputDialog::getItem(parent_, "Print", "Printer:", names,
                                               std::max<qsizetype>(0, names.indexOf(QString::fromStdString(queue))),
                                               false, &ok);
  if (!ok) return std::nullopt;
  return chosen.toStdString();
}

std::optional<std::string> QtPrompter::EditConnection(const ConnectionChoice& choice) {
  const db::ConnectionFields fields = db::ReadConnectionFields(choice.Connection);
  QDialog dialog(parent_);
  dialog.setObjectName("ConnectionDialog");
  dialog.setWindowTitle(QString::fromStdString(choice.Title));
  auto* form = new QFormLayout(&dialog);
  auto* driver = new QComboBox;
  driver->setObjectName("ConnectionDriver");
  driver->setEditable(true);
  for (std::string_view known : {db::kSqliteDriver, db::kPostgresDriver, db::kSqlServerDriver})
    driver->addItem(QString::fromUtf8(known.data(), static_cast<int>(known.size())));
  driver->setCurrentText(QString::fromStdString(fields.Driver));
  auto line = [&](const char* name, const std::string& text) {
    auto* edit = new QLineEdit(QString::fromStdString(text));
    edit->setObjectName(name);
    return edit;
  };
  QLineEdit* server = line("ConnectionServer", fields.Server);
  QLineEdit* database = line("ConnectionDatabase", fields.Database);
  QLineEdit* user = line("ConnectionUser", fields.User);
  QLineEdit* password = line("ConnectionPassword", "");
  password->setEchoMode(QLineEdit::Password);
  if (!fields.Password.empty()) password->setPlaceholderText("(unchanged)");
  form->addRow("Driver", driver);
  form->addRow("Server", server);
  form->addRow("Database", database);
  form->addRow("User", user);
  form->addRow("Password", password);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
  form->addRow(buttons);
  QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  const db::ConnectionFields edited{driver->currentText().toStdString(), server->text().toStdString(),
                                    database->text().toStdString(), user->text().toStdString(),
                                    password->text().toStdString()};
  return db::WriteConnectionFields(edited, choice.Connection);
}

void QtShell::Open(const std::string& target) {
  const QString text = QString::fromStdString(target);
  const QUrl url = text.contains("://") ? QUrl(text) : QUrl::fromLocalFile(text);
  QDesktopServices::openUrl(url);
}

void QtShell::ShowInFolder(const std::string& path) {
  const QString file = QFileInfo(QString::fromStdString(path)).absoluteFilePath();
  QDBusMessage call = QDBusMessage::createMethodCall("org.freedesktop.FileManager1", "/org/freedesktop/FileManager1",
                                                     "org.freedesktop.FileManager1", "ShowItems");
  call << QStringList{QUrl::fromLocalFile(file).toString()} << QString();
  if (!QDBusConnection::sessionBus().send(call)) Open(QFileInfo(file).absolutePath().toStdString());
}

bool QtShell::Print(const std::string& path) {
  print::PdfPrintJob job;
  job.Printer = print::DefaultQueue();
  if (job.Printer.empty()) return false;
  job.PdfFile = path;
  job.Title = QFileInfo(QString::fromStdString(path)).fileName().toStdString();
  return print::PrintPdf(job).Succeeded;
}

bool QtShell::Start(const std::string& program, const std::vector<std::string>& arguments,
                    const std::string& folder) {
  const Outcome started = StartDetached(program, arguments, folder);
  if (!started.failed()) return true;
  QMessageBox::warning(nullptr, QFileInfo(QString::fromStdString(program)).fileName(),
                       QString::fromStdString("Cannot start " + program + ":\n" + started.Failure));
  return false;
}

}  // namespace zorv
