#include "core/port_environment.h"

#include <cstdlib>

#include "common/system_info.h"
#include "common/text_helpers.h"
#include "common/utf8_text.h"

namespace zorv {

std::string GetEnv(const char* name) {
  const char* v = std::getenv(name);
  if (!v) return {};
  std::string s(v);
  // Names from Windows clients arrive in their code page.
  return s.size() >= 255 ? std::string() : StoredTextToUtf8(s);
}

std::string GetEnvOrDefault(const char* name) {
  std::string v = GetEnv(name);
  if (!Trim(v).empty()) return v;
  if (std::string_view(name) == "REDMON_USER") return CurrentUserName();
  if (std::string_view(name) == "REDMON_MACHINE") return ComputerName();
  return {};
}

namespace {

void ReadIfEmpty(std::string& field, const char* name) {
  if (field.empty()) field = GetEnv(name);
}

// The routed fields travel as 0xFE bytes; a name that passed through a UTF-8
// layer carries the same mark as U+00FE.
std::string NormaliseRoutedMarks(std::string_view name) {
  std::string s(name);
  ReplaceAllExact(s, "\xC3\xBE", std::string(1, kRoutedFieldMark));
  return s;
}

}  // namespace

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
  ReadIfEmpty(job.UserName, "REDMON_USER");
  ReadIfEmpty(job.JobPort, "REDMON_PORT");
  ReadIfEmpty(job.DocumentName, "REDMON_DOCNAME");
  ReadIfEmpty(job.SessionId, "REDMON_SESSIONID");
  ReadIfEmpty(job.MachineName, "REDMON_MACHINE");
}

void ReadPortMonitorEnvironmentSecondPass(JobIdentity& job) {
  ReadIfEmpty(job.JobPort, "REDMON_PORT");
  job.PortNumber = PortNumberOf(job.JobPort);
  ReadIfEmpty(job.JobId, "REDMON_JOB");
  ReadIfEmpty(job.JobPrinter, "REDMON_PRINTER");
  ReadIfEmpty(job.DocumentName, "REDMON_DOCNAME");
  ReadIfEmpty(job.SessionId, "REDMON_SESSIONID");
  ReadIfEmpty(job.MachineName, "REDMON_MACHINE");
  job.MachineName = StripDoubleBackslashes(job.MachineName);
  ReadIfEmpty(job.UserName, "REDMON_USER");
}

bool IsRoutedDocumentName(std::string_view documentName) {
  return (!documentName.empty() && documentName[0] == kRoutedFieldMark) || StartsWith(documentName, "\xC3\xBE");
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
  long long n = IsInteger(form) && Trim(form) == form ? ToIntDef(form, 0) : 0;
  if (n >= 1 && n <= 99) job.JobForm = PadLeft(std::to_string(n), 2, '0');
  job.QueueDirectory = queue;
  job.DocumentName = title;
  job.RoutedCompany = company;
  job.PortNumber = "01";
}

}  // namespace zorv
