/*
 * Serves the buttons of the Tasks page on the settings of the current form. PreviewTask builds a
 * DatabaseTask from these settings and runs it through RunTask with the job's temp folder swapped
 * for the time of the run. The other functions open a template, edit the connection setting, or
 * build the command line that ShowTaskSchedule shows and hands to the view as clipboard text.
 */
#include "console/tasks/task_page.h"

#include <filesystem>

#include "common/folder_names.h"
#include "common/files/path_rules.h"
#include "common/text/text_helpers.h"
#include "common/files/whole_file.h"
#include "console/tasks/database_task.h"
#include "core/job/sql_filler.h"
#include "core/path_map.h"
#include "jobengine/conversion/conversion.h"

namespace zorv {
namespace {

constexpr const char* kPreviewFolder = "TaskPreview";

// A blank setting stays empty instead of being mapped to a path, because OpenTaskTemplate and
// RunTask tell by the empty text that no file was chosen.
std::string Setting(const Process& rt, TextSetting setting) {
  const std::string text = Trim(rt.settings.text(setting));
  return text.empty() ? text : LocalPath(rt, text);
}

}  // namespace

void PreviewTask(ConsoleSession& s) {
  Process& rt = s.rt;
  // The preview's PDF stays for the reader, in a folder no job uses.
  const std::string saved = s.job.folders.PortTempFolder;
  // Swapped before JobPdfPath and RunTask are called, as the rendering also puts its temporary
  // files into PortTempFolder.
  s.job.folders.PortTempFolder = JoinPath(JoinPath(rt.folders.ProgramFolder, names::ZorvTemp), kPreviewFolder);
  std::error_code ec;
  std::filesystem::create_directories(s.job.folders.PortTempFolder, ec);
  const std::string pdf = JobPdfPath(rt, s.job);
  RemoveFile(pdf);
  // The fields are filled by position, so this list must follow the order of DatabaseTask. The
  // preview has no task values, which leaves %varN% in file names and SQL unresolved.
  const DatabaseTask task{rt.settings.text(S::TaskODBCConnection_Text), Setting(rt, S::TaskSelectQuery_Text),
                          Setting(rt, S::TaskRTFTemplate1_Text),          Setting(rt, S::TaskRTFTemplate2_Text),
                          Setting(rt, S::TaskUpdateQuery_Text),           "",
                          {},                                             true};
  try {
    // The task's PDF is made by the job's tools, which run on the whole runtime.
    const TaskRun run = RunTask(s.rt, s.job, task, &s.prompter);
    if (run.PdfMade) s.shell.Open(pdf);
    else s.prompter.Inform(PromptKind::Warning, "The preview has no pages: " + run.Stopped);
  } catch (const std::exception& e) {
    s.prompter.Inform(PromptKind::Error, "The preview has no pages:\r\n\r\n" + MaskConnectionText(e.what()));
  }
  rt.log.StatusText.clear();
  // Reached after a failed run as well, since the catch above ends the error; otherwise later work
  // of this session would go on in the preview folder.
  s.job.folders.PortTempFolder = saved;
}

void OpenTaskTemplate(ConsoleSession& s, bool firstPage) {
  const std::string file = Setting(s.rt, firstPage ? S::TaskRTFTemplate1_Text : S::TaskRTFTemplate2_Text);
  if (!file.empty()) s.shell.Open(file);
}

void EditTaskConnection(ConsoleSession& s) {
  Settings& settings = s.rt.settings;
  const std::string current = settings.text(S::TaskODBCConnection_Text);
  const auto chosen = s.prompter.EditConnection(ConnectionChoice{"ODBC Connection Settings", current});
  // Nothing is stored when the dialog gave no choice or the same text, so an unchanged connection
  // is not recorded as a user's edit.
  if (chosen && *chosen != current) settings.set(S::TaskODBCConnection_Text, *chosen, SettingOrigin::User);
}

std::string TaskCommandLineText(const ConsoleSession& s) {
  const Process& rt = s.rt;
  std::string language = s.view.SelectedLanguageText;
  if (Trim(language).empty()) language = rt.settings.text(S::DefaultLanguage_Text);
  std::string line = JoinPath(rt.folders.ProgramFolder, "scrivanezorv") + " " + s.view.SelectedFormText + " " +
                     Trim(language) + " company computer user";
  for (int n = 1; n <= 10; ++n) line += " var" + std::to_string(n);
  return line;
}

void ShowTaskSchedule(ConsoleSession& s) {
  const std::string line = TaskCommandLineText(s);
  std::string account = Trim(s.rt.settings.text(S::RunAsUserUserName_Text));
  // Not an account name but a phrase that fits into the sentence below when no user is set.
  if (account.empty()) account = "the account jobs run as";
  s.view.Database.ClipboardText = line;
  s.prompter.Inform(PromptKind::Info,
                    "Start this form's task from cron or a systemd timer, as " + account + ":\r\n\r\n" + line +
                        "\r\n\r\nGive the company, computer, user and the values var1 to var10 in their places (\"\" "
                        "for one left empty). The line is on the clipboard.");
}

}  // namespace zorv
