// Document analysis of any PDF on the command line: the page text records as
// command detection reads them, and the command lists the delivery passes
// would carry out.
#include <cstdlib>
#include <filesystem>
#include <iostream>

#include "apps/zorvtool/tool_commands.h"
#include "common/system_info.h"
#include "common/text_helpers.h"
#include "core/command_table.h"
#include "core/company_table.h"
#include "core/users_table.h"
#include "jobengine/command_lists.h"
#include "jobengine/conversion.h"
#include "jobengine/document_analysis.h"
#include "jobengine/page_text_records.h"

namespace zorv::tool {
namespace {

namespace fs = std::filesystem;

// The job's own working folder, removed with everything in it.
class PortFolder {
 public:
  PortFolder() {
    std::string pattern = (fs::temp_directory_path() / "zorvanalyse.XXXXXX").string();
    if (::mkdtemp(pattern.data())) path_ = pattern;
  }
  ~PortFolder() {
    std::error_code ec;
    if (!path_.empty()) fs::remove_all(path_, ec);
  }
  PortFolder(const PortFolder&) = delete;
  PortFolder& operator=(const PortFolder&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// Separators that are no text of their own shown by name.
std::string Visible(std::string text) {
  ReplaceAllExact(text, std::string(kEopMark), "\t[EOP]\t");
  ReplaceAllExact(text, "\xFF", "[FF]");
  ReplaceAllExact(text, "\x07", "[BEL]");
  return text;
}

void PrintList(const char* name, const std::vector<std::string>& list) {
  std::cout << name << " (" << list.size() << ")\n";
  for (const std::string& record : list) std::cout << "  " << Visible(record) << "\n";
}

std::string Quoted(const std::string& text) { return "\"" + Visible(text) + "\""; }

std::string PageText(const std::string& record, int headFields = 1) {
  std::string out;
  for (const std::vector<int>& document : RecordDocuments(record, headFields)) {
    if (!out.empty()) out += " /";
    for (int page : document) out += " " + std::to_string(page);
  }
  return out;
}

// The fields of a record's head split at "|", the last `tail` of them taken
// from the right so that a middle field may hold "|" itself.
std::vector<std::string> HeadFields(std::string head, std::size_t tail) {
  std::vector<std::string> fields;
  for (std::size_t i = 0; i < tail; ++i) {
    const std::size_t bar = head.rfind('|');
    if (bar == std::string::npos) break;
    fields.insert(fields.begin(), head.substr(bar + 1));
    head.erase(bar);
  }
  fields.insert(fields.begin(), head);
  return fields;
}

// Print records: printer entry, form run, letterheads, copies and pages.
void PrintPrintRecords(const char* name, const std::vector<std::string>& list) {
  PrintList(name, list);
  for (const std::string& record : list) {
    const std::string head = RecordHead(record);
    const std::vector<std::string> f = HeadFields(head.substr(std::min<std::size_t>(4, head.size())), 4);
    if (f.size() != 5) continue;
    const std::size_t run = f[0].rfind(kPrintRunSeparator);
    std::cout << "    form " << head.substr(0, 2) << " " << head.substr(2, 2) << ", printer "
              << Quoted(f[0].substr(0, run)) << ", form run "
              << (run == std::string::npos ? std::string("?") : f[0].substr(run + 1)) << ", letterheads "
              << Quoted(f[1]) << " " << Quoted(f[2]) << " " << Quoted(f[3]) << ", copies " << f[4] << ", pages"
              << PageText(record) << "\n";
  }
}

// Archive records: target, program and parameters, letterheads, store mode.
void PrintArchiveRecords(const std::vector<std::string>& list) {
  PrintList("ArchiveCommandList", list);
  for (const std::string& record : list) {
    const std::string head = RecordHead(record);
    const std::vector<std::string> f = HeadFields(head.substr(std::min<std::size_t>(4, head.size())), 4);
    if (f.size() != 5) continue;
    std::string parameters = f[0];
    const std::string target = SplitFirst(parameters, "|");
    const std::string program = SplitFirst(parameters, "|");
    std::cout << "    form " << head.substr(0, 2) << " " << head.substr(2, 2) << ", target " << Quoted(target)
              << ", program " << Quoted(program) << ", parameters " << Quoted(parameters) << ", letterheads "
              << Quoted(f[1]) << " " << Quoted(f[2]) << " " << Quoted(f[3]) << ", "
              << (f[4] == "1" ? "append" : "replace") << ", pages" << PageText(record) << "\n";
  }
}

void PrintResults(const Runtime& rt, const std::vector<std::string>& records) {
  std::cout << "Page text records\n";
  for (const std::string& line : records) std::cout << "  " << line << "\n";
  const JobState& job = rt.job;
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

std::string PdfQuality(const Settings& s) {
  static const char* kNames[] = {"screen", "ebook", "printer", "prepress"};
  for (int i = 3; i >= 0; --i)
    if (s.checked("PDFQuality" + std::to_string(i) + ".Checked")) return kNames[i];
  return "prepress";
}

int Analyse(const std::vector<std::string>& args) {
  std::string pdf, records, form = "01", documentName;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    const bool hasValue = i + 1 < args.size();
    if (a == "--form" && hasValue) {
      const long long n = ToIntDef(args[++i], 0);
      if (n < 1 || n > 99) {
        std::cerr << "analyse: --form wants a form number from 1 to 99\n";
        return 2;
      }
      form = PadLeft(std::to_string(n), 2, '0');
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
  auto rt = MakeToolRuntime();
  rt->Mode = RunMode::Job;
  rt->folders.PortTempFolder = port.path();

  JobState& job = rt->job;
  JobIdentity& id = job.identity;
  id.UserName = CurrentUserName();
  id.JobOwnerLower = ToLower(id.UserName);
  id.VariablesOwner = id.UserName;
  id.JobTime = std::chrono::system_clock::now();
  id.JobForm = form;
  id.PostScriptData = true;
  id.DocumentName = !documentName.empty() ? documentName : fs::path(pdf.empty() ? records : pdf).filename().string();
  job.CurrentLanguage = rt->settings.text("DefaultLanguage.Text");
  job.PdfQualityText = PdfQuality(rt->settings);
  LoadCompany(*rt);
  LoadUsers(*rt, id.UserName);
  LoadCommands(*rt);

  std::error_code ec;
  if (!pdf.empty() && !fs::copy_file(pdf, JobPdfPath(*rt), fs::copy_options::overwrite_existing, ec)) {
    std::cerr << "analyse: cannot read " << pdf << "\n";
    return 1;
  }
  AnalysisOptions options;
  options.RecordsFile = records;
  std::vector<std::string> translated;
  options.TranslatedRecords = &translated;
  try {
    AnalyseDocument(*rt, options);
  } catch (const std::exception& e) {
    std::cerr << "analyse: " << e.what() << "\n";
    return 1;
  }
  PrintResults(*rt, translated);
  return 0;
}

const ToolCommandRegistrar analyse{
    {"analyse", "JOB.pdf [--form NN] [--docname NAME] [--records RECORDS-FILE]", Analyse}};

}  // namespace
}  // namespace zorv::tool
