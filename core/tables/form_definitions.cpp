#include "core/tables/form_definitions.h"

#include <filesystem>
#include <fstream>
#include <optional>

#include "common/scoped_flag.h"
#include "common/text/text_helpers.h"
#include "common/text/utf8_text.h"
#include "common/files/whole_file.h"
#include "core/tables/colour_table.h"
#include "core/tables/configuration_xml.h"
#include "core/log/job_log.h"
#include "core/job/lookup_query.h"

namespace zorv {
namespace {

namespace fs = std::filesystem;

bool IsConsole(const JobState& job) { return job.identity.UserName.empty(); }

std::string Now() { return SystemDateTimeText(std::chrono::system_clock::now()); }

// The warning row of a colours file that could not be read.
void WarnUnreadable(Process& rt, const JobState& job, const std::string& form, const std::string& path,
                    const std::string& error) {
  const JobIdentity& id = job.identity;
  WriteLog(rt,
           JobLogRecord({std::to_string(RecordWarning), Now(), id.UserName, form,
                         "Colour table " + path + " could not be read (" + error +
                             "); default variables are used in its place.",
                         "-", id.DocumentName, id.JobPort, "Warning", id.MachineName, ""}),
           LogRecord);
  rt.colours.UnreadableFile = path;
}

void ResetSlots(JobState& job) {
  job.VariableDefinitions.assign(kVariableSlots, VariableDefinition{});
}

void SetCommandColourSlot(const Process& rt, JobState& job) {
  if (job.VariableDefinitions.size() < kVariableSlots) job.VariableDefinitions.resize(kVariableSlots);
  job.VariableDefinitions[0] = VariableDefinition{};
  job.VariableDefinitions[0].Colour = CommandColourKey(rt);
}

// Slots 1 to 199 from the rows in table order, and the help text.
void CompileSlots(Process& rt, JobState& job) {
  ColorTable& t = rt.colours;
  ResetSlots(job);
  t.VariablesHelpText = std::string(kVariablesHelpHint) + "\r\n";
  const std::size_t count = std::min<std::size_t>(t.Rows.size(), kFormVariables);
  for (std::size_t i = 0; i < count; ++i) {
    job.VariableDefinitions[i + 1] = CompileColorRow(t.Rows[i]);
    t.VariablesHelpText += "\r\n%" + t.Rows[i].Name + "%";
  }
  SetCommandColourSlot(rt, job);
}

// Appends default rows up to 199; `recId` gives the RecID of row n.
template <typename RecId>
void CompleteRows(ColorTable& t, RecId recId) {
  for (int n = static_cast<int>(t.Rows.size()) + 1; n <= kFormVariables; ++n)
    t.Rows.push_back(DefaultColorRow(n, recId(n)));
}

// The e-invoice field list of the invoice brand takes the variable names
// when it was empty before the load.
void FillInvoiceFieldList(Process& rt, bool listWasEmpty) {
  if (rt.brand.BrandMode != BrandKind::Invoice || rt.brand.BrandSubMode != 2 || !listWasEmpty) return;
  std::vector<std::string> names;
  for (const ColorRow& row : rt.colours.Rows) names.push_back(row.Name);
  rt.settings.setLines(S::BilvaneField_Items, names);
}

// The text form; false when the file exists but could not be read.
bool ReadTextColoursFile(Process& rt, const std::string& path, std::string& error) {
  std::error_code ec;
  if (!fs::exists(path, ec)) return true;
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = "Cannot open file \"" + path + "\"";
    return false;
  }
  ColorTable& t = rt.colours;
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::string rowError;
    ColorRow row = ParseColourTableLine(StoredTextToUtf8(line), rowError);
    row.RecID = 100 - static_cast<int>(t.Rows.size());
    t.Rows.push_back(std::move(row));
    if (!rowError.empty()) error = "line " + std::to_string(t.Rows.size()) + ": " + rowError;
  }
  if (in.bad()) error = "Cannot read file \"" + path + "\"";
  return error.empty();
}

// The XML form (or the settings row); nullopt when there is no text.
std::optional<bool> ReadXmlColoursFile(Process& rt, JobState& job, const std::string& path, std::string& error) {
  std::optional<std::vector<ConfigurationItem>> items;
  try {
    items = LoadTableXml(rt, path);
  } catch (const std::exception& e) {
    error = e.what();
    return false;
  }
  if (!items) return std::nullopt;
  ColorTable& t = rt.colours;
  t.Rows.clear();
  for (const ConfigurationItem& item : *items) {
    std::string rowError;
    t.Rows.push_back(ColorRowFromItem(item, rowError));
    if (!rowError.empty()) error = "item " + std::to_string(t.Rows.size()) + ": " + rowError;
  }
  CompileColorTable(rt, job);
  return error.empty();
}

}  // namespace

std::string SystemVariablesHelpText() {
  return "System variables :\r\n"
         "\r\n%documentname%, %jobname% : the document name of the print job"
         "\r\n%docname% : the document name without its program part"
         "\r\n%documentnumber% : the number in the document name"
         "\r\n%jobtitle%, %jobtitle%(from,to) : the job title, or part of it"
         "\r\n%username% : the user who printed the job"
         "\r\n%computername% : the computer the job came from"
         "\r\n%printername%, %location% : the printer and its location"
         "\r\n%portname%, %portnumber% : the printer port of the job"
         "\r\n%formnumber%, %formname%, %language% : the form template in force"
         "\r\n%page% : the page being processed"
         "\r\n%tray% : the paper tray the job was printed from"
         "\r\n%yyyy%, %yy%, %mm%, %dd%, %hh%, %nn%, %ss%, %z%, %zzz% : parts of the job's date and time"
         "\r\n%w%, %ww%, %q% : week number and quarter of the job's date"
         "\r\n%longdate%, %shortdate%, %date%, %usdate%, %time% : the job's date and time, written out"
         "\r\n%mmm%, %mmmm%, %ddd%, %dddd% : month and day names in the form's language"
         "\r\n%documentroot%, %programroot%, %temproot%, %userdir% : folders of the system"
         "\r\n%desktop%, %mydocuments% : the user's desktop and documents folders"
         "\r\n%email%, %emaildomain% : the address an e-mail is sent to, and its domain"
         "\r\n%var1% ... %var10% : the values of a scheduled task"
         "\r\n%fullname%, %emailaddress%, %faxnumber%, ... : fields of the user in the users table";
}

void CompileColorTable(Process& rt, JobState& job) {
  ColorTable& t = rt.colours;
  CompleteRows(t, [](int n) { return 200 - n; });
  CompileSlots(rt, job);
}

void LoadFormDefinition(Process& rt, JobState& job, const std::string& formNumberIn) {
  const ScopedFlag loading(rt.SettingsLoading);
  ColorTable& t = rt.colours;
  t.SystemVariablesHelpText = SystemVariablesHelpText();
  t.VariablesHelpText = std::string(kVariablesHelpHint) + "\r\n";
  t.UnreadableFile.clear();
  t.Rows.clear();
  const std::string form = PadLeft(formNumberIn, 2, '0');
  const bool fieldListWasEmpty = rt.settings.lines(S::BilvaneField_Items).empty();

  if (rt.Storage != StorageMode::Ini) {
    const std::string path = ColoursFile(rt, form, true);
    std::string error;
    const std::optional<bool> read = ReadXmlColoursFile(rt, job, path, error);
    if (read && *read) return;
    if (read) {
      WarnUnreadable(rt, job, form, path, error);
      // A table that was read in part keeps what could be read.
      if (!t.Rows.empty()) return;
    }
  }

  const std::string unreadableXml = t.UnreadableFile;
  t.Rows.clear();
  ResetSlots(job);
  const std::string path = ColoursFile(rt, form, false);
  std::string error;
  if (!ReadTextColoursFile(rt, path, error)) WarnUnreadable(rt, job, form, path, error);
  if (!unreadableXml.empty()) t.UnreadableFile = unreadableXml;
  FillInvoiceFieldList(rt, fieldListWasEmpty);
  const std::size_t read = t.Rows.size();
  CompleteRows(t, [&t](int) { return 100 - static_cast<int>(t.Rows.size()); });
  CompileSlots(rt, job);
  if (read < kFormVariables) SaveColorTable(rt, job, form);
  SetCommandColourSlot(rt, job);
  if (rt.brand.BrandMode == BrandKind::Erp) ParseLookupQueryColumns(rt, form);
}

Outcome SaveColorTable(Process& rt, JobState& job, const std::string& formNumberIn) {
  if (!IsConsole(job) || !rt.settings.dirty()) return {};
  ColorTable& t = rt.colours;
  SortColorRowsForSaving(t.Rows);
  const std::string form = PadLeft(formNumberIn, 2, '0');
  const bool xml = rt.Storage != StorageMode::Ini;
  const std::string path = ColoursFile(rt, form, xml);
  // The rows and the slots follow the saved order together, as the next load
  // would number them.
  CompileSlots(rt, job);
  if (!t.UnreadableFile.empty() && t.UnreadableFile == path) {
    WriteLog(rt, "Colour table " + path + " was not saved: it could not be read and is kept as it is", LogDetail);
    return {};
  }
  if (xml) {
    std::vector<ConfigurationItem> items;
    items.reserve(t.Rows.size());
    for (const ColorRow& row : t.Rows) items.push_back(ColorRowItem(row));
    return SaveTableXml(rt, path, items);
  }
  if (t.Rows.empty()) return {};
  std::string text;
  for (const ColorRow& row : t.Rows) text += ColourTableLine(row) + "\r\n";
  // Replaced in one step: a job starting meanwhile reads a whole table.
  if (!WriteWholeFile(path, text)) return Outcome::Failed("Cannot write " + path);
  return {};
}

void SelectFormDefinition(Process& rt, JobState& job, const std::string& formNumber) {
  if (formNumber == rt.colours.LastLoadedDefinition) return;
  LoadFormDefinition(rt, job, formNumber);
  rt.colours.LastLoadedDefinition = formNumber;
}

}  // namespace zorv
