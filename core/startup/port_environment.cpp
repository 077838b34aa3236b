#include "core/startup/port_environment.h"

#include "common/process/system_info.h"
#include "common/text/text_helpers.h"
#include "common/text/utf8_text.h"

namespace zorv {
namespace {

// Names from Windows clients arrive in their code page.
std::string Readable(const std::string& value) {
  return value.size() >= kPortValueLimit ? std::string() : StoredTextToUtf8(value);
}

std::optional<std::string> Readable(std::optional<std::string> value) {
  if (value) *value = Readable(*value);
  return value;
}

void ReadIfEmpty(std::string& field, const std::string& value) {
  if (field.empty()) field = value;
}

// The routed fields travel as 0xFE bytes; a name that passed through a UTF-8
// layer carries every mark as U+00FE. Only then is U+00FE a mark: beside raw
// marks it is the letter thorn of a field's text.
std::string NormaliseRoutedMarks(std::string_view name) {
  std::string s(name);
  if (StartsWith(s, "\xC3\xBE")) ReplaceAllExact(s, "\xC3\xBE", std::string(1, kRoutedFieldMark));
  return s;
}

}  // namespace

PortVariables ReadPortMonitorVariables() {
  PortVariables v = ReadPortVariables();
  for (std::string* text : {&v.User, &v.Port, &v.DocumentName, &v.JobId, &v.Machine, &v.Printer, &v.SessionId})
    *text = Readable(*text);
  // The printer's comment is read whole, as the spooler hands it over.
  for (std::optional<std::string>* text : {&v.Copies, &v.Media, &v.MediaSource, &v.Orientation, &v.PrinterLocation})
    *text = Readable(*text);
  return v;
}

std::string PortUserOrAccount() {
  std::string user = ReadPortMonitorVariables().User;
  return Trim(user).empty() ? CurrentUserName() : user;
}

std::string PortMachineOrComputer() {
  std::string machine = ReadPortMonitorVariables().Machine;
  return Trim(machine).empty() ? ComputerName() : machine;
}

std::string PortNumberOf(std::string_view port) {
  return port.size() > 2 ? std::string(port.substr(port.size() - 2)) : std::string("01");
}

std::string PadJobId(std::string_view jobId) { return PadLeft(jobId, 5, '0'); }

std::string StripDoubleBackslashes(std::string_view machine) {
  std::string s(machine);
  ReplaceAllExact(s, "\\\\", "");
  return s;
}

void ReadPortMonitorEnvironmentFirstPass(JobIdentity& job) {
  const PortVariables v = ReadPortMonitorVariables();
  ReadIfEmpty(job.UserName, v.User);
  ReadIfEmpty(job.JobPort, v.Port);
  ReadIfEmpty(job.DocumentName, v.DocumentName);
  ReadIfEmpty(job.SessionId, v.SessionId);
  ReadIfEmpty(job.MachineName, v.Machine);
}

void ReadPortMonitorEnvironmentSecondPass(JobIdentity& job) {
  const PortVariables v = ReadPortMonitorVariables();
  ReadIfEmpty(job.JobPort, v.Port);
  job.PortNumber = PortNumberOf(job.JobPort);
  ReadIfEmpty(job.JobId, v.JobId);
  ReadIfEmpty(job.JobPrinter, v.Printer);
  ReadIfEmpty(job.DocumentName, v.DocumentName);
  ReadIfEmpty(job.SessionId, v.SessionId);
  ReadIfEmpty(job.MachineName, v.Machine);
  job.MachineName = StripDoubleBackslashes(job.MachineName);
  ReadIfEmpty(job.UserName, v.User);
}

bool IsRoutedDocumentName(std::string_view documentName) {
  return (!documentName.empty() && documentName[0] == kRoutedFieldMark) || StartsWith(documentName, "\xC3\xBE");
}

bool IsPortRoutedDocumentName(std::string_view documentName) {
  const PortVariables v = ReadPortMonitorVariables();
  return v.Routed && documentName == v.DocumentName && IsRoutedDocumentName(documentName);
}

void ReadRoutedDocumentName(JobIdentity& job) {
  std::string rest = NormaliseRoutedMarks(job.DocumentName);
  const std::string mark(1, kRoutedFieldMark);
  SplitFirst(rest, mark);  // the empty field before the first mark
  const std::string host = SplitFirst(rest, mark);
  const std::string user = SplitFirst(rest, mark);
  const std::string form = SplitFirst(rest, mark);
  const std::string queue = SplitFirst(rest, mark);
  const std::string title = SplitFirst(rest, mark);
  const std::string company = SplitFirst(rest, mark);
  job.MachineName = StripDoubleBackslashes("\\\\" + host);
  job.UserName = user;
  job.RoutedFormField = form;
  // The field holds the form number and the language with one blank between
  // them (the LPD server writes "07 NL", or "07 " without a language); the
  // form is the number before the blank.
  const std::string number = form.substr(0, form.find(' '));
  long long n = IsInteger(number) && Trim(number) == number ? ToIntDef(number, 0) : 0;
  if (n >= 1 && n <= 99) job.JobForm = PadLeft(std::to_string(n), 2, '0');
  job.QueueDirectory = queue;
  job.DocumentName = title;
  job.RoutedCompany = company;
  job.PortNumber = "01";
}

}  // namespace zorv
