#include "jobengine/analysis/target_lists.h"

#include <array>
#include <filesystem>

#include "common/text/name_helpers.h"
#include "common/files/path_rules.h"
#include "common/text/text_helpers.h"
#include "common/text/windows_arguments.h"
#include "core/path_map.h"
#include "core/tools/pdf_tools.h"
#include "core/startup/user_folders.h"
#include "core/tables/users_table.h"
#include "core/job/variable_engine.h"
#include "jobengine/analysis/captured_variables.h"
#include "jobengine/analysis/command_lists.h"
#include "jobengine/output/form_templates.h"
#include "jobengine/analysis/printer_selection.h"
#include "jobengine/analysis/recipient_checks.h"
#include "jobengine/paths/safe_path_name.h"
#include "jobengine/analysis/user_printer_placeholders.h"

namespace zorv {
namespace {

namespace fs = std::filesystem;

std::string N(int n) { return std::to_string(n); }

std::string Expand(const Process& rt, JobState& job, std::string_view text) {
  return ApplyVariables(rt, job, text, job.identity.JobOwnerLower);
}

// A path of a target: values from the document cannot add folders to it, and
// a Windows drive or share becomes its local folder (or the target is left out).
std::string ExpandPath(const Process& rt, JobState& job, std::string_view text) {
  VariableOptions options;
  options.ValuesForFileName = true;
  return SafePathName(LocalPath(rt, Trim(ApplyVariables(rt, job, text, job.identity.JobOwnerLower, options))));
}

// A follow-up program's parameter text as arguments: split as the
// administrator wrote it, then each argument expanded on its own, so that a
// value holding blanks or quotes stays one argument.
std::vector<std::string> ExpandArguments(const Process& rt, JobState& job, std::string_view text) {
  std::vector<std::string> arguments;
  for (const std::string& argument : SplitWindowsArguments(text)) arguments.push_back(Expand(rt, job, argument));
  return arguments;
}

// The settings of numbered controls ("PDFRun2"), checked against the table.
TextSetting TextOf(const std::string& control) { return TextSetting::Named(control + ".Text"); }
BoolSetting CheckOf(const std::string& control) { return BoolSetting::Named(control + ".Checked"); }
IntSetting ValueOf(const std::string& control) { return IntSetting::Named(control + ".Value"); }

std::string Unquoted(const Process& rt, TextSetting setting) { return StripDoubleQuotes(rt.settings.text(setting)); }


// ".xml" of "a/b.XML", lower case; empty without an extension.
std::string Extension(std::string_view path) {
  const std::size_t dot = path.rfind('.');
  const std::size_t slash = path.find_last_of("/\\");
  if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash)) return {};
  return ToLower(path.substr(dot));
}

// A form run of FormSwitchList and its place in the list.
struct FormRun {
  int Index = 0;
  const FormRunRecord* Record = nullptr;
};

std::vector<FormRun> FormRuns(const JobState& job, bool allPages) {
  std::vector<FormRun> runs;
  const auto& list = job.lists.FormSwitchList;
  for (std::size_t i = 0; i < list.size(); ++i)
    if (list[i].AllPages == allPages) runs.push_back({static_cast<int>(i), &list[i]});
  return runs;
}

// The run's form read, and its printer selections as this job's user sees them.
SettingOverrides StartRun(Runtime& rt, const FormRunRecord& run, int reason) {
  ReadForm(rt, static_cast<int>(ToIntDef(run.Form, 1)), run.Language, reason);
  return ResolveUserPrinterPlaceholders(rt, rt.job);
}

// "<user folder>/Temporary Documents/"; empty without a job user.
std::string TemporaryDocuments(const Process& rt, const JobState& job) {
  auto folder = UserFolderPath(rt, job.identity.JobOwnerLower);
  return folder ? JoinPath(*folder, "Temporary Documents") + "/" : std::string();
}

bool IsTemplate(const std::string& file) {
  const std::string extension = Extension(file);
  return StartsWith(extension, ".rtf") || StartsWith(extension, ".txt");
}

// --- archive list ---------------------------------------------------------

// The run's export paths (1 to 3), without double quotes: a form that merges
// its export into a template without naming a path exports to the user's
// temporary documents. The run carries them; the form's settings stay as read.
std::array<std::string, 4> XmlPaths(const Process& rt, const JobState& job) {
  const std::string folder = TemporaryDocuments(rt, job);
  std::array<std::string, 4> paths;
  for (int n = 1; n <= 3; ++n) {
    const std::string& path = rt.settings.text(TextOf("XMLPath" + N(n)));
    const std::string run = Unquoted(rt, TextOf("XMLRun" + N(n)));
    const bool useDefault = !folder.empty() && Trim(path).empty() && !Trim(run).empty() && IsTemplate(run);
    paths[n] = useDefault ? folder + "temp" + N(n) + ".xml" : StripDoubleQuotes(path);
  }
  return paths;
}

std::vector<std::string> ExtraDocumentPaths(const Process& rt, JobState& job) {
  const std::string folder = TemporaryDocuments(rt, job);
  std::vector<std::string> paths(5);
  if (folder.empty()) return paths;
  for (int n = 1; n <= 4; ++n) {
    const std::string& variables = rt.settings.text(TextOf("Variables" + N(n)));
    const std::string templateFile = Unquoted(rt, TextOf("RTFTemplateFile" + N(n)));
    if (!Trim(variables).empty())
      paths[n] = folder + (n <= 2 ? "TempPrint " : "TempPrint") + SafePathName(variables) + ".xml";
    else if (!Trim(templateFile).empty() && IsTemplate(templateFile))
      paths[n] = folder + "TempPrint" + N(n) + ".xml";
  }
  return paths;
}

// The form's three letterheads, expanded and trimmed, without double quotes.
template <class Record>
void SetLetterheads(const Process& rt, JobState& job, Record& record) {
  std::string* fields[] = {&record.Letterhead1, &record.Letterhead2, &record.Letterhead3};
  for (int n = 1; n <= 3; ++n)
    *fields[n - 1] = StripDoubleQuotes(Trim(Expand(rt, job, rt.settings.text(TextOf("Watermark" + N(n))))));
}

ArchiveRecord RunHead(const FormRunRecord& run) {
  ArchiveRecord head;
  head.Form = run.Form;
  head.Language = run.Language;
  return head;
}

// Each field is expanded on its own: a value cannot reach the next field.
ArchiveRecord PdfTarget(const Process& rt, JobState& job, const FormRunRecord& run, int n) {
  const Settings& s = rt.settings;
  const std::string path = "PDFPath" + N(n);
  ArchiveRecord t = RunHead(run);
  t.Target = ExpandPath(rt, job, EnsurePdfExtension(s.text(TextOf(path))));
  t.Program = Expand(rt, job, Unquoted(rt, TextOf("PDFRun" + N(n))));
  t.Parameters = Expand(rt, job, s.text(TextOf("PDFParam" + N(n))));
  t.ParameterArguments = ExpandArguments(rt, job, s.text(TextOf("PDFParam" + N(n))));
  if (s.checked(CheckOf(path + "Letterhead"))) SetLetterheads(rt, job, t);
  t.Append = !s.checked(CheckOf(path + "Overwrite"));
  return t;
}

ArchiveRecord XmlTarget(const Process& rt, JobState& job, const FormRunRecord& run, int n, const std::string& path) {
  const Settings& s = rt.settings;
  ArchiveRecord t = RunHead(run);
  t.Target = ExpandPath(rt, job, path);
  const std::string& program = s.text(TextOf("XMLRun" + N(n)));
  const std::string& parameters = s.text(TextOf("XMLParam" + N(n)));
  t.Program = Expand(rt, job, program);
  // An RTF merge of the export is saved as PDF beside it; the target is
  // expanded already and is not expanded a second time.
  if (Extension(t.Target) == ".xml" && Extension(StripDoubleQuotes(program)) == ".rtf" && Trim(parameters).empty()) {
    t.Parameters = t.Target.substr(0, t.Target.size() - 4) + ".pdf";
    t.ParameterArguments = {t.Parameters};
  } else {
    t.Parameters = Expand(rt, job, parameters);
    t.ParameterArguments = ExpandArguments(rt, job, parameters);
  }
  return t;
}

ArchiveRecord ExtraTarget(const Process& rt, JobState& job, const SettingOverrides& printers, const FormRunRecord& run,
                          int n, const std::string& path) {
  const Settings& s = rt.settings;
  ArchiveRecord t = RunHead(run);
  t.Target = ExpandPath(rt, job, path);
  t.Program = Expand(rt, job, Unquoted(rt, TextOf("RTFTemplateFile" + N(n))));
  // The printer as its index among the list's placeholders, or by name.
  const std::string& printer = printers.text(s, TextOf("PrinterListExtra" + N(n)));
  std::string printerField = printer;
  const std::string items[] = {"[Print to User label printer]", UserPrinterPlaceholder(1), UserPrinterPlaceholder(2),
                               UserPrinterPlaceholder(3), UserPrinterPlaceholder(4)};
  for (int i = 0; i < 5; ++i)
    if (printer == items[i]) printerField = N(i);
  t.ExtraDocument = ExtraDocumentPrinting{Expand(rt, job, printerField),
                                          static_cast<int>(s.value(ValueOf("PrintCopiesExtra" + N(n)))),
                                          Expand(rt, job, printers.text(s, TextOf("PrinterListExtraTray" + N(n))))};
  return t;
}

// A folder that cannot be made leaves the target out for the page.
bool TargetFolderReady(const std::string& target) {
  if (StartsWithIgnoreCase(target, "ftp://")) return true;
  const fs::path folder = fs::path(target).parent_path();
  std::error_code ec;
  if (folder.empty() || fs::is_directory(folder, ec)) return true;
  fs::create_directories(folder, ec);
  return fs::is_directory(folder, ec);
}

void FileArchiveTarget(const Process& rt, JobState& job, const ArchiveRecord& target, int page) {
  if (CharCount(target.Target) < 5 || !TargetFolderReady(target.Target)) return;
  FileArchivePage(job.lists.ArchiveCommandList, target, page);
}

// --- print lists ----------------------------------------------------------

// The controls of the print list and of the reduced printer output.
struct PrintListKind {
  bool AllPages;  // the form runs of every page, or of the pages without destination
  int Reason;
  TextSetting EmailCopy, Selection;
  BoolSetting ListLetterhead;
  // Prefixes of the numbered controls of the four printer lines.
  std::string Line, Tray, LineLetterhead, Attachments, Copies, Eop;
  bool CopyMarkers;  // "[L1C1]".. for the print list, "[L1]" or "[L0]" alone for the reduced output
  bool Reduced;
  std::vector<PrintRecord> CommandLists::*List;
};

const PrintListKind kPrintList{true,
                               7,
                               S::EmailToPrintAll_Text,
                               S::PDFSelectedPrinters_Text,
                               S::UseLetterHeadPrint_Checked,
                               "PrinterList",
                               "PrinterListTray",
                               "UseLetterHeadPrint",
                               "PrintAttachmentsMD",
                               "PrintCopies",
                               "EOP",
                               true,
                               false,
                               &CommandLists::PrintCommandList};

const PrintListKind kReducedList{false,
                                 8,
                                 S::EmailToPrint_Text,
                                 S::pdfselectedprintersreduce_Text,
                                 S::UseLetterHeadPrintReduce_Checked,
                                 "PrinterListReduce",
                                 "PrinterListReduceTray",
                                 "UseLetterHeadPrintReduce",
                                 "PrintAttachmentsRPO",
                                 "PrintReduceCopies",
                                 "EOP1",
                                 false,
                                 true,
                                 &CommandLists::ReducedPrintCommandList};

// The copy boxes of print line n (the first line's are Copy11, copy12, copy13).
BoolSetting CopyBox(int line, int box) {
  if (line == 1 && box > 1) return CheckOf("copy1" + N(box));
  return CheckOf("Copy" + N(line) + N(box));
}

// The e-mail copy of the run's printed pages: one mail per document.
void EmailCopies(const Process& rt, JobState& job, const PrintListKind& kind, const FormRunRecord& run) {
  const std::string text = rt.settings.text(kind.EmailCopy);
  if (Trim(text) == "NO TO" || Trim(text).empty()) return;
  std::string recipients = Expand(rt, job, text);
  if (!IsRecipientList(recipients))
    recipients = GetUserField(rt.users, job.identity.JobOwnerLower, text, "emailaddress");
  recipients = Trim(recipients);
  if (recipients.empty()) return;
  for (const std::vector<int>& pages : PageDocuments(run.Pages)) {
    EmailRecord record{run.Form, run.Language, recipients, {}};
    for (int p : pages) record.Pages.push_back({p, false});
    job.lists.EmailCommandList.push_back(std::move(record));
  }
}

struct PrinterSlot {
  int Line = 0;      // 1 to 4 for a printer line, 0 for a checked item
  std::string Item;  // the checked item's text
};

std::vector<PrinterSlot> PrinterSlots(const Process& rt, JobState& job, const SettingOverrides& printers,
                                      const PrintListKind& kind) {
  std::vector<PrinterSlot> slots;
  for (const std::string& item : CheckedPrinterListItems(rt, kind.Selection)) slots.push_back({0, item});
  for (int n = 1; n <= 4; ++n)
    if (!Trim(Expand(rt, job, printers.text(rt.settings, TextOf(kind.Line + N(n))))).empty()) slots.push_back({n, {}});
  return slots;
}

// The printer entry of a printer line, and its copies.
PrinterEntry LineEntry(const Process& rt, JobState& job, const SettingOverrides& printers, const PrintListKind& kind,
                       int n, int& copies) {
  const Settings& s = rt.settings;
  const std::string line = Expand(rt, job, printers.text(s, TextOf(kind.Line + N(n))));
  PrinterEntry entry;
  // A line that still names a user printer goes to the client viewer's printer of that number.
  entry.UserPrinter = UserPrinterOfLine(line + " ");
  entry.Name = entry.UserPrinter != 0 ? s.text(ViewerPrinterSetting(entry.UserPrinter)) : line;
  entry.Letterhead =
      s.checked(CheckOf(kind.LineLetterhead + N(n))) ? LetterheadMark::Letterhead : LetterheadMark::Plain;
  if (kind.CopyMarkers)
    for (int box = 1; box <= 3; ++box)
      if (s.checked(CopyBox(n, box))) entry.CopyBoxes |= 1u << (box - 1);
  const std::string tray = Expand(rt, job, printers.text(s, TextOf(kind.Tray + N(n))));
  if (!Trim(tray).empty()) entry.Tray = tray;
  entry.Attachments = s.checked(CheckOf(kind.Attachments + N(n)));
  entry.AttachmentsOnly = s.checked(CheckOf(kind.Attachments + N(n) + "1"));
  copies = static_cast<int>(s.value(ValueOf(kind.Copies + N(n))));
  return entry;
}

bool UsesLetterheads(const Process& rt, const PrintListKind& kind, const PrinterSlot& slot, const PrinterEntry& entry) {
  const bool listItem = slot.Line == 0 && rt.settings.checked(kind.ListLetterhead);
  if (kind.Reduced)
    return listItem || (slot.Line != 0 && (entry.Letterhead == LetterheadMark::Letterhead ||
                                           entry.Name.find("[L1]") != std::string::npos));
  const bool on = listItem || CarriesLetterhead(entry, LetterheadMark::Letterhead);
  return on && !CarriesLetterhead(entry, LetterheadMark::Plain);
}

void FileSlot(const Process& rt, JobState& job, const SettingOverrides& printers, const PrintListKind& kind,
              const FormRun& run, const PrinterSlot& slot) {
  const FormRunRecord& entry = *run.Record;
  const bool keepEop = slot.Line != 0 && rt.settings.checked(CheckOf(kind.Eop + N(slot.Line)));
  bool eopPassed = false;
  for (const RecordPage& page : entry.Pages) {
    ClearCapturedVariables(job);
    LoadPageValues(job, page.Number);
    int copies = 1;
    PrintRecord head;
    head.Form = entry.Form;
    head.Language = entry.Language;
    // A checked item is the printer name as typed, with the codes it may carry.
    head.Printer = slot.Line == 0 ? ReadPrinterEntry(slot.Item) : LineEntry(rt, job, printers, kind, slot.Line, copies);
    head.FormRun = run.Index;
    if (UsesLetterheads(rt, kind, slot, head.Printer)) SetLetterheads(rt, job, head);
    head.Copies = copies == 0 ? job.identity.JobCopies : copies;
    FilePrintPage(job.lists.*kind.List, head, page.Number, eopPassed);
    if (keepEop && page.EndsDocument) eopPassed = true;
  }
}

void BuildPrintList(Runtime& rt, const PrintListKind& kind) {
  (rt.job.lists.*kind.List).clear();
  for (const FormRun& run : FormRuns(rt.job, kind.AllPages)) {
    const SettingOverrides printers = StartRun(rt, *run.Record, kind.Reason);
    EmailCopies(rt, rt.job, kind, *run.Record);
    for (const PrinterSlot& slot : PrinterSlots(rt, rt.job, printers, kind))
      FileSlot(rt, rt.job, printers, kind, run, slot);
  }
}

}  // namespace

void BuildArchiveCommandList(Runtime& rt) {
  JobState& job = rt.job;
  job.lists.ArchiveCommandList.clear();
  for (const FormRun& run : FormRuns(job, true)) {
    const FormRunRecord& entry = *run.Record;
    const SettingOverrides printers = StartRun(rt, entry, 6);
    // A value found on an earlier page of the run stays in force on later
    // pages that lack it.
    ClearCapturedVariables(job);
    const std::array<std::string, 4> xmlPaths = XmlPaths(rt, rt.job);
    const std::vector<std::string> extraPaths = ExtraDocumentPaths(rt, rt.job);
    for (int page : PageNumbers(entry.Pages)) {
      LoadPageValues(job, page);
      for (int n = 1; n <= 3; ++n) FileArchiveTarget(rt, rt.job, PdfTarget(rt, rt.job, entry, n), page);
      for (int n = 1; n <= 3; ++n) FileArchiveTarget(rt, rt.job, XmlTarget(rt, rt.job, entry, n, xmlPaths[n]), page);
      for (int n = 1; n <= 4; ++n)
        if (!extraPaths[n].empty())
          FileArchiveTarget(rt, rt.job, ExtraTarget(rt, rt.job, printers, entry, n, extraPaths[n]), page);
    }
  }
}

void BuildPrintCommandList(Runtime& rt) { BuildPrintList(rt, kPrintList); }

void BuildReducedPrintCommandList(Runtime& rt) { BuildPrintList(rt, kReducedList); }

}  // namespace zorv
