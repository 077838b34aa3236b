// Document analysis of any PDF on the command line: the page text records as
// command detection reads them, and the command lists the delivery passes
// would carry out.
#include <filesystem>
#include <iostream>

#include "apps/zorvtool/analysed_job.h"
#include "apps/zorvtool/tool_commands.h"
#include "common/text/text_helpers.h"
#include "core/job/command_record_text.h"
#include "jobengine/analysis/document_analysis.h"
#include "jobengine/analysis/page_text_records.h"

namespace zorv::tool {
namespace {

namespace fs = std::filesystem;

// The page values with their separators shown by name.
std::string Visible(std::string text) {
  ReplaceAllExact(text, "\xFF", "[FF]");
  ReplaceAllExact(text, "\x07", "[BEL]");
  return text;
}

// Each record in its text form, which ReadRecordText reads back.
template <class Record>
void PrintList(const char* name, const std::vector<Record>& list) {
  std::cout << name << " (" << list.size() << ")\n";
  for (const Record& record : list) std::cout << "  " << RecordText(record) << "\n";
}

std::string Quoted(std::string_view value) { return "\"" + RecordFieldText(value) + "\""; }

std::string PageText(const std::vector<int>& pages) {
  std::string out;
  for (int page : pages) out += " " + std::to_string(page);
  return out;
}

std::string FormAndLanguage(const std::string& form, const std::string& language) {
  return "form " + RecordFieldText(form) + " " + RecordFieldText(language);
}

// Print records: printer entry, form run, letterheads, copies and pages.
void PrintPrintRecords(const char* name, const std::vector<PrintRecord>& list) {
  PrintList(name, list);
  for (const PrintRecord& r : list)
    std::cout << "    " << FormAndLanguage(r.Form, r.Language) << ", printer " << Quoted(PrinterEntryText(r.Printer))
              << ", form run " << r.FormRun << ", letterheads " << Quoted(r.Letterhead1) << " "
              << Quoted(r.Letterhead2) << " " << Quoted(r.Letterhead3) << ", copies " << r.Copies << ", pages"
              << PageText(r.Pages) << "\n";
}

// Archive records: target, program and parameters, letterheads, store mode.
void PrintArchiveRecords(const std::vector<ArchiveRecord>& list) {
  PrintList("ArchiveCommandList", list);
  for (const ArchiveRecord& r : list)
    std::cout << "    " << FormAndLanguage(r.Form, r.Language) << ", target " << Quoted(r.Target) << ", program "
              << Quoted(r.Program) << ", parameters \"" << ArchiveParametersText(r) << "\", letterheads "
              << Quoted(r.Letterhead1) << " " << Quoted(r.Letterhead2) << " " << Quoted(r.Letterhead3) << ", "
              << (r.Append ? "append" : "replace") << ", pages" << PageText(r.Pages) << "\n";
}

void PrintResults(const JobState& job, const std::vector<std::string>& records) {
  std::cout << "Page text records\n";
  for (const std::string& line : records) std::cout << "  " << line << "\n";
  std::cout << "Job form " << job.identity.JobForm << ", form in force " << job.CurrentForm << ", language "
            << job.CurrentLanguage << ", pages " << job.DocumentPageCount << "\n";
  const CommandLists& l = job.lists;
  std::cout << "PageVariableValues (" << l.PageVariableValues.size() << ")\n";
  for (std::size_t i = 0; i < l.PageVariableValues.size(); ++i)
    if (!l.PageVariableValues[i].empty())
      std::cout << "  page " << i + 1 << ":\t" << Visible(l.PageVariableValues[i]) << "\n";
  PrintList("FormSwitchList", l.FormSwitchList);
  PrintList("EmailCommandList", l.EmailCommandList);
  PrintList("FaxCommandList", l.FaxCommandList);
  PrintList("OverlayCommandList", l.OverlayCommandList);
  PrintList("ExtraAttachmentList", l.ExtraAttachmentList);
  PrintArchiveRecords(l.ArchiveCommandList);
  PrintPrintRecords("PrintCommandList", l.PrintCommandList);
  PrintPrintRecords("ReducedPrintCommandList", l.ReducedPrintCommandList);
  PrintList("BarcodeCommandList", job.BarcodeCommandList);
}

int Analyse(const std::vector<std::string>& args) {
  std::string pdf, records, form = "01", documentName;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    const bool hasValue = i + 1 < args.size();
    if (a == "--form" && hasValue) {
      form = FormArgument(args[++i]);
      if (form.empty()) {
        std::cerr << "analyse: --form wants a form number from 1 to 99\n";
        return 2;
      }
    } else if (a == "--records" && hasValue) {
      records = args[++i];
    } else if (a == "--docname" && hasValue) {
      documentName = args[++i];
    } else if (pdf.empty() && !StartsWith(a, "--")) {
      pdf = a;
    } else {
      return Usage("analyse");
    }
  }
  if (pdf.empty() && records.empty()) return Usage("analyse");

  PortFolder port;
  if (port.path().empty()) {
    std::cerr << "analyse: cannot make a working folder\n";
    return 1;
  }
  auto rt = MakeAnalysisRuntime(
      port, form, !documentName.empty() ? documentName : fs::path(pdf.empty() ? records : pdf).filename().string());
  AnalysisOptions options;
  options.RecordsFile = records;
  std::vector<std::string> translated;
  options.TranslatedRecords = &translated;
  if (!AnalyseJob(*rt, "analyse", pdf, options)) return 1;
  PrintResults(rt->job, translated);
  return 0;
}

const ToolCommandRegistrar analyse{
    {"analyse", "JOB.pdf [--form NN] [--docname NAME] [--records RECORDS-FILE]", Analyse}};

}  // namespace
}  // namespace zorv::tool
