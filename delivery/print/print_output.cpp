#include "delivery/print/print_output.h"

#include <chrono>

#include "common/text/text_helpers.h"
#include "common/files/whole_file.h"
#include "core/log/job_log.h"
#include "core/tools/tool_names.h"
#include "core/tools/tool_runner.h"
#include "jobengine/output/print_helpers.h"

namespace zorv {
namespace {

// A value for a quoted field of the request: no double quote, and no
// backslash at its end, which would escape the closing quote.
std::string QuotedFieldValue(std::string_view value) {
  std::string text(value);
  ReplaceAllExact(text, "\"", "'");
  while (!text.empty() && text.back() == '\\') text.pop_back();
  return text;
}

// What the tool said, on one line.
std::string Reason(const ToolResult& result) {
  std::string said = Trim(result.Output);
  ReplaceAllExact(said, "\r", "");
  ReplaceAllExact(said, "\n", "; ");
  if (!said.empty()) return said;
  const std::string problem = result.Problem();
  return problem.empty() ? "the print was not taken" : problem;
}

void WriteRow(const Process& rt, JobState& job, int code, std::string_view form, std::string_view info, int pages,
              std::string_view status, const std::string& temporaryFile) {
  const JobIdentity& id = job.identity;
  WriteLog(rt,
           JobLogRecord({std::to_string(code), SystemDateTimeText(std::chrono::system_clock::now()), id.UserName,
                         std::string(form), std::string(info), std::to_string(pages), id.JobDescription, "",
                         std::string(status), id.MachineName, temporaryFile}),
           LogRecord);
}

}  // namespace

std::string PrintRequestText(std::string_view printer, std::string_view title, int copies, std::string_view pdf,
                             std::string_view options) {
  return "-p \"" + QuotedFieldValue(printer) + "\"" + std::string(options) + " -title \"" + QuotedFieldValue(title) + "\" -copies " +
         std::to_string(copies < 1 ? 1 : copies) + " \"" + std::string(pdf) + "\"";
}

PrintTaken PrintThroughTool(const Process& rt, JobState& job, std::string_view printerEntry, std::string_view title,
                            int copies, const std::string& pdf, std::string_view options) {
  const ToolResult result =
      RunTool(rt, job, tools::PdfPrint, PrintRequestText(printerEntry, title, copies, pdf, options));
  if (result.Succeeded()) return {true, {}};
  return {false, Reason(result)};
}

PrintTaken PrintThroughTool(const Process& rt, JobState& job, const PrintJob& print) {
  const ToolResult result = RunPrintJob(rt, job, print);
  if (result.Succeeded()) return {true, {}};
  return {false, Reason(result)};
}

void KeepPrintArchiveCopy(const Process& rt, JobState& job, const std::string& pdf) {
  NextPrintArchiveName(rt, job);
  if (!job.PrintArchiveName.empty()) CopyFileOver(pdf, job.PrintArchiveName);
}

void WritePrintedRow(const Process& rt, JobState& job, std::string_view form, std::string_view info, int pages) {
  WriteRow(rt, job, RecordPrinted, form, info, pages, "Sent to printer", job.PrintArchiveName);
}

void WritePrintErrorRow(const Process& rt, JobState& job, std::string_view form, std::string_view printer,
                        std::string_view reason, int pages) {
  WriteRow(rt, job, RecordError, form, std::string(printer) + " (" + std::string(reason) + ")", pages, "Error", "");
}

}  // namespace zorv
